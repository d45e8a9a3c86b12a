// The arithmetic of a CT run: echo amplitude and arrival, projection values, trigger spacing,
// lost-shot rules, and the renaming of the result files.
#include "app/ct/ct_rules.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(CtRules, EchoAmplitudeAndArrival)
{
    const std::vector<float> x = {0, 1, 2, 3, 4, 5};
    const std::vector<float> env = {0.01f, 0.02f, 0.06f, 0.5f, 0.2f, 0.9f};
    // The threshold is crossed first at sample 2; the maximum is the last sample, which the
    // arrival search does not reach (it stops at danz - 2).
    ct_echo e = ct_amp_time(env.data(), x.data(), 6, 0.05f, 7.0f);
    EXPECT_FLOAT_EQ(e.amp, 0.9f);
    EXPECT_FLOAT_EQ(e.time, 2.0f);
    EXPECT_FLOAT_EQ(e.xmax, 5.0f);
    // Never reached: the time stays what it was.
    e = ct_amp_time(env.data(), x.data(), 6, 1.5f, 7.0f);
    EXPECT_FLOAT_EQ(e.time, 7.0f);
    // A maximum at sample 0 gives 0.
    const std::vector<float> first = {1, 0, 0};
    EXPECT_FLOAT_EQ(ct_amp_time(first.data(), x.data(), 3, 0.5f, 0).xmax, 0.0f);
}

TEST(CtRules, PointValues)
{
    // An amplitude of 0 gives ln(1e7).
    ct_point p = ct_point_values(0.0f, 40.0f, 40.0f, 3.0);
    EXPECT_NEAR(p.att, std::log(1e7), 1e-4);
    EXPECT_DOUBLE_EQ(p.vel, 0.0);
    // A later arrival is a negative velocity change.
    p = ct_point_values(0.5f, 44.0f, 40.0f, 3.0);
    EXPECT_NEAR(p.att, std::log(2.0), 1e-6);
    EXPECT_NEAR(p.vel, -4.0 / 44.0 * 100.0, 1e-4);
    // Arrival 0: the velocity keeps its value and the cursor shows 1.0.
    p = ct_point_values(0.5f, 0.0f, 40.0f, 3.0);
    EXPECT_DOUBLE_EQ(p.vel, 3.0);
    EXPECT_FLOAT_EQ(p.shown_amp, 1.0f);
}

TEST(CtRules, TriggerSpacing)
{
    struct Case {
        std::int64_t weg, step;
        int pathsteps;
        bool ok;
        float expected;
        int trigsw;
        float trigcount;
    };
    const Case cases[] = {
        {80'000'000, 500'000, 40000, true, 161, 250, 161},
        {-80'000'000, 500'000, 1000, true, 161, 6, 1000.0f / 6 + 1},
        {40'000'000, 500'000, 40000 / 2, true, 81, 250, 81},
        // Finer than one motor step: the spacing would be 0.
        {80'000'000, 500'000, 100, false, 161, 0, 0},
        {80'000'000, 0, 40000, false, 0, 0, 0},
        {0, 500'000, 0, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const ct_trigger_plan p = ct_plan_trigger(c.weg, c.step, c.pathsteps);
        EXPECT_EQ(p.ok, c.ok) << c.weg << " " << c.pathsteps;
        if (!c.ok) {
            EXPECT_FALSE(p.message.isEmpty());
            continue;
        }
        EXPECT_FLOAT_EQ(p.expected, c.expected);
        EXPECT_EQ(p.trigsw, c.trigsw);
        EXPECT_NEAR(p.trigcount, c.trigcount, 1e-3);
        EXPECT_NEAR(p.fak, c.expected / c.trigcount, 1e-5);
    }
}

TEST(CtRules, LostShots)
{
    // A line ending at write position 160: 11 missed shots pass, 21 ask.
    EXPECT_FALSE(ct_line_short(11, 160));
    EXPECT_TRUE(ct_line_short(21, 160));
    // First pass of 81 shots: 8 missing pass (8.1 >= 8), 9 ask.
    EXPECT_FALSE(ct_first_pass_short(81, 72));
    EXPECT_TRUE(ct_first_pass_short(81, 71));
    // 85 % of the shots came: 85 % of the speed, not 15 %; the control's limits hold.
    EXPECT_EQ(ct_decreased_speed(100, 84, 100), 85);
    EXPECT_EQ(ct_decreased_speed(20, 9, 100), 10);
    EXPECT_EQ(ct_decreased_speed(100, 200, 100), 100);
}

TEST(CtRules, DefaultName)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(9, 5, 59));
    EXPECT_EQ(ct_default_save_name(t), QStringLiteral("CT-2026.03.04_09.05.dat"));
    // Two CTs within the same minute offer the same name.
    EXPECT_EQ(ct_default_save_name(t.addSecs(-50)), ct_default_save_name(t));
}

class CtRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        d = dir.path() + QStringLiteral("/");
        sources = {d + "amp.ct", d + "vel.ct", d + "org.ct", d + "org.bin"};
    }
    void write(const QString& name, const QByteArray& content)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray read(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
    QString d;
    QStringList sources;
};

TEST_F(CtRename, WrittenFilesOnlyAndTargetsKeptOrReplaced)
{
    write(sources[0], "new amp");
    write(sources[3], "new bin");
    const QString base = d + "CT-a";
    // Nothing in the way: the two written files move, the others are not made up.
    EXPECT_TRUE(ct_rename_results(sources, base, false).isEmpty());
    EXPECT_EQ(read(base + "_amp.dat"), "new amp");
    EXPECT_EQ(read(base + "_org.bin"), "new bin");
    EXPECT_FALSE(QFile::exists(base + "_vel.dat"));

    // A target in the way is not replaced unasked: the source stays.
    write(sources[0], "second amp");
    EXPECT_EQ(ct_rename_results(sources, base, false), QStringList{sources[0]});
    EXPECT_EQ(read(base + "_amp.dat"), "new amp");
    EXPECT_EQ(read(sources[0]), "second amp");
    // A unique name leaves both results.
    const QString other = ct_unique_base(base);
    EXPECT_EQ(other, base + "_1");
    EXPECT_TRUE(ct_rename_results(sources, other, false).isEmpty());
    EXPECT_EQ(read(other + "_amp.dat"), "second amp");
    EXPECT_EQ(read(base + "_amp.dat"), "new amp");

    // Replacing when asked.
    write(sources[0], "third amp");
    EXPECT_TRUE(ct_rename_results(sources, base, true).isEmpty());
    EXPECT_EQ(read(base + "_amp.dat"), "third amp");
    EXPECT_FALSE(QFile::exists(sources[0]));
    EXPECT_EQ(ct_unique_base(base), base + "_2");
}

// A renaming that fails names the target and the reason; the result stays under its fixed name
// and an older file under the chosen one is left as it was.
TEST_F(CtRename, FailuresNameTheTargetAndTheReason)
{
    const QString base = d + "CT-b";
    write(base + "_amp.dat", "older amp");
    const struct {
        const char* name;
        QString base;
        std::function<void()> fault;
        const char* reason;
    } cases[] = {
        {"older target, not replaced", base, [] {}, "File exists"},
        {"read-only folder", d + "CT-c", [this] { write_denied_hook() = [this](const QString& p) { return p.startsWith(d); }; },
         "Permission denied"},
        {"missing folder", d + "gone/CT-b", [] {}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(sources[0], "new amp");
        c.fault();
        QStringList why;
        EXPECT_EQ(ct_rename_results(sources, c.base, false, &why), QStringList{sources[0]});
        write_denied_hook() = nullptr;
        EXPECT_EQ(why.join('|').toStdString(), ("CT results not saved to " + c.base + "_amp.dat: " + c.reason).toStdString());
        EXPECT_EQ(read(sources[0]), "new amp");
        EXPECT_EQ(read(base + "_amp.dat"), "older amp");
    }
}

} // namespace
