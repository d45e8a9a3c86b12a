#pragma once
// Tdiaxn_n0: the diagram with two navigator bars (x below the plot, y at its right). Their
// buttons move an axis by a screen or a division, zoom by a division or scale the axis to the
// data. Ctrl + right click in the plot opens the definitions dialog; Ctrl + left click exports
// the visible series to a tab-separated text file.
#include "stagelib/diagram/k_diax.h"
#include "stagelib/diagram/k_diax_navi.h"

#include <QString>

#include <functional>
#include <vector>

class QDialog;

// Navigation actions of the bars.
enum diax_action {
    nav_screen_down = 1, nav_div_down = 2, nav_div_up = 3, nav_screen_up = 4,
    nav_zoom_in = 5, nav_zoom_out = 6, nav_autoscale = 7
};

class Tdiaxn_n0 : public Tdiax_n0 {
    Q_OBJECT
public:
    explicit Tdiaxn_n0(QWidget* parent = nullptr);
    ~Tdiaxn_n0() override;

    TNavi_n0* navx() const { return fnavx; }
    TNavi_n0* navy() const { return fnavy; }

    sonavix::vcl::TAlign navx_align() const { return fnavx->vcl_Align(); }
    void set_navx_align(sonavix::vcl::TAlign v);
    sonavix::vcl::TAlign navy_align() const { return fnavy->vcl_Align(); }
    void set_navy_align(sonavix::vcl::TAlign v);
    int navx_visibleButtons() const { return fnavx->VisibleButtons(); }
    void set_navx_visibleButtons(int v) { fnavx->set_VisibleButtons(v); }
    int navy_visibleButtons() const { return fnavy->VisibleButtons(); }
    void set_navy_visibleButtons(int v) { fnavy->set_VisibleButtons(v); }
    bool navx_visible() const { return sonavix::vcl::visible(fnavx); }
    void set_navx_visible(bool v);
    bool navy_visible() const { return sonavix::vcl::visible(fnavy); }
    void set_navy_visible(bool v);
    bool navx_flat() const { return fnavx->Flat(); }
    void set_navx_flat(bool v) { fnavx->set_Flat(v); }
    bool navy_flat() const { return fnavy->Flat(); }
    void set_navy_flat(bool v) { fnavy->set_Flat(v); }
    bool navx_3d() const { return fnavx_3d; }
    void set_navx_3d(bool v) { fnavx_3d = v; }
    bool navy_3d() const { return fnavy_3d; }
    void set_navy_3d(bool v) { fnavy_3d = v; }
    // v != 0: raised outer and lowered inner bevel of width |v|; 0 removes both. Reading
    // gives the width while the outer bevel is set, else 0.
    int navx_bevel() const { return fnavx_bevel; }
    void set_navx_bevel(int v);
    int navy_bevel() const { return fnavy_bevel; }
    void set_navy_bevel(int v);
    // The diagram's colour and both bars'.
    void set_Color(TColor v) override;

    EMyNavClick OnNavXClick;
    EMyNavClick OnNavYClick;
    EMyNavClick onNavXClickbefore;
    EMyNavClick onNavYClickbefore;

    // Reads (false) or writes (true) the interval and the bars' alignments under Name +
    // "_navx-align" / "_navy-align" in section.
    void regwrite(bool raus, const QString& section);
    void Loaded() override;

    // The axis' range grows to cover the x (y) values of the visible series.
    void xautoscale();
    void yautoscale();
    // Scales the y axis to the visible series between the positions of the x axis' minimum
    // and maximum in xs[0..index] (index clamped to the arrays).
    void autoscale_yinx(int index, const std::vector<double>& xs);
    void navixklick(QObject* bar, int button);
    void naviyklick(QObject* bar, int button);
    // The navigation itself; true when the axis changed.
    bool navi_linachse(int action, bool x_axis, TAchse& axis);

    // Export of the visible series: 0 written, 1 no data, 2 no file chosen, 3 file not
    // created, 4 write failed. The outcome is also shown in a message.
    int export_data();
    // Opens the definitions dialog and takes over its choices.
    void open_definitions();
    // Runs a dialog modally; tests install their own.
    static std::function<int(QDialog*)> modal_runner;

    void datenbox_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers s, QPoint p) override;

private:
    void bar_click(bool x_bar, QObject* bar, int button);
    void apply_bevel(TNavi_n0* bar, int v);

    TNavi_n0* fnavx = nullptr;
    TNavi_n0* fnavy = nullptr;
    bool fnavx_3d = false;
    bool fnavy_3d = false;
    int fnavx_bevel = 1;
    int fnavy_bevel = 1;
};

class TNiax : public Tdiaxn_n0 {
    Q_OBJECT
public:
    using Tdiaxn_n0::Tdiaxn_n0;
};

class TDiaxn : public Tdiaxn_n0 {
    Q_OBJECT
public:
    using Tdiaxn_n0::Tdiaxn_n0;
};

// The component walker's hook: stores TDiax (interval) and TNiax/TDiaxn (interval and bars) of
// a form. Returns true when c is a diagram.
bool diax_regwrite_component(QObject* c, bool raus, const QString& section);
