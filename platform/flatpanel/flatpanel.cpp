#include "platform/flatpanel/flatpanel.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace sonavix {

namespace {

// A flat 3-D frame of the given width; raised means light at the top and left.
void draw_frame(QPainter& p, QRect& r, int width, const QColor& top_left, const QColor& bottom_right)
{
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(top_left);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottom_right);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

TFlatPanel::TFlatPanel(QWidget* parent) : QWidget(parent)
{
    resize(185, 41);
    update_frame();
}

bool TFlatPanel::takes_clicks() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TFlatPanel::OnClick)) ||
           isSignalConnected(QMetaMethod::fromSignal(&TFlatPanel::OnDblClick)) ||
           isSignalConnected(QMetaMethod::fromSignal(&TFlatPanel::OnMouseDown)) ||
           isSignalConnected(QMetaMethod::fromSignal(&TFlatPanel::OnMouseUp));
}

void TFlatPanel::set_Caption(const QString& v)
{
    // Panels set their caption while they paint: an unchanged caption must not ask for another
    // paint, or the panel and everything beneath it repaint without end.
    if (fcaption_ == v)
        return;
    fcaption_ = v;
    update();
}

void TFlatPanel::set_Color(TColor v)
{
    fcolor_ = v;
    fparentcolor_ = false;
    update();
}

void TFlatPanel::set_ParentColor(bool v)
{
    fparentcolor_ = v;
    update();
}

void TFlatPanel::set_ParentBackground(bool v)
{
    fparentbackground_ = v;
    update();
}

void TFlatPanel::set_ColorHighLight(TColor v)
{
    fhighlight_ = v;
    update();
}

void TFlatPanel::set_ColorShadow(TColor v)
{
    fshadow_ = v;
    update();
}

void TFlatPanel::set_FontColor(TColor v)
{
    ffontcolor_ = v;
    update();
}

void TFlatPanel::set_BevelInner(vcl::TBevelCut v)
{
    fbevelinner_ = v;
    update_frame();
}

void TFlatPanel::set_BevelOuter(vcl::TBevelCut v)
{
    fbevelouter_ = v;
    update_frame();
}

void TFlatPanel::set_BevelWidth(int v)
{
    fbevelwidth_ = std::max(1, v);
    update_frame();
}

void TFlatPanel::set_BevelKind(vcl::TBevelKind v)
{
    fbevelkind_ = v;
    update_frame();
}

void TFlatPanel::set_BorderStyle(vcl::TBorderStyle v)
{
    fborderstyle_ = v;
    update_frame();
}

void TFlatPanel::set_BorderWidth(int v)
{
    fborderwidth_ = std::max(0, v);
    update_frame();
}

void TFlatPanel::set_Padding(const QMargins& v)
{
    fpadding_ = v;
    update_frame();
}

void TFlatPanel::set_AutoSize(bool v)
{
    fautosize_ = v;
    if (v)
        vcl::realign(this);
}

void TFlatPanel::set_Alignment(vcl::TAlignment v)
{
    falignment_ = v;
    update();
}

int TFlatPanel::nonclient_edge() const
{
    return (fborderstyle_ != vcl::bsNone ? 1 : 0) + (fbevelkind_ != vcl::bkNone ? 1 : 0);
}

int TFlatPanel::ClientWidth() const { return std::max(0, width() - 2 * nonclient_edge()); }
void TFlatPanel::set_ClientWidth(int v) { vcl::set_width(this, v + 2 * nonclient_edge()); }
int TFlatPanel::ClientHeight() const { return std::max(0, height() - 2 * nonclient_edge()); }
void TFlatPanel::set_ClientHeight(int v) { vcl::set_height(this, v + 2 * nonclient_edge()); }

void TFlatPanel::update_frame()
{
    int e = nonclient_edge() + fborderwidth_;
    if (fbevelouter_ != vcl::bvNone)
        e += fbevelwidth_;
    if (fbevelinner_ != vcl::bvNone)
        e += fbevelwidth_;
    setContentsMargins(QMargins(e, e, e, e) + fpadding_);
    update();
}

QColor TFlatPanel::effective_color() const
{
    if (fparentcolor_) {
        if (auto* p = qobject_cast<const TFlatPanel*>(parentWidget()))
            return p->effective_color();
        if (parentWidget())
            return parentWidget()->palette().color(QPalette::Window);
    }
    return to_qcolor(fcolor_);
}

void TFlatPanel::adjust_auto_size()
{
    if (!fautosize_)
        return;
    int bottom = -1;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const auto a = vcl::align(w);
        if (a == vcl::alBottom || a == vcl::alClient)
            continue;
        const int mb = vcl::align_with_margins(w) ? vcl::margins(w).bottom() : 0;
        bottom = std::max(bottom, w->y() + w->height() + mb);
    }
    if (bottom < 0)
        return;
    const int h = bottom + contentsMargins().bottom();
    if (h != height())
        vcl::set_height(this, h);
}

void TFlatPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    if (!fparentbackground_)
        p.fillRect(r, effective_color());
    if (fborderstyle_ != vcl::bsNone)
        draw_frame(p, r, 1, to_qcolor(clWindowFrame), to_qcolor(clWindowFrame));
    if (fbevelkind_ != vcl::bkNone)
        draw_frame(p, r, 1, to_qcolor(fshadow_), to_qcolor(fhighlight_));
    const QColor hl = to_qcolor(fhighlight_);
    const QColor sh = to_qcolor(fshadow_);
    if (fbevelouter_ == vcl::bvRaised)
        draw_frame(p, r, fbevelwidth_, hl, sh);
    else if (fbevelouter_ == vcl::bvLowered)
        draw_frame(p, r, fbevelwidth_, sh, hl);
    else if (fbevelouter_ == vcl::bvSpace)
        r.adjust(fbevelwidth_, fbevelwidth_, -fbevelwidth_, -fbevelwidth_);
    r.adjust(fborderwidth_, fborderwidth_, -fborderwidth_, -fborderwidth_);
    if (fbevelinner_ == vcl::bvRaised)
        draw_frame(p, r, fbevelwidth_, hl, sh);
    else if (fbevelinner_ == vcl::bvLowered)
        draw_frame(p, r, fbevelwidth_, sh, hl);
    if (paints_caption() && !fcaption_.isEmpty()) {
        p.setPen(isEnabled() ? to_qcolor(ffontcolor_) : to_qcolor(clGrayText));
        p.setFont(font());
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        flags |= falignment_ == vcl::taLeftJustify ? Qt::AlignLeft
                 : falignment_ == vcl::taRightJustify ? Qt::AlignRight
                                                      : Qt::AlignHCenter;
        p.drawText(r.adjusted(2, 0, -2, 0), flags, fcaption_);
    }
}

void TFlatPanel::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    const QPoint pt = e->position().toPoint();
    emit OnMouseDown(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TFlatPanel::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    emit OnMouseUp(this, e->button(), e->modifiers(), pt.x(), pt.y());
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(pt);
    pressed_ = false;
    if (click)
        Click();
}

void TFlatPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit OnDblClick(this);
}

void TFlatPanel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(e);
}

} // namespace sonavix
