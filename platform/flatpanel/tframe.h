#pragma once
// A frame: a reusable group of controls placed on forms. The form base stores the
// controls inside a frame under the frame's own name.
#include <QWidget>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

class TFrame : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED

public:
    explicit TFrame(QWidget* parent = nullptr) : QWidget(parent) {}
};

} // namespace sonavix
