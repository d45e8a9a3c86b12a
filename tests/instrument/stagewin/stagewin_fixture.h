/*
 * Each test gets a fresh stage and both its windows, and reaches the windows through def and mv.
 * The backend and the windows must be chosen before the stage is constructed, and the stage must
 * go before the settings fixture is torn down.
 */
#pragma once
// The stage with its two windows against the virtual controller, on a manual clock, with the
// settings ini in a temporary folder and scripted dialogs.
#include "emulator/stage/stage_controller.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/scripted_ui.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/clock/clock.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <memory>

class StageWindowTest : public IniFixture {
protected:
    void SetUp() override
    {
        IniFixture::SetUp();
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        koenner = false;
        // Needed before the constructor runs, after which f_axodef and f_axomove are expected to
        // be set.
        use_stage_windows();
        axo = std::make_unique<Taxo>();
        set_taxo_views_factory(nullptr);
        def = f_axodef;
        mv = f_axomove;
        ASSERT_TRUE(def && mv);
    }
    void TearDown() override
    {
        // The windows write their settings as they go, so this has to precede
        // IniFixture::TearDown().
        axo.reset();
        koenner = false;
        IniFixture::TearDown();
    }
    void open_stage()
    {
        mv->show();
        mv->bp_usbopen->Click();
        ASSERT_TRUE(axo->is_open()) << axo->err();
        // Tests can then index the received bytes from 0, without the opening traffic.
        mc.clear_received();
        mc.clear_move_log();
    }

    // Members are destroyed in reverse order, so the clock and the scripted dialogs outlive the
    // controller.
    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::ScriptedUi script;
    sonavix::ScopedUi use_ui{script};
    sonavix::emu::StageController mc;
    std::unique_ptr<Taxo> axo;
    Tf_axodef* def = nullptr;
    Tf_axomove* mv = nullptr;
};
