#include "foundation/controls/k_CollapsePanel_base.h"

#include "foundation/controls/k_valuewins_base.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/ui/live_control.h"

TcollapseBase::TcollapseBase(QWidget* parent, int collapser_width) : sonavix::TFlatPanel(parent)
{
    HeaderPanel = new sonavix::TFlatPanel(this);
    HeaderPanel->resize(width(), 16);
    sonavix::vcl::set_align(HeaderPanel, sonavix::vcl::alTop);

    FCloseUpTimer = new QTimer(this);
    FCloseUpTimer->setInterval(FAutoCloseTime);

    Collapser = new QToolButton(HeaderPanel);
    QFont bf(QStringLiteral("Courier"), 10);
    bf.setBold(true);
    Collapser->setFont(bf);
    Collapser->setText(QStringLiteral("-"));
    Collapser->setFocusPolicy(Qt::NoFocus);
    Collapser->resize(collapser_width, 16);
    sonavix::vcl::set_align(Collapser, sonavix::vcl::alLeft);

    connect(Collapser, &QToolButton::clicked, this, [this] { CollapserClick(Collapser); });
    // Folding only changes what is shown.
    sonavix::keep_live(HeaderPanel);
    connect(FCloseUpTimer, &QTimer::timeout, this, &TcollapseBase::CloseUpTimerTimer);

    FExpandedHeight = height();
    set_AutoClose(false);
}

void TcollapseBase::set_AutoClose(bool v)
{
    FAutoClose = v;
    Collapser->setCheckable(v);
    if (!v)
        Collapser->setChecked(false);
}

void TcollapseBase::set_AutoCloseTime(int v)
{
    FAutoCloseTime = v;
    FCloseUpTimer->setInterval(v);
}

void TcollapseBase::set_Collapsed(bool v)
{
    if (v == IsCollapsed)
        return;
    if (v)
        do_collapse();
    else
        do_expand();
}

void TcollapseBase::set_Collapsedenabled(bool v)
{
    fcollapsenabeled = v;
    sync_header();
}

void TcollapseBase::set_headercaption(const QString& v)
{
    Fheadestring = v;
    sync_header();
}

int TcollapseBase::header_font_height(const QFont& f)
{
    const int pt = f.pointSize() > 0 ? f.pointSize() : qRound(f.pixelSize() * 72.0 / 96.0);
    return 2 * pt + 1;
}

void TcollapseBase::CloseUpTimerTimer()
{
    do_collapse();
    FCloseUpTimer->stop();
}

void TcollapseBase::enterEvent(QEnterEvent* e)
{
    if (FAutoClose) {
        FCloseUpTimer->stop();
        if (IsCollapsed)
            do_expand();
    }
    sonavix::TFlatPanel::enterEvent(e);
}

void TcollapseBase::leaveEvent(QEvent* e)
{
    if (FAutoClose && !IsCollapsed && !StayOpen)
        FCloseUpTimer->start();
    sonavix::TFlatPanel::leaveEvent(e);
}

void TcollapseBase::paintEvent(QPaintEvent* e)
{
    sync_header();
    sonavix::TFlatPanel::paintEvent(e);
}

void TcollapseBase::resize_panel()
{
    const bool was = IsCollapsed;
    set_Collapsed(true);
    set_Collapsed(false);
    set_Collapsed(was);
}

void TcollapseBase::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString k = objectName() + QStringLiteral("_collapsed");
    if (raus)
        s.ini().WriteBool(section, k, IsCollapsed);
    else
        set_Collapsed(s.ini().ReadBool(section, k, IsCollapsed));
}
