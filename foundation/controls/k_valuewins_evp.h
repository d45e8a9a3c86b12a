/*
 * Declares a control that is mostly a front for its two fields: values, limits, decimals and field
 * colours live there, while the pair itself holds the layout numbers, the increment and its own
 * colours. Setters for shared settings write both fields, which is why their getters need to ask
 * only the first. Values set here pass through setvalue and then the field's own snapping and
 * clamping.
 */
#pragma once
// Tevp: a pair of number fields for a range or two related values, with an optional "="
// check box that makes the second value follow the first.
#include <QLabel>
#include <QWidget>

#include "foundation/controls/k_valuewins_base.h"
#include "foundation/controls/k_valuewins_ev.h"
#include "platform/flatpanel/vcl_control.h"

// Only declared here, so members that call into the check box, such as cb_checked and fcb_hidden,
// have their bodies in the source file.
class Tcb;

// The parts are children of the pair and are freed by Qt after its own destructor body has run,
// which is why that destructor cuts their signals first.
class Tevp : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    Q_PROPERTY(bool Enabled READ Enabled WRITE set_Enabled)
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(int val1_col READ val1_col WRITE set_val1_col)
    Q_PROPERTY(int val2_col READ val2_col WRITE set_val2_col)
    Q_PROPERTY(QString text READ text WRITE set_text)
    Q_PROPERTY(int val_anzstellen READ val_anzstellen WRITE set_val_anzstellen)
    Q_PROPERTY(int proz READ proz WRITE set_proz)
    Q_PROPERTY(int border READ border WRITE set_border)
    Q_PROPERTY(bool val2_visible READ val2_visible WRITE set_val2_visible)
    Q_PROPERTY(bool cb_visible READ cb_visible WRITE set_cb_visible)
    Q_PROPERTY(bool cb_checked READ cb_checked WRITE set_cb_checked)
    Q_PROPERTY(double increment READ increment WRITE set_increment)
    Q_PROPERTY(double valmin READ valmin WRITE set_valmin)
    Q_PROPERTY(double valmax READ valmax WRITE set_valmax)
    Q_PROPERTY(double val1 READ val1 WRITE set_val1)
    Q_PROPERTY(double val2 READ val2 WRITE set_val2)
    Q_PROPERTY(int rval1 READ rval1)
    Q_PROPERTY(int rval2 READ rval2)
    Q_PROPERTY(int fontcol READ fontcol WRITE set_fontcol)
    Q_PROPERTY(int Color READ Color WRITE set_Color)

public:
    // Builds both fields as plain Tev by handing a factory to the protected constructor.
    explicit Tevp(QWidget* parent = nullptr);
    ~Tevp() override;
    // Makes one of the two number fields (a variant of the pair may use its own field class).
    using part_factory = Tev* (*)(QWidget* parent);

    bool Enabled() const { return sonavix::vcl::enabled(this); }
    void set_Enabled(bool v);
    TColor val1_col() const { return fval1->colorvalue(); }
    void set_val1_col(TColor v);
    TColor val2_col() const { return fval2->colorvalue(); }
    void set_val2_col(TColor v);
    QString text() const { return ftext->text(); }
    void set_text(const QString& v);
    int val_anzstellen() const { return fval1->anzstellen(); }
    void set_val_anzstellen(int v);
    int proz() const { return fproz; }
    void set_proz(int v);
    int border() const { return fborder; }
    void set_border(int v);
    // Tells whether the field itself is hidden, not whether it is on screen, so it is already
    // right before the window is shown.
    bool val2_visible() const { return !fval2->isHidden(); }
    void set_val2_visible(bool v);
    bool cb_visible() const { return !fcb_hidden(); }
    void set_cb_visible(bool v);
    bool cb_checked() const;
    void set_cb_checked(bool v);
    // Returns the pair's own copy. An increment set directly on a field does not show up here.
    double increment() const { return fincrement; }
    void set_increment(double v);
    double valmin() const { return fval1->valmin(); }
    void set_valmin(double v);
    double valmax() const { return fval1->valmax(); }
    void set_valmax(double v);
    double val1() const { return fval1->value(); }
    void set_val1(double v) { setvalue(1, v); }
    double val2() const { return fval2->value(); }
    void set_val2(double v) { setvalue(2, v); }
    int rval1() const { return fval1->rvalue(); }
    int rval2() const { return fval2->rvalue(); }
    TColor fontcol() const { return ffontcol; }
    void set_fontcol(TColor v);
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);

    // ch 1 or 2; getvalue gives 0 for any other ch.
    Q_INVOKABLE void setvalue(int ch, double value);
    Q_INVOKABLE double getvalue(int ch) const;

    // Uses the keys Name + "_1", "_2" and "_checked"; raus true stores, false loads.
    void regwrite(bool raus, const QString& section);

    // The parts are made in the constructor and stay the same for the pair's whole life.
    QLabel* ftext;
    Tcb* fcb;
    Tev* fval1;
    Tev* fval2;

signals:
    // Sender is the pair, not the field inside it. Sent before a coupled second value is brought
    // up to date.
    void value1changed(QObject* Sender);
    void value2changed(QObject* Sender);

protected:
    // For variants of the pair. The factory is called twice, while the base is still being built,
    // so it is a plain function that gets only the parent.
    Tevp(QWidget* parent, part_factory make_part);
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool fcb_hidden() const;
    void relayout();
    void cb_clicked();
    void value1_changed();

    int fborder = 0;
    // Percentage of the inner width, without both borders, that goes to the label.
    int fproz = 50;
    double fincrement = 1;
    TColor ffontcol = sonavix::clWindowText;
    // clDefault means that no background is painted.
    TColor fcolor = sonavix::clDefault;
    // Set while relayout runs, so that its own resize does not start it again.
    bool in_layout_ = false;
};
