// The stage library's small units: sound speed, Gaussian, array helpers, globals, comment
// record, save dialog and the settings file named after the host program.
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/scripted_ui.h"
#include "stagelib/small/bk_mathe_axo.h"
#include "stagelib/small/bk_soundspeed.h"
#include "stagelib/small/bk_var.h"
#include "stagelib/small/bktools_axo.h"
#include "stagelib/small/u_comment_form.h"
#include "stagelib/small/uf_7zexe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, which searches QString's own namespace, the
// global one. Inside the anonymous namespace below it would not be found, and failures would not
// print the plain text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

#include <cmath>
#include <limits>

namespace {

TEST(SoundSpeed, PureWaterAtZeroPressure)
{
    // Pressure comes first and temperature second.
    EXPECT_NEAR(sound_speed(0, 20), 1482.36, 0.01);
    EXPECT_DOUBLE_EQ(sound_speed(0, 0), 1402.388);
    EXPECT_DOUBLE_EQ(sound_speed_0(20), sound_speed(0, 20.0f));
    // At 0 degrees this is the share of pressure alone: 15.3563 / 100 = 0.153563 for each unit.
    EXPECT_NEAR(sound_speed(100, 0) - sound_speed(0, 0), 15.3563, 1e-9); // first-order pressure term
}

TEST(Gauss, PeakAndWidth)
{
    EXPECT_DOUBLE_EQ(axo::gauss(1, 0, 2, 0), 2);
    EXPECT_DOUBLE_EQ(axo::gauss(1, 0, 1, 1), std::exp(-1.0));
    // The order is width, centre, height, position: ((7 - 3) / 2)^2 = 4, hence exp(-4). The
    // exponent has no factor of one half, so the width is the distance at which the curve falls to
    // 1/e.
    EXPECT_DOUBLE_EQ(axo::gauss(2, 3, 1, 7), std::exp(-4.0));
}

TEST(ArrayHelpers, MinMaxAndPositionOnDoubles)
{
    const double v[] = {3, -1, 4, 1, 5};
    double mn, mx;
    // Both bounds are included, so -1, 4 and 1 are looked at.
    axo::pget_minmax(v, 5, 1, 3, &mn, &mx);
    EXPECT_EQ(mn, -1);
    EXPECT_EQ(mx, 4);
    // With the first index after the last the range is empty, and the results are the start
    // values, +infinity for the minimum and -infinity for the maximum.
    axo::pget_minmax(v, 5, 3, 1, &mn, &mx);
    EXPECT_TRUE(std::isinf(mn) && mn > 0 && std::isinf(mx) && mx < 0);
    axo::pget_minmax(v, 5, -3, 99, &mn, &mx); // clipped
    EXPECT_EQ(mx, 5);
    const double xs[] = {0, 1, 2, 3, 4};
    // Each element equals its index, so the results are easy to follow: 2.5 gives 2, and values
    // off either end give the first or last position.
    EXPECT_EQ(axo::xtoi2(2.5, 0, 4, xs, 5), 2);
    EXPECT_EQ(axo::xtoi2(-1, 0, 4, xs, 5), 0);
    EXPECT_EQ(axo::xtoi2(9, 0, 99, xs, 5), 4);
    EXPECT_EQ(axo::xtoi2(2, -1, 4, xs, 5), 1);
    EXPECT_EQ(axo::xtoi2(2, 5, 9, xs, 5), 1);
}

TEST(Globals, StartValues)
{
    axo::units_init();
    const axo::bk_var_globals& g = axo::bkv();
    EXPECT_EQ(g.panel_colour, 205 | (217 << 8) | (246 << 16));
    EXPECT_DOUBLE_EQ(g.sqrt5, std::sqrt(5.0));
    EXPECT_FALSE(koenner);
    // 2^14 + 1 entries, so 16384 is the last valid index.
    EXPECT_EQ(g.singles.size(), 16385u);
    EXPECT_EQ(g.singles[16384], 1.0f);
    EXPECT_EQ(g.ints_minus[7], -1);
    EXPECT_EQ(g.doubles[0], 1.0);
    ASSERT_NE(o_comment, nullptr);
    EXPECT_EQ(o_comment->comment_count(), 12);
    EXPECT_EQ(o_comment->label(1), QStringLiteral("comment 1"));
    EXPECT_EQ(o_comment->label(12), QStringLiteral("comment 12"));
    // Labels count from 1; 0 gives an empty text.
    EXPECT_TRUE(o_comment->label(0).isEmpty());
    EXPECT_EQ(uf_7zexe().exe_name, QStringLiteral("7z.exe"));
    EXPECT_DOUBLE_EQ(axo::bktools().sound_speed(0), 1402.388);
    EXPECT_DOUBLE_EQ(axo::bktools().gaussian(1, 0, 2, 0), 2);
    axo::units_final();
    EXPECT_EQ(o_comment, nullptr);
}

// Gives each test its own program and temporary folders. The settings object oreg and its
// environment are shared by the whole process, so both are reset around every test.
class LibSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oreg.free();
        env.file_name = tmp.path() + QStringLiteral("/prog/measure.run");
        // Separators in the version become underscores in the file name: "2, 1.0, 3" turns into
        // 2_1_0_3.
        env.version.insert(QStringLiteral("ProductVersion"), QStringLiteral("2, 1.0, 3"));
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(tmp.path() + QStringLiteral("/prog"));
        QDir().mkpath(env.temp_root);
        // This is a copy, so a test that changes env later has to assign it again.
        oreg_env() = env;
    }
    void TearDown() override
    {
        oreg.free();
        // free() alone keeps the settings name, as the first test below shows, so the flag is
        // taken back too.
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
    }
    QTemporaryDir tmp;
    oreg_environment env;
};

TEST_F(LibSettings, FileIsNamedAfterTheHostStemAndVersionWithoutIniOrRename)
{
    const QString prog = tmp.path() + QStringLiteral("/prog/");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(prog + QStringLiteral("measure.ini")).open(QIODevice::WriteOnly);
    axo::settings_start();
    EXPECT_EQ(oreg.ininame, prog + QStringLiteral("measure2_1_0_3.bni"));
    EXPECT_EQ(oreg.programpath, prog);
    oreg.auto_open();
    oreg.reg->WriteString(QStringLiteral("f_x"), QStringLiteral("k"), QStringLiteral("v"));
    oreg.free();
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("measure2_1_0_3.bni")));
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("measure.ini"))); // the host's ini is left alone
    // The shared object keeps the library's name: opening again never forms the program's.
    oreg.auto_open();
    EXPECT_EQ(oreg.ininame, prog + QStringLiteral("measure2_1_0_3.bni"));
    EXPECT_EQ(oreg.reg->ReadString(QStringLiteral("f_x"), QStringLiteral("k"), {}), QStringLiteral("v"));
}

TEST_F(LibSettings, OriginalFileNameOfTheHostNamesTheFile)
{
    // Only the stem is used: the foreign folder and .EXE are dropped, and the file still goes to
    // the host's folder.
    env.version.insert(QStringLiteral("OriginalFilename"), QStringLiteral("C:\\tools\\Scanner.EXE"));
    oreg_env() = env;
    axo::settings_start();
    EXPECT_EQ(oreg.ininame, tmp.path() + QStringLiteral("/prog/Scanner2_1_0_3.bni"));
}

TEST_F(LibSettings, LibraryEnvironmentDescribesThisProcessWithItsOwnVersion)
{
    // Asks for the real environment rather than the fixture's. Without OriginalFilename the
    // settings file takes its stem from file_name.
    const oreg_environment e = axo::library_environment();
    EXPECT_TRUE(QFile::exists(e.file_name));
    EXPECT_FALSE(e.version.value(QStringLiteral("ProductVersion")).isEmpty());
    EXPECT_FALSE(e.version.contains(QStringLiteral("OriginalFilename")));
}

TEST_F(LibSettings, SaveDialogOffersTheFilterAndStartsInTheProgramFolder)
{
    // Sets the program folder that the dialog falls back to when no folder is given.
    axo::settings_start();
    axo::units_init();
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scoped(ui);
    QString name = QStringLiteral("old");
    // The script holds no answer yet, which counts as cancelling; name is emptied, so the caller
    // does not go on with "old".
    axo::get_savename({}, {}, name);
    EXPECT_TRUE(name.isEmpty()); // cancelled
    EXPECT_EQ(ui.last().file.filter, QStringLiteral("*.*|*.*"));
    EXPECT_EQ(ui.last().file.folder, tmp.path() + QStringLiteral("/prog/"));
    ui.answer_save(QStringLiteral("/x/y.dat"));
    axo::get_savename(QStringLiteral("/data"), QStringLiteral("*.dat"), name);
    EXPECT_EQ(name, QStringLiteral("/x/y.dat"));
    // The given pattern comes first, as text and pattern, and the entry for all files is appended.
    EXPECT_EQ(ui.last().file.filter, QStringLiteral("*.dat|*.dat|*.*|*.*"));
    EXPECT_EQ(ui.last().file.folder, QStringLiteral("/data"));
    axo::units_final();
}

} // namespace
