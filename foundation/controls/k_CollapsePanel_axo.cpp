#include "foundation/controls/k_CollapsePanel_axo.h"

#include <QMouseEvent>

namespace axo {

Tcp::Tcp(QWidget* parent) : TcollapseBase(parent, 32) // button twice as wide as high
{
    HeaderPanel->set_BevelOuter(sonavix::vcl::bvNone);
    HeaderPanel->set_BevelInner(sonavix::vcl::bvNone);
    HeaderLabel = new QLabel(HeaderPanel);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    HeaderLabel->installEventFilter(this);
    HeaderLabel->stackUnder(Collapser);
    sonavix::vcl::set_align(HeaderLabel, sonavix::vcl::alClient);
}

void Tcp::set_headercolor(TColor v)
{
    HeaderPanel->set_Color(v);
    QPalette p = HeaderLabel->palette();
    p.setColor(QPalette::Window, sonavix::to_qcolor(v));
    HeaderLabel->setPalette(p);
    HeaderLabel->setAutoFillBackground(true);
}

void Tcp::move_height(int target)
{
    // Steps of collapsspeed pixels, each shown before the next.
    if (fcollapsspeed > 0) {
        int h = height();
        while (h != target) {
            h = h > target ? std::max(target, h - fcollapsspeed) : std::min(target, h + fcollapsspeed);
            sonavix::vcl::set_height(this, h);
            repaint();
        }
    }
    sonavix::vcl::set_height(this, target);
}

void Tcp::do_collapse()
{
    if (!IsCollapsed) {
        FExpandedHeight = height();
        IsCollapsed = true;
        fborder = BorderWidth();
        fheader_height = HeaderPanel->height();
        set_BorderWidth(0);
        sonavix::vcl::set_height(HeaderPanel, header_font_height());
        const bool bevel = BevelInner() != sonavix::vcl::bvNone || BevelOuter() != sonavix::vcl::bvNone;
        int h = HeaderPanel->height();
        if (bevel)
            h += BevelWidth();
        if (BorderStyle() != sonavix::vcl::bsNone)
            h += 3;
        move_height(h);
        Collapser->setText(QStringLiteral("+"));
    }
    repaint();
}

void Tcp::do_expand()
{
    if (IsCollapsed) {
        IsCollapsed = false;
        set_BorderWidth(fborder);
        sonavix::vcl::set_height(HeaderPanel, fheader_height);
        move_height(FExpandedHeight);
        Collapser->setText(QStringLiteral("-"));
    }
    repaint();
}

void Tcp::CollapserClick(QObject* Sender)
{
    if (fcollapsenabeled) {
        if (FAutoClose)
            StayOpen = Collapser->isChecked();
        else if (IsCollapsed)
            do_expand();
        else
            do_collapse();
    }
    set_AutoSize(!IsCollapsed);
    repaint();
    emit Oncollapse(Sender);
}

bool Tcp::eventFilter(QObject* o, QEvent* e)
{
    if (o == HeaderLabel && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && HeaderLabel->rect().contains(me->position().toPoint()))
            CollapserClick(HeaderLabel);
    }
    return sonavix::TFlatPanel::eventFilter(o, e);
}

void Tcp::sync_header()
{
    Collapser->setVisible(fcollapsenabeled);
    const QString cap = !Fheadestring.isEmpty() ? Fheadestring : Caption();
    HeaderLabel->setText(cap);
    if (cap.isEmpty()) {
        if (!HeaderPanel->isHidden() || HeaderPanel->height() != 0) {
            HeaderPanel->setVisible(false);
            sonavix::vcl::set_height(HeaderPanel, 0);
        }
    } else {
        HeaderPanel->setVisible(true);
        if (HeaderPanel->height() != header_font_height())
            sonavix::vcl::set_height(HeaderPanel, header_font_height());
    }
}

} // namespace axo
