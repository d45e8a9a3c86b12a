/*
 * Starts programs from a command line, hands documents to the desktop opener, and reads the
 * process's admin level and the menu font size. RunProc, CallProc and RunProc2 all go through
 * start, which either handles a "cd" line itself or splits the text and launches it with QProcess.
 * The working folder kept in the object links the calls: a "cd" changes it, and later starts and
 * shell use it. A start with wait blocks the calling thread until the child ends.
 */
#include "foundation/services/bk_api.h"

#include "foundation/ui/ui_services.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QProcess>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace {

// "cd folder" (also "cd /d folder", quoted or not); folder is the rest of the line.
bool parse_cd(const QString& line, QString& folder)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || t.left(2).compare(QLatin1String("cd"), Qt::CaseInsensitive) != 0) return false;
    // The word must end after "cd", so a program such as "cdrecord" is started rather than taken
    // for a folder change.
    if (t.size() > 2 && !t.at(2).isSpace()) return false;
    QString rest = t.mid(2).trimmed();
    if (rest.startsWith(QLatin1String("/d "), Qt::CaseInsensitive)) rest = rest.mid(3).trimmed();
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
        rest = rest.mid(1, rest.size() - 2);
    folder = rest;
    return true;
}

constexpr int kCrashCode = 255;  // a program that crashed counts as failed with this code

} // namespace

QStringList split_command_line(const QString& line)
{
    QStringList out;
    QString cur;
    bool in_quotes = false;
    // Tells an empty quoted argument from no argument: a "b c"d "" gives the three entries a, b cd
    // and an empty string, while repeated spaces add nothing.
    bool have = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            // "" inside quotes is a literal quote
            if (in_quotes && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else {
                in_quotes = !in_quotes;
            }
            have = true;
        } else if (c.isSpace() && !in_quotes) {
            if (have) out << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have) out << cur;
    return out;
}

int admin_level(uid_t euid, const QStringList& group_names)
{
    // Effective root wins over group membership, so root in sudo still gives 2.
    if (euid == 0) return 2;
    for (const QString& g : group_names) {
        if (g == QLatin1String("sudo") || g == QLatin1String("wheel") || g == QLatin1String("admin")) return 1;
    }
    return 0;
}

int o_api::start(const QString& FileName, bool wait)
{
    QString folder;
    if (parse_cd(FileName, folder)) {
        if (folder.isEmpty()) return 0;
        // A relative folder builds on the previous "cd": from /srv/data, "cd ../tmp" leads to
        // /srv/tmp. A missing folder gives 1 and keeps the old one.
        const QString abs = QDir(fworkdir.isEmpty() ? QDir::currentPath() : fworkdir).absoluteFilePath(folder);
        if (!QFileInfo(abs).isDir()) return 1;
        fworkdir = QDir::cleanPath(abs);
        return 0;
    }
    QStringList args = split_command_line(FileName);
    if (args.isEmpty()) return -1;
    const QString program = args.takeFirst();
    if (!wait) return QProcess::startDetached(program, args, fworkdir) ? 0 : -1;

    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!fworkdir.isEmpty()) p.setWorkingDirectory(fworkdir);
    // The started program writes where we write (it has no console of its own).
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    // -1 switches off QProcess's default time limit, here and in waitForFinished.
    if (!p.waitForStarted(-1)) return -1;
    // Closes the child's standard input, so a program that reads it sees end of file instead of
    // waiting forever.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    // The exit code has no meaning after a crash, so this test must come before exitCode.
    if (p.exitStatus() != QProcess::NormalExit) return kCrashCode;
    return p.exitCode();
}

bool o_api::RunProc(const QString& FileName, int, bool wait)
{
    return start(FileName, wait) == 0;
}

int o_api::CallProc(const QString& FileName, int, bool wait)
{
    return start(FileName, wait);
}

int o_api::RunProc2(const QString&, const QString& FileName, int, bool wait)
{
    return start(FileName, wait);
}

bool o_api::shell(const QString& cmd, int, bool)
{
    if (cmd.trimmed().isEmpty() || shell_opener.isEmpty()) return false;
    // cmd is passed as one argument and is not split, so a path with spaces stays whole.
    return QProcess::startDetached(shell_opener, {cmd}, fworkdir);
}

bool o_api::RunAsAdmin(quintptr, const QString&, const QString&)
{
    return false;
}

int o_api::isadmin()
{
    QStringList names;
    // A size of 0 asks for the number of groups. If either call fails with -1, the list stays
    // empty and the effective user alone decides.
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> ids(static_cast<std::size_t>(n));
        const int got = getgroups(n, ids.data());
        for (int i = 0; i < got; ++i) {
            if (const group* g = getgrgid(ids[static_cast<std::size_t>(i)])) names << QString::fromLocal8Bit(g->gr_name);
        }
    }
    return admin_level(geteuid(), names);
}

bool o_api::ExWindows(unsigned)
{
    return false;
}

bool o_api::SetSuspendState(bool, bool, bool)
{
    return false;
}

bool o_api::taskbar_sh(int nr)
{
    if (nr == 0 || nr == 1) return false;
    sonavix::ui().message(QStringLiteral("taskbar_sh"),
                          QStringLiteral("zeigt oder versteckt die Taskbar\r"
                                         "taskbar_sh(1) zeigt, taskbar_sh(0) versteckt"),
                          sonavix::MsgKind::Information);
    return false;
}

int o_api::GetMenuFontSize()
{
    const QFont f = QApplication::font("QMenu");
    if (f.pointSize() > 0) return f.pointSize();
    // A font set in pixels has no point size (-1), so it is converted at 96 dots per inch: 16
    // pixels give 12 points.
    return f.pixelSize() > 0 ? f.pixelSize() * 72 / 96 : 0;
}

void o_api::SetMenuFontSize(int FontSize)
{
    if (FontSize <= 0) return;
    QFont f = QApplication::font("QMenu");
    f.setPointSize(FontSize);
    QApplication::setFont(f, "QMenu");
}
