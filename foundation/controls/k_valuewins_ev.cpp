#include "foundation/controls/k_valuewins_ev.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>

#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_numtext.h"
#include "foundation/types/bkvar.h"

Tev::Tev(QWidget* parent) : QWidget(parent)
{
    ftext = new QLabel(QStringLiteral("ev"), this);
    ftext->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit = new QLineEdit(this);
    UpDown = new sonavix::TUpDown(this);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(edit);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &Tev::edit_changed);
    connect(UpDown, &sonavix::TUpDown::OnClick, this,
            [this](QObject*, sonavix::TUpDown::TUDBtnType b) { updown_click(b); });
    connect(UpDown, &sonavix::TUpDown::OnReleased, this, [this](QObject*) { updown_released(); });
    set_colorvalue(sonavix::clWhite);
    set_text_color(Font_color);
    resize(150, 21);
    refresh_it();
}

void Tev::set_text(const QString& v)
{
    ftext->setText(v);
    relayout();
}

void Tev::set_colorvalue(TColor v)
{
    fcolorvalue = v;
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, sonavix::to_qcolor(v));
    edit->setPalette(p);
}

void Tev::set_text_color(TColor c)
{
    fefont = c;
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, sonavix::to_qcolor(c));
    edit->setPalette(p);
}

void Tev::set_color_efont(TColor v) { set_text_color(v); }

void Tev::set_Color(TColor v)
{
    fcolor = v;
    update();
}

void Tev::set_proz(int v)
{
    if (v < 95)
        fproz = v;
    refresh_it();
}

void Tev::set_border(int v)
{
    fborder = v;
    refresh_it();
}

void Tev::set_anzstellen(int v)
{
    fanzstellen = v;
    refresh_it();
}

void Tev::set_valmin(double v)
{
    fmin = v;
    if (fvalue < fmin)
        fvalue = fmin;
    relayout();
}

void Tev::set_valmax(double v)
{
    fmax = v;
    if (fvalue > fmax)
        fvalue = fmax;
    relayout();
}

void Tev::set_increment(double v)
{
    if (v != 0) {
        fincrement = v;
    } else if (fvalue != 0) {
        // Two decades below the value's magnitude.
        fincrement = std::pow(10.0, std::trunc(std::log10(std::fabs(fvalue))) - 2);
    }
}

void Tev::set_value(double x)
{
    if (!std::isfinite(x))
        return;
    const double candidate = snap_to_grid(x);
    if (std::fabs(candidate - fvalue) <= value_resolution)
        return;
    take_value(candidate);
}

void Tev::take_value(double v)
{
    fvalue = v;
    range_check();
    refresh_it();
    if (!updown_on)
        emit valuechanged(this);
}

int Tev::rvalue() const
{
    // Rounded as the field shows a whole number: halves away from zero.
    const double r = std::round(fvalue);
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

void Tev::set_stepable(bool v)
{
    fstepable = v;
    refresh_it();
}

void Tev::range_check()
{
    const double before = fvalue;
    fvalue = std::min(fvalue, fmax);
    fvalue = std::max(fvalue, fmin);
    set_text_color(fvalue != before ? sonavix::clRed : Font_color);
}

bool Tev::convert_text(double& out) const
{
    bool ok = false;
    const double v = any_sep_str_to_float(edit->text(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double Tev::as_shown(double v) const
{
    // The number the field will show, read back: a typed value is used as it is shown.
    bool ok = false;
    const double shown = any_sep_str_to_float(value_text(v, fanzstellen), &ok);
    return ok && std::isfinite(shown) ? shown : v;
}

void Tev::refresh_it()
{
    edit->setText(value_text(fvalue, fanzstellen));
    italic_ = false;
    relayout();
}

void Tev::refresh()
{
    refresh_it();
    update();
}

void Tev::edit_changed(const QString&)
{
    italic_ = true;
    QFont f = font();
    f.setItalic(true);
    edit->setFont(f);
    double v = 0;
    if (convert_text(v)) {
        fvalue = v;
        set_text_color(Font_color);
    } else {
        set_text_color(sonavix::clRed);
    }
}

void Tev::enter_pressed()
{
    double v = 0;
    if (convert_text(v))
        fvalue = as_shown(v);
    range_check();
    refresh_it();
    emit valuechanged(this);
}

bool Tev::left_by_user(Qt::FocusReason why)
{
    // A field hidden or freed while it has the focus (a window closing) loses it for another
    // reason: its handlers are not run then.
    switch (why) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::MenuBarFocusReason:
        return true;
    default:
        return false;
    }
}

void Tev::edit_left(bool by_user)
{
    // A number typed and left (Tab, a click elsewhere) is taken as Enter takes it: the field
    // never shows a value its handlers have not been given.
    const bool typed = italic_ && by_user;
    double v = 0;
    if (convert_text(v))
        fvalue = as_shown(v);
    range_check();
    refresh_it();
    if (typed)
        emit valuechanged(this);
}

void Tev::updown_click(sonavix::TUpDown::TUDBtnType b)
{
    tmpvalue = b == sonavix::TUpDown::btNext ? fvalue + fincrement : fvalue - fincrement;
    updown_on = true;
    set_value(tmpvalue);
    updown_on = false;
}

void Tev::updown_released() { emit valuechanged(this); }

bool Tev::eventFilter(QObject* o, QEvent* e)
{
    if (o == edit) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                enter_pressed();
                return true;
            case Qt::Key_Up:
                set_value(fvalue + fincrement);
                return true;
            case Qt::Key_Down:
                set_value(fvalue - fincrement);
                return true;
            case Qt::Key_PageUp:
                set_value(fvalue + 10 * fincrement);
                return true;
            case Qt::Key_PageDown:
                set_value(fvalue - 10 * fincrement);
                return true;
            default:
                break;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // The edit's own context menu takes the focus only for a moment.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why != Qt::PopupFocusReason)
                edit_left(left_by_user(why));
        } else if (e->type() == QEvent::FocusIn) {
            refresh_it();
        }
    }
    return QWidget::eventFilter(o, e);
}

void Tev::relayout()
{
    if (in_layout_)
        return;
    in_layout_ = true;
    QFont f = font();
    f.setItalic(italic_);
    edit->setFont(f);
    const int eh = edit->sizeHint().height();
    const bool ud = fstepable && sonavix::vcl::enabled(this);
    const int udw = ud ? 2 * eh : 0;
    if (height() < eh + 2 * fborder) {
        resize(width(), eh + 2 * fborder);
        sonavix::vcl::size_changed(this);
    }
    const int top = (height() - eh) / 2;
    const int avail = std::max(0, width() - 2 * fborder - udw);
    int lw = ftext->text().isEmpty() ? 0 : avail * fproz / 100;
    if (lw > 0) {
        // A caption longer than its share takes room from the number field, as long as the
        // field keeps room for its widest value.
        const int need = ftext->fontMetrics().horizontalAdvance(ftext->text()) + 2 * ftext->margin() + 2;
        if (need > lw) {
            const QFontMetrics efm(f);
            const int field = std::max(efm.horizontalAdvance(value_text(fmin, fanzstellen)),
                                       efm.horizontalAdvance(value_text(fmax, fanzstellen))) + 8;
            lw = std::max(lw, std::min(need, avail - field));
        }
        // A caption that still does not fit breaks into lines where the control is high enough.
        ftext->setWordWrap(need > lw && height() >= 2 * ftext->fontMetrics().height());
    }
    ftext->setGeometry(fborder, 0, lw, height());
    ftext->setVisible(lw > 0);
    edit->setGeometry(fborder + lw, top, avail - lw, eh);
    UpDown->setGeometry(width() - fborder - udw, top, udw, eh);
    UpDown->setVisible(ud);
    UpDown->setEnabled(ud);
    in_layout_ = false;
}

void Tev::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void Tev::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        refresh_it();
    QWidget::changeEvent(e);
}

void Tev::paintEvent(QPaintEvent*)
{
    if (fcolor == sonavix::clDefault)
        return;
    QPainter p(this);
    p.fillRect(rect(), sonavix::to_qcolor(fcolor));
}

void Tev::regwrite(bool raus, const QString& section)
{
    reg_session s;
    if (raus) {
        if (freg_write == m_anaus::an)
            s.ini().WriteFloat(section, objectName(), fvalue);
    } else if (freg_read == m_anaus::an) {
        set_value(s.ini().ReadFloat(section, objectName(), fvalue));
    }
    refresh();
}
