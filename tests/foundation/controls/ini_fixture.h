#pragma once
// Points the settings object at an ini in a temporary folder, under the English locale.
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"

// The settings of a program <tmp>/<program>; TearDown restores the default environment.
// key and put read and write the settings file directly.
class TempSettingsFixture : public ::testing::Test {
protected:
    // settings_file: the name the settings file gets for this program (and product version).
    void point_settings_at(const QString& program, const QString& settings_file,
                           const QString& product_version = {})
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oreg.free();
        oreg_environment env;
        env.file_name = tmp.path() + QLatin1Char('/') + program;
        if (!product_version.isEmpty())
            env.version.insert(QStringLiteral("ProductVersion"), product_version);
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        file_ = tmp.path() + QLatin1Char('/') + settings_file;
    }
    void TearDown() override
    {
        oreg.free();
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    QString settings_file() const { return file_; }
    QString key(const QString& section, const QString& k) const
    {
        TBmeminifile f(file_);
        return f.ReadString(section, k, QStringLiteral("<none>"));
    }
    void put(const QString& section, const QString& k, const QString& v) const
    {
        TBmeminifile f(file_);
        f.WriteString(section, k, v);
        ASSERT_TRUE(f.UpdateFile());
    }

    QTemporaryDir tmp;

private:
    QString file_;
};

class IniFixture : public TempSettingsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        point_settings_at(QStringLiteral("sonavix"), QStringLiteral("sonavix.ini"));
        oreg.set_is_init(false);
    }
    QString ini_path() const { return settings_file(); }
};

inline void use_german_locale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
