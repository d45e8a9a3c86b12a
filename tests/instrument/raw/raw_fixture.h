/*
 * Tests derive from the fixture, size a set with make_set, and call fill_row before each row they
 * store. The message hook is static and points into the running fixture, so it is installed and
 * removed around every test.
 */
#pragma once
// Shared set-up of the ring and raw-file tests: a parameter set of n channels and danz samples,
// rows with recognisable samples, a temporary folder and the ring's messages captured.
#include "instrument/raw/orvi_arr.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Channels count from 1. nch may be at most 4 and danz at most 65535, the limit of its 16-bit
// field.
inline void make_set(r_paraset& p, int nch, int danz, int spl)
{
    p.syncpara = zero_syncpara;
    p.headarr = zero_headarr;
    p.rzeile.headrow = zero_headrow;
    p.syncpara.sc_anz = static_cast<std::uint8_t>(nch);
    p.syncpara.danz = static_cast<std::uint16_t>(danz);
    p.headarr.sc_anz = static_cast<float>(nch);
    p.headarr.danz = static_cast<float>(danz);
    p.headarr.spl = static_cast<float>(spl);
    for (int i = 1; i <= nch; ++i) {
        // Channels 1 to 4 get 2, 3, 4 and 4.
        p.syncpara.sc_cha[i] = static_cast<std::uint8_t>(i + 1 > 4 ? 4 : i + 1);
        p.headarr.sc_cha[i] = p.syncpara.sc_cha[i];
    }
    for (int i = 1; i <= 4; ++i)
        p.rzeile.data[i].assign(i <= nch ? static_cast<std::size_t>(danz) : 0, 0.0f);
}

// Row with counter allz whose sample i of channel ch is allz + ch / 10 + i / 1000.
inline void fill_row(r_paraset& p, float allz)
{
    p.rzeile.headrow.allz = allz;
    // Channels that make_set left empty are skipped by their size. Samples stay distinct below 100
    // per channel: sample 100 of channel 1 would equal sample 0 of channel 2.
    for (int ch = 1; ch <= 4; ++ch)
        for (std::size_t i = 0; i < p.rzeile.data[ch].size(); ++i)
            p.rzeile.data[ch][i] = allz + ch / 10.0f + static_cast<float>(i) / 1000.0f;
}

inline std::vector<std::uint8_t> file_bytes(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

inline void write_bytes(const QString& name, const std::vector<std::uint8_t>& bytes)
{
    QFile f(name);
    // A failure here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class RawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TOrviarr::message_hook = [this](const QString& title, const QString& text) {
            messages.push_back((title + u'|' + text).toStdString());
        };
    }
    // A derived fixture that overrides this must call it, or the hook keeps a dangling pointer.
    void TearDown() override { TOrviarr::message_hook = nullptr; }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Outlives the members of derived fixtures, so their objects are gone before the folder is
    // deleted.
    QTemporaryDir dir;
    std::vector<std::string> messages;
};
