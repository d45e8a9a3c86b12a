#include "platform/flatbutton/flatbutton.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace sonavix {

TFlatButtonBase::TFlatButtonBase(QWidget* parent) : QAbstractButton(parent)
{
    resize(75, 25);
    connect(this, &QAbstractButton::clicked, this, &TFlatButtonBase::user_click);
}

void TFlatButtonBase::set_Caption(const QString& v)
{
    setText(v);
    update();
}

void TFlatButtonBase::set_Color(TColor v)
{
    fcolor = v;
    update();
}

TColor TFlatButtonBase::color_at(int index) const
{
    if (index < 0 || index > 4) return fcolor;
    return fcolors[index];
}

void TFlatButtonBase::set_color_at(int index, TColor v)
{
    if (index < 0 || index > 4) return;
    fcolors[index] = v;
    update();
}

bool TFlatButtonBase::apply_down(bool v)
{
    if (fgroupindex == 0) v = false;
    if (v != fdown) {
        if (fdown && !fallowallup) return false;  // the last button of its group stays down
        fdown = v;
        if (v && parentWidget()) {
            const auto siblings = parentWidget()->findChildren<TFlatButtonBase*>(Qt::FindDirectChildrenOnly);
            for (TFlatButtonBase* b : siblings)
                if (b != this) b->group_release(this);
        }
        update();
    }
    return true;
}

void TFlatButtonBase::set_Down(bool v)
{
    apply_down(v);
}

void TFlatButtonBase::set_GroupIndex(int v)
{
    fgroupindex = v;
}

void TFlatButtonBase::set_AllowAllUp(bool v)
{
    fallowallup = v;
}

void TFlatButtonBase::group_release(TFlatButtonBase* pressed)
{
    if (pressed == this || pressed->GroupIndex() != fgroupindex || fgroupindex < 0) return;
    if (fdown) {
        fdown = false;
        update();
    }
    fallowallup = pressed->AllowAllUp();
}

void TFlatButtonBase::Click()
{
    emit OnClick(this);
}

void TFlatButtonBase::user_click()
{
    if (fgroupindex != 0) set_Down(!fdown);
    Click();
}

void TFlatButtonBase::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
}

void TFlatButtonBase::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    update();
}

void TFlatButtonBase::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    update();
}

void TFlatButtonBase::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    const bool pressed = fdown || isDown();
    TColor face = fcolor;
    if (pressed) face = color_at(idx_down);
    else if (isEnabled() && (hasFocus() || underMouse())) face = color_at(idx_focused);
    const QRect r = rect();
    g.fillRect(r, to_qcolor(face));

    // Border line, then the 3-D edges inside it (lowered while down); width 0: no frame.
    if (frame_width() > 0) {
        g.setPen(to_qcolor(color_at(idx_border)));
        g.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QColor light = to_qcolor(color_at(pressed ? idx_shadow : idx_highlight));
    const QColor dark = to_qcolor(color_at(pressed ? idx_highlight : idx_shadow));
    for (int i = 1; i <= frame_width() && 2 * i < std::min(r.width(), r.height()); ++i) {
        const QRect e = r.adjusted(i, i, -i - 1, -i - 1);
        g.setPen(light);
        g.drawLine(e.topLeft(), e.topRight());
        g.drawLine(e.topLeft(), e.bottomLeft());
        g.setPen(dark);
        g.drawLine(e.bottomLeft(), e.bottomRight());
        g.drawLine(e.topRight(), e.bottomRight());
    }

    g.setFont(font());
    g.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    const QRect text_rect = pressed ? r.translated(1, 1) : r;
    g.drawText(text_rect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

TFlatButton::TFlatButton(QWidget* parent) : TFlatButtonBase(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TFlatButton::set_Down(bool v)
{
    if (!apply_down(v)) return;
    emit Onmyrepaint(this);
}

void TFlatButton::group_release(TFlatButtonBase* pressed)
{
    const bool was_down = Down();
    TFlatButtonBase::group_release(pressed);
    if (was_down && !Down()) {
        emit Onmyrepaint(this);
        repaint();
    }
}

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : TFlatButtonBase(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(25, 25);
}

void TFlatSpeedButton::set_borderwidth(int v)
{
    fborderwidth = std::clamp(v, 0, 255);
    update();
}

} // namespace sonavix
