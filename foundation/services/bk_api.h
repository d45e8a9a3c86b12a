#pragma once
// Operating-system services beyond the program's windows: starting other programs (always
// with an argument list, never through a shell), opening documents with the desktop's
// default application, the administrator level, the menu font size. Services that only a
// Windows desktop has (elevated start, shutdown, suspend, the task bar) do nothing here and
// report false.
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Window show codes callers pass along; processes started here have no window of ours, so
// the codes are accepted and ignored.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

// Codes of ExWindows (accepted, no effect).
enum : unsigned { EWX_LOGOFF = 0, EWX_SHUTDOWN = 1, EWX_REBOOT = 2, EWX_FORCE = 4, EWX_POWEROFF = 8 };

class o_api {
public:
    // Starts the command line FileName; with wait, waits for its end (no time limit) and gives
    // true for exit code 0. Without wait: true when it started. False when it could not start.
    // "cd <folder>" starts nothing: it sets the working folder of later starts.
    bool RunProc(const QString& FileName, int ShowCmd, bool wait);
    // As RunProc; the exit code (0 after a start without wait), -1 when it could not start.
    int CallProc(const QString& FileName, int ShowCmd, bool wait);
    // As CallProc; title names the started program's console, which a Linux start does not have.
    int RunProc2(const QString& title, const QString& FileName, int ShowCmd, bool wait);
    // Opens cmd (a document, folder or address) with the desktop's default application; does
    // not wait. True when the opener started.
    bool shell(const QString& cmd, int ShowCmd, bool wait);

    // No elevation service here: nothing is started, false.
    bool RunAsAdmin(quintptr Handle, const QString& Path, const QString& Params);
    // 0: not an administrator; 1: may become one (member of sudo, wheel or admin) but is not
    // now; 2: runs with administrator rights (effective user root).
    int isadmin();
    // Logging off or shutting down is not the program's business on Linux: false.
    bool ExWindows(unsigned flag);
    // Suspend is not available to the program: false.
    bool SetSuspendState(bool Hibernate, bool ForceCritical, bool DisableWakeEvent);
    // 0 hides, 1 shows the task bar: there is none to change, false. Any other value shows the
    // usage note and gives false.
    bool taskbar_sh(int nr);
    // The menu font size of the program in points.
    int GetMenuFontSize();
    // Sets the program's menu font size (for this program only; the desktop keeps its own).
    void SetMenuFontSize(int FontSize);

    // The working folder of started programs (empty: the program's own).
    QString workdir() const { return fworkdir; }
    void set_workdir(const QString& folder) { fworkdir = folder; }

    // The program that opens documents for shell (default "xdg-open").
    QString shell_opener = QStringLiteral("xdg-open");

private:
    int start(const QString& FileName, bool wait);

    QString fworkdir;
};

// A command line split into program and arguments (double quotes group, as a shell would
// without expanding anything). Empty when the line holds nothing.
QStringList split_command_line(const QString& line);

// Administrator level from the effective user and the names of its groups (see isadmin).
int admin_level(uid_t euid, const QStringList& group_names);
