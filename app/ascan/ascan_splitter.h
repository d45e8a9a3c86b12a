#pragma once
// A splitter bar between aligned controls: dragging it resizes the control it is bound to
// (the neighbour on its edge side), and Moved fires when the drag ends.
#include "platform/flatpanel/vcl_control.h"

#include <QPointer>
#include <QWidget>

class Tsplitter : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED

public:
    // horizontal: the bar runs across (it resizes a control's height), else it resizes a width.
    Tsplitter(QWidget* parent, QWidget* control, bool horizontal);

    // The control whose size the bar changes; the least size it keeps while dragged.
    QPointer<QWidget> control;
    int min_size = 30;

signals:
    void Moved(QObject* Sender);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool horizontal_;
    bool dragging_ = false;
    int grab_ = 0;       // pointer position (global) at the press
    int start_size_ = 0; // control size at the press
};
