#include "foundation/controls/k_CollapsePanel_axo.h"

#include <QMouseEvent>

#include "foundation/controls/k_valuewins_base.h"
#include "foundation/tools/bk_meminifile.h"

namespace axo {

Tcp::Tcp(QWidget* parent) : sonavix::TFlatPanel(parent)
{
    HeaderPanel = new sonavix::TFlatPanel(this);
    HeaderPanel->resize(width(), 16);
    HeaderPanel->set_BevelOuter(sonavix::vcl::bvNone);
    HeaderPanel->set_BevelInner(sonavix::vcl::bvNone);
    sonavix::vcl::set_align(HeaderPanel, sonavix::vcl::alTop);
    HeaderLabel = new QLabel(HeaderPanel);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    HeaderLabel->installEventFilter(this);
    sonavix::vcl::set_align(HeaderLabel, sonavix::vcl::alClient);

    FCloseUpTimer = new QTimer(this);
    FCloseUpTimer->setInterval(1500);

    Collapser = new QToolButton(HeaderPanel);
    QFont bf(QStringLiteral("Courier"), 10);
    bf.setBold(true);
    Collapser->setFont(bf);
    Collapser->setText(QStringLiteral("-"));
    Collapser->setFocusPolicy(Qt::NoFocus);
    Collapser->resize(32, 16); // twice as wide as high
    sonavix::vcl::set_align(Collapser, sonavix::vcl::alLeft);

    connect(Collapser, &QToolButton::clicked, this, [this] { CollapserClick(Collapser); });
    connect(FCloseUpTimer, &QTimer::timeout, this, &Tcp::CloseUpTimerTimer);
    FExpandedHeight = height();
    set_AutoClose(false);
}

void Tcp::set_AutoClose(bool v)
{
    FAutoClose = v;
    Collapser->setCheckable(v);
    if (!v)
        Collapser->setChecked(false);
}

void Tcp::set_AutoCloseTime(int v)
{
    FAutoCloseTime = v;
    FCloseUpTimer->setInterval(v);
}

void Tcp::set_Collapsed(bool v)
{
    if (v == IsCollapsed)
        return;
    if (v)
        do_collapse();
    else
        do_expand();
}

void Tcp::set_Collapsedenabled(bool v)
{
    fcollapsenabeled = v;
    sync_header();
}

void Tcp::set_headercolor(TColor v)
{
    HeaderPanel->set_Color(v);
    QPalette p = HeaderLabel->palette();
    p.setColor(QPalette::Window, sonavix::to_qcolor(v));
    HeaderLabel->setPalette(p);
    HeaderLabel->setAutoFillBackground(true);
}

void Tcp::set_headercaption(const QString& v)
{
    Fheadestring = v;
    sync_header();
}

int Tcp::header_font_height() const
{
    const QFont f = HeaderLabel->font();
    const int pt = f.pointSize() > 0 ? f.pointSize() : qRound(f.pixelSize() * 72.0 / 96.0);
    return 2 * pt + 1;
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

void Tcp::CloseUpTimerTimer()
{
    do_collapse();
    FCloseUpTimer->stop();
}

void Tcp::enterEvent(QEnterEvent* e)
{
    if (FAutoClose) {
        FCloseUpTimer->stop();
        if (IsCollapsed)
            do_expand();
    }
    sonavix::TFlatPanel::enterEvent(e);
}

void Tcp::leaveEvent(QEvent* e)
{
    if (FAutoClose && !IsCollapsed && !StayOpen)
        FCloseUpTimer->start();
    sonavix::TFlatPanel::leaveEvent(e);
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

void Tcp::paintEvent(QPaintEvent* e)
{
    sync_header();
    sonavix::TFlatPanel::paintEvent(e);
}

void Tcp::resize_panel()
{
    const bool was = IsCollapsed;
    set_Collapsed(true);
    set_Collapsed(false);
    set_Collapsed(was);
}

void Tcp::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString k = objectName() + QStringLiteral("_collapsed");
    if (raus)
        s.ini().WriteBool(section, k, IsCollapsed);
    else
        set_Collapsed(s.ini().ReadBool(section, k, IsCollapsed));
}

} // namespace axo
