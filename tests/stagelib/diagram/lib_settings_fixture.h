#pragma once
// The library's settings in a temporary folder: the host program is <tmp>/host, so its
// settings file is <tmp>/host1_0_0.bni. English locale, scripted dialogs.
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/scripted_ui.h"
#include "stagelib/small/bktools_axo.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LibSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oreg.free();
        oreg_environment env;
        env.file_name = tmp.path() + QStringLiteral("/host");
        env.version.insert(QStringLiteral("ProductVersion"), QStringLiteral("1.0.0"));
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        axo::settings_start();
    }
    void TearDown() override
    {
        oreg.free();
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    QString settings_path() const { return tmp.path() + QStringLiteral("/host1_0_0.bni"); }
    QString key(const QString& section, const QString& k) const
    {
        TBmeminifile f(settings_path());
        return f.ReadString(section, k, QStringLiteral("<none>"));
    }
    void put(const QString& section, const QString& k, const QString& v) const
    {
        TBmeminifile f(settings_path());
        f.WriteString(section, k, v);
        ASSERT_TRUE(f.UpdateFile());
    }

    QTemporaryDir tmp;
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scoped{ui};
};
