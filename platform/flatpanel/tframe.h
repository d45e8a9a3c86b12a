#pragma once
// A frame: a reusable group of controls placed on forms. The form base stores the
// controls inside a frame under the frame's own name, and the controls on it are the frame's
// own components (not the form's) in setup files.
#include <QWidget>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

class TFrame : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("owns_controls", "true")
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED

public:
    explicit TFrame(QWidget* parent = nullptr) : QWidget(parent) {}
};

} // namespace sonavix
