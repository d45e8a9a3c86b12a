/*
 * Checks the files a CT run writes: the amplitude and velocity tables, and the original A-scans as
 * text or as raw floats. A test begins a run with ct_begin_files, appends angles or shots through
 * save_ct_results and save_org, and calls ct_close_files before it reads bytes back, because a
 * file appears under its name only then. The savers take A-scan, depth factor and program path
 * from globals, which the fixture sets up in a temporary folder. Expected contents are compared as
 * raw bytes, so separators, line ends and encoding all count.
 */
#include "app/ct/u_ctsave.h"

#include "app/def/uf_def.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_oreg.h"
#include "instrument/params/orvi_type.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstring>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file; absence is
// therefore checked separately with QFileInfo::exists.
QByteArray bytes_of(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The literals here are UTF-8, but the files hold one byte per character: the degree sign is C2 B0
// in the source and B0 on disk.
QByteArray latin1(const char* utf8) { return QString::fromUtf8(utf8).toLatin1(); }

struct CtFiles : testing::Test {
    QTemporaryDir dir;
    QString keep_path;
    void SetUp() override
    {
        keep_path = oreg.programpath;
        // ct_save_init has to follow each change of the path, here and in TearDown, so that the
        // file names belong to the current folder.
        oreg.programpath = dir.path() + QStringLiteral("/");
        ct_save_init();
        ct_begin_files();
        // One less than the four entries of the arrays: 0.03 must not show up in any expected
        // text.
        aparaset.syncpara.danz = 3;
        ascan_x = {0.0f, 0.01f, 0.02f, 0.03f};
        ascan_in = {0.5f, -0.25f, 1e-4f, 0.0f};
        depth_fak = 1;
    }
    void TearDown() override
    {
        // Drops whatever a test left open while the path still points into the temporary folder.
        ct_begin_files();
        write_denied_hook() = nullptr;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        oreg.programpath = keep_path;
        ct_save_init();
    }
};

} // namespace

TEST_F(CtFiles, NamesLieInTheDataFolder)
{
    EXPECT_EQ(ct_amp_name(), dir.path() + QStringLiteral("/data/amp.ct"));
    EXPECT_EQ(ct_vel_name(), dir.path() + QStringLiteral("/data/vel.ct"));
    EXPECT_EQ(ct_org_name(), dir.path() + QStringLiteral("/data/org.ct"));
    EXPECT_EQ(ct_orgbin_name(), dir.path() + QStringLiteral("/data/org.bin"));
}

TEST_F(CtFiles, ProjectionTablesByteForByteInBothLocales)
{
    struct Case {
        QLocale locale;
        const char* amp;
        const char* vel;
    };
    // Positions and angles carry one decimal, values three. 12.3456 is expected as 12.350 and not
    // 12.346, which fits rounding to four significant digits before the three decimals are filled;
    // 0.1234 gives 0.123 the same way.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "° | mm\t-1.0\t0.0\t1.5\r\n0.0\t2.500\t0.123\t-3.000\r\n21.2\t1.000\t0.000\t16.120\r\n"
         "42.4\t1.000\t0.000\t16.120\r\n",
         "° | mm\t-1.0\t0.0\t1.5\r\n0.0\t-0.500\t0.000\t12.350\r\n21.2\t-0.500\t0.000\t12.350\r\n"
         "42.4\t-0.500\t0.000\t12.350\r\n"},
        {QLocale(QLocale::German, QLocale::Germany),
         "° | mm\t-1,0\t0,0\t1,5\r\n0,0\t2,500\t0,123\t-3,000\r\n21,2\t1,000\t0,000\t16,120\r\n"
         "42,4\t1,000\t0,000\t16,120\r\n",
         "° | mm\t-1,0\t0,0\t1,5\r\n0,0\t-0,500\t0,000\t12,350\r\n21,2\t-0,500\t0,000\t12,350\r\n"
         "42,4\t-0,500\t0,000\t12,350\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        ct_begin_files();
        const std::vector<double> x{-1, 0, 1.5};
        std::vector<double> att{2.5, 0.1234, -3};
        const std::vector<double> vel{-0.5, 0, 12.3456};
        EXPECT_TRUE(save_ct_results(x, att, vel, 0));
        att = {1, 0, 16.1201};
        EXPECT_TRUE(save_ct_results(x, att, vel, 21.2f));
        // A cancelled third angle still appends what the projections hold.
        EXPECT_TRUE(save_ct_results(x, att, vel, 42.4f));
        ct_close_files();
        EXPECT_EQ(bytes_of(ct_amp_name()), latin1(c.amp));
        EXPECT_EQ(bytes_of(ct_vel_name()), latin1(c.vel));
        EXPECT_FALSE(QFileInfo::exists(ct_org_name()));
        EXPECT_FALSE(QFileInfo::exists(ct_orgbin_name()));
    }
}

TEST_F(CtFiles, OriginalAscansAsText)
{
    for (const char* point : {".", ","}) {
        QLocale::setDefault(*point == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                          : QLocale(QLocale::English, QLocale::UnitedStates));
        ct_begin_files();
        depth_fak = 1;
        EXPECT_TRUE(save_org(1, 0, 21.2f));
        EXPECT_TRUE(save_org(1, -12.5f, 339.2f));
        ct_close_files();
        QByteArray expect = latin1("pos[mm]\tangle[°]\t0.000\t0.010\t0.020\ttime[µs]\r\n"
                                   "0.0\t21.2\t0.500\t-0.250\t0.000\r\n"
                                   "-12.5\t339.2\t0.500\t-0.250\t0.000\r\n");
        // Works on the whole text because every dot in it is a decimal point.
        expect.replace('.', point);
        EXPECT_EQ(bytes_of(ct_org_name()), expect) << point;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ct_begin_files();
    // Any factor other than 1 used here changes only the last heading, from time to depth; the
    // axis values stay 0.000, 0.010, 0.020, not multiplied by 0.74.
    depth_fak = 0.74; // x axis in mm
    EXPECT_TRUE(save_org(1, 0, 0));
    ct_close_files();
    EXPECT_TRUE(bytes_of(ct_org_name()).startsWith(latin1("pos[mm]\tangle[°]\t0.000\t0.010\t0.020\tdepth[mm]\r\n")));
    // Kinds other than 1 and 2 write nothing.
    ct_begin_files();
    EXPECT_TRUE(save_org(0, 0, 0));
    EXPECT_TRUE(save_org(3, 0, 0));
    EXPECT_FALSE(ct_files_open());
    ct_close_files();
    // Four slots in fixed order: amplitude, velocity, text A-scans, binary A-scans. An empty
    // string marks a file this run did not save.
    EXPECT_EQ(ct_saved_sources(), QStringList(4, QString()));
    EXPECT_FALSE(QFileInfo::exists(ct_orgbin_name()));
}

TEST_F(CtFiles, OriginalAscansAsFloats)
{
    // Again one entry more than is written, so a record that took the whole array would change the
    // file size.
    aparaset.syncpara.danz = 1000;
    ascan_x.assign(1001, 0);
    ascan_in.assign(1001, 0);
    for (int i = 0; i <= 1000; ++i) {
        ascan_x[std::size_t(i)] = 0.01f * float(i);
        ascan_in[std::size_t(i)] = std::sin(0.1f * float(i));
    }
    EXPECT_TRUE(save_org(2, -3.5f, 21.2f));
    EXPECT_TRUE(save_org(2, 3.5f, 42.4f));
    ct_close_files();
    const QByteArray b = bytes_of(ct_orgbin_name());
    // Must hold before the fixed indices below are read. Each block is 1002 floats, so the blocks
    // start at 0, 1002 and 2004: the header has the sample count, a 0 and the x axis, a record has
    // position, angle and samples.
    ASSERT_EQ(b.size(), 3 * 1002 * 4); // header and two records of 1000 + 2 floats
    std::vector<float> f(std::size_t(b.size()) / 4);
    std::memcpy(f.data(), b.data(), std::size_t(b.size()));
    EXPECT_EQ(f[0], 1000.0f);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_EQ(f[2 + 500], ascan_x[500]);
    EXPECT_EQ(f[1002], -3.5f);
    EXPECT_EQ(f[1003], 21.2f);
    EXPECT_EQ(f[1004 + 999], ascan_in[999]);
    EXPECT_EQ(f[2004], 3.5f);
    EXPECT_EQ(f[2005], 42.4f);
    // Little-endian on disk: 1000.0f is 0x447A0000.
    EXPECT_EQ(b.left(4), QByteArray::fromHex("00007a44"));
}

// The tables hold the same angles: a table that cannot be created or written drops its partner
// too, the older pair stays as it was, and the run learns each file and the reason once.
TEST_F(CtFiles, TablesAreKeptTogetherOrNotAtAll)
{
    const std::vector<double> x{0}, v{1};
    ASSERT_TRUE(save_ct_results(x, v, v, 0));
    ct_close_files();
    const QByteArray amp = bytes_of(ct_amp_name()), vel = bytes_of(ct_vel_name());
    ASSERT_EQ(ct_saved_sources(), (QStringList{ct_amp_name(), ct_vel_name(), QString(), QString()}));

    ct_begin_files();
    // Only the velocity table is denied; the amplitude table could be written and has to be given
    // up because of its partner.
    write_denied_hook() = [](const QString& p) { return p.endsWith(QStringLiteral("vel.ct")); };
    EXPECT_FALSE(save_ct_results(x, v, v, 0));
    write_denied_hook() = nullptr;
    // Still false although the hook is gone: once dropped, the pair stays dropped until the next
    // ct_begin_files.
    EXPECT_FALSE(save_ct_results(x, v, v, 10)); // the run goes on without them
    EXPECT_TRUE(save_org(1, 0, 10));
    ct_close_files();
    EXPECT_EQ(bytes_of(ct_amp_name()), amp);
    EXPECT_EQ(bytes_of(ct_vel_name()), vel);
    // The file that failed comes first, then its partner with the same reason. The second refused
    // save adds no further entries.
    EXPECT_EQ(ct_unwritten_files(), (QStringList{QStringLiteral("CT results not saved to ") + ct_vel_name() + QStringLiteral(": Permission denied"),
                                                 QStringLiteral("CT results not saved to ") + ct_amp_name() + QStringLiteral(": Permission denied")}));
    // Only what this run saved is renamed after it.
    EXPECT_EQ(ct_saved_sources(), (QStringList{QString(), QString(), ct_org_name(), QString()}));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/data")).entryList(QDir::Files), (QStringList{"amp.ct", "org.ct", "vel.ct"}));
}

// A file lands under its name only when the run closes it.
TEST_F(CtFiles, NothingReachesTheNameBeforeTheRunEnds)
{
    const std::vector<double> x{0}, v{1};
    ASSERT_TRUE(save_ct_results(x, v, v, 0));
    ASSERT_TRUE(save_org(2, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(ct_amp_name()));
    EXPECT_FALSE(QFileInfo::exists(ct_orgbin_name()));
    // A run that ends without closing (the next one begins) leaves nothing behind.
    ct_begin_files();
    // Hidden files are listed too, so a leftover under a hidden temporary name would also fail the
    // test.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/data")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
