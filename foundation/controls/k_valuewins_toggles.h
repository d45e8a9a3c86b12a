#pragma once
// Toggles and stored standard controls: the toggle panel Tbp, the panel check box Tmcb, and
// the check box, flat check box, radio group, bitmap button and edit that only add the
// persistence switches and regwrite.
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "foundation/controls/k_valuewins_base.h"
#include "platform/flatpanel/flatcheckbox.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/vcl_control.h"

// Check box; every change of Checked (by the user or in code) fires OnClick.
class Tcb : public QCheckBox {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)

public:
    explicit Tcb(QWidget* parent = nullptr);
    // Key Name + "_checked".
    void regwrite(bool raus, const QString& section);

signals:
    void OnClick(QObject* Sender);
};

// Flat check box with the persistence switches.
class Tfcb : public sonavix::TFlatCheckBox {
    Q_OBJECT
    SONAVIX_REG_SWITCHES

public:
    explicit Tfcb(QWidget* parent = nullptr) : sonavix::TFlatCheckBox(parent) {}
    // Key Name + "_checked".
    void regwrite(bool raus, const QString& section);
};

// Radio group: a captioned box of radio buttons, one per item, in Columns columns.
class Trg : public QGroupBox {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString Caption READ title WRITE setTitle)
    Q_PROPERTY(QStringList Items READ Items WRITE set_Items)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE set_ItemIndex)
    Q_PROPERTY(int Columns READ Columns WRITE set_Columns)
    Q_PROPERTY(int Color READ Color WRITE set_Color)

public:
    explicit Trg(QWidget* parent = nullptr);
    QStringList Items() const { return fitems; }
    void set_Items(const QStringList& v);
    int ItemIndex() const { return findex; }
    // Clamped to -1 (none) .. the last item.
    void set_ItemIndex(int v);
    int Columns() const { return fcolumns; }
    void set_Columns(int v);
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);
    QRadioButton* button(int i) const { return fbuttons.value(i); }

    // Key Name: the item index as an Integer.
    void regwrite(bool raus, const QString& section);

signals:
    void OnClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void rebuild();
    void arrange();
    QStringList fitems;
    QList<QRadioButton*> fbuttons;
    int findex = -1;
    int fcolumns = 1;
    TColor fcolor = sonavix::clDefault;
};

// Bitmap button: a push button with a glyph. Not stored; its regwrite only repaints.
class Tb : public QPushButton {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QIcon Glyph READ icon WRITE setIcon)

public:
    explicit Tb(QWidget* parent = nullptr);
    void regwrite(bool raus, const QString& section);

signals:
    void OnClick(QObject* Sender);
};

// Edit with two more texts that travel with it.
class Ted : public QLineEdit {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QString text1 MEMBER text1)
    Q_PROPERTY(QString text2 MEMBER text2)
    Q_PROPERTY(int Color READ Color WRITE set_Color)

public:
    explicit Ted(QWidget* parent = nullptr);
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);

    QString text1;
    QString text2;
    // Keys Name + "_text", "_text1", "_text2".
    void regwrite(bool raus, const QString& section);

signals:
    void OnChange(QObject* Sender);

private:
    TColor fcolor = sonavix::clWindow;
};

// Toggle button on a flat panel: a click toggles checked, then fires OnClick. Up it shows
// the first caption given to set_captions (raised, button face); down the second (lowered,
// light grey). An empty caption leaves the panel's caption as it is.
class Tbp : public sonavix::TFlatPanel {
    Q_OBJECT
    // A control with parts of its own, not a panel that holds controls.
    Q_CLASSINFO("holds_controls", "false")
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(bool checked READ checked WRITE set_checked)

public:
    explicit Tbp(QWidget* parent = nullptr);
    bool checked() const { return fchecked; }
    void set_checked(bool v);
    Q_INVOKABLE void set_captions(const QString& txt_checked, const QString& txt_notchecked);
    void Click() override;

    // Key Name + "_checked".
    void regwrite(bool raus, const QString& section);

protected:
    void changeEvent(QEvent* e) override;

private:
    TColor fcolor;
    bool fchecked = false;
    QString fcaption_checked;
    QString fcaption_notchecked;
};

// Check box on a flat panel: a click or double click anywhere on the panel toggles it; every
// change of the check box fires onclick.
class Tmcb : public sonavix::TFlatPanel {
    Q_OBJECT
    // A control with parts of its own, not a panel that holds controls.
    Q_CLASSINFO("holds_controls", "false")
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(bool checked READ checked WRITE set_checked)
    Q_PROPERTY(sonavix::vcl::TAlign align_rand READ align_rand WRITE set_align_rand)
    Q_PROPERTY(int arand READ arand WRITE set_arand)

public:
    explicit Tmcb(QWidget* parent = nullptr);
    bool checked() const { return cb->isChecked(); }
    void set_checked(bool v) { cb->setChecked(v); }
    sonavix::vcl::TAlign align_rand() const { return falignrand; }
    // alRight puts the check box at the right edge, anything else at the left.
    void set_align_rand(sonavix::vcl::TAlign v);
    int arand() const { return frand; }
    // Left and right padding of the panel.
    void set_arand(int v);
    void Click() override;

    QCheckBox* cb;
    // Key Name + "_checked".
    void regwrite(bool raus, const QString& section);

signals:
    void onclick(QObject* Sender);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int frand = 0;
    sonavix::vcl::TAlign falignrand = sonavix::vcl::alLeft;
};
