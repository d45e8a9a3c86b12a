/*
 * Draws two half-width arrow buttons and turns a held left mouse button into a run of clicks. A
 * press stores the arrow in held_, clicks once and starts repeat_; each timeout clicks that same
 * arrow again until the release stops the timer. Painting reads pressed_ and held_ to show the
 * held half sunken.
 */
#include "platform/flatpanel/updown.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace sonavix {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(34, 17);
    repeat_.setInterval(400);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(100);
        Click(held_);
    });
}

void TUpDown::Click(TUDBtnType Button)
{
    // At a limit Position stays put, yet OnClick is still emitted.
    Position = std::clamp(Position + (Button == btNext ? 1 : -1), Min, Max);
    emit OnClick(this, Button);
}

TUpDown::TUDBtnType TUpDown::button_at(const QPoint& p) const
{
    return p.x() >= width() / 2 ? btNext : btPrev;
}

void TUpDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int half = width() / 2;
    // The right half takes the odd pixel: a width of 35 gives 17 and 18, matching button_at, where
    // x = 17 is already btNext.
    const QRect rects[2] = {QRect(0, 0, half, height()), QRect(half, 0, width() - half, height())};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton bo;
        bo.initFrom(this);
        bo.rect = rects[i];
        const bool down = pressed_ && ((i == 1) == (held_ == btNext));
        bo.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &bo, &p, this);
        QStyleOption ao;
        ao.initFrom(this);
        const int s = std::min(rects[i].width(), rects[i].height()) / 2;
        ao.rect = QRect(rects[i].center().x() - s / 2, rects[i].center().y() - s / 2, s, s);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &ao, &p, this);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    held_ = button_at(e->position().toPoint());
    update();
    Click(held_);
    // An earlier hold leaves the interval at 100, so the long first delay is set again.
    repeat_.setInterval(400);
    repeat_.start();
}

void TUpDown::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    repeat_.stop();
    update();
    if (rect().contains(e->position().toPoint()))
        emit OnReleased(this);
}

} // namespace sonavix
