#include "app/scanner/scanner_tab.h"

#include "app/main/app_build.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/u_scanner.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/axo_windows.h"
#include "instrument/stagewin/uf_axodef.h"
#include "instrument/stagewin/uf_axomove.h"

#include <algorithm>
#include <cmath>

using namespace sonavix::vcl;
using appbuild::button;
using appbuild::check;
using appbuild::choice;
using appbuild::number;

namespace {

// mm (or a Z position in nm) to whole nm on the stage's 32-bit range.
std::int32_t whole_nm(double nm)
{
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(nm), -2147483647.0, 2147483647.0));
}

void info(const QString& text)
{
    if (omessage)
        omessage->show(QStringLiteral("Info"), text);
}

void info_close()
{
    if (omessage)
        omessage->close();
}

} // namespace

Tscannertab::Tscannertab(QWidget* parent) : QWidget(parent)
{
    const QString deg = QString::fromUtf8("\xc2\xb0");
    cp_special = appbuild::panel(this, "cp_special", QStringLiteral("Scanner Special"), 22 + 2 * 28);
    b_showdef = button(cp_special, "b_showdef", QStringLiteral("Show def"), alTop, 28);
    b_showmove = button(cp_special, "b_showmove", QStringLiteral("Show move"), alTop, 28);

    auto* gm = appbuild::panel(this, "cp_scannermove", QStringLiteral("Move"), 22 + 44 + 3 * 24 + 3 * 28);
    rg_direction = choice(gm, "rg_direction", QStringLiteral("Direction"), {QStringLiteral("Left"), QStringLiteral("Right")}, 0,
                          alTop, 44, 2);
    ev_length = number(gm, "ev_length", QStringLiteral("Length [mm]"), 0, 500, 1, 5, 80);
    ev_length->setToolTip(QStringLiteral("scan length"));
    ev_angle = number(gm, "ev_angle", "Angle [" + deg + "]", 0, 3600, 1, 5, 24);
    ev_angle->setToolTip(QStringLiteral("scan angle "));
    ev_speed = number(gm, "ev_speed", QStringLiteral("Speed [%]"), 10, 100, 0, 10, 100);
    b_movepath = button(gm, "b_movepath", QStringLiteral("Move Path"), alTop, 28);
    b_moveangle = button(gm, "b_moveangle", QStringLiteral("Move Angle"), alTop, 28);
    b_movecancel = button(gm, "b_movecancel", QStringLiteral("Cancel moving"), alTop, 28);
    // A stop of the stage is never held, not even by a run.
    sonavix::keep_live(b_movecancel);

    auto* gz = appbuild::panel(this, "cp_zeropoint", QStringLiteral("Zero point"), 22 + 24 + 44 + 2 * 28);
    ev_zeropath = number(gz, "ev_zeropath", QStringLiteral("zero path [mm]"), -500, 500, 2, 1, 50);
    rg_zerodir = choice(gz, "rg_zerodir", QStringLiteral("Zero Point Direction"), {QStringLiteral("Left"), QStringLiteral("Right")},
                        0, alTop, 44, 2);
    b_move2zero = button(gz, "b_move2zero", QStringLiteral("Move to zero point"), alTop, 28);
    b_defzero = button(gz, "b_defzero", QStringLiteral("Define zero point"), alTop, 28);

    cb_allcurrent = check(this, "cb_allcurrent", QStringLiteral("current on/off (normally off !)"), false, alTop, 24);
    cb_allcurrent->setToolTip(QStringLiteral("use it carefully, can heat up the scanner"));

    connect(b_showdef, &Tb::OnClick, this, [this] { b_showdefClick(); });
    connect(b_showmove, &Tb::OnClick, this, [this] { b_showmoveClick(); });
    connect(b_movepath, &Tb::OnClick, this, [this] { b_movepathClick(); });
    connect(b_moveangle, &Tb::OnClick, this, [this] { b_moveangleClick(); });
    connect(b_movecancel, &Tb::OnClick, this, [this] { b_movecancelClick(); });
    connect(b_move2zero, &Tb::OnClick, this, [this] { b_move2zeroClick(); });
    connect(b_defzero, &Tb::OnClick, this, [this] { b_defzeroClick(); });
    connect(cb_allcurrent, &Tcb::OnClick, this, [this] { cb_allcurrentClick(); });
    cp_special->setVisible(koenner);
}

void Tscannertab::showEvent(QShowEvent* e)
{
    cp_special->setVisible(koenner);
    QWidget::showEvent(e);
}

void Tscannertab::sc_show_pos() { show_scanner_status(); }

void Tscannertab::hook_events()
{
    // Plain functions: the stage outlives the tab.
    o_axo->Onshowstatus = [] { sc_show_pos(); };
    o_axo->Oncurrent = [] { sc_show_pos(); };
}

std::uint8_t Tscannertab::speed() const { return static_cast<std::uint8_t>(std::clamp(ev_speed->rvalue(), 0, 255)); }

void Tscannertab::after_move()
{
    all_axes_current(cb_allcurrent->isChecked());
    show_scanner_status();
}

void Tscannertab::b_movepathClick()
{
    if (!o_axo || o_axo->held())
        return;
    // The move holds the stage like a run: "Cancel moving" (and a close of the program)
    // stops it.
    RunHold hold;
    if (hold.refused())
        return;
    hook_events();
    all_axes_current(cb_allcurrent->isChecked());
    o_axo->set_zero();
    const int sign = rg_direction->ItemIndex() == 1 ? 1 : -1;
    o_axo->move_it(speed(), 1, whole_nm(ev_length->value() * sign * 1e6), nullptr);
    after_move();
}

void Tscannertab::b_moveangleClick()
{
    if (!o_axo || o_axo->held())
        return;
    // The move holds the stage like a run: "Cancel moving" (and a close of the program)
    // stops it.
    RunHold hold;
    if (hold.refused())
        return;
    hook_events();
    all_axes_current(cb_allcurrent->isChecked());
    o_axo->set_zero();
    const int sign = rg_direction->ItemIndex() == 1 ? 1 : -1;
    o_axo->move_it(10, 3, sign * whole_nm(angle_to_z(static_cast<float>(ev_angle->value()))), nullptr);
    after_move();
}

void Tscannertab::b_movecancelClick()
{
    // Stops a run's moves as well; the run reports the move that ended short.
    if (o_axo)
        o_axo->move_stop();
}

void Tscannertab::b_defzeroClick()
{
    if (!o_axo || o_axo->simul || o_axo->held())
        return;
    RunHold hold;
    if (hold.refused())
        return;
    info(QStringLiteral("Define ZeroPoint"));
    o_axo->set_zero();
    const bool ok = drive_x_to_end(rg_zerodir->ItemIndex() == 1);
    if (ok) {
        ev_zeropath->set_value(o_axo->aktpos()[0] / 1e6);
        o_axo->move_to_zero();
    }
    info_close();
    sonavix::ui().message(QString(), ok ? QStringLiteral("New ZeroPoint was defined") : QStringLiteral("New ZeroPoint could not defined"));
    after_move();
}

void Tscannertab::b_move2zeroClick()
{
    if (!o_axo || o_axo->simul || o_axo->held())
        return;
    RunHold hold;
    if (hold.refused())
        return;
    info(QStringLiteral("Moving to ZeroPoint"));
    bool reached = false;
    o_axo->movecanceled = false;
    // A stopped move ends the attempts: the user (or the program's close) wants the stage still.
    for (int i = 0; i < zero_attempts && !reached && !o_axo->movecanceled; ++i)
        reached = drive_x_to_end(rg_zerodir->ItemIndex() == 1);
    show_scanner_status();
    if (reached) {
        // The new zero lies the zero path away from the end switch, whatever its sign: "Define
        // zero point" stores it signed (negative towards "Left"), the default is positive, and
        // either must lead off the switch, never further into it.
        const int away = rg_zerodir->ItemIndex() == 1 ? -1 : 1;
        o_axo->set_zero();
        o_axo->move_to(100, int3arr{whole_nm(away * std::fabs(ev_zeropath->value()) * 1e6), 0, 0});
        o_axo->set_zero();
    }
    info_close();
    sonavix::ui().message(QString(), reached ? QStringLiteral("ZeroPoint reached") : QStringLiteral("ZeroPoint not reached"));
    after_move();
}

void Tscannertab::cb_allcurrentClick()
{
    // A run switches the currents as the box says when it ends.
    if (!(o_axo && o_axo->held()))
        all_axes_current(cb_allcurrent->isChecked());
}

void Tscannertab::b_showdefClick()
{
    if (f_axodef)
        f_axodef->show();
}

void Tscannertab::b_showmoveClick()
{
    if (f_axomove)
        f_axomove->show();
}
