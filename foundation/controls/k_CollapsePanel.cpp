#include "foundation/controls/k_CollapsePanel.h"

#include "foundation/controls/k_valuewins_ev.h"
#include "foundation/controls/k_valuewins_evp.h"

Tcollapse::Tcollapse(QWidget* parent) : TcollapseBase(parent, 16)
{
    HeaderPanel->set_AutoSize(false);
    HeaderPanel->set_ParentColor(false);
    HeaderPanel->set_ParentBackground(false);
    set_BorderStyle(sonavix::vcl::bsNone);
    set_BevelInner(sonavix::vcl::bvNone);
    set_BevelOuter(sonavix::vcl::bvNone);
    Collapser->setAutoRaise(false);
    connect(HeaderPanel, &sonavix::TFlatPanel::OnClick, this, [this](QObject* s) { CollapserClick(s); });
    pad = Padding();
}

void Tcollapse::set_headerfont(const QFont& f)
{
    HeaderPanel->setFont(f);
}

void Tcollapse::set_headercolor(TColor v)
{
    HeaderPanel->set_Color(v);
}

void Tcollapse::do_collapse()
{
    if (!IsCollapsed) {
        FExpandedHeight = height();
        IsCollapsed = true;
        sonavix::vcl::set_height(this, HeaderPanel->height() + 2);
        fborder = BorderWidth();
        set_BorderWidth(0);
        pad = Padding();
        set_Padding(QMargins());
        const bool bevel = BevelInner() != sonavix::vcl::bvNone || BevelOuter() != sonavix::vcl::bvNone;
        const int b = bevel ? 2 * BevelWidth() : 0;
        const int k = BevelKind() != sonavix::vcl::bkNone ? 2 : 0;
        const int s = BorderStyle() != sonavix::vcl::bsNone ? 2 : 0;
        sonavix::vcl::set_height(HeaderPanel, header_font_height() + b + k + s);
        set_ClientHeight(HeaderPanel->height() + Padding().top());
        Collapser->setText(QStringLiteral("+"));
    }
    repaint();
}

void Tcollapse::do_expand()
{
    set_Padding(pad);
    set_BorderWidth(fborder);
    if (IsCollapsed) {
        IsCollapsed = false;
        sonavix::vcl::set_height(this, FExpandedHeight);
        Collapser->setText(QStringLiteral("-"));
    }
    sonavix::vcl::set_height(HeaderPanel, header_font_height());
    repaint();
}

void Tcollapse::CollapserClick(QObject* Sender)
{
    const bool auto_size = AutoSize();
    set_AutoSize(false);
    if (fcollapsenabeled) {
        if (FAutoClose) {
            StayOpen = Collapser->isChecked();
        } else if (IsCollapsed) {
            do_expand();
        } else {
            do_collapse();
        }
    }
    if (!IsCollapsed)
        set_AutoSize(auto_size);
    repaint();
    emit Oncollapse(Sender);
}

void Tcollapse::sync_header()
{
    Collapser->setVisible(fcollapsenabeled);
    if (Collapser->width() != Collapser->height())
        Collapser->resize(Collapser->height(), Collapser->height());
    const QString cap = !Fheadestring.isEmpty() ? Fheadestring : Caption();
    HeaderPanel->set_Caption(cap);
    if (cap.isEmpty()) {
        if (!HeaderPanel->isHidden() || HeaderPanel->height() != 0) {
            HeaderPanel->setVisible(false);
            sonavix::vcl::set_height(HeaderPanel, 0);
        }
    } else if (HeaderPanel->isHidden()) {
        // A header hidden for want of a caption comes back at its font's height.
        HeaderPanel->setVisible(true);
        if (HeaderPanel->height() == 0)
            sonavix::vcl::set_height(HeaderPanel, header_font_height());
    }
}

void Tcollapse::set_enabled(bool v)
{
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == HeaderPanel)
            continue;
        w->setEnabled(v);
        if (auto* ev = qobject_cast<Tev*>(w))
            ev->refresh();
        else if (auto* evp = qobject_cast<Tevp*>(w))
            evp->set_Enabled(v);
    }
    setEnabled(v);
}
