// The diagram frame's .dat export: bytes in both decimal conventions, names, columns, the
// empty diagram, and failures that must leave the previous file alone.
#include "app/diagrams/ufr_dia.h"

#include "dia_test_util.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/plot/scope.h"
#include "tests/file_size_limit.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// Channel 0 supplies the depth column and the number of rows, the visible channels supply the
// value columns. The data cover rounding, a hidden channel and a channel that is shorter than the
// first.
struct ExportFixture : ::testing::Test {
    ExportFixture()
    {
        frame.set_oldversion(true);
        frame.Init();
        frame.Scope->XAxis()->setLabel(QStringLiteral("Depth [\u00b5s]"));
        ScopeChannels* ch = frame.Scope->Channels();
        ch->Items(0)->setName(QStringLiteral("HF"));
        ch->Items(0)->setVisible(true);
        ch->Items(0)->SetXYData(std::vector<double>{0, 0.5, 1}, std::vector<double>{1, -0.25, 12346});
        ch->Items(1)->SetXYData(std::vector<double>{0, 0.5, 1}, std::vector<double>{7, 7, 7}); // hidden
        ch->Items(2)->setName(QStringLiteral("Env"));
        ch->Items(2)->setVisible(true);
        ch->Items(2)->SetXYData(std::vector<double>{0, 0.5}, std::vector<double>{0.001234567, 2}); // short
    }
    // Both hooks are globals, and some tests set lambdas that refer to their own locals, so they
    // must be emptied before the next test.
    ~ExportFixture() override
    {
        write_denied_hook() = {};
        fake_save_params = {};
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString last_text() const { return ui.asked().empty() ? QString() : ui.last().text; }

    QTemporaryDir dir;
    ScriptedUi ui;
    // Built from ui, so it must stay declared after it; members are destroyed in reverse order,
    // which ends the scope while ui still exists.
    ScopedUi scoped{ui};
    Tfr_dia frame;
};

TEST_F(ExportFixture, GoldenBytesInBothDecimalConventions)
{
    // Values carry four significant digits: 12346 becomes 1.235E+04. The hidden channel has no
    // column, and Env, which has two points, is filled with zero in the third row. The micro sign
    // is written as one byte; its hex escape ends at the s only because s is no hex digit.
    const QByteArray dot = "Depth [\xb5s]\tHF\tEnv\t\r\n"
                           "0.000E+00\t1.000E+00\t1.235E-03\t\r\n"
                           "5.000E-01\t-2.500E-01\t2.000E+00\t\r\n"
                           "1.000E+00\t1.235E+04\t0.000E+00\t\r\n";
    QByteArray comma = dot;
    comma.replace('.', ',');
    struct Case {
        QLocale locale;
        QByteArray bytes;
    } cases[] = {{QLocale::c(), dot}, {QLocale(QLocale::German, QLocale::Germany), comma}};
    for (const Case& c : cases) {
        LocaleScope l(c.locale);
        const QString file = path(QStringLiteral("a"));
        EXPECT_TRUE(frame.save_diadata(file));
        EXPECT_EQ(read_bytes(file + ".dat"), c.bytes) << c.locale.name().toStdString();
        EXPECT_EQ(last_text(), "OK, data saved to: " + file + ".dat");
        EXPECT_EQ(folder_files(dir.path()), QStringList{"a.dat"}); // no temporary file left
    }
}

TEST_F(ExportFixture, TheParameterBlockComesFirst)
{
    QString written_to;
    // The hook stands in for the writer of the measuring parameters. It creates the file it is
    // given, and the export must then append its table to that file instead of truncating it.
    fake_save_params = [&](const QString& file) {
        written_to = file;
        return write_bytes(file, "[para]\r\ndanz=3\r\n");
    };
    const QString file = path(QStringLiteral("p.dat"));
    ASSERT_TRUE(frame.save_diadata(file));
    EXPECT_NE(written_to, file); // into the new file, not over the old one
    EXPECT_TRUE(read_bytes(file).startsWith("[para]\r\ndanz=3\r\nDepth [\xb5s]\tHF\tEnv\t\r\n0.000E+00\t"));

    // A block that cannot be written fails the export and keeps the previous file.
    ASSERT_TRUE(write_bytes(file, "previous"));
    // The failure comes before any table row is written; the message must name the parameters as
    // the cause, not a system error.
    fake_save_params = [](const QString&) { return false; };
    EXPECT_FALSE(frame.save_diadata(file));
    EXPECT_EQ(last_text(), "Error saving datat to: " + file + ": the measuring parameters could not be written");
    EXPECT_EQ(read_bytes(file), "previous");
    EXPECT_EQ(folder_files(dir.path()), QStringList{"p.dat"});
}

TEST_F(ExportFixture, ExtensionAndAtMostTenColumns)
{
    EXPECT_TRUE(frame.save_diadata(path(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b.txt"))));

    ScopeChannels* ch = frame.Scope->Channels();
    // Init already made ten channels, so this is the eleventh. The loop below renames it c10,
    // which must not appear in the header.
    ch->Add()->setName(QStringLiteral("eleven"));
    ASSERT_EQ(ch->Count(), 11);
    for (int i = 0; i < ch->Count(); ++i) {
        ch->Items(i)->setVisible(true);
        ch->Items(i)->setName(QStringLiteral("c%1").arg(i));
    }
    ASSERT_TRUE(frame.save_diadata(path(QStringLiteral("c"))));
    const QByteArray bytes = read_bytes(path(QStringLiteral("c.dat")));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Depth [\xb5s]\tc0\tc1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\tc9\t\r");
    // One depth column and ten channels, each followed by a tab, give 11 tabs. Channels without
    // data are still written, so rows and header keep the same number of columns.
    EXPECT_EQ(lines[1].count('\t'), 11);
}

TEST_F(ExportFixture, NoPointsSavesNothingAndSaysSo)
{
    const QString file = path(QStringLiteral("empty.dat"));
    ASSERT_TRUE(write_bytes(file, "previous"));
    // Clearing channel 0 is enough to make the diagram count as empty, although Env still has two
    // points.
    frame.Scope->Channels()->Items(0)->Clear();
    EXPECT_FALSE(frame.save_diadata(file));
    EXPECT_EQ(last_text(), "No data, nothing saved to: " + file);
    EXPECT_EQ(read_bytes(file), "previous");

    EXPECT_FALSE(frame.save_diadata(path(QStringLiteral("none"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.dat"))));
}

TEST_F(ExportFixture, FailureKeepsThePreviousFile)
{
    const QString file = path(QStringLiteral("keep.dat"));
    ASSERT_TRUE(write_bytes(file, "previous"));
    // The target's folder refuses every file, then the disk takes only the first bytes.
    const struct {
        bool full_disk;
        const char* why;
    } cases[] = {{false, "Permission denied"}, {true, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Declared inside the loop, so each pass starts with a fresh limit. The whole export is
        // 117 bytes: a header of 20 and rows of 32, 33 and 32. A limit of 64 therefore breaks off
        // in the second row, after writing has begun.
        sonavix_test::FileSizeLimit limit;
        if (c.full_disk)
            limit.set(64);
        else
            write_denied_hook() = [](const QString&) { return true; };
        EXPECT_FALSE(frame.save_diadata(file));
        // Both faults end before the file is read back, so the checks and the next pass run under
        // normal conditions.
        write_denied_hook() = {};
        limit.lift();
        EXPECT_EQ(last_text(), "Error saving datat to: " + file + ": " + c.why);
        EXPECT_EQ(read_bytes(file), "previous");
        EXPECT_EQ(folder_files(dir.path()), QStringList{"keep.dat"});
    }
    // The same call succeeds once the faults are gone, so the failures above came from them and
    // left nothing behind that blocks a later save.
    EXPECT_TRUE(frame.save_diadata(file));
    EXPECT_TRUE(read_bytes(file).startsWith("Depth"));
}

TEST_F(ExportFixture, SaveDataMenuAsksForTheName)
{
    ui.answer_save(path(QStringLiteral("menu")));
    frame.m_savedataClick();
    ASSERT_EQ(ui.count(ScriptedUi::Kind::SaveFile), 1);
    EXPECT_EQ(ui.asked()[0].file.filter_index, 1);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("menu.dat"))));

    ui.cancel_save();
    // The count is taken before the cancelled dialog, because the first save has already left its
    // own requests in the list.
    const std::size_t asked = ui.asked().size();
    frame.m_savedataClick();
    EXPECT_EQ(ui.asked().size(), asked + 1); // the dialog only; no message
}

} // namespace
