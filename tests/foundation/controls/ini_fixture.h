#pragma once
// Points the settings object at an ini in a temporary folder, under the English locale.
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"

class IniFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oreg.free();
        oreg_environment env;
        env.file_name = tmp.path() + QStringLiteral("/sonavix");
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        oreg.set_is_init(false);
    }
    void TearDown() override
    {
        oreg.free();
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    QString ini_path() const { return tmp.path() + QStringLiteral("/sonavix.ini"); }
    QString key(const QString& section, const QString& k) const
    {
        TBmeminifile f(ini_path());
        return f.ReadString(section, k, QStringLiteral("<none>"));
    }
    void put(const QString& section, const QString& k, const QString& v) const
    {
        TBmeminifile f(ini_path());
        f.WriteString(section, k, v);
        ASSERT_TRUE(f.UpdateFile());
    }

    QTemporaryDir tmp;
};

inline void use_german_locale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
