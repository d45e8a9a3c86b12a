/*
 * Adapts check boxes, radio groups, buttons, text fields and clickable panels to one scheme:
 * changes are reported by a signal that carries the control itself, and regwrite moves the state
 * to or from a section under the control's object name. Controls with a checked state share one
 * helper for that. Loading uses the same setters as the rest of the program, so a loaded state
 * that differs can send the same signals as a click.
 */
#include "foundation/controls/k_valuewins_toggles.h"

#include <QMouseEvent>
#include <QPainter>

#include "foundation/tools/bk_meminifile.h"

namespace {
QString key(const QObject* o, const char* suffix) { return o->objectName() + QLatin1String(suffix); }

// Key Name + "_checked", within the control's switches; set takes the value read.
template <class Control, class Set>
void regwrite_checked(Control* c, bool raus, const QString& section, bool checked, Set set)
{
    // The control's class is a template parameter because the switches belong to each control. The
    // present state is the default on loading, so a missing key sets what is already there.
    reg_session s;
    if (raus) {
        if (c->freg_write == m_anaus::an)
            s.ini().WriteBool(section, key(c, "_checked"), checked);
    } else if (c->freg_read == m_anaus::an) {
        set(s.ini().ReadBool(section, key(c, "_checked"), checked));
    }
    c->update();
}
} // namespace

// ---- Tcb

Tcb::Tcb(QWidget* parent) : QCheckBox(parent)
{
    // toggled also fires when code changes the state, which clicked does not. Tevp::set_cb_checked
    // relies on this to get its second value updated.
    connect(this, &QCheckBox::toggled, this, [this] { emit OnClick(this); });
}

void Tcb::regwrite(bool raus, const QString& section)
{
    regwrite_checked(this, raus, section, isChecked(), [this](bool v) { setChecked(v); });
}

// ---- Tfcb

void Tfcb::regwrite(bool raus, const QString& section)
{
    regwrite_checked(this, raus, section, isChecked(), [this](bool v) { setChecked(v); });
}

// ---- Trg

Trg::Trg(QWidget* parent) : QGroupBox(parent)
{
    resize(185, 105);
}

void Trg::set_Items(const QStringList& v)
{
    fitems = v;
    rebuild();
}

void Trg::rebuild()
{
    qDeleteAll(fbuttons);
    fbuttons.clear();
    for (int i = 0; i < fitems.size(); ++i) {
        auto* b = new QRadioButton(fitems[i], this);
        // Qt does not let the checked button of an exclusive group be switched off, which would
        // make index -1 impossible to show. set_ItemIndex keeps the choice single instead.
        b->setAutoExclusive(false);
        b->setChecked(i == findex);
        // Without exclusion a click on the chosen button switches it off. set_ItemIndex checks it
        // again and, as the index is the same, sends no OnClick.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            set_ItemIndex(i);
            fbuttons[i]->setChecked(true);
        });
        // A child added to a group already on screen stays hidden until it is shown.
        b->show();
        fbuttons.push_back(b);
    }
    if (findex >= fitems.size())
        findex = static_cast<int>(fitems.size()) - 1;
    arrange();
}

void Trg::set_ItemIndex(int v)
{
    // -1 means no choice. With three items 7 becomes 2; with no items each value becomes -1.
    v = std::clamp(v, -1, static_cast<int>(fitems.size()) - 1);
    // Done before the comparison, so the buttons are put right even when the index does not
    // change. OnClick is sent only for a new index.
    for (int i = 0; i < fbuttons.size(); ++i)
        fbuttons[i]->setChecked(i == v);
    if (v == findex)
        return;
    findex = v;
    emit OnClick(this);
}

void Trg::set_Columns(int v)
{
    // The lower limit also keeps arrange from dividing by zero.
    fcolumns = std::clamp(v, 1, 16);
    arrange();
}

void Trg::set_Color(TColor v)
{
    fcolor = v;
    update();
}

// Fills the columns from top to bottom. Five buttons in two columns give (5 + 1) / 2 = 3 rows:
// buttons 0 to 2 stand in the first column, 3 and 4 in the second. A line of text is kept free at
// the top for the title.
void Trg::arrange()
{
    if (fbuttons.isEmpty())
        return;
    const int top = fontMetrics().height() + 2;
    const int left = 8;
    const int w = std::max(0, width() - left - 4);
    const int h = std::max(0, height() - top - 4);
    const int n = static_cast<int>(fbuttons.size());
    const int rows = (n + fcolumns - 1) / fcolumns;
    const int cw = w / fcolumns;
    const int rh = rows > 0 ? h / rows : h;
    for (int i = 0; i < n; ++i) {
        const int col = i / rows;
        const int row = i % rows;
        const int bh = fbuttons[i]->sizeHint().height();
        fbuttons[i]->setGeometry(left + col * cw, top + row * rh + (rh - bh) / 2, cw, bh);
    }
}

void Trg::resizeEvent(QResizeEvent* e)
{
    QGroupBox::resizeEvent(e);
    arrange();
}

void Trg::paintEvent(QPaintEvent* e)
{
    // Filled before the base class paints, so that the frame and title lie on top of the colour.
    if (fcolor != sonavix::clDefault) {
        QPainter p(this);
        p.fillRect(rect(), sonavix::to_qcolor(fcolor));
    }
    QGroupBox::paintEvent(e);
}

// Stored under the bare object name, without a suffix. The items must be set before loading, since
// set_ItemIndex cuts the index to the items present.
void Trg::regwrite(bool raus, const QString& section)
{
    reg_session s;
    if (raus) {
        if (freg_write == m_anaus::an)
            s.ini().WriteInteger(section, objectName(), findex);
    } else if (freg_read == m_anaus::an) {
        set_ItemIndex(s.ini().ReadInteger(section, objectName(), findex));
    }
    update();
}

// ---- Tb

Tb::Tb(QWidget* parent) : QPushButton(parent)
{
    resize(75, 25);
    connect(this, &QPushButton::clicked, this, [this] { emit OnClick(this); });
}

// A button has no state to keep, so both directions only repaint.
void Tb::regwrite(bool, const QString&)
{
    update();
}

// ---- Ted

Ted::Ted(QWidget* parent) : QLineEdit(parent)
{
    resize(121, 21);
    // Also fires when code sets the text, so loading a different text sends OnChange.
    connect(this, &QLineEdit::textChanged, this, [this] { emit OnChange(this); });
}

void Ted::set_Color(TColor v)
{
    fcolor = v;
    QPalette p = palette();
    // Base is the palette role a line edit fills its background with.
    p.setColor(QPalette::Base, sonavix::to_qcolor(v));
    setPalette(p);
}

void Ted::regwrite(bool raus, const QString& section)
{
    reg_session s;
    if (raus) {
        if (freg_write == m_anaus::an) {
            s.ini().WriteString(section, key(this, "_text"), text());
            s.ini().WriteString(section, key(this, "_text1"), text1);
            s.ini().WriteString(section, key(this, "_text2"), text2);
        }
    } else if (freg_read == m_anaus::an) {
        // A slot on OnChange runs during this call and still finds the former text1 and text2,
        // which are read afterwards.
        setText(s.ini().ReadString(section, key(this, "_text"), text()));
        text1 = s.ini().ReadString(section, key(this, "_text1"), text1);
        text2 = s.ini().ReadString(section, key(this, "_text2"), text2);
    }
    update();
}

// ---- Tbp

Tbp::Tbp(QWidget* parent) : sonavix::TFlatPanel(parent)
{
    // Remembers the font colour at construction; changeEvent restores it when the panel is enabled
    // again.
    fcolor = FontColor();
    resize(100, 30);
    set_BevelOuter(sonavix::vcl::bvNone);
    set_checked(false);
}

// A checked panel looks pressed in, an unchecked one raised. An empty stored caption leaves the
// caption on display as it is.
void Tbp::set_checked(bool v)
{
    fchecked = v;
    if (v) {
        if (!fcaption_notchecked.isEmpty())
            set_Caption(fcaption_notchecked);
        set_BevelInner(sonavix::vcl::bvLowered);
        set_Color(0xEEEEEE);
    } else {
        if (!fcaption_checked.isEmpty())
            set_Caption(fcaption_checked);
        set_BevelInner(sonavix::vcl::bvRaised);
        set_Color(sonavix::clBtnFace);
    }
    repaint();
}

// Only stores the texts; they reach the display with the next set_checked.
void Tbp::set_captions(const QString& txt_checked, const QString& txt_notchecked)
{
    fcaption_checked = txt_checked;
    fcaption_notchecked = txt_notchecked;
}

void Tbp::Click()
{
    // The state flips before the base class handles the click, so anything that reacts there finds
    // the new state.
    set_checked(!fchecked);
    sonavix::TFlatPanel::Click();
}

void Tbp::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        set_FontColor(sonavix::vcl::enabled(this) ? fcolor : sonavix::clGray);
    sonavix::TFlatPanel::changeEvent(e);
}

void Tbp::regwrite(bool raus, const QString& section)
{
    // Loads through set_checked instead of Click, so a loaded state does not count as a click.
    regwrite_checked(this, raus, section, fchecked, [this](bool v) { set_checked(v); });
}

// ---- Tmcb

Tmcb::Tmcb(QWidget* parent) : sonavix::TFlatPanel(parent)
{
    resize(80, 20);
    cb = new QCheckBox(this);
    cb->setFont(font());
    // Narrow on purpose: only the box is needed, as the text can come from the panel around it.
    cb->resize(15, cb->height());
    sonavix::vcl::set_align(cb, sonavix::vcl::alLeft);
    connect(cb, &QCheckBox::toggled, this, [this] { emit onclick(this); });
}

void Tmcb::set_align_rand(sonavix::vcl::TAlign v)
{
    falignrand = v;
    // Any value but alRight puts the box at the left, while falignrand keeps the value as given.
    sonavix::vcl::set_align(cb, v == sonavix::vcl::alRight ? sonavix::vcl::alRight : sonavix::vcl::alLeft);
}

void Tmcb::set_arand(int v)
{
    frand = v;
    // Both sides get the same distance, so it holds whichever side the box is on; top and bottom
    // keep theirs.
    QMargins p = Padding();
    p.setLeft(v);
    p.setRight(v);
    set_Padding(p);
}

// Makes the whole panel work as the box: a click on it flips the box, which sends onclick through
// toggled before the base class handles the click.
void Tmcb::Click()
{
    cb->setChecked(!cb->isChecked());
    sonavix::TFlatPanel::Click();
}

void Tmcb::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        cb->setChecked(!cb->isChecked());
    sonavix::TFlatPanel::mouseDoubleClickEvent(e);
}

void Tmcb::regwrite(bool raus, const QString& section)
{
    // A loaded state that differs from the present one sends onclick, as the box's toggled signal
    // fires for code as well.
    regwrite_checked(this, raus, section, cb->isChecked(), [this](bool v) { cb->setChecked(v); });
}
