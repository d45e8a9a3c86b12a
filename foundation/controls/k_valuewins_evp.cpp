/*
 * Joins a label, two number fields and an "=" check box into one control and keeps the second
 * field on the first one's value while the box is checked or the second field is hidden. A change
 * in the first field comes in as its valuechanged signal, goes out as value1changed and is then
 * copied to the second field, whose own signal becomes value2changed. The check box works through
 * cb_clicked, which user clicks and code both reach. Setters pass their value to the parts, and
 * those that can affect sizes end in relayout, which places the parts and may raise the pair's
 * height.
 */
#include "foundation/controls/k_valuewins_evp.h"

#include <QEvent>
#include <QPainter>

#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_meminifile.h"

namespace {
constexpr int k_frame = 1; // the pair's own one-pixel border
// Width in pixels of the check box column; relayout takes it off before the rest is halved between
// the fields.
constexpr int k_cb_width = 35;
} // namespace

Tevp::Tevp(QWidget* parent) : Tevp(parent, [](QWidget* p) { return new Tev(p); }) {}

// The parts get their first texts and colours before the signals are connected, so building the
// pair sends no change signals. The tab order runs from the first field over the box to the second
// field. The height of 15 is only a start: relayout raises it when the fields need more.
Tevp::Tevp(QWidget* parent, part_factory make_part) : QWidget(parent)
{
    ftext = new QLabel(QStringLiteral("evp- Hallo"), this);
    ftext->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fval1 = make_part(this);
    fcb = new Tcb(this);
    fval2 = make_part(this);
    fval1->set_text(QString());
    fval2->set_text(QString());
    fval1->set_colorvalue(sonavix::clRed);
    fval2->set_colorvalue(sonavix::clLime);
    QFont bf = fcb->font();
    bf.setBold(true);
    fcb->setFont(bf);
    fcb->setText(QStringLiteral("="));
    sonavix::vcl::set_hint(fcb, QStringLiteral("value2 = value1 "));
    sonavix::vcl::set_show_hint(fcb, true);
    fcb->resize(k_cb_width, fcb->height());
    fcb->setVisible(false);
    // The pair takes no focus itself; the edits inside its fields do.
    setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(fval1->edit, fcb);
    QWidget::setTabOrder(fcb, fval2->edit);

    connect(fcb, &Tcb::OnClick, this, [this](QObject*) { cb_clicked(); });
    connect(fval1, &Tev::valuechanged, this, [this](QObject*) { value1_changed(); });
    connect(fval2, &Tev::valuechanged, this, [this](QObject*) { emit value2changed(this); });
    resize(300, 15);
    relayout();
}

Tevp::~Tevp()
{
    // Parts are freed after this object is gone; they must not call back into it.
    disconnect(fcb, nullptr, this, nullptr);
    disconnect(fval1, nullptr, this, nullptr);
    disconnect(fval2, nullptr, this, nullptr);
}

bool Tevp::fcb_hidden() const { return fcb->isHidden(); }

bool Tevp::cb_checked() const { return fcb->isChecked(); }

// cb_clicked must run on each call. A real change reaches it through the box's toggled signal and
// OnClick; with an unchanged state no signal comes, so it is called directly. Setting true again
// therefore copies the first value over the second once more.
void Tevp::set_cb_checked(bool v)
{
    if (fcb->isChecked() != v)
        fcb->setChecked(v); // its click does the rest
    else
        cb_clicked();
    relayout();
}

// A checked box locks the second field and copies the first value into it. Unchecking keeps the
// copied value as the starting point for editing.
void Tevp::cb_clicked()
{
    if (fcb->isChecked()) {
        fval2->setEnabled(false);
        setvalue(2, fval1->value());
    } else {
        // Takes the pair's own state, so that unchecking the box in a disabled pair does not
        // unlock the field.
        fval2->setEnabled(sonavix::vcl::enabled(this));
    }
}

// Listeners hear of the first value before the second one follows: a slot on value1changed that
// reads val2 still finds the old number. value2changed comes afterwards, if the second field
// reports a change.
void Tevp::value1_changed()
{
    emit value1changed(this);
    if (fcb->isChecked() || fval2->isHidden())
        setvalue(2, fval1->value());
}

// Goes through the fields' set_value, so the number is snapped and clamped there. Setting channel
// 1 can move channel 2 as well, by way of value1_changed. Any other channel changes no value.
void Tevp::setvalue(int ch, double value)
{
    if (ch == 1)
        fval1->set_value(value);
    else if (ch == 2)
        fval2->set_value(value);
    relayout();
}

double Tevp::getvalue(int ch) const
{
    if (ch == 1)
        return fval1->value();
    if (ch == 2)
        return fval2->value();
    return 0;
}

void Tevp::set_Enabled(bool v)
{
    fval1->setEnabled(v);
    fcb->setEnabled(v);
    // While the box is checked the second field stays locked even when the pair is enabled, the
    // same rule as in cb_clicked.
    fval2->setEnabled(v && !fcb->isChecked());
    setEnabled(v);
    relayout();
}

void Tevp::set_val1_col(TColor v)
{
    fval1->set_colorvalue(v);
    relayout();
}

void Tevp::set_val2_col(TColor v)
{
    fval2->set_colorvalue(v);
    relayout();
}

void Tevp::set_text(const QString& v)
{
    ftext->setText(v);
    relayout();
}

void Tevp::set_val_anzstellen(int v)
{
    fval1->set_anzstellen(v);
    fval2->set_anzstellen(v);
    relayout();
}

void Tevp::set_proz(int v)
{
    fproz = v;
    relayout();
}

void Tevp::set_border(int v)
{
    fborder = v;
    relayout();
}

// Hiding the second field also hides the box, takes it out of the tab order and checks it. Showing
// the field again undoes only the hiding: the box stays hidden and checked, and the field locked,
// until set_cb_visible and set_cb_checked are called.
void Tevp::set_val2_visible(bool v)
{
    fval2->setVisible(v);
    if (!v) {
        // The hidden second value follows the first.
        fcb->setVisible(false);
        sonavix::vcl::set_tab_stop(fcb, false);
        set_cb_checked(true);
    }
    relayout();
}

void Tevp::set_cb_visible(bool v)
{
    fcb->setVisible(v);
    sonavix::vcl::set_tab_stop(fcb, v);
    relayout();
}

void Tevp::set_increment(double v)
{
    fincrement = v;
    // Written straight into the fields as their friend; Tev::set_increment does not run here.
    fval1->fincrement = v;
    fval2->fincrement = v;
    relayout();
}

void Tevp::set_valmin(double v)
{
    fval1->set_valmin(v);
    fval2->set_valmin(v);
    relayout();
}

void Tevp::set_valmax(double v)
{
    fval1->set_valmax(v);
    fval2->set_valmax(v);
    relayout();
}

void Tevp::set_fontcol(TColor v)
{
    ffontcol = v;
    const QColor c = sonavix::to_qcolor(v);
    for (QWidget* w : {static_cast<QWidget*>(ftext), static_cast<QWidget*>(fcb), static_cast<QWidget*>(fval1->ftext),
                       static_cast<QWidget*>(fval2->ftext)}) {
        QPalette p = w->palette();
        // Both text roles are set because the label and the check box need not draw with the same
        // one.
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::ButtonText, c);
        w->setPalette(p);
    }
    for (Tev* e : {fval1, fval2}) {
        e->Font_color = v;
        e->set_text_color(v);
    }
    relayout();
}

void Tevp::set_Color(TColor v)
{
    fcolor = v;
    update();
}

// Lays the parts out from left to right: label, first field, box, second field. Hidden parts get
// width 0 and their room goes to the others. isHidden asks for a part's own state, so the result
// is also right before the window is shown.
void Tevp::relayout()
{
    // The resize below leads back here through resizeEvent; the flag stops that second run.
    if (in_layout_)
        return;
    in_layout_ = true;
    // Fonts go first, as the field height read next can depend on them. Equal fonts are skipped to
    // spare the fields needless change events.
    for (Tev* e : {fval1, fval2})
        if (e->font() != font())
            e->setFont(font());
    const int vh = fval1->height();
    // The pair only grows, it never shrinks here. With fields 21 high and no border it needs 21 +
    // 2 = 23, so a height of 15 becomes 23 and one of 40 stays.
    if (height() < vh + 2 * fborder + 2 * k_frame) {
        resize(width(), vh + 2 * fborder + 2 * k_frame);
        sonavix::vcl::size_changed(this);
    }
    const int w = width() - 2 * k_frame;
    const int h = height() - 2 * k_frame;
    const int top = k_frame + (h - vh) / 2;
    // Width 300, border 0 and proz 50 give w = 298, a label of 149 - 2 = 147 and a rest of 149.
    // Two fields without the box get 74 each; with the box (149 - 35) / 2 = 57 each. The lower
    // limits of 0 keep narrow pairs from asking for negative widths.
    const int lw = std::max(0, fproz * (w - 2 * fborder) / 100 - 2);
    const int rest = std::max(0, w - lw - 2 * fborder - 2);
    int cbw = 0;
    int v1w = rest;
    int v2w = 0;
    if (!fval2->isHidden()) {
        if (!fcb->isHidden()) {
            cbw = k_cb_width;
            v1w = std::max(0, (rest - k_cb_width) / 2);
        } else {
            v1w = rest / 2;
        }
        v2w = v1w;
    }
    ftext->setGeometry(k_frame + fborder, k_frame, lw, h);
    sonavix::vcl::set_geometry(fval1, QRect(k_frame + fborder + lw, top, v1w, vh));
    fcb->setGeometry(k_frame + fborder + lw + v1w, k_frame + (h - fcb->sizeHint().height()) / 2, cbw,
                     fcb->sizeHint().height());
    // Placed from the right edge, so a pixel lost in halving falls into the gap. In the example
    // without the box the first field ends at 222 and this one starts at 223.
    sonavix::vcl::set_geometry(fval2, QRect(k_frame + w - fborder - v2w - 2, top, v2w, vh));
    in_layout_ = false;
    update();
}

void Tevp::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void Tevp::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        relayout();
    QWidget::changeEvent(e);
}

void Tevp::paintEvent(QPaintEvent*)
{
    // Painting nothing lets the parent's colour show through.
    if (fcolor == sonavix::clDefault)
        return;
    QPainter p(this);
    p.fillRect(rect(), sonavix::to_qcolor(fcolor));
}

// raus true stores, false loads, each only when its switch is on. The present values serve as
// defaults, so a missing key leaves its part as it is.
void Tevp::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString n = objectName();
    if (raus) {
        if (freg_write == m_anaus::an) {
            s.ini().WriteFloat(section, n + QStringLiteral("_1"), fval1->value());
            s.ini().WriteFloat(section, n + QStringLiteral("_2"), fval2->value());
            s.ini().WriteBool(section, n + QStringLiteral("_checked"), fcb->isChecked());
        }
    } else if (freg_read == m_anaus::an) {
        // The check state is read last because it decides on the second value. With 5 and 8
        // stored, both on the grid and within the limits, an unchecked pair ends with 5 and 8, a
        // checked one with 5 and 5.
        setvalue(1, s.ini().ReadFloat(section, n + QStringLiteral("_1"), fval1->value()));
        setvalue(2, s.ini().ReadFloat(section, n + QStringLiteral("_2"), fval2->value()));
        set_cb_checked(s.ini().ReadBool(section, n + QStringLiteral("_checked"), fcb->isChecked()));
    }
    relayout();
    update();
}
