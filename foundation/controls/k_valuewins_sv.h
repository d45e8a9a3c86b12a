/*
 * Declares a shared base that holds texts, colours, alignments and layout, and two thin classes
 * that differ only in the widgets they create and in how these take the stored state. The base
 * reaches the widgets through plain QWidget pointers and leaves typed access to the apply
 * functions. Setters for shares and visibility lay out anew by themselves; the strip's margins and
 * width need a call of refresh.
 */
#pragma once
// Value displays: a caption and up to two value texts beside (or above) each other, with
// an optional coloured strip at the left. Tsv shows its texts in labels and is stored by
// the form base; Tfsv shows them in flat panels and is not stored.
#include <QLabel>

#include "foundation/controls/k_valuewins_base.h"
#include "platform/flatpanel/flatpanel.h"

// A derived class must create its three parts in its constructor and pass them to init_parts;
// before that no setter may be called, as each one works on the parts.
class TsvBase : public sonavix::TFlatPanel {
    Q_OBJECT
    // A control with parts of its own, not a panel that holds controls.
    Q_CLASSINFO("holds_controls", "false")
    SONAVIX_REG_SWITCHES
    Q_PROPERTY(QString l0_text READ l0_text WRITE set_l0_text)
    Q_PROPERTY(QString l1_text READ l1_text WRITE set_l1_text)
    Q_PROPERTY(QString l2_text READ l2_text WRITE set_l2_text)
    Q_PROPERTY(int l0_color READ l0_color WRITE set_l0_color)
    Q_PROPERTY(int l1_color READ l1_color WRITE set_l1_color)
    Q_PROPERTY(int l2_color READ l2_color WRITE set_l2_color)
    Q_PROPERTY(sonavix::vcl::TAlignment l0_alignment READ l0_alignment WRITE set_l0_alignment)
    Q_PROPERTY(sonavix::vcl::TAlignment l1_alignment READ l1_alignment WRITE set_l1_alignment)
    Q_PROPERTY(sonavix::vcl::TAlignment l2_alignment READ l2_alignment WRITE set_l2_alignment)
    Q_PROPERTY(int proz READ proz WRITE set_proz)
    Q_PROPERTY(bool l2_visible READ l2_visible WRITE set_l2_visible)
    Q_PROPERTY(bool nebeneinander READ nebeneinander WRITE set_nebeneinander)
    Q_PROPERTY(bool coloractiv MEMBER fcoloractiv)
    Q_PROPERTY(bool farbpanel_visible READ farbpanel_visible WRITE set_farbpanel_visible)
    Q_PROPERTY(int farbpanel_color READ farbpanel_color WRITE set_farbpanel_color)
    Q_PROPERTY(int farbpanel_randh MEMBER ffarbpanel_randh)
    Q_PROPERTY(int farbpanel_randv MEMBER ffarbpanel_randv)
    Q_PROPERTY(int farbpanel_width MEMBER ffarbpanel_width)

public:
    QString l0_text() const { return ftext[0]; }
    void set_l0_text(const QString& v) { set_part_text(0, v); }
    QString l1_text() const { return ftext[1]; }
    void set_l1_text(const QString& v) { set_part_text(1, v); }
    QString l2_text() const { return ftext[2]; }
    void set_l2_text(const QString& v) { set_part_text(2, v); }
    TColor l0_color() const { return fpcolor[0]; }
    void set_l0_color(TColor v) { set_part_color(0, v); }
    TColor l1_color() const { return fpcolor[1]; }
    void set_l1_color(TColor v) { set_part_color(1, v); }
    TColor l2_color() const { return fpcolor[2]; }
    void set_l2_color(TColor v) { set_part_color(2, v); }
    sonavix::vcl::TAlignment l0_alignment() const { return falign[0]; }
    void set_l0_alignment(sonavix::vcl::TAlignment v) { set_part_alignment(0, v); }
    sonavix::vcl::TAlignment l1_alignment() const { return falign[1]; }
    void set_l1_alignment(sonavix::vcl::TAlignment v) { set_part_alignment(1, v); }
    sonavix::vcl::TAlignment l2_alignment() const { return falign[2]; }
    void set_l2_alignment(sonavix::vcl::TAlignment v) { set_part_alignment(2, v); }
    int proz() const { return fproz; }
    // Taken only up to 100.
    void set_proz(int v);
    bool l2_visible() const { return fl2_visible; }
    void set_l2_visible(bool v);
    bool nebeneinander() const { return fneben; }
    void set_nebeneinander(bool v);
    bool farbpanel_visible() const { return ffarbpanel_visible; }
    void set_farbpanel_visible(bool v);
    TColor farbpanel_color() const { return ffarbpanel_color; }
    void set_farbpanel_color(TColor v);

    // Lays out and paints anew; call it after changing farbpanel_randh, farbpanel_randv or
    // farbpanel_width.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clear_txt();
    void resize_it();

    // Keys Name + "_txt0", "_txt1", "_txt2".
    void regwrite(bool raus, const QString& section);
    // The part (0..2) that holds a file name: stored relative to the program folder when the
    // file lies inside it. -1: none.
    int path_part() const { return fpath_part; }
    // Takes effect at the next regwrite; the text on display does not change.
    void set_path_part(int i) { fpath_part = i; }

    // Caption and values, null until init_parts. They are labels in Tsv and flat panels in Tfsv.
    QWidget* fl_na = nullptr;
    QWidget* fl_v1 = nullptr;
    QWidget* fl_v2 = nullptr;
    sonavix::TFlatPanel* farbp;
    // Parent of the three parts. Their positions count from its corner, not from the display's.
    sonavix::TFlatPanel* mainp;

protected:
    explicit TsvBase(QWidget* parent);
    // Called by the derived constructors once their three parts exist.
    void init_parts(QWidget* na, QWidget* v1, QWidget* v2);
    // The apply functions bring entry i (0..2) of ftext, fpcolor or falign to its part. They are
    // called after the entry is stored and from init_parts for all three.
    virtual void apply_text(int i) = 0;
    virtual void apply_color(int i) = 0;
    virtual void apply_alignment(int i) = 0;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // 0 is the caption, 1 the first value; any other index gives the second value, so callers must
    // stay within 0..2.
    QWidget* part(int i) const { return i == 0 ? fl_na : i == 1 ? fl_v1 : fl_v2; }

    // Kept apart from the widgets, so that reading and storing texts needs no knowledge of the
    // widget type.
    QString ftext[3];
    TColor fpcolor[3] = {sonavix::clBtnFace, sonavix::clSilver, sonavix::clSilver};
    sonavix::vcl::TAlignment falign[3] = {sonavix::vcl::taCenter, sonavix::vcl::taCenter, sonavix::vcl::taCenter};

private:
    void set_part_text(int i, const QString& v);
    void set_part_color(int i, TColor v);
    void set_part_alignment(int i, sonavix::vcl::TAlignment v);

    // The caption's share in percent: of the width when the parts stand side by side, of the
    // height when they are stacked.
    int fproz = 35;
    int fpath_part = -1;
    // True puts the parts side by side, false stacks them.
    bool fneben = true;
    bool fl2_visible = true;
    bool fcoloractiv = true;
    bool ffarbpanel_visible = false;
    TColor ffarbpanel_color = sonavix::clBtnFace;
    // Margin above and below the strip; the next one is for its left and right.
    int ffarbpanel_randv = 0;
    int ffarbpanel_randh = 0;
    // Used only while the strip is visible; a hidden strip is laid out with width 0.
    int ffarbpanel_width = 5;
    bool in_layout_ = false;
};

// Parts are word-wrapping labels. Setting a part's colour also colours the display's frame.
class Tsv : public TsvBase {
    Q_OBJECT

public:
    explicit Tsv(QWidget* parent = nullptr);

protected:
    void apply_text(int i) override;
    void apply_color(int i) override;
    void apply_alignment(int i) override;
};

// Parts are flat panels with edges of their own, so the display's frame keeps its colours.
class Tfsv : public TsvBase {
    Q_OBJECT

public:
    explicit Tfsv(QWidget* parent = nullptr);

protected:
    void apply_text(int i) override;
    void apply_color(int i) override;
    void apply_alignment(int i) override;
};
