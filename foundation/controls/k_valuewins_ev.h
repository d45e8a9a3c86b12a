#pragma once
// Tev: a labelled number field with limits, an increment and an up-down.
//
// Every value set in code, by the arrow keys or the up-down is snapped to the value grid,
// clamped into [valmin, valmax] (the text turns red when clamping changed it) and fires
// valuechanged when it moved by more than one grid step. Typing sets the value without
// snapping or clamping; Enter clamps and always fires; leaving the field clamps silently.
// Holding an up-down arrow steps repeatedly and fires valuechanged once, on release.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "foundation/controls/k_valuewins_base.h"
#include "platform/flatpanel/updown.h"
#include "platform/flatpanel/vcl_control.h"

class Tevp;

class Tev : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString text READ text WRITE set_text)
    Q_PROPERTY(int colorvalue READ colorvalue WRITE set_colorvalue)
    Q_PROPERTY(int color_efont READ color_efont WRITE set_color_efont)
    Q_PROPERTY(int Color READ Color WRITE set_Color)
    Q_PROPERTY(int proz READ proz WRITE set_proz)
    Q_PROPERTY(int border READ border WRITE set_border)
    Q_PROPERTY(int anzstellen READ anzstellen WRITE set_anzstellen)
    Q_PROPERTY(double valmin READ valmin WRITE set_valmin)
    Q_PROPERTY(double valmax READ valmax WRITE set_valmax)
    Q_PROPERTY(double increment READ increment WRITE set_increment)
    Q_PROPERTY(double value READ value WRITE set_value)
    Q_PROPERTY(int rvalue READ rvalue)
    Q_PROPERTY(bool stepable READ stepable WRITE set_stepable)

public:
    explicit Tev(QWidget* parent = nullptr);

    QString text() const { return ftext->text(); }
    void set_text(const QString& v);
    TColor colorvalue() const { return fcolorvalue; }
    void set_colorvalue(TColor v);
    TColor color_efont() const { return fefont; }
    void set_color_efont(TColor v);
    // clDefault: the parent's colour shows through.
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);
    int proz() const { return fproz; }
    void set_proz(int v);
    int border() const { return fborder; }
    void set_border(int v);
    int anzstellen() const { return fanzstellen; }
    void set_anzstellen(int v);
    double valmin() const { return fmin; }
    void set_valmin(double v);
    double valmax() const { return fmax; }
    void set_valmax(double v);
    double increment() const { return fincrement; }
    void set_increment(double v);
    double value() const { return fvalue; }
    // Snaps x to the value grid; takes it when it moved by more than one grid step.
    virtual void set_value(double x);
    // The value rounded to an integer as a field without decimals shows it: halves away from zero.
    int rvalue() const;
    bool stepable() const { return fstepable; }
    void set_stepable(bool v);

    void regwrite(bool raus, const QString& section);
    void refresh_it();
    Q_INVOKABLE void refresh();

    // Parts, for windows that reach into them (focus, tests).
    QLabel* ftext;
    sonavix::TUpDown* UpDown;
    QLineEdit* edit;

signals:
    void valuechanged(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Takes v as the value: range check, redisplay, valuechanged unless an up-down click is
    // being applied.
    void take_value(double v);
    // An up-down arrow: steps with the event held back; the release fires it once.
    virtual void updown_click(sonavix::TUpDown::TUDBtnType b);
    virtual void updown_released();

private:
    friend class Tevp;
    void relayout();
    void range_check();
    void set_text_color(TColor c);
    bool convert_text(double& out) const;
    // v as the field shows it with its decimals.
    double as_shown(double v) const;
    void edit_changed(const QString& txt);
    void enter_pressed();
    void edit_left(bool by_user);
    static bool left_by_user(Qt::FocusReason why);

    bool updown_on = false;
    double tmpvalue = 0; // double, so that steps on large values are not lost
    double fvalue = 0;
    double fincrement = 1;
    double fmin = 0;
    double fmax = 0;
    int fborder = 0;
    int fanzstellen = 0;
    int fproz = 50;
    TColor Font_color = sonavix::clWindowText;
    TColor fcolorvalue = sonavix::clWhite;
    TColor fefont = sonavix::clWindowText;
    TColor fcolor = sonavix::clDefault;
    bool fstepable = true;
    bool italic_ = false;
    bool in_layout_ = false;
};
