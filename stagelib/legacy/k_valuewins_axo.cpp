/*
 * Builds the library's value controls on the program's classes. In Tev, up-down clicks go through
 * set_value to take_value, while the event filter records keys and reports the loss of focus. Tevp
 * gives its base a factory that creates axo::Tev fields, which the casts in ev1 and ev2 rely on.
 */
#include "stagelib/legacy/k_valuewins_axo.h"

#include <QKeyEvent>

#include <cmath>

#include "foundation/tools/bk_meminifile.h"

namespace axo {

// ---- Tev

Tev::Tev(QWidget* parent) : ::Tev(parent) {}

void Tev::set_value(double x)
{
    // NaN differs from every value and would pass the comparison alone, so it is refused first.
    if (!std::isfinite(x) || x == value())
        return;
    take_value(x);
}

void Tev::reset_lastbutton()
{
    flastbutton = updown_dir::none;
    flastkey = 0;
}

void Tev::updown_click(sonavix::TUpDown::TUDBtnType b)
{
    const bool up = b == sonavix::TUpDown::btNext;
    flastbutton = up ? updown_dir::up : updown_dir::down;
    flastkey = 0;
    // With value 5 and increment 0.5 this asks for 5.5 or 4.5; an increment of 0 changes nothing.
    set_value(up ? value() + increment() : value() - increment());
}

bool Tev::eventFilter(QObject* o, QEvent* e)
{
    if (o == edit && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        flastkey = k;
        if (k == Qt::Key_Up || k == Qt::Key_PageUp)
            flastbutton = updown_dir::up;
        else if (k == Qt::Key_Down || k == Qt::Key_PageDown)
            flastbutton = updown_dir::down;
    } else if (o == edit && e->type() == QEvent::FocusOut) {
        // The program's field takes the text silently; this one reports it.
        const bool r = ::Tev::eventFilter(o, e);
        // Emitted after the base filter has taken the text, so that receivers read the new value,
        // and also when the value stayed the same.
        emit valuechanged(this);
        return r;
    }
    return ::Tev::eventFilter(o, e);
}

// ---- Tevp

Tevp::Tevp(QWidget* parent) : ::Tevp(parent, [](QWidget* p) -> ::Tev* { return new Tev(p); }) {}

// ---- Tsv

Tsv::Tsv(QWidget* parent) : ::Tsv(parent)
{
    set_l1_color(sonavix::clRed);
    set_l2_color(sonavix::clLime);
}

void Tsv::apply_color(int i)
{
    ::Tsv::apply_color(i);
    // Set after the base call, so these frame colours hold for whatever colour i selects.
    set_ColorHighLight(sonavix::clWhite);
    set_ColorShadow(sonavix::clGray);
}

// ---- Tcobo

Tcobo::Tcobo(QWidget* parent) : QComboBox(parent) {}

// With 3 items, 2 is selected, while 3 or -5 gives -1.
void Tcobo::set_ItemIndex(int v) { setCurrentIndex(v >= 0 && v < count() ? v : -1); }

void Tcobo::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString n = objectName();
    if (raus) {
        if (freg_write == m_anaus::an) {
            s.ini().WriteInteger(section, n + QStringLiteral("_itemindex"), ItemIndex());
            s.ini().WriteInteger(section, n + QStringLiteral("_lastitemindex"), lastitemindex);
        }
    } else if (freg_read == m_anaus::an) {
        set_ItemIndex(s.ini().ReadInteger(section, n + QStringLiteral("_itemindex"), ItemIndex()));
        // ItemIndex() is the restored index by now, so this read must follow the one above.
        lastitemindex = s.ini().ReadInteger(section, n + QStringLiteral("_lastitemindex"), ItemIndex());
    }
    update();
}

} // namespace axo
