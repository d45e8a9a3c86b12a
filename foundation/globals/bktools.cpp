/*
 * Creates the shared tool objects during static initialization, asks for file names through two
 * shared dialogs, guards against a second running copy and brings windows to the front. The get_
 * helpers load folder and filter with prepare, while run_dialog_use goes through prepare_use; both
 * end in run and Execute, which sends the request to the UI service and stores an accepted answer.
 * The dialogs carry state between uses, so whatever a caller does not set is left from the use
 * before. The instance check holds a lock on a file derived from the application title.
 */
#include "foundation/globals/bktools.h"

#include "foundation/ui/ui_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

o_math* omath = nullptr;
o_fft* offt = nullptr;
o_mw* omw = nullptr;
o_fchar* ofchar = nullptr;
o_timer* otimer = nullptr;
o_api* oapi = nullptr;
TSharedFileDialog* shared_savedialog = nullptr;
TSharedFileDialog* shared_opendialog = nullptr;
TLinearRegression* linreg = nullptr;
// Constant-initialized like the pointers above, so a create_tools call from another unit's
// initializer already works, and this unit's own initialization then finds true and leaves the
// tools alone.
bool tools_created = false;

void create_tools()
{
    if (tools_created) return;
    // oreg, oversion and ostring are objects of their units and exist already.
    omath = new o_math;
    offt = new o_fft;
    omw = new o_mw;
    ofchar = new o_fchar;
    if (!omessage) omessage = new omessage_tool;
    otimer = new o_timer;
    oapi = new o_api;
    shared_savedialog = new TSharedFileDialog(TSharedFileDialog::Save);
    shared_opendialog = new TSharedFileDialog(TSharedFileDialog::Open);
    linreg = new TLinearRegression;
    tools_created = true;
}

namespace {

// Unit initialization: the tools exist before any window.
const bool tools_at_start = (create_tools(), true);

// Empty selects the default folder, and only then does already_running try to create a missing
// one.
QString lock_folder_override;

QString run(TSharedFileDialog* dlg)
{
    // A cancelled run leaves the old FileName in the dialog, so the result must follow Execute's
    // return value.
    return dlg->Execute() ? dlg->FileName : QString();
}

// The pattern doubles as its own label: "*.dat" becomes "*.dat|*.dat|*.*|*.*". FileName and
// FilterIndex are not touched, so those of the last run are offered again.
void prepare(TSharedFileDialog* dlg, const QString& folder, const QString& filter, bool blank_keeps)
{
    dlg->InitialDir = folder.isEmpty() ? oreg.programpath : folder;
    if (filter.isEmpty()) dlg->Filter = QStringLiteral("*.*|*.*");
    else if (!(blank_keeps && filter == QLatin1String(" ")))
        dlg->Filter = filter + QLatin1Char('|') + filter + QStringLiteral("|*.*|*.*");
}

} // namespace

bool TSharedFileDialog::Execute()
{
    sonavix::FileDialogRequest r;
    r.title = Title;
    r.folder = InitialDir;
    r.file_name = FileName;
    r.filter = Filter;
    r.filter_index = FilterIndex;
    r.default_ext = DefaultExt;
    r.overwrite_prompt = OverwritePrompt;
    r.folder_changed = OnFolderChange;
    const sonavix::FileDialogAnswer a = fkind == Save ? sonavix::ui().save_file(r) : sonavix::ui().open_file(r);
    // An accepted answer without a name counts as cancelled; the dialog then keeps its earlier
    // name, index and folder.
    if (!a.accepted || a.file_name.isEmpty()) return false;
    FileName = a.file_name;
    FilterIndex = a.filter_index;
    // Keyed by title, so uses with the same title share one remembered folder; prepare_use reads
    // it, while prepare sets InitialDir without looking here.
    use_folders_.insert(Title, QFileInfo(FileName).absolutePath());
    return true;
}

void TSharedFileDialog::prepare_use(const QString& title, const QString& folder, const QString& name)
{
    Title = title;
    InitialDir = use_folders_.value(title, folder);
    // A bare name: a path would take the dialog to its folder.
    FileName = QFileInfo(name).fileName();
}

QString run_dialog_use(TSharedFileDialog* dlg, const QString& title, const QString& folder, const QString& name)
{
    dlg->prepare_use(title, folder, name);
    return run(dlg);
}

QString get_savename_titled(const QString& title, const QString& folder, const QString& filter)
{
    create_tools();
    shared_savedialog->Title = title;
    prepare(shared_savedialog, folder, filter, true);
    return run(shared_savedialog);
}

QString get_savename(const QString& folder, const QString& filter)
{
    create_tools();
    prepare(shared_savedialog, folder, filter, false);
    return run(shared_savedialog);
}

QString get_openname_titled(const QString& title, const QString& folder, const QString& filter)
{
    create_tools();
    shared_opendialog->Title = title;
    prepare(shared_opendialog, folder, filter, false);
    return run(shared_opendialog);
}

QString get_openname(const QString& folder, const QString& filter)
{
    create_tools();
    prepare(shared_opendialog, folder, filter, false);
    return run(shared_opendialog);
}

void set_instance_lock_folder(const QString& folder)
{
    lock_folder_override = folder;
}

QString instance_lock_file(const QString& title)
{
    QString folder = lock_folder_override.isEmpty() ? oreg_tool::default_tmpinipath() : lock_folder_override;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // Percent-encoding keeps different titles apart and leaves no "/" in the name.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(title.isEmpty() ? QStringLiteral("sonavix") : title));
    // A title "A/B" gives "A%2FB.lock".
    return folder + name + QStringLiteral(".lock");
}

// Call it once per process: an flock belongs to the open file, so a second call would open the
// file anew and collide with the lock of the first.
bool already_running()
{
    const QString title = QGuiApplication::applicationDisplayName();
    const QString path = instance_lock_file(title);
    const QString folder = QFileInfo(path).absolutePath();
    // The default folder is made with its parents; a folder named by the caller must be there.
    if (lock_folder_override.isEmpty() && !QFileInfo(folder).isDir())
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // Close-on-exec: programs we start must not keep our lock alive.
    int err = 0;
    // Only the lock counts, not the file's existence, so a file left from an earlier run does not
    // block a start.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return false;  // kept open (and locked) until the process ends
    } else {
        // Saved before close, which may overwrite errno.
        err = errno;
        ::close(fd);
    }
    if (err != EWOULDBLOCK) {
        // Running without the lock would let a second copy drive the same instrument.
        sonavix::ui().message(title,
                              title + QStringLiteral(" cannot make sure that it runs only once:\r") + path +
                                  QStringLiteral("\r") + QString::fromLocal8Bit(std::strerror(err)) +
                                  QStringLiteral("\r\r(Change tmp directory or access privileges)"),
                              sonavix::MsgKind::Error);
        return true;
    }
    sonavix::ui().message(title, title + QStringLiteral(" is already running!!!!!"), sonavix::MsgKind::Warning);
    return true;
}

bool force_foreground(QWidget* window)
{
    if (!window) return false;
    QWidget* w = window->window();
    if (w->isMinimized()) w->showNormal();
    if (QApplication::activeWindow() == w) return true;
    w->raise();
    w->activateWindow();
    // The window system may grant activation later, so false can also mean not yet active.
    return QApplication::activeWindow() == w || w->isActiveWindow();
}
