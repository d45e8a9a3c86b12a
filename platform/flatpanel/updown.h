#pragma once
// Horizontal up-down: two arrow buttons side by side. Holding an arrow repeats its click
// (first after 400 ms, then every 100 ms); releasing the mouse reports the end of the hold.
#include <QTimer>
#include <QWidget>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

class TUpDown : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(int Min MEMBER Min)
    Q_PROPERTY(int Max MEMBER Max)
    Q_PROPERTY(int Position MEMBER Position)

public:
    enum TUDBtnType { btNext, btPrev }; // btNext: the right arrow
    Q_ENUM(TUDBtnType)

    explicit TUpDown(QWidget* parent = nullptr);

    int Min = -32768;
    int Max = 32767;
    int Position = 0;

    // One click of an arrow, as the mouse or the repeat does it.
    void Click(TUDBtnType Button);
    // The arrow under a point of the control.
    TUDBtnType button_at(const QPoint& p) const;
    QTimer* repeat_timer() { return &repeat_; }

signals:
    void OnClick(QObject* Sender, sonavix::TUpDown::TUDBtnType Button);
    // The mouse was released over the control after pressing an arrow.
    void OnReleased(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QTimer repeat_;
    TUDBtnType held_ = btNext;
    bool pressed_ = false;
};

} // namespace sonavix
