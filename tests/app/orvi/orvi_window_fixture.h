#pragma once
// The ORVI control window with its driver against the virtual unit, on a manual clock, with the
// settings ini in a temporary program folder, scripted dialogs and a simulation file.
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "app/orvi/uf_orvi.h"
#include "emulator/orvi/orvi_unit.h"
#include "emulator/simfiles/simfiles.h"
#include "foundation/ui/scripted_ui.h"
#include "instrument/orvi/k_orvi.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"
#include "platform/plot/scope.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <functional>
#include <string>
#include <vector>

class OrviWindowTest : public IniFixture {
protected:
    void SetUp() override
    {
        IniFixture::SetUp();
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        QString why;
        ASSERT_TRUE(simfiles::write(tmp.path(), QStringLiteral("simamode.barr"), &why)) << why.toStdString();
        TOrviarr::message_hook = [this](const QString& t, const QString& x) {
            messages.push_back((t + "|" + x).toStdString());
        };
        dia_oldversion = true;
        make_window();
    }
    void TearDown() override
    {
        delete w;
        w = nullptr;
        EXPECT_EQ(o_orvi, nullptr); // the window frees the driver
        TOrviarr::message_hook = nullptr;
        IniFixture::TearDown();
    }
    void make_window()
    {
        o_orvi = new TOrvi(nullptr);
        o_orvi->Tarr->simdat = tmp.filePath(QStringLiteral("simamode.barr"));
        o_orvi->Tarr->rawdat = tmp.filePath(QStringLiteral("raw.barr"));
        w = TFautoform::create<Tf_orvi>(nullptr);
    }
    // Sets controls without running their handlers.
    void quiet(const std::function<void()>& f)
    {
        w->para_changing = true;
        f();
        w->para_changing = false;
    }
    void wait_us(std::int64_t us) { clock.advance_us(us); }
    // A picture of the window for a look by eye, in the build's test output.
    void save_picture(const char* name)
    {
        const QString dir = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir + "/app");
        w->grab().save(dir + "/app/" + name);
    }
    sonavix::ScopeChannel* curve(Tfr_dia* fr, int k) const { return (*fr->Scope->Channels())[k]; }

    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::ScriptedUi script;
    sonavix::ScopedUi use_ui{script};
    sonavix::emu::OrviUnit unit;
    Tf_orvi* w = nullptr;
    std::vector<std::string> messages;
};
