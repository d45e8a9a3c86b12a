#include "foundation/about/ufr_about.h"

#include <QMouseEvent>

using namespace sonavix::vcl;

std::function<QDateTime()> Tfr_about::now = [] { return QDateTime::currentDateTime(); };

Tfr_about::Tfr_about(QWidget* parent) : sonavix::TFrame(parent)
{
    setObjectName(QStringLiteral("fr_about"));

    FP_version = new sonavix::TFlatPanel(this);
    FP_version->setObjectName(QStringLiteral("FP_version"));
    FP_version->set_Caption(QStringLiteral("Version"));
    FP_version->set_BevelOuter(bvNone);
    FP_version->set_ParentColor(true);
    FP_version->set_FontColor(sonavix::clGray);
    set_align(FP_version, alBottom);

    p_logo = new sonavix::TFlatPanel(this);
    p_logo->setObjectName(QStringLiteral("p_logo"));
    p_logo->set_BevelOuter(bvNone);
    p_logo->set_ParentColor(true);
    set_align(p_logo, alClient);

    im_logo = new Tlogo_image(p_logo);
    im_logo->setObjectName(QStringLiteral("im_logo"));
    set_align(im_logo, alClient);
    connect(im_logo, &Tlogo_image::OnMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers) { im_logoMouseDown(b); });

    l_logo = new QLabel(p_logo);
    l_logo->setObjectName(QStringLiteral("l_logo"));
    l_logo->setAlignment(Qt::AlignCenter);
    l_logo->hide();
    set_align(l_logo, alClient);
    l_logo->installEventFilter(this);

    resize(120, 50);
}

void Tfr_about::init()
{
    if (in_init_)
        return;
    in_init_ = true;
    set_height(this, 50);
    QFont f = FP_version->font();
    f.setPixelSize(8);
    f.setBold(true);
    FP_version->setFont(f);
    // Six pixels as designed, unless the font needs more to be readable.
    set_height(FP_version, std::max(6, QFontMetrics(f).height()));
    oabout->get_info();
    im_logo->set_pixmap(oabout->logo_bmp32());
    FP_version->set_Caption(oabout->FileVersion);
    in_init_ = false;
}

void Tfr_about::is_idle()
{
    if (l_logo->isHidden())
        return;
    const QDateTime t = now();
    l_logo->setText(about_date_text(t.date()) + QLatin1Char('\n') + about_time_text(t.time()));
}

void Tfr_about::show_about() { oabout->show(); }

void Tfr_about::im_logoMouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        im_logo->hide();
    else
        show_about();
    l_logo->setVisible(im_logo->isHidden());
    FP_version->setVisible(l_logo->isHidden());
    is_idle();
}

void Tfr_about::l_logoClick()
{
    im_logo->show();
    l_logo->hide();
    FP_version->show();
    is_idle();
}

void Tfr_about::resizeEvent(QResizeEvent* e)
{
    sonavix::TFrame::resizeEvent(e);
    init();
}

bool Tfr_about::eventFilter(QObject* o, QEvent* e)
{
    if (o == l_logo && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && l_logo->rect().contains(me->position().toPoint())) {
            l_logoClick();
            return true;
        }
    }
    return sonavix::TFrame::eventFilter(o, e);
}
