#pragma once
// Tcp: the collapsible panel placed on the forms; the form base keeps its collapsed state.
#include "foundation/controls/k_CollapsePanel.h"

class Tcp : public Tcollapse {
    Q_OBJECT

public:
    explicit Tcp(QWidget* parent = nullptr) : Tcollapse(parent) {}
};
