#include "platform/flatpanel/flatcheckbox.h"

#include <QMouseEvent>
#include <QPainter>

namespace sonavix {

namespace {
constexpr int k_box = 13;
constexpr int k_gap = 4;
} // namespace

TFlatCheckBox::TFlatCheckBox(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(97, 17);
    // Like the standard check box: every change of Checked is a click, also one made in code.
    connect(this, &QAbstractButton::toggled, this, [this] { emit OnClick(this); });
}

QSize TFlatCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    const int tw = text().isEmpty() ? 0 : fm.horizontalAdvance(text()) + k_gap;
    return {k_box + tw + 2, std::max(k_box, fm.height()) + 2};
}

QRect TFlatCheckBox::box_rect() const
{
    const int y = (height() - k_box) / 2;
    const int x = falignment_ == vcl::taLeftJustify ? width() - k_box - 1 : 1;
    return {x, y, k_box, k_box};
}

void TFlatCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect box = box_rect();
    const bool on = isEnabled();
    const TColor face = isDown() ? fdown_ : ((hover_ || hasFocus()) ? ffocused_ : fcolor_);
    p.fillRect(box, on ? to_qcolor(face) : to_qcolor(clBtnFace));
    p.setPen(to_qcolor(on ? fborder_ : clGrayText));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (isChecked()) {
        QPen pen(to_qcolor(on ? fcheck_ : clGrayText));
        pen.setWidth(2);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF a(box.left() + 3, box.top() + 6.5);
        const QPointF b(box.left() + 5.5, box.bottom() - 3);
        const QPointF c(box.right() - 2.5, box.top() + 3);
        p.drawLine(a, b);
        p.drawLine(b, c);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (!text().isEmpty()) {
        p.setPen(on ? to_qcolor(ffontcolor_) : to_qcolor(clGrayText));
        QRect tr = rect();
        if (falignment_ == vcl::taLeftJustify)
            tr.setRight(box.left() - k_gap);
        else
            tr.setLeft(box.right() + 1 + k_gap);
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
    if (hasFocus() && !text().isEmpty()) {
        p.setPen(QPen(to_qcolor(clGray), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TFlatCheckBox::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    QAbstractButton::mouseReleaseEvent(e);
    emit OnMouseUp(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TFlatCheckBox::enterEvent(QEnterEvent* e)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void TFlatCheckBox::leaveEvent(QEvent* e)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

} // namespace sonavix
