/*
 * Finds the settings file that belongs to the running executable, loads it into an oreg_tool and
 * writes it back. The environment supplies the executable's path, init() forms the ini name from
 * it, sets aside a damaged file and tests whether the place is writable. If it is not, the
 * settings are read once and the file is copied into a private temporary folder, and ininame then
 * names that copy. Later access goes through auto_open(), which runs init() when needed and opens
 * reg on ininame. ente() belongs at the end of the run, because it removes the copy.
 */
#include "foundation/tools/bk_oreg.h"

#include "foundation/types/bkvar.h"
#include "foundation/ui/ui_services.h"
#include "platform/files/whole_file.h"
#include "sonavix_version_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Constructing this object reads no file and no environment; that waits for the first init(), so
// oreg_env() can still be changed before then.
oreg_tool oreg;

// ---- environment and dialog hooks ---------------------------------------------------

oreg_environment default_oreg_environment()
{
    oreg_environment env;
    // /proc/self/exe is a link to the running binary. Its canonical path puts the settings beside
    // the real file even when the program was started through a link.
    env.file_name = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    env.version.insert(QStringLiteral("ProductName"), QStringLiteral(SONAVIX_VI_PRODUCT_NAME));
    env.version.insert(QStringLiteral("ProductVersion"), QStringLiteral(SONAVIX_VI_PRODUCT_VERSION));
    env.version.insert(QStringLiteral("FileVersion"), QStringLiteral(SONAVIX_VI_FILE_VERSION));
    env.version.insert(QStringLiteral("OriginalFilename"), QStringLiteral(SONAVIX_VI_ORIGINAL_FILENAME));
    env.temp_root = sonavix::system_temp_folder();
    return env;
}

oreg_environment& oreg_env()
{
    // Built on the first call and handed out by reference, so a change made by one caller is seen
    // by later ones. init() copies file_name from here, so a change to it after init() has no
    // effect until init() runs again.
    static oreg_environment env = default_oreg_environment();
    return env;
}

QString sonavix::system_temp_folder()
{
    // QDir::tempPath() is empty when TMPDIR names a folder that is not there; the program would
    // then make its folders at the root.
    const QString t = QDir::tempPath();
    // isDir() follows links, so a TMPDIR that is a link to a folder is accepted.
    if (!t.isEmpty() && QFileInfo(t).isDir())
        return t;
    return QStringLiteral("/tmp");
}

bool sonavix::settle_temp_folder()
{
    // An unset or empty TMPDIR is left alone and gives false; the variable is changed only when it
    // names something that is no folder.
    const QString t = qEnvironmentVariable("TMPDIR");
    if (t.isEmpty() || QFileInfo(t).isDir())
        return false;
    // Qt and the programs we start take their temporary folders from here too.
    qputenv("TMPDIR", QByteArrayLiteral("/tmp"));
    return true;
}

// ---- file helpers -----------------------------------------------------------------------

namespace {

QString folder_of(const QString& name) // with trailing "/", empty for a bare name
{
    // The slash stays on, so folder_of(x) + name is a full path: "/opt/s/a.ini" gives "/opt/s/". A
    // name that already ends in "/" comes back unchanged.
    const qsizetype i = name.lastIndexOf(u'/');
    return i >= 0 ? name.left(i + 1) : QString();
}

QString with_slash(const QString& dir)
{
    // An empty dir becomes "/", the root, so callers rule out an empty folder first where that
    // matters.
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

QString collapse_slashes(QString s)
{
    // One pass is not enough for longer runs: "////" becomes "//" after the first pass and "/"
    // after the second.
    while (s.contains(QLatin1String("//")))
        s.replace(QLatin1String("//"), QLatin1String("/"));
    return s;
}

// A Windows path naming a drive ("c:\tmp\") means nothing here.
bool names_drive(const QString& s)
{
    // Matches "c:", "c:\tmp" and "C:/tmp", but not "c:tmp" or "ab:/x", which stay ordinary names
    // here. Being static, the pattern is built once.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    return re.match(s).hasMatch();
}

QByteArray native(const QString& path)
{
    // The result is a temporary, so constData() on it may be used only within the same full
    // expression, as the system calls below do.
    return QFile::encodeName(path);
}

// Makes dir (parents as needed, the folder itself with mode 0700). The folder must be a real
// folder, not a link; a private one must also belong to us and be closed to others.
// Returns 1 when created, 0 when it existed, -1 when it cannot be used.
int prepare_folder(const QString& dir, bool must_be_private)
{
    // Trailing slashes must go before lstat(): with "link/" the system follows the link and
    // reports its target, and the test for a real folder would let it pass. The size test keeps
    // "/" itself.
    QString d = dir;
    while (d.size() > 1 && d.endsWith(u'/'))
        d.chop(1);
    if (write_denied(d + u'/'))
        return -1;
    int created = 0;
    struct stat st {};
    if (::lstat(native(d).constData(), &st) != 0) {
        // The parents come from mkpath() with the usual mode, while the last folder is made by
        // mkdir() so that it has 0700 from its first moment.
        const QString parent = QFileInfo(d).absolutePath();
        if (!QDir().mkpath(parent))
            return -1;
        // EEXIST is no failure, since another process may have made the folder after the lstat()
        // above. The second lstat() then examines what is really there, and the checks below apply
        // to it as to an older folder.
        if (::mkdir(native(d).constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        created = 1;
        if (::lstat(native(d).constData(), &st) != 0)
            return -1;
    }
    if (!S_ISDIR(st.st_mode))
        return -1; // a link or a file under that name
    if (must_be_private) {
        // The owner is checked before the mode, because a folder of another user stays under that
        // user's control whatever its bits say.
        if (st.st_uid != ::geteuid())
            return -1;
        // 077 covers the group and other bits: 0755 & 077 is 055, so the folder is set to 0700,
        // while 0700 gives 0 and is left as it is.
        if ((st.st_mode & 077) != 0 && ::chmod(native(d).constData(), 0700) != 0)
            return -1;
    }
    return created;
}

bool is_link(const QString& path)
{
    // A missing path gives false, so this answers "is a link", not "is free".
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists_nofollow(const QString& path)
{
    // A link whose target is gone counts as existing here, whereas QFileInfo::exists() would say
    // no. Names tested with this are therefore free of dangling links too.
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

// "Clear the attributes": make the file writable for us. Links are left alone.
int clear_attributes(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return 0;
    // Keeps the other permission bits and adds write access for the owner: 0444 becomes 0644. The
    // result is 1 for success and 0 for a link, a missing path or a failed chmod.
    return ::chmod(native(path).constData(), (st.st_mode & 07777) | S_IWUSR) == 0 ? 1 : 0;
}

// Writes bytes to target without following a link in its place.
bool write_nofollow(const QString& target, const QByteArray& bytes)
{
    if (write_denied(target))
        return false;
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. O_TRUNC empties an
    // existing file at once, so a failure further on leaves it short. The mode 0600 applies to a
    // newly made file; an existing one keeps its own.
    const int fd = ::open(native(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from done. An interrupted
    // call is repeated; a return of 0 counts as failure, as the loop might otherwise never end.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    // close() can report a write error that came late, so its result decides whether the file
    // counts as written.
    return ::close(fd) == 0;
}

bool copy_nofollow(const QString& source, const QString& target)
{
    QFile src;
    if (!sonavix::open_regular(src, source, TBmeminifile::max_file_size, nullptr))
        return false;
    // The whole source is read before the target is opened, so a read error leaves an existing
    // target untouched.
    const QByteArray bytes = src.readAll();
    if (src.error() != QFileDevice::NoError)
        return false;
    return write_nofollow(target, bytes);
}

bool readable_file(const QString& path)
{
    // Opens the file instead of asking for its permissions, with the same size limit
    // copy_nofollow() uses; f closes it on return.
    QFile f;
    return sonavix::open_regular(f, path, TBmeminifile::max_file_size, nullptr);
}

// The next free name beside the settings file for a damaged one (".damaged", ".damaged1" ...).
QString damaged_name(const QString& ini)
{
    // Tries ".damaged", then ".damaged1" to ".damaged99". When these 100 names are taken the
    // result is empty, and callers must treat that as "no copy possible" rather than use it as a
    // path.
    QString copy = ini + QStringLiteral(".damaged");
    for (int i = 1; exists_nofollow(copy) && i < 100; ++i)
        copy = ini + QStringLiteral(".damaged") + QString::number(i);
    return exists_nofollow(copy) ? QString() : copy;
}

// A settings file that cannot be read at all (a FIFO, a device, larger than any settings file,
// no read access) is moved aside to its ".damaged" name, and the program starts with defaults,
// saying so. Returns why the file cannot be read when it is still in the way (a folder, or
// one that could not be moved); the caller then says where the settings go.
QString move_unreadable_ini(const QString& ini)
{
    // An empty result means nothing unreadable is in the way: the file is missing, can be read, or
    // has been moved. Only a non-empty text tells init() of an obstacle that remains.
    if (!QFileInfo::exists(ini))
        return {};
    QFile probe;
    QString why;
    if (sonavix::open_regular(probe, ini, TBmeminifile::max_file_size, &why))
        return {};
    // A folder cannot be moved aside: it may hold the user's files.
    if (QFileInfo(ini).isDir())
        return why;
    const QString copy = damaged_name(ini);
    // The order matters: rename() stands last, so it runs only after a free name was found and
    // neither path is denied.
    if (copy.isEmpty() || write_denied(ini) || write_denied(copy) ||
        std::rename(native(ini).constData(), native(copy).constData()) != 0)
        return why;
    sonavix::ui().message(QString(),
                          QStringLiteral("settings file cannot be read:\r") + ini + QStringLiteral("\r(") + why +
                              QStringLiteral(")\rkept as:\r") + copy + QStringLiteral("\rdefault settings used"),
                          sonavix::MsgKind::Warning);
    return {};
}

// A byte copy of the settings file beside it (".damaged", ".damaged1" ...); empty when none
// could be made.
QString keep_copy(const QString& ini, const QByteArray& bytes)
{
    // The name is returned only after the bytes were written in full, so a non-empty result stands
    // for a complete copy.
    const QString copy = damaged_name(ini);
    return !copy.isEmpty() && write_nofollow(copy, bytes) ? copy : QString();
}

// A settings file that is no text of sections (binary bytes, another kind of file) is kept
// under another name before the program writes its settings there, and the user is told. A
// text that ends in the middle of a line is loaded as it is, but kept too: the start writes
// the settings back, and the user must learn that some may be missing.
void keep_damaged_ini(const QString& ini)
{
    QFile f;
    // A link is left alone, and an empty file has nothing worth keeping.
    if (is_link(ini) || !sonavix::open_regular(f, ini, TBmeminifile::max_file_size, nullptr) || f.size() == 0)
        return;
    const QByteArray bytes = f.readAll();
    f.close();
    bool section = false;
    // The byte order mark is taken out of a temporary copy, because a first line such as "[Info]"
    // would otherwise not start with "[". The original bytes stay unchanged for keep_copy().
    for (const QByteArray& line : QByteArray(bytes).replace("\xEF\xBB\xBF", "").split('\n')) {
        const QByteArray t = line.trimmed();
        // One line of the form "[...]" is enough to accept the file as sections; trimming also
        // removes the "\r" of Windows line ends.
        section = section || (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'));
    }
    if (bytes.isEmpty())
        return;
    // A zero byte marks the file as damaged even when a section line was found.
    if (section && !bytes.contains('\0')) {
        if (!TBmeminifile::ends_mid_line(bytes))
            return;
        // The cut-short file itself is not emptied, so the settings it still holds are loaded. A
        // missing copy changes only the wording of the message.
        const QString copy = keep_copy(ini, bytes);
        const QString head = QStringLiteral("settings file ends in the middle of a line and may be cut short:\r") + ini;
        const QString tail = QStringLiteral("settings missing from it take their defaults");
        sonavix::ui().message(QString(),
                              copy.isEmpty() ? head + QStringLiteral("\rno copy could be kept; ") + tail
                                             : head + QStringLiteral("\rkept as:\r") + copy + QStringLiteral("\r") + tail,
                              sonavix::MsgKind::Warning);
        return;
    }
    const QString copy = keep_copy(ini, bytes);
    // The copy comes first and the ini is emptied only after it succeeded, so the old contents are
    // not lost when no copy can be made.
    if (!copy.isEmpty() && write_nofollow(ini, QByteArray()))
        sonavix::ui().message(QString(),
                              QStringLiteral("settings file damaged:\r") + ini + QStringLiteral("\rkept as:\r") + copy +
                                  QStringLiteral("\rdefault settings used"),
                              sonavix::MsgKind::Warning);
    else
        sonavix::ui().message(QString(),
                              QStringLiteral("settings file damaged:\r") + ini +
                                  QStringLiteral("\rno copy could be kept; default settings used"),
                              sonavix::MsgKind::Warning);
}

} // namespace

// ---- oreg_tool --------------------------------------------------------------------------

QString oreg_tool::default_tmpinipath()
{
    // With a temp_root of "/tmp" and user id 1000 the result is "/tmp/sonavix-1000/". The
    // effective user id keeps the folders of different users apart.
    QString root = oreg_env().temp_root;
    if (root.isEmpty())
        root = QDir::tempPath();
    return collapse_slashes(with_slash(root) + QStringLiteral("sonavix-%1/").arg(::geteuid()));
}

QString oreg_tool::copy_key(const QString& program_folder, bool per_process)
{
    // The canonical path has links resolved, so two routes to one program folder give the same
    // key. It is empty for a folder that does not exist, and the cleaned name is used then.
    QString folder = QFileInfo(program_folder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(program_folder);
    // 16 hex digits are the first 64 bits of the hash, short enough for a folder name.
    QString key = QString::fromLatin1(
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (per_process)
        key += QStringLiteral("-%1").arg(::getpid());
    return key;
}

QString oreg_tool::versioned_name(const QString& stem) const
{
    QString s = stem + prod_version;
    s.remove(u' ');
    s.replace(u',', u'.');
    s.replace(u'.', u'_');
    return s;
}

void oreg_tool::set_defaults()
{
    // programpath must be set before this runs, since several defaults are taken from it. read()
    // later uses these values for keys the file does not have.
    tmpinipath = default_tmpinipath();
    deltempini = true;
    helppath = programpath;
    helpdat = QStringLiteral("help.dat");
    lexpdat.clear();
    exppath = programpath;
    expfilter = QStringLiteral("*.*");
    exptz = QStringLiteral("\t");
    expext = QStringLiteral("dat");
    excelexp = false;
    excelshow = false;
    exceldat.clear();
    simpath = programpath;
    simdat = QStringLiteral("simul.dat");
    simfilter = QStringLiteral("*.*");
    spnr = 2;
}

QString oreg_tool::swap_name() const
{
    // Valid once org_fname and prod_version are set. completeBaseName() drops just the last
    // suffix, so "prog.x.bin" gives the stem "prog.x".
    return programpath + versioned_name(QFileInfo(org_fname).completeBaseName()) + QStringLiteral(".bni");
}

QString oreg_tool::path_to_store(const QString& path) const
{
    // Names that are already relative pass through unchanged, so storing a name twice does no
    // harm.
    if (path.isEmpty() || programpath.isEmpty() || !QDir::isAbsolutePath(path))
        return path;
    const QString folder = QDir::cleanPath(programpath);
    const QString clean = QDir::cleanPath(path);
    // Taken from the original name, because cleanPath() removes the trailing slash that marks a
    // folder.
    const bool is_folder = path.endsWith(u'/');
    if (clean == folder)
        return QStringLiteral("./");
    // The added slash stops a sibling from matching: with the program in "/opt/s", "/opt/s2/x" is
    // not inside it. A program folder of "/" keeps absolute names, as any path would lie inside
    // it.
    if (folder == QLatin1String("/") || !clean.startsWith(folder + u'/'))
        return path;
    // With programpath "/opt/s/", "/opt/s/exp/" is cleaned to "/opt/s/exp"; mid(7) leaves "exp"
    // and the slash is put back, so "exp/" is stored.
    return clean.mid(folder.size() + 1) + (is_folder ? QStringLiteral("/") : QString());
}

QString oreg_tool::path_from_store(const QString& stored) const
{
    if (stored.isEmpty() || programpath.isEmpty() || QDir::isAbsolutePath(stored) || names_drive(stored))
        return stored;
    if (stored == QLatin1String("./") || stored == QLatin1String("."))
        return with_slash(programpath);
    // The reverse of path_to_store(): "exp/" becomes "/opt/s/exp/". cleanPath() also resolves
    // "..", so a stored "../x" leads to "/opt/x", outside the program folder.
    const QString full = QDir::cleanPath(with_slash(programpath) + stored);
    return stored.endsWith(u'/') ? with_slash(full) : full;
}

void oreg_tool::build_ininame()
{
    if (library_rules_) {
        build_library_ininame();
        return;
    }
    // The version strings and org_fname must be set before swap_name() is called, as it builds its
    // name from them.
    prod_name = oversion.get_file_info(file_name, QStringLiteral("ProductName"));
    prod_version = oversion.get_file_info(file_name, QStringLiteral("ProductVersion"));
    file_version = oversion.get_file_info(file_name, QStringLiteral("FileVersion"));
    org_fname = file_name;
    const QString stem = QFileInfo(org_fname).completeBaseName();
    const QString swap = swap_name();
    const QString ini = programpath + stem + QStringLiteral(".ini");
    // One rename replaces the ini, so there is never a moment without settings.
    if (QFileInfo::exists(swap) && !write_denied(ini) && !write_denied(swap))
        std::rename(native(swap).constData(), native(ini).constData());
    // The ini is named here whether or not it exists; a missing one is dealt with later.
    ininame = ini;
}

void oreg_tool::init()
{
    // Further calls return at once until set_is_init(false) allows a new run.
    if (fis_init)
        return;
    try {
        // Clears what an earlier run may have left, including a substituted name. session_copy_
        // and told_copy_ are kept, so a repeated init reuses this run's copy and does not repeat
        // the message.
        is_substitute = false;
        subst_active_ = false;
        subst_saved_.clear();
        file_name = oreg_env().file_name;
        installpath = folder_of(file_name);
        programpath = installpath;
        set_defaults();
        build_ininame();
        // Keeps the name from before a possible switch to the temporary copy; ente() compares
        // against it.
        orgini = ininame;
        // Must be set before read() below: read() calls auto_open(), which calls init() again, and
        // without the flag that would recurse without end.
        fis_init = true;
        const QString unreadable = move_unreadable_ini(ininame);
        if (unreadable.isEmpty())
            keep_damaged_ini(ininame);

        bool writable = false;
        {
            // The inner block ends the life of test before read() opens the same file.
            TBmeminifile test(ininame);
            writable = test.UpdateFile();
        }
        if (writable) {
            // A writable file is not loaded here: the fields still hold their defaults until
            // someone calls read().
            binipath = programpath;
            return;
        }
        // Remembers whether reg was closed before read() opened it, so that a file someone else
        // had already opened is not closed below.
        const bool opened_here = !reg;
        // The file has to be read before the copy is made, because it may name another folder in
        // temp_inipath, and copy_to_tmp() works from tmpinipath.
        read();
        if (copy_to_tmp()) {
            binipath = folder_of(ininame);
            // Reopen on the copy, or the first caller's changes would go to the unwritable file.
            if (opened_here)
                reg.reset();
            // The next start copies the program folder's ini again: the user must know that
            // this run's changes are not kept. A library host gets no box (it may have no one
            // to press OK); its copy is its own and goes when the library is unloaded.
            if (!library_rules_ && !told_copy_ && !unreadable.isEmpty()) {
                told_copy_ = true;
                sonavix::ui().message(QString(),
                                      QStringLiteral("settings file cannot be read:\r") + orgini + QStringLiteral("\r(") +
                                          unreadable + QStringLiteral(")\rdefault settings used; settings changes of this run go to\r") +
                                          ininame + QStringLiteral("\rand will not be kept for the next start"),
                                      sonavix::MsgKind::Warning);
            } else if (!library_rules_ && !told_copy_) {
                told_copy_ = true;
                sonavix::ui().message(QString(),
                                      QStringLiteral("the program folder cannot be written:\r") + programpath +
                                          QStringLiteral("\rsettings changes of this run go to\r") + ininame +
                                          QStringLiteral("\rand will not be kept for the next start"),
                                      sonavix::MsgKind::Warning);
            }
        } else {
            sonavix::ui().message(QString(),
                                  (unreadable.isEmpty() ? QString()
                                                        : QStringLiteral("settings file cannot be read:\r") + orgini +
                                                              QStringLiteral("\r(") + unreadable +
                                                              QStringLiteral(")\rsettings of this run are not kept\r\r")) +
                                      QStringLiteral("Cannot write in tmp directory:\r") + tmpinipath +
                                      QStringLiteral("\r\r(Change tmp directory or access privileges)"),
                                  sonavix::MsgKind::Warning);
        }
    } catch (...) {
    }
}

void oreg_tool::auto_open()
{
    init();
    // An open reg is kept as it is, so a change of ininame takes effect only after reg has been
    // closed and opened again.
    if (!reg)
        reg = std::make_unique<TBmeminifile>(ininame);
}

void oreg_tool::free()
{
    TBmeminifile::free(reg);
}

void oreg_tool::write()
{
    auto_open();
    TBmeminifile& r = *reg;
    r.WriteString(QStringLiteral("Info"), QStringLiteral("fname"), file_name);
    r.WriteString(QStringLiteral("Info"), QStringLiteral("fversion"), file_version);
    r.WriteString(QStringLiteral("Info"), QStringLiteral("pname"), prod_name);
    r.WriteString(QStringLiteral("Info"), QStringLiteral("pversion"), prod_version);
    r.WriteString(QStringLiteral("Info"), QStringLiteral("orgname"), org_fname);
    const QString p = QStringLiteral("Program");
    r.WriteString(p, QStringLiteral("Install-Path"), installpath);
    r.WriteString(p, QStringLiteral("hfile"), helpdat);
    r.WriteString(p, QStringLiteral("hpath"), path_to_store(helppath));
    r.WriteString(p, QStringLiteral("simdat"), path_to_store(simdat));
    // simpath follows simdat on each write, so a different value set by hand does not last. A
    // simdat without a folder gives an empty simpath, for which readregstr() returns its default
    // on reading.
    simpath = folder_of(simdat);
    r.WriteString(p, QStringLiteral("simpath"), path_to_store(simpath));
    r.WriteString(p, QStringLiteral("simfilter"), simfilter);
    r.WriteInteger(p, QStringLiteral("spr"), spnr);
    // Stored as it stands, without path_to_store(), and read() likewise takes it without
    // path_from_store().
    r.WriteString(p, QStringLiteral("temp_inipath"), tmpinipath);
    r.WriteBool(p, QStringLiteral("delete_tempini"), deltempini);
    const QString e = QStringLiteral("Export");
    r.WriteString(e, QStringLiteral("exppath"), path_to_store(exppath));
    r.WriteString(e, QStringLiteral("exptz"), exptz);
    r.WriteString(e, QStringLiteral("expext"), expext);
    r.WriteString(e, QStringLiteral("expfilter"), expfilter);
    r.WriteString(e, QStringLiteral("exceldat"), path_to_store(exceldat));
    r.WriteString(e, QStringLiteral("lexpdat"), path_to_store(lexpdat));
    r.WriteBool(e, QStringLiteral("excelexp"), excelexp);
    r.WriteBool(e, QStringLiteral("excelshow"), excelshow);
}

void oreg_tool::read()
{
    // Each field is passed as its own default, so a missing or empty key leaves the present value
    // standing.
    auto_open();
    const QString p = QStringLiteral("Program");
    // Stored Windows paths that name a drive fall back to this system's defaults.
    auto path_key = [&](const QString& section, const QString& key, const QString& current, const QString& fallback) {
        const QString v = readregstr(section, key, current);
        return names_drive(v) ? fallback : v;
    };
    helpdat = readregstr(p, QStringLiteral("hpfile"), helpdat);
    helppath = path_from_store(path_key(p, QStringLiteral("hpath"), helppath, programpath));
    // A bare name gains the program folder on reading: "simul.dat" becomes "/opt/s/simul.dat" when
    // the program lies in "/opt/s/".
    simdat = path_from_store(readregstr(p, QStringLiteral("simdat"), simdat));
    simpath = path_from_store(path_key(p, QStringLiteral("simpath"), simpath, programpath));
    simfilter = readregstr(p, QStringLiteral("simfilter"), simfilter);
    spnr = reg->ReadInteger(p, QStringLiteral("spr"), spnr);
    tmpinipath = path_key(p, QStringLiteral("temp_inipath"), tmpinipath, default_tmpinipath());
    deltempini = reg->ReadBool(p, QStringLiteral("delete_tempini"), deltempini);
    const QString e = QStringLiteral("Export");
    exppath = path_from_store(path_key(e, QStringLiteral("exppath"), exppath, programpath));
    // Cutting to one character here, and to three for expext, keeps the limits of these fields
    // even for a file edited by hand: "text" becomes "tex".
    exptz = readregstr(e, QStringLiteral("exptz"), exptz).left(1);
    expext = readregstr(e, QStringLiteral("expext"), expext).left(3);
    expfilter = readregstr(e, QStringLiteral("expfilter"), expfilter);
    exceldat = path_from_store(readregstr(e, QStringLiteral("exceldat"), exceldat));
    lexpdat = path_from_store(readregstr(e, QStringLiteral("lexpdat"), lexpdat));
    excelexp = reg->ReadBool(e, QStringLiteral("excelexp"), excelexp);
    excelshow = reg->ReadBool(e, QStringLiteral("excelshow"), excelshow);
    if (library_rules_)
        free();
}

QString oreg_tool::readregstr(const QString& section, const QString& bezeichner, const QString& vorgabe)
{
    auto_open();
    const QString v = reg->ReadString(section, bezeichner, vorgabe);
    // An empty value counts as missing, so a setting can be read back as empty only when the
    // default is empty too.
    return v.isEmpty() ? vorgabe : v;
}

void oreg_tool::subst_ininame(const QString& dat)
{
    if (!dat.isEmpty()) {
        // Only the first substitution saves the name: after calls with A, then B, an empty name
        // leads back to the settings file from before A. reg is not touched, so an open file stays
        // open under its old name.
        if (!subst_active_) {
            subst_saved_ = ininame;
            subst_active_ = true;
        }
        ininame = dat;
        return;
    }
    // Back to the name in use before (the temporary copy when that is in use, not orgini).
    if (subst_active_) {
        ininame = subst_saved_;
        subst_active_ = false;
    }
}

bool oreg_tool::check_access()
{
    auto_open();
    if (ininame.isEmpty())
        return false;
    // The test is a real UpdateFile() on the open settings rather than a look at permissions.
    if (reg->UpdateFile())
        return true;
    sonavix::ui().message(QString(),
                          QStringLiteral("the program needs write access to \r") + folder_of(ininame) +
                              QStringLiteral("\rand all subfolders"),
                          sonavix::MsgKind::Error);
    return false;
}

bool oreg_tool::copy_to_tmp()
{
    // A slash is always added and doubles are then removed, so "/tmp/x" and "/tmp/x/" both end as
    // "/tmp/x/".
    tmpinipath = collapse_slashes(tmpinipath + u'/');
    // Only the default folder must itself be private. One chosen by the user may be shared, as the
    // copy's own folder below it is checked separately.
    const bool is_default = QDir::cleanPath(tmpinipath) == QDir::cleanPath(default_tmpinipath());
    // Serves only the message at the end: 100 when the folder was newly made, otherwise the result
    // of clear_attributes() on an existing target.
    int code = 0;
    int folder = prepare_folder(tmpinipath, is_default);
    if (folder == 1)
        code = 100;
    // Each program folder has its own copy, and each library host too: a shared one would be
    // overwritten by another folder's run or deleted by another host's end. The folder is ours
    // and closed to others whatever tmpinipath is (a shared one holds others' folders).
    const QString dir = tmpinipath + copy_key(programpath, library_rules_) + u'/';
    if (folder >= 0)
        folder = prepare_folder(dir, true);
    const QString fn = QFileInfo(ininame).fileName();
    const QString target = dir + fn;
    // The source is named from programpath, not ininame, because ininame may already point to a
    // temporary copy when this is called again.
    const QString source = programpath + fn;
    is_substitute = false;
    if (folder >= 0 && !fn.isEmpty() && !is_link(target)) {
        // A read-only file left by an earlier run would make the write below fail, so it is made
        // writable first.
        if (exists_nofollow(target))
            code = clear_attributes(target);
        if (target == session_copy_ && QFileInfo(target).isFile()) {
            // Our own copy from earlier in this run holds the changes since: keep it.
            is_substitute = true;
        } else if (readable_file(source)) {
            // A leftover from another run is overwritten, so each run starts from the program
            // folder's settings.
            is_substitute = copy_nofollow(source, target);
        } else {
            // No ini, or one that cannot be read (a folder under its name): start empty.
            is_substitute = write_nofollow(target, QByteArray()) && QFileInfo(target).isFile();
        }
        clear_attributes(target);
    }
    // ininame changes only after the copy is in place; on failure it still names the previous
    // file.
    if (is_substitute) {
        ininame = target;
        session_copy_ = target;
    }
    if (koenner && !is_substitute)
        sonavix::ui().message(QString(),
                              QStringLiteral("new: ") + target + QStringLiteral("\rtmpinipath: ") + tmpinipath +
                                  QStringLiteral("\rerr:") + QString::number(code),
                              sonavix::MsgKind::Plain);
    return is_substitute;
}

bool oreg_tool::change_tmppath()
{
    // These three are saved because copy_to_tmp() may change them, even when the new folder is
    // only being tried out.
    const QString rem_ini = ininame;
    const QString rem_tmp = tmpinipath;
    const bool rem_subst = is_substitute;
    const bool is_default = QDir::cleanPath(tmpinipath) == QDir::cleanPath(default_tmpinipath());
    // Made beforehand so that the folder dialog can open in it.
    if (!tmpinipath.isEmpty())
        prepare_folder(tmpinipath, is_default);
    // A cancelled dialog keeps the present folder, which is then tried in the same way.
    const QString chosen = sonavix::ui().select_folder(QString(), tmpinipath, true);
    if (!chosen.isEmpty())
        tmpinipath = chosen;
    const bool ok = copy_to_tmp();
    if (ok) {
        // If the program folder's own ini is in use, the copy was just a trial. It is removed
        // together with its folder, and session_copy_ is cleared so that no later call relies on a
        // deleted file.
        if (folder_of(rem_ini) == programpath) {
            QFile::remove(ininame);
            QDir().rmdir(folder_of(ininame));
            if (session_copy_ == ininame)
                session_copy_.clear();
            is_substitute = rem_subst;
        }
    } else {
        sonavix::ui().message(QString(),
                              QStringLiteral("the program has no write access to \r") + folder_of(tmpinipath) +
                                  QStringLiteral("\rswitched back to\r") + folder_of(rem_ini),
                              sonavix::MsgKind::Error);
        tmpinipath = rem_tmp;
        is_substitute = rem_subst;
    }
    // The file in use stays the same in either case. The new folder is recorded as temp_inipath by
    // write(), which runs only when the trial succeeded.
    ininame = rem_ini;
    if (ok)
        write();
    return ok;
}

bool oreg_tool::select_simdat(QObject* owner, const QString& nam, const QString& filt)
{
    (void)owner;
    sonavix::FileDialogRequest req;
    // A name without a folder, or no name, opens the dialog in the program folder.
    req.folder = folder_of(nam);
    if (nam.isEmpty() || req.folder.isEmpty())
        req.folder = programpath;
    req.file_name = nam;
    req.filter = filt;
    const sonavix::FileDialogAnswer answer = sonavix::ui().open_file(req);
    // Cancelling gives an empty name, and simdat, simpath and the file then stay as they were.
    const QString chosen = answer.accepted ? answer.file_name : QString();
    if (chosen.isEmpty())
        return false;
    simdat = chosen;
    simpath = folder_of(chosen);
    write();
    return true;
}

bool oreg_tool::check_exppath()
{
    if (!exppath.endsWith(u'/'))
        exppath += u'/';
    // Stored before the test, so a false result does not mean that nothing was written; it says
    // that the folder is missing.
    write();
    return QFileInfo(exppath).isDir();
}

bool oreg_tool::select_exppath()
{
    // Works on a copy without the trailing slash, so exppath stays unchanged while the questions
    // are asked.
    QString path = exppath;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    bool created = false;
    if (!QFileInfo(path).isDir()) {
        const QString q = QStringLiteral("the exportpath \r") + path + QStringLiteral("\rdon`t exist\rcreate it ?\r\r") +
                          QStringLiteral("(with NO you can select an other one)");
        if (sonavix::ui().question(QString(), q, sonavix::mb_yes | sonavix::mb_no, sonavix::MsgKind::Warning) ==
            sonavix::mb_yes)
            created = !path.isEmpty() && QDir().mkpath(path);
    }
    // Reached with a missing folder when the user said no or mkpath() failed; the dialog then
    // starts in the current folder.
    if (!QFileInfo(path).isDir())
        path = QDir::currentPath();
    // The folder just made is exppath itself, so no dialog is needed. False means here that
    // exppath was not changed.
    if (created)
        return false;
    const QString chosen = sonavix::ui().select_folder(QString(), path, true);
    if (chosen.isEmpty())
        return false;
    const QString old = exppath;
    exppath = chosen;
    const bool ok = check_exppath();
    if (!ok)
        exppath = old;
    return ok;
}

QString oreg_tool::get_exptz(QString& tmp)
{
    const QString tab_text = QStringLiteral("[tab]");
    // tmp works both ways: a non-empty text sets the separator, and the raw character is put back
    // into it. "[tab]" becomes a tab and ";x" becomes ";". The returned text is for display, with
    // a tab shown as "[tab]".
    if (!tmp.isEmpty())
        exptz = tmp != tab_text ? tmp.left(1) : QStringLiteral("\t");
    tmp = exptz;
    return exptz == QLatin1String("\t") ? tab_text : exptz;
}

QString oreg_tool::get_expext(QString& tmp)
{
    // An empty tmp only asks for the present value; "text" would set "tex". Unlike in get_exptz(),
    // tmp itself is not changed.
    if (!tmp.isEmpty())
        expext = tmp.left(3);
    return expext;
}

void oreg_tool::set_exptz(QStringList& list) const
{
    list.clear();
    // The tab is listed under the text that get_exptz() turns back into a tab. A separator outside
    // the three fixed ones is added at the end, so the present choice can always be found in the
    // list.
    list << QStringLiteral("[tab]") << QStringLiteral(";") << QStringLiteral("#");
    if (exptz != QLatin1String("\t") && exptz != QLatin1String(";") && exptz != QLatin1String("#"))
        list << exptz;
}

void oreg_tool::set_expext(QStringList& list) const
{
    list.clear();
    list << QStringLiteral("dat") << QStringLiteral("txt") << QStringLiteral("asc");
    // Keeps an extension of the user's own selectable, without listing a standard one twice.
    if (!list.contains(expext))
        list << expext;
}

void oreg_tool::ente()
{
    // Deletes only the copy this process made, and only while it counts as in use. The path comes
    // from session_copy_, not ininame, which subst_ininame() may have pointed at some other file.
    if (is_substitute && orgini != ininame && deltempini && !session_copy_.isEmpty()) {
        const QString dir = folder_of(session_copy_);
        clear_attributes(session_copy_);
        // Removing a file needs write access to its folder, so the folder is made writable too.
        clear_attributes(dir);
        QFile::remove(session_copy_);
        session_copy_.clear();
        // rmdir() removes only an empty folder, so other files in it survive.
        QDir().rmdir(dir);
    }
    if (!tmpinipath.isEmpty())
        QDir().rmdir(tmpinipath); // fails while not empty
}

// ---- stage library variant --------------------------------------------------------------

void oreg_tool::build_library_ininame()
{
    prod_name = oversion.get_file_info(file_name, QStringLiteral("ProductName"));
    prod_version = oversion.get_file_info(file_name, QStringLiteral("ProductVersion"));
    file_version = oversion.get_file_info(file_name, QStringLiteral("FileVersion"));
    // The name from the version strings is preferred, so a host whose file was renamed still finds
    // the same settings.
    org_fname = oversion.get_file_info(file_name, QStringLiteral("OriginalFilename"));
    if (org_fname.isEmpty())
        org_fname = file_name;
    QString base = org_fname;
    // QFileInfo splits at "/" here, so without this "C:\x\host.exe" would count as one long file
    // name; with it the stem is "host".
    base.replace(u'\\', u'/');
    const QString stem = QFileInfo(base).completeBaseName();
    // With stem "host" and version "2,1,0,5" the file is "host2_1_0_5.bni" in the host's folder,
    // so each product version has its own settings.
    ininame = programpath + versioned_name(stem) + QStringLiteral(".bni");
}
