#pragma once
// The stage library's value controls: older forms of the program's number field, value pair
// and value display, and a stored combo box of their own. The check box, radio group,
// bitmap button and toggle panel are the program's classes.
//
// - Tev takes any value that differs from the current one (no value grid); up-down clicks
//   fire valuechanged at once (nothing on release); leaving the field fires it too; the
//   up-down follows the enabled state (no stepable); lastbutton and lastkey tell which
//   arrow, page key or up-down arrow moved it last.
// - Tevp is the program's pair over two such fields.
// - Tsv has no colour strip and shows its two values on red and lime.
// - Tcobo stores its item index (Name + "_itemindex") and a second, last item index
//   (Name + "_lastitemindex"), both Integers.
#include <QComboBox>

#include "foundation/controls/k_valuewins.h"

namespace axo {

// Direction of the last up-down click, arrow key or page key of a Tev.
enum class updown_dir { none, up, down };

class Tev : public ::Tev {
    Q_OBJECT
    Q_PROPERTY(int lastbutton READ lastbutton_code)
    Q_PROPERTY(int lastkey READ lastkey)

public:
    explicit Tev(QWidget* parent = nullptr);

    // Takes x when it differs from the value: range check, redisplay, valuechanged.
    void set_value(double x) override;
    updown_dir lastbutton() const { return flastbutton; }
    // The Qt key code of the last key pressed in the field; 0 after an up-down click.
    int lastkey() const { return flastkey; }
    // Back to none and 0.
    Q_INVOKABLE void reset_lastbutton();

protected:
    void updown_click(sonavix::TUpDown::TUDBtnType b) override;
    void updown_released() override {}
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The up-down is there whenever the field is enabled.
    using ::Tev::set_stepable;
    using ::Tev::stepable;
    int lastbutton_code() const { return static_cast<int>(flastbutton); }

    updown_dir flastbutton = updown_dir::none;
    int flastkey = 0;
};

class Tevp : public ::Tevp {
    Q_OBJECT

public:
    explicit Tevp(QWidget* parent = nullptr);
    // The two fields as the library's Tev.
    Tev* ev1() const { return static_cast<Tev*>(fval1); }
    Tev* ev2() const { return static_cast<Tev*>(fval2); }
};

class Tsv : public ::Tsv {
    Q_OBJECT

public:
    explicit Tsv(QWidget* parent = nullptr);

protected:
    // The part takes the colour; the panel keeps its standard frame.
    void apply_color(int i) override;

private:
    using TsvBase::set_farbpanel_visible;
    using TsvBase::set_farbpanel_color;
};

using Tcb = ::Tcb;
using Trg = ::Trg;
using Tb = ::Tb;
using Tbp = ::Tbp;

class Tcobo : public QComboBox {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(k_valuewins::m_anaus reg_read MEMBER freg_read)
    Q_PROPERTY(k_valuewins::m_anaus reg_write MEMBER freg_write)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE set_ItemIndex)
    Q_PROPERTY(int lastitemindex MEMBER lastitemindex)

public:
    explicit Tcobo(QWidget* parent = nullptr);

    int ItemIndex() const { return currentIndex(); }
    // An index outside the items selects none (-1).
    void set_ItemIndex(int v);

    int lastitemindex = -1;
    m_anaus freg_read = m_anaus::an;
    m_anaus freg_write = m_anaus::an;
    // Keys Name + "_itemindex" and Name + "_lastitemindex"; the last index is read with the
    // current item index as default.
    void regwrite(bool raus, const QString& section);
};

} // namespace axo
