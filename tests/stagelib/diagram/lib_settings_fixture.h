#pragma once
// The library's settings in a temporary folder: the host program is <tmp>/host, so its
// settings file is <tmp>/host1_0_0.bni. English locale, scripted dialogs.
#include "foundation/ui/scripted_ui.h"
#include "stagelib/small/bktools_axo.h"
#include "tests/foundation/controls/ini_fixture.h"

class LibSettingsFixture : public TempSettingsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        point_settings_at(QStringLiteral("host"), QStringLiteral("host1_0_0.bni"), QStringLiteral("1.0.0"));
        axo::settings_start();
    }
    QString settings_path() const { return settings_file(); }

    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scoped{ui};
};
