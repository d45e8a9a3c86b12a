#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The tools unit may have made the instance already (initialization order between units).
omessage_tool* first_omessage()
{
    return omessage ? omessage : new omessage_tool;
}
} // namespace

omessage_tool* omessage = first_omessage();

std::function<void(QWidget*)> omessage_tool::scheme_hook;
std::function<void(const QString&, const QString&, const QString&, double)> omessage_tool::trace_hook;

namespace {

void paint_white(QWidget* w)
{
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, Qt::white);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::WindowText, Qt::black);
    }
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Elapsed milliseconds as a time of day in the locale's time format (no time zone).
QString elapsed_text(std::int64_t ms)
{
    if (ms < 0) ms = 0;
    const QTime t = QTime(0, 0).addMSecs(int(ms % (24LL * 3600 * 1000)));
    QString fmt = QLocale().timeFormat(QLocale::LongFormat);
    fmt.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    if (fmt.trimmed().isEmpty()) fmt = QStringLiteral("HH:mm:ss");
    return QLocale().toString(t, fmt);
}

} // namespace

Tf_mymessage::Tf_mymessage(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("f_mymessage"));
    QFont form_font(QStringLiteral("MS Sans Serif"));
    form_font.setPixelSize(13);
    setFont(form_font);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(0);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont memo_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    memo_font.setBold(true);
    memo_font.setPointSize(10);
    Memo1->setFont(memo_font);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::NoWrap);
    Memo1->document()->setDefaultTextOption(centred);
    paint_white(Memo1);
    lay->addWidget(Memo1);

    p_timer = new QFrame(this);
    p_timer->setObjectName(QStringLiteral("p_timer"));
    auto* pl = new QVBoxLayout(p_timer);
    pl->setContentsMargins(4, 4, 4, 4);
    p_bar = new QProgressBar(p_timer);
    p_bar->setObjectName(QStringLiteral("p_bar"));
    p_bar->setRange(0, 1000);
    p_bar->setTextVisible(false);
    pl->addWidget(p_bar);
    auto* row = new QHBoxLayout;
    l_proz = new QLabel(p_timer);
    l_proz->setObjectName(QStringLiteral("l_proz"));
    l_proz->setAlignment(Qt::AlignCenter);
    l_time = new QLabel(p_timer);
    l_time->setObjectName(QStringLiteral("l_time"));
    l_time->setAlignment(Qt::AlignCenter);
    row->addWidget(l_proz);
    row->addWidget(l_time);
    pl->addLayout(row);
    lay->addWidget(p_timer);
    paint_white(p_timer);
    paint_white(l_proz);
    paint_white(l_time);
    p_timer->hide();
}

namespace {

QRect screen_area(const QWidget* w)
{
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// Room the window manager's frame takes around the window.
constexpr int frame_room = 40;

int dialogs_open_ = 0;

} // namespace

void Tf_mymessage::layout_text(const QString& txt)
{
    QString t = txt;
    t.replace(QLatin1Char('\r'), QLatin1Char('#'));
    const QStringList parts = t.split(QLatin1Char('#'));
    longest_ = 0;
    for (const QString& p : parts) longest_ = std::max(longest_, int(p.size()));
    Memo1->clear();
    Memo1->setPlainText(QStringLiteral("\n") + parts.join(QLatin1Char('\n')));

    const QFontMetrics fm(Memo1->font());
    int n_lines = int(parts.size()) + 1;
    int point = Memo1->font().pointSize();
    if (point <= 0) point = 10;
    int width = point * (longest_ + 10);
    // A long text (a path with its reason) is wrapped to the screen's width rather than
    // pushing the window off the screen.
    const QRect area = screen_area(this);
    const QMargins m = layout()->contentsMargins();
    const int max_width = area.width() - m.left() - m.right() - frame_room;
    QTextOption option = Memo1->document()->defaultTextOption();
    if (area.isValid() && width > max_width && max_width > 0) {
        width = max_width;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
        const qreal line_width = width - 2 * Memo1->document()->documentMargin();
        n_lines = 1;
        for (const QString& p : parts) {
            QTextLayout tl(p, Memo1->font());
            tl.setTextOption(option);
            tl.beginLayout();
            int k = 0;
            for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                line.setLineWidth(line_width);
                ++k;
            }
            tl.endLayout();
            n_lines += std::max(k, 1);
        }
    } else {
        option.setWrapMode(QTextOption::NoWrap);
        Memo1->setLineWrapMode(QTextEdit::NoWrap);
    }
    Memo1->document()->setDefaultTextOption(option);
    int height = (n_lines + 2) * fm.height();
    const int max_height = area.height() - m.top() - m.bottom() - 2 * frame_room;
    if (area.isValid() && max_height > 0) height = std::min(height, max_height);
    Memo1->setFixedSize(width, height);
    fit_contents();
    // A new text is centred again: the window has a new size.
    placed = false;
}

QStringList Tf_mymessage::lines() const
{
    QStringList out;
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

omessage_tool::~omessage_tool()
{
    delete ot;
    ot = nullptr;
    if (fmymessage) {
        fmymessage->close();
        delete fmymessage;
        fmymessage = nullptr;
    }
}

void omessage_tool::create_form()
{
    fmymessage = new Tf_mymessage(nullptr);
    fmymessage->p_timer->hide();
    fmymessage->l_proz->clear();
    fmymessage->l_time->clear();
    fmymessage->ltxt.clear();
    fmymessage->ltitle.clear();
    if (scheme_hook) {
        try {
            scheme_hook(fmymessage);
        } catch (...) {
            // A broken colour scheme must not keep the window from showing.
        }
    }
}

void omessage_tool::init(const QString&, const QString&)
{
    if (!fmymessage) create_form();
    if (!ot) ot = new o_timer;
    ot->init(10);
}

std::int64_t omessage_tool::laufz() const
{
    return ot ? ot->laufz() : 0;
}

void Tf_mymessage::place(const QString& title)
{
    // Wide enough that the window manager shows the title whole, but never wider than the screen.
    const QRect area = screen_area(this);
    int min_width = title == QLatin1String("fix") ? 0 : sonavix::title_bar_width(title, font());
    if (area.isValid()) min_width = std::min(min_width, area.width() - frame_room);
    setMinimumWidth(std::max(min_width, 0));
    if (!area.isValid()) return;
    if (title == QLatin1String("fix")) {
        move(area.topLeft());
        placed = true;
    } else if (!placed) {
        const QSize sz = sizeHint().expandedTo(size());
        move(area.center() - QPoint(sz.width() / 2, sz.height() / 2));
        placed = true;
    }
}

void Tf_mymessage::fit_contents()
{
    // Not adjustSize: it keeps a window within two thirds of the screen and would cut the text.
    layout()->activate();
    resize(sizeHint());
}

void Tf_mymessage::repaint_now()
{
    fit_contents();
    // A progress bar below the text makes the window taller: keep it whole on the screen.
    const QRect area = screen_area(this);
    if (area.isValid()) {
        QPoint p = pos();
        p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - width())));
        p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - height() - frame_room / 2)));
        if (p != pos()) move(p);
    }
    if (isVisible()) raise();
    repaint();
}

void Tf_mymessage::show_now()
{
    if (dialogs_open_ > 0) {
        held_ = true;
        return;
    }
    held_ = false;
    QWidget::show();
}

void Tf_mymessage::drop()
{
    held_ = false;
    close();
}

void Tf_mymessage::dialog_opened()
{
    if (dialogs_open_++ > 0) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Tf_mymessage*>(w); m && m->isVisible()) {
            m->held_ = true;
            m->hide();
        }
}

void Tf_mymessage::dialog_closed()
{
    if (dialogs_open_ == 0 || --dialogs_open_ > 0) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Tf_mymessage*>(w); m && m->held_) {
            m->held_ = false;
            m->QWidget::show();
            m->raise();
        }
}

int Tf_mymessage::dialogs_open() { return dialogs_open_; }

void omessage_tool::show(const QString& title, const QString& txt)
{
    if (trace_hook)
        trace_hook(QStringLiteral("show"), title, txt, 0);
    init(title, txt);
    fmymessage->p_timer->hide();
    if (txt != fmymessage->ltxt) fmymessage->layout_text(txt);
    fmymessage->place(title);
    fmymessage->setWindowTitle(title);
    fmymessage->show_now();
    fmymessage->repaint_now();
    fmymessage->ltxt = txt;
    fmymessage->ltitle = title;
}

void omessage_tool::show_test(const QString& title, const QString& txt)
{
    // Called before any window existed: make one, but leave a running elapsed time alone.
    if (!fmymessage) {
        create_form();
        if (!ot) {
            ot = new o_timer;
            ot->init(10);
        }
    }
    fmymessage->show_now();
    fmymessage->p_timer->hide();
    fmymessage->layout_text(txt);
    fmymessage->place(title);
    fmymessage->setWindowTitle(title);
    fmymessage->repaint_now();
    fmymessage->ltitle = title;
}

void omessage_tool::pbar(double pos, double gesamt)
{
    if (trace_hook)
        trace_hook(QStringLiteral("pbar"), {}, {}, gesamt != 0 ? 100.0 * pos / gesamt : 0);
    if (!fmymessage) return;
    const std::int64_t elapsed = laufz();
    Tf_mymessage* f = fmymessage;
    f->p_timer->show();
    if (gesamt != 0) {
        const int range = f->p_bar->maximum() - f->p_bar->minimum();
        double r = std::nearbyint(range * pos / gesamt);
        // Positions outside the total (or not numbers) are shown at the ends of the bar.
        if (!std::isfinite(r)) r = r > 0 ? range : 0;
        r = std::clamp(r, 0.0, double(range));
        const int position = int(r);
        f->p_bar->show();
        f->p_bar->setValue(f->p_bar->minimum() + position);
        f->l_proz->show();
        f->l_proz->setText(QString::number(int(std::nearbyint(position / 10.0))) + QStringLiteral(" % "));
    } else {
        f->p_bar->hide();
        f->l_proz->hide();
    }
    f->l_time->show();
    f->l_time->setText(elapsed_text(elapsed));
    f->update();
    fmymessage->repaint_now();
}

void omessage_tool::pbar2(double pos, double gesamt)
{
    pbar(pos, gesamt);
    if (fmymessage) fmymessage->l_time->hide();
}

void omessage_tool::reset_timer()
{
    if (!ot) init();
    ot->init(10);
}

void omessage_tool::hide()
{
    if (fmymessage) {
        fmymessage->drop();
        fmymessage->hide();
    }
}

void omessage_tool::close()
{
    if (trace_hook && visible())
        trace_hook(QStringLiteral("close"), {}, {}, 0);
    if (fmymessage) fmymessage->drop();
}

bool omessage_tool::visible() const
{
    // One that stepped aside for a dialog is still up for its callers.
    return fmymessage && (fmymessage->isVisible() || fmymessage->held());
}
