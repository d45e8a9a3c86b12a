/*
 * Checks o_api's program starts, its Windows-only calls and small settings, together with
 * split_command_line and admin_level. The start tests run the helper program named by
 * API_TEST_CHILD: CallProc and RunProc2 hand its exit code back, while RunProc reduces it to true
 * or false. In record mode the helper writes what it received into a file, which read_lines then
 * loads for comparison. The start tests each make their own o_api, because a cd carries over to
 * that object's later starts.
 */
#include "foundation/services/bk_api.h"
#include "foundation/ui/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kChild = QStringLiteral(API_TEST_CHILD);

// Quotes inside s are not doubled, so s must not contain one.
QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// An unreadable file gives the same empty list as an empty one, so callers check the size or use
// value(0).
QStringList read_lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    // The final line break leaves an empty last piece: "a\nb\n" splits into three, and two remain.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEST(SplitCommandLine, QuotesGroupAndNothingIsExpanded)
{
    // Inside quotes a doubled quote stands for one, so "say ""hi""" becomes say "hi". A lone ""
    // still counts as an empty argument, while a line of blanks gives none.
    const struct {
        const char* line;
        QStringList args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  \"/opt/my prog\"   \"x y\" z ", {"/opt/my prog", "x y", "z"}},
        {"prog \"\" $HOME * ;rm", {"prog", "", "$HOME", "*", ";rm"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_command_line(QString::fromLatin1(c.line)), c.args) << c.line;
}

TEST(RunProc, ExitCodesAndStartFailures)
{
    o_api api;
    EXPECT_TRUE(api.RunProc(quoted(kChild) + " exit 0", SW_SHOWNORMAL, true));
    EXPECT_FALSE(api.RunProc(quoted(kChild) + " exit 3", SW_SHOWNORMAL, true));
    EXPECT_EQ(api.CallProc(quoted(kChild) + " exit 3", SW_HIDE, true), 3);
    EXPECT_EQ(api.RunProc2("console", quoted(kChild) + " exit 7", SW_HIDE, true), 7);

    const QString missing = QStringLiteral("/nonexistent/program/xyz");
    EXPECT_FALSE(api.RunProc(missing, SW_SHOWNORMAL, true));
    EXPECT_EQ(api.CallProc(missing, SW_SHOWNORMAL, true), -1);
    // A program that cannot be started is reported as -1 with the last argument false too, so -1
    // is distinct from the exit codes 3 and 7 above.
    EXPECT_EQ(api.RunProc2("t", missing, SW_SHOWNORMAL, false), -1);
    EXPECT_FALSE(api.RunProc(missing, SW_SHOWNORMAL, false));
    EXPECT_EQ(api.CallProc("", SW_SHOWNORMAL, true), -1);
}

TEST(RunProc, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString out = tmp.filePath("args.txt");
    o_api api;
    ASSERT_EQ(api.CallProc(quoted(kChild) + " record " + quoted(out) + " \"a b\" $HOME * ;echo `id`", SW_HIDE, true), 0);
    const QStringList lines = read_lines(out);
    // One line for the working folder plus five arguments; mid(1) below skips the folder. A shell
    // would have expanded $HOME and *, and split the command at the semicolon.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.mid(1), (QStringList{"a b", "$HOME", "*", ";echo", "`id`"}));
}

TEST(RunProc, CdSetsTheWorkingFolderOfLaterStarts)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath("with space");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = tmp.filePath("cwd.txt");

    o_api api;
    EXPECT_TRUE(api.RunProc("cd " + folder, SW_HIDE, true));  // unquoted, as the program passes it
    EXPECT_EQ(api.workdir(), QDir::cleanPath(folder));
    ASSERT_TRUE(api.RunProc(quoted(kChild) + " record " + quoted(out), SW_SHOWNORMAL, true));
    // getcwd in the helper reports the path with links resolved, hence canonicalPath rather than
    // the cleaned path that workdir gives.
    EXPECT_EQ(read_lines(out).value(0), QDir(folder).canonicalPath());

    // A folder that does not exist fails and keeps the previous one.
    EXPECT_FALSE(api.RunProc("cd " + tmp.filePath("missing"), SW_HIDE, true));
    // The command word matches in either case and the folder may be quoted. A failed cd gives 1,
    // not the -1 of a failed start.
    EXPECT_EQ(api.CallProc("CD \"" + tmp.filePath("missing") + "\"", SW_HIDE, true), 1);
    EXPECT_EQ(api.workdir(), QDir::cleanPath(folder));
    // "cdrom" is a program name, not a cd.
    EXPECT_EQ(api.CallProc("cdrom-does-not-exist", SW_HIDE, true), -1);
}

TEST(Services, WindowsOnlyCallsDoNothingAndSaySo)
{
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scope(ui);
    o_api api;
    EXPECT_FALSE(api.RunAsAdmin(0, quoted(kChild), "exit 0"));
    EXPECT_FALSE(api.ExWindows(EWX_SHUTDOWN));
    EXPECT_FALSE(api.SetSuspendState(false, false, false));
    EXPECT_FALSE(api.taskbar_sh(0));
    EXPECT_FALSE(api.taskbar_sh(1));
    // The arguments 0 and 1 stay silent; the 2 that follows brings up the usage message.
    EXPECT_TRUE(ui.asked().empty());
    EXPECT_FALSE(api.taskbar_sh(2));
    ASSERT_EQ(ui.count(sonavix::ScriptedUi::Kind::Message), 1);
    EXPECT_TRUE(ui.last().text.startsWith("zeigt oder versteckt die Taskbar\r"));
    EXPECT_TRUE(ui.last().text.contains("taskbar_sh(1)"));
    EXPECT_TRUE(ui.last().text.contains("taskbar_sh(0)"));

    EXPECT_FALSE(api.shell("", SW_SHOWNORMAL, false));
    // The folder passed below is an ordinary one, so the failure comes from the opener that cannot
    // be started.
    api.shell_opener = "/nonexistent/opener";
    EXPECT_FALSE(api.shell("/tmp", SW_SHOWNORMAL, false));
}

TEST(Services, AdministratorLevel)
{
    // User id 0 gives 2 even without groups; otherwise membership of sudo or wheel gives 1, and
    // other groups give 0.
    EXPECT_EQ(admin_level(0, {}), 2);
    EXPECT_EQ(admin_level(1000, {"users", "sudo"}), 1);
    EXPECT_EQ(admin_level(1000, {"wheel"}), 1);
    EXPECT_EQ(admin_level(1000, {"users", "audio"}), 0);
    o_api api;
    // The expected level depends on the account that runs the tests.
    if (geteuid() == 0) EXPECT_EQ(api.isadmin(), 2);
    else EXPECT_LT(api.isadmin(), 2);
}

TEST(Services, MenuFontSize)
{
    o_api api;
    api.SetMenuFontSize(14);
    EXPECT_EQ(api.GetMenuFontSize(), 14);
    api.SetMenuFontSize(0);  // ignored
    EXPECT_EQ(api.GetMenuFontSize(), 14);
}

} // namespace
