#include "foundation/controls/k_CollapsePanel.h"

#include "foundation/controls/k_valuewins_ev.h"
#include "foundation/controls/k_valuewins_evp.h"
#include "foundation/tools/bk_meminifile.h"

Tcollapse::Tcollapse(QWidget* parent) : sonavix::TFlatPanel(parent)
{
    Fheadestring.clear();
    FAbout.clear();
    HeaderPanel = new sonavix::TFlatPanel(this);
    HeaderPanel->resize(width(), 16);
    HeaderPanel->set_AutoSize(false);
    HeaderPanel->set_ParentColor(false);
    HeaderPanel->set_ParentBackground(false);
    sonavix::vcl::set_align(HeaderPanel, sonavix::vcl::alTop);
    set_BorderStyle(sonavix::vcl::bsNone);
    set_BevelInner(sonavix::vcl::bvNone);
    set_BevelOuter(sonavix::vcl::bvNone);

    FCloseUpTimer = new QTimer(this);
    FCloseUpTimer->setInterval(1500);
    FAutoCloseTime = 1500;

    Collapser = new QToolButton(HeaderPanel);
    QFont bf(QStringLiteral("Courier"), 10);
    bf.setBold(true);
    Collapser->setFont(bf);
    Collapser->setText(QStringLiteral("-"));
    Collapser->setAutoRaise(false);
    Collapser->setFocusPolicy(Qt::NoFocus);
    Collapser->resize(16, 16);
    sonavix::vcl::set_align(Collapser, sonavix::vcl::alLeft);

    connect(Collapser, &QToolButton::clicked, this, [this] { CollapserClick(Collapser); });
    connect(HeaderPanel, &sonavix::TFlatPanel::OnClick, this, [this](QObject* s) { CollapserClick(s); });
    connect(FCloseUpTimer, &QTimer::timeout, this, &Tcollapse::CloseUpTimerTimer);

    FExpandedHeight = height();
    IsCollapsed = false;
    StayOpen = false;
    set_AutoClose(false);
    pad = Padding();
}

void Tcollapse::set_AutoClose(bool v)
{
    FAutoClose = v;
    Collapser->setCheckable(v);
    if (!v)
        Collapser->setChecked(false);
}

void Tcollapse::set_AutoCloseTime(int v)
{
    FAutoCloseTime = v;
    FCloseUpTimer->setInterval(v);
}

void Tcollapse::set_Collapsed(bool v)
{
    if (v == IsCollapsed)
        return;
    if (v)
        do_collapse();
    else
        do_expand();
}

void Tcollapse::set_Collapsedenabled(bool v)
{
    fcollapsenabeled = v;
    sync_header();
}

void Tcollapse::set_headerfont(const QFont& f)
{
    HeaderPanel->setFont(f);
}

void Tcollapse::set_headercolor(TColor v)
{
    HeaderPanel->set_Color(v);
}

void Tcollapse::set_headercaption(const QString& v)
{
    Fheadestring = v;
    sync_header();
}

int Tcollapse::header_font_height() const
{
    const QFont f = HeaderPanel->font();
    const int pt = f.pointSize() > 0 ? f.pointSize() : qRound(f.pixelSize() * 72.0 / 96.0);
    return 2 * pt + 1;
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

void Tcollapse::CloseUpTimerTimer()
{
    do_collapse();
    FCloseUpTimer->stop();
}

void Tcollapse::enterEvent(QEnterEvent* e)
{
    if (FAutoClose) {
        FCloseUpTimer->stop();
        if (IsCollapsed)
            do_expand();
    }
    sonavix::TFlatPanel::enterEvent(e);
}

void Tcollapse::leaveEvent(QEvent* e)
{
    if (FAutoClose && !IsCollapsed && !StayOpen)
        FCloseUpTimer->start();
    sonavix::TFlatPanel::leaveEvent(e);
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

void Tcollapse::paintEvent(QPaintEvent* e)
{
    sync_header();
    sonavix::TFlatPanel::paintEvent(e);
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

void Tcollapse::resize_panel()
{
    const bool was = IsCollapsed;
    set_Collapsed(true);
    set_Collapsed(false);
    set_Collapsed(was);
}

void Tcollapse::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString k = objectName() + QStringLiteral("_collapsed");
    if (raus)
        s.ini().WriteBool(section, k, IsCollapsed);
    else
        set_Collapsed(s.ini().ReadBool(section, k, IsCollapsed));
}
