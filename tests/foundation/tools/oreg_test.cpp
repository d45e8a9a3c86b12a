#include "foundation/tools/bk_oreg.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/scripted_ui.h"
#include "tests/foundation/tools/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A program folder and a system temp location inside a temporary folder; the program is
// ".../prog/sonavix", product version "2, 1, 0, 3".
class Oreg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        prog = tmp.path() + "/prog/";
        systemp = tmp.path() + "/systmp";
        QDir().mkpath(prog);
        QDir().mkpath(systemp);
        oreg_environment env;
        env.file_name = prog + "sonavix";
        env.version = {{"ProductName", "sonavix"},
                       {"ProductVersion", "2, 1, 0, 3"},
                       {"FileVersion", "2.1.0.3"},
                       {"OriginalFilename", "sonavix.exe"}};
        env.temp_root = systemp;
        oreg_env() = env;
        koenner = false;
    }
    void TearDown() override
    {
        oreg_env() = default_oreg_environment();
        write_denied_hook() = nullptr;
        read_denied_hook() = nullptr;
        koenner = false;
    }
    // Texts of the message boxes shown so far.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& a : ui.asked())
            if (a.kind == sonavix::ScriptedUi::Kind::Message)
                out << a.text;
        return out;
    }
    void deny_under(const QString& prefix)
    {
        denied << prefix;
        write_denied_hook() = [list = denied](const QString& p) {
            for (const QString& d : list)
                if (p.startsWith(d))
                    return true;
            return false;
        };
    }
    static QString folder_of_copy(const oreg_tool& t) { return QFileInfo(t.ininame).path(); }
    QString private_tmp() const { return systemp + QStringLiteral("/sonavix-%1/").arg(::geteuid()); }
    // The program's copy of the settings for a program folder.
    QString copy_dir(const QString& folder) const { return private_tmp() + oreg_tool::copy_key(folder, false) + "/"; }
    QString copy_dir() const { return copy_dir(prog); }
    QString start_text(const QString& folder, const QString& copy) const
    {
        return "the program folder cannot be written:\r" + folder + "\rsettings changes of this run go to\r" + copy +
               "\rand will not be kept for the next start";
    }

    QTemporaryDir tmp;
    QString prog;
    QString systemp;
    QStringList denied; // paths under these prefixes cannot be written
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scoped{ui};
    oreg_tool o;
};

TEST_F(Oreg, FirstUseCreatesTheIniNextToTheProgram)
{
    o.auto_open();
    EXPECT_TRUE(o.is_init());
    EXPECT_EQ(o.ininame, prog + "sonavix.ini");
    EXPECT_EQ(o.org_ini(), o.ininame);
    EXPECT_EQ(o.programpath, prog);
    EXPECT_EQ(o.binipath, prog);
    EXPECT_FALSE(o.is_substitute);
    EXPECT_EQ(o.prod_version, "2, 1, 0, 3");
    EXPECT_EQ(o.org_fname, prog + "sonavix"); // the executable's name wins over the resource
    o.reg->WriteString("f_main", "Top", "10");
    o.free();
    EXPECT_FALSE(o.reg);
    EXPECT_EQ(slurp(prog + "sonavix.ini"), QByteArray("[f_main]\r\nTop=10\r\n\r\n"));
    o.auto_open(); // reread from disk
    EXPECT_EQ(o.reg->ReadString("F_MAIN", "top", ""), "10");
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Oreg, SwapFileReplacesTheIniAtStart)
{
    spit(prog + "sonavix.ini", "[A]\r\nk=old\r\n");
    spit(prog + "sonavix2_1_0_3.bni", "[A]\r\nk=new\r\n");
    o.auto_open();
    EXPECT_EQ(o.reg->ReadString("A", "k", ""), "new");
    EXPECT_FALSE(QFileInfo::exists(prog + "sonavix2_1_0_3.bni"));
    EXPECT_EQ(slurp(prog + "sonavix.ini"), QByteArray("[A]\r\nk=new\r\n\r\n"));
}

TEST_F(Oreg, SwapFileThatCannotReplaceLeavesTheIniAlone)
{
    spit(prog + "sonavix.ini", "[A]\r\nk=old\r\n");
    spit(prog + "sonavix2_1_0_3.bni", "[A]\r\nk=new\r\n");
    deny_under(prog);
    o.auto_open();
    EXPECT_EQ(slurp(prog + "sonavix.ini"), QByteArray("[A]\r\nk=old\r\n"));
    EXPECT_TRUE(QFileInfo::exists(prog + "sonavix2_1_0_3.bni"));
}

TEST_F(Oreg, UnwritableProgramFolderWorksOnAPrivateCopy)
{
    spit(prog + "sonavix.ini", "[f_main]\r\nTop=10\r\n");
    deny_under(prog);
    o.auto_open();
    const QString copy = copy_dir() + "sonavix.ini";
    EXPECT_TRUE(o.is_substitute);
    EXPECT_EQ(o.ininame, copy);
    EXPECT_EQ(o.org_ini(), prog + "sonavix.ini");
    EXPECT_EQ(o.binipath, copy_dir());
    EXPECT_EQ(slurp(copy), QByteArray("[f_main]\r\nTop=10\r\n"));
    for (const QString& dir : {private_tmp(), copy_dir()}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir.toStdString();
    }
    // The start says once that this run's changes are not kept, and where they go.
    EXPECT_EQ(shown(), QStringList{start_text(prog, copy)});

    // Already the first open works on the copy, so its changes are kept.
    EXPECT_EQ(o.reg->FileName(), copy);
    o.reg->WriteString("f_main", "Top", "20");
    o.free();
    EXPECT_EQ(slurp(copy), QByteArray("[f_main]\r\nTop=20\r\n\r\n"));
    EXPECT_EQ(slurp(prog + "sonavix.ini"), QByteArray("[f_main]\r\nTop=10\r\n"));

    // A new init in the same run keeps the copy and what was saved to it.
    o.set_is_init(false);
    o.auto_open();
    EXPECT_EQ(o.ininame, copy);
    EXPECT_EQ(o.reg->ReadString("f_main", "Top", ""), "20");
    o.free();
    EXPECT_EQ(o.reg, nullptr);
    o.auto_open();
    EXPECT_EQ(o.reg->ReadString("f_main", "Top", ""), "20");
    EXPECT_EQ(shown().size(), 1);
}

// Two read-only program folders of one user each work on their own copy: one folder's run
// never overwrites or reads the other's settings.
TEST_F(Oreg, EachProgramFolderHasItsOwnCopy)
{
    const QString other = tmp.path() + "/other/";
    QDir().mkpath(other);
    spit(prog + "sonavix.ini", "[A]\r\nk=first\r\n");
    spit(other + "sonavix.ini", "[A]\r\nk=second\r\n");
    deny_under(prog);
    deny_under(other);
    o.auto_open();
    oreg_env().file_name = other + "sonavix";
    oreg_tool second;
    second.auto_open();
    ASSERT_TRUE(o.is_substitute && second.is_substitute);
    EXPECT_NE(folder_of_copy(o), folder_of_copy(second));
    EXPECT_EQ(second.ininame, copy_dir(other) + "sonavix.ini");
    o.reg->WriteString("A", "k", "first changed");
    o.free();
    second.reg->WriteString("A", "k", "second changed");
    second.free();
    EXPECT_EQ(slurp(o.ininame), QByteArray("[A]\r\nk=first changed\r\n\r\n"));
    EXPECT_EQ(slurp(second.ininame), QByteArray("[A]\r\nk=second changed\r\n\r\n"));
    EXPECT_EQ(shown(), (QStringList{start_text(prog, o.ininame), start_text(other, second.ininame)}));
}

// Two library hosts in one read-only folder: each process has its own copy, and the first to
// end deletes its own, not the one the other still works on.
TEST_F(Oreg, EachLibraryHostProcessHasItsOwnCopy)
{
    oreg_env().file_name = prog + "host";
    oreg_env().version = {{"ProductVersion", "1.0"}};
    spit(prog + "host1_0.bni", "[A]\r\nk=v\r\n");
    deny_under(prog);
    oreg_lib_tool mine;
    mine.auto_open();
    ASSERT_TRUE(mine.is_substitute);
    EXPECT_TRUE(mine.ininame.startsWith(private_tmp()));
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another host process: its own copy, written and deleted at its end.
        ::close(to_parent[0]);
        oreg_lib_tool theirs;
        theirs.auto_open();
        theirs.reg->WriteString("A", "k", "theirs");
        theirs.free();
        const QByteArray name = QFile::encodeName(theirs.ininame) + (theirs.is_substitute ? "" : "?");
        theirs.ente();
        const bool sent = ::write(to_parent[1], name.constData(), static_cast<size_t>(name.size())) == name.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(to_parent[1]);
    QByteArray theirs;
    char buf[512];
    for (ssize_t n; (n = ::read(to_parent[0], buf, sizeof buf)) > 0;)
        theirs.append(buf, n);
    ::close(to_parent[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString their_copy = QFile::decodeName(theirs);
    EXPECT_TRUE(their_copy.startsWith(private_tmp())) << their_copy.toStdString();
    EXPECT_NE(their_copy, mine.ininame);
    EXPECT_FALSE(QFileInfo::exists(their_copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(their_copy).path()));
    EXPECT_EQ(slurp(mine.ininame), QByteArray("[A]\r\nk=v\r\n")); // untouched by the other's end
    EXPECT_TRUE(shown().isEmpty()); // a library host gets no box
    mine.ente();
    EXPECT_FALSE(QFileInfo::exists(private_tmp()));
}

// A settings file the program cannot trust is kept as a byte copy before the start writes the
// settings back: a damaged one is replaced by defaults, one cut in the middle of a line loads.
TEST_F(Oreg, DamagedOrCutIniIsKeptBesideIt)
{
    const QString ini = prog + "sonavix.ini";
    const struct {
        const char* name;
        QByteArray bytes;
        bool kept;
        const char* top; // [f_main] Top after the start, "d" when missing
        const char* text;
    } rows[] = {
        {"whole", "[f_main]\r\nTop=10\r\n", false, "10", nullptr},
        {"no final line break", "[f_main]\r\nLeft=3\r\nTop=10", true, "10", "ends in the middle of a line"},
        {"cut in a key", "[f_main]\r\nLeft=3\r\nTo", true, "d", "ends in the middle of a line"},
        {"binary", QByteArray("[f_main]\r\nTop=1\0\x01\r\n", 19), true, "d", "settings file damaged:"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QDir(prog).removeRecursively();
        spit(ini, r.bytes);
        ui.clear();
        o.set_is_init(false);
        o.auto_open();
        EXPECT_EQ(o.reg->ReadString("f_main", "Top", "d"), r.top);
        o.free();
        EXPECT_EQ(QFileInfo::exists(ini + ".damaged"), r.kept);
        if (!r.kept) {
            EXPECT_TRUE(shown().isEmpty());
            continue;
        }
        EXPECT_EQ(slurp(ini + ".damaged"), r.bytes);
        ASSERT_EQ(shown().size(), 1);
        EXPECT_TRUE(shown()[0].contains(r.text));
        EXPECT_TRUE(shown()[0].contains(ini + "\rkept as:\r" + ini + ".damaged\r"));
        // A later start keeps the next copy beside the first.
        spit(ini, r.bytes);
        ui.clear();
        o.set_is_init(false);
        o.auto_open();
        o.free();
        EXPECT_EQ(slurp(ini + ".damaged1"), r.bytes);
        EXPECT_EQ(slurp(ini + ".damaged"), r.bytes);
    }
    // The cut text's keys were written back whole.
    spit(ini, "[f_main]\r\nLeft=3\r\nTop=10");
    o.set_is_init(false);
    o.auto_open();
    o.free();
    EXPECT_EQ(slurp(ini), QByteArray("[f_main]\r\nLeft=3\r\nTop=10\r\n\r\n"));
}

// What cannot be read as a settings file at all: the start never blocks on it, says plainly
// that the settings file cannot be read, moves it aside as ".damaged" where it can and starts
// with defaults; a folder under the name stays, and the settings go to the private copy.
TEST_F(Oreg, IniThatCannotBeReadIsSaidAndMovedAside)
{
    const QString ini = prog + "sonavix.ini";
    enum class Make { folder, huge, fifo, unreadable };
    const struct {
        const char* name;
        Make make;
        const char* why;
        bool moved;
    } rows[] = {
        {"folder", Make::folder, "it is a folder", false},
        {"huge", Make::huge, "it is larger than 64 MiB", true},
        {"fifo", Make::fifo, "it is not a regular file", true},
        {"unreadable", Make::unreadable, "Permission denied", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QDir(prog).removeRecursively();
        QDir(systemp).removeRecursively();
        QDir().mkpath(prog);
        QDir().mkpath(systemp);
        read_denied_hook() = nullptr;
        switch (r.make) {
        case Make::folder:
            ASSERT_TRUE(QDir().mkpath(ini + "/inside"));
            break;
        case Make::huge: {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[f_main]\r\nTop=10\r\n");
            ASSERT_TRUE(f.resize(65 * 1024 * 1024)); // sparse: costs no disk
            break;
        }
        case Make::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0); break;
        case Make::unreadable:
            spit(ini, "[f_main]\r\nTop=10\r\n");
            // The user's file, until it is moved aside: the new one is the program's own.
            read_denied_hook() = [ini](const QString& p) { return p == ini && !QFileInfo::exists(ini + ".damaged"); };
            break;
        }
        ui.clear();
        oreg_tool t;
        t.auto_open(); // returns: a FIFO is never opened to wait for a writer
        EXPECT_EQ(t.reg->ReadString("f_main", "Top", "d"), "d");
        t.reg->WriteString("f_main", "Top", "20");
        t.free();
        read_denied_hook() = nullptr;
        ASSERT_EQ(shown().size(), 1) << shown().join("|").toStdString();
        const QString said = shown()[0];
        EXPECT_TRUE(said.startsWith("settings file cannot be read:\r" + ini + "\r(" + r.why + ")\r")) << said.toStdString();
        EXPECT_FALSE(said.contains("Cannot write in tmp directory")) << said.toStdString();
        if (r.moved) {
            EXPECT_TRUE(said.contains("kept as:\r" + ini + ".damaged\rdefault settings used")) << said.toStdString();
            EXPECT_TRUE(QFileInfo::exists(ini + ".damaged"));
            // The settings are written where they belong, and read back at the next start.
            EXPECT_FALSE(t.is_substitute);
            EXPECT_EQ(t.ininame, ini);
            oreg_tool next;
            next.auto_open();
            EXPECT_EQ(next.reg->ReadString("f_main", "Top", "d"), "20");
            next.free();
        } else {
            // Where this run's settings go.
            EXPECT_TRUE(said.contains("default settings used; settings changes of this run go to\r" + copy_dir() +
                                      "sonavix.ini\r"))
                << said.toStdString();
            EXPECT_TRUE(t.is_substitute);
            EXPECT_EQ(slurp(copy_dir() + "sonavix.ini"), QByteArray("[f_main]\r\nTop=20\r\n\r\n"));
            EXPECT_TRUE(QFileInfo(ini + "/inside").isDir()); // the user's folder is left alone
        }
    }
}

// Files inside the program folder are stored relative to it, so a copy of the folder uses its
// own files; a file outside stays absolute, and an older absolute entry is read as it stands.
TEST_F(Oreg, PathsInsideTheProgramFolderAreStoredRelativeToIt)
{
    o.auto_open();
    const struct {
        QString given, stored;
    } rows[] = {
        {prog + "data/simamode.barr", "data/simamode.barr"},
        {prog + "data/", "data/"},
        {prog, "./"},
        {prog + "sub/../data/x.barr", "data/x.barr"},
        {tmp.path() + "/elsewhere/x.barr", tmp.path() + "/elsewhere/x.barr"},
        {tmp.path() + "/prog2/x.barr", tmp.path() + "/prog2/x.barr"}, // a folder whose name starts alike
        {"", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(o.path_to_store(r.given), r.stored) << r.given.toStdString();
        EXPECT_EQ(o.path_from_store(r.stored), r.given.isEmpty() ? QString() : QDir::cleanPath(r.given) + (r.given.endsWith('/') ? "/" : ""))
            << r.stored.toStdString();
    }
    o.free();

    // A copied program folder reads its own files.
    o.simdat = prog + "data/sim.barr";
    o.exppath = tmp.path() + "/export/";
    o.write();
    o.free();
    const QString copy = tmp.path() + "/copy/";
    QDir().mkpath(copy);
    ASSERT_TRUE(QFile::copy(prog + "sonavix.ini", copy + "sonavix.ini"));
    oreg_env().file_name = copy + "sonavix";
    oreg_tool c;
    c.auto_open();
    c.read();
    EXPECT_EQ(c.simdat, copy + "data/sim.barr");
    EXPECT_EQ(c.simpath, copy + "data/");
    EXPECT_EQ(c.exppath, tmp.path() + "/export/");
    c.free();

    // An older file's absolute entry is read as it stands.
    spit(copy + "sonavix.ini", ("[Program]\r\nsimdat=" + prog + "data/old.barr\r\n").toUtf8());
    oreg_tool old;
    old.auto_open();
    old.read();
    EXPECT_EQ(old.simdat, prog + "data/old.barr");
    old.free();
}

TEST_F(Oreg, UnwritableProgramFolderWithoutIniGetsAnEmptyCopy)
{
    deny_under(prog);
    o.auto_open();
    EXPECT_TRUE(o.is_substitute);
    EXPECT_EQ(slurp(copy_dir() + "sonavix.ini"), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(prog + "sonavix.ini"));
}

TEST_F(Oreg, TempFolderNamedInTheIniIsUsed)
{
    const QString mine = tmp.path() + "/mytmp";
    spit(prog + "sonavix.ini", ("[Program]\r\ntemp_inipath=" + mine + "\r\n").toUtf8());
    deny_under(prog);
    o.auto_open();
    EXPECT_EQ(o.tmpinipath, mine + "/");
    EXPECT_EQ(o.ininame, mine + "/" + oreg_tool::copy_key(prog, false) + "/sonavix.ini");
}

TEST_F(Oreg, NoCopyPossibleWarnsAndExpertModeShowsTheDiagnostic)
{
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert);
        ui.clear();
        koenner = expert;
        oreg_tool t;
        deny_under(prog);
        deny_under(systemp);
        t.auto_open();
        EXPECT_FALSE(t.is_substitute);
        EXPECT_EQ(t.ininame, prog + "sonavix.ini");
        ASSERT_EQ(shown().size(), expert ? 2 : 1);
        EXPECT_EQ(shown().last(), "Cannot write in tmp directory:\r" + private_tmp() +
                                    "\r\r(Change tmp directory or access privileges)");
        if (expert) {
            EXPECT_EQ(shown().first(), "new: " + copy_dir() + "sonavix.ini\rtmpinipath: " + private_tmp() + "\rerr:0");
        }
    }
}

TEST_F(Oreg, CopyNeverFollowsALinkOrUsesAForeignSharedFolder)
{
    spit(prog + "sonavix.ini", "[s]\r\nk=v\r\n");
    const QString victim = tmp.path() + "/victim";
    spit(victim, "precious");

    // A link planted where the copy goes.
    QDir().mkpath(copy_dir());
    ::chmod(QFile::encodeName(private_tmp()).constData(), 0700);
    ::chmod(QFile::encodeName(copy_dir()).constData(), 0700);
    ASSERT_TRUE(QFile::link(victim, copy_dir() + "sonavix.ini"));
    deny_under(prog);
    o.auto_open();
    EXPECT_FALSE(o.is_substitute);
    EXPECT_EQ(slurp(victim), QByteArray("precious"));

    // The private folder itself, or the program folder's folder in it, replaced by a link to a
    // folder elsewhere.
    const QString elsewhere = tmp.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    for (const QString& link : {copy_dir(), private_tmp()}) {
        SCOPED_TRACE(link.toStdString());
        QDir(private_tmp()).removeRecursively();
        QFile::remove(systemp + QStringLiteral("/sonavix-%1").arg(::geteuid()));
        QDir().mkpath(private_tmp());
        ::chmod(QFile::encodeName(private_tmp()).constData(), 0700);
        if (QFileInfo::exists(link)) {
            ASSERT_TRUE(QDir().rmdir(link));
        }
        ASSERT_TRUE(QFile::link(elsewhere, link.chopped(1)));
        oreg_tool t;
        t.auto_open();
        EXPECT_FALSE(t.is_substitute);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

TEST_F(Oreg, OpenPrivateFolderIsClosedAgain)
{
    QDir().mkpath(private_tmp());
    ::chmod(QFile::encodeName(private_tmp()).constData(), 0777);
    deny_under(prog);
    o.auto_open();
    EXPECT_TRUE(o.is_substitute);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(private_tmp()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Oreg, SubstitutionReturnsToTheNameInUseBefore)
{
    // Normal case: back to the ini.
    o.auto_open();
    o.free();
    o.subst_ininame(tmp.path() + "/preset.ini");
    o.auto_open();
    o.reg->WriteString("f_main", "Top", "5");
    o.free();
    o.subst_ininame("");
    EXPECT_EQ(o.ininame, prog + "sonavix.ini");
    EXPECT_EQ(slurp(tmp.path() + "/preset.ini"), QByteArray("[f_main]\r\nTop=5\r\n\r\n"));

    // With the temporary copy in use, restoring must not go back to the unwritable ini.
    oreg_tool t;
    deny_under(prog);
    t.auto_open();
    t.free();
    const QString copy = t.ininame;
    t.subst_ininame(tmp.path() + "/preset2.ini");
    t.subst_ininame(tmp.path() + "/preset3.ini");
    t.subst_ininame("");
    EXPECT_EQ(t.ininame, copy);
    t.auto_open();
    t.reg->WriteString("s", "k", "kept");
    t.free();
    EXPECT_EQ(slurp(copy), QByteArray("[s]\r\nk=kept\r\n\r\n"));
    t.subst_ininame(""); // nothing substituted: stays
    EXPECT_EQ(t.ininame, copy);
}

TEST_F(Oreg, WriteAndReadTheProgramSections)
{
    o.auto_open();
    o.helpdat = "manual.chm";
    o.simdat = prog + "data/sim.barr";
    o.exptz = ";";
    o.expext = "txt";
    o.excelexp = true;
    o.spnr = 5;
    o.write();
    o.free();
    const QByteArray text = slurp(prog + "sonavix.ini");
    for (const char* line : {"[Info]\r\nfname=", "pversion=2, 1, 0, 3\r\n", "hfile=manual.chm\r\n", "spr=5\r\n",
                             "excelexp=1\r\n", "excelshow=0\r\n", "delete_tempini=1\r\n", "exptz=;\r\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    // Inside the program folder: stored relative to it.
    EXPECT_TRUE(text.contains("simpath=data/\r\n"));
    EXPECT_TRUE(text.contains("simdat=data/sim.barr\r\n"));
    EXPECT_TRUE(text.contains("exppath=./\r\n"));

    oreg_tool t;
    t.auto_open();
    t.read();
    EXPECT_EQ(t.helpdat, "help.dat"); // written as hfile, read from hpfile
    EXPECT_EQ(t.simdat, prog + "data/sim.barr");
    EXPECT_EQ(t.exptz, ";");
    EXPECT_EQ(t.expext, "txt");
    EXPECT_TRUE(t.excelexp);
    EXPECT_EQ(t.spnr, 5);
}

TEST_F(Oreg, ReadKeepsTabSeparatorCutsLongValuesAndMapsDrivePaths)
{
    spit(prog + "sonavix.ini", "[Program]\r\nhpfile=h.hlp\r\ntemp_inipath=c:\\tmp\\\r\nsimpath=c:\\\r\n"
                               "[Export]\r\nexptz=\t\r\nexpext=text\r\nexppath=D:\\exp\r\n");
    o.auto_open();
    o.read();
    EXPECT_EQ(o.helpdat, "h.hlp");
    EXPECT_EQ(o.exptz, "\t");
    EXPECT_EQ(o.expext, "tex");
    EXPECT_EQ(o.tmpinipath, private_tmp());
    EXPECT_EQ(o.simpath, prog);
    EXPECT_EQ(o.exppath, prog);
}

TEST_F(Oreg, ExportSeparatorAndExtensionChoices)
{
    o.auto_open();
    struct Case {
        QString in;
        QString exptz;
        QString shown;
    };
    for (const Case& c : {Case{"[tab]", "\t", "[tab]"}, Case{";x", ";", ";"}, Case{"", ";", ";"}, Case{"#", "#", "#"}}) {
        QString tmpv = c.in;
        EXPECT_EQ(o.get_exptz(tmpv), c.shown) << c.in.toStdString();
        EXPECT_EQ(o.exptz, c.exptz);
        EXPECT_EQ(tmpv, c.exptz);
    }
    QStringList list{"junk"};
    o.set_exptz(list);
    EXPECT_EQ(list, (QStringList{"[tab]", ";", "#"}));
    o.exptz = ",";
    o.set_exptz(list);
    EXPECT_EQ(list, (QStringList{"[tab]", ";", "#", ","}));

    QString e = "csvx";
    EXPECT_EQ(o.get_expext(e), "csv");
    e.clear();
    EXPECT_EQ(o.get_expext(e), "csv");
    o.set_expext(list);
    EXPECT_EQ(list, (QStringList{"dat", "txt", "asc", "csv"}));
}

TEST_F(Oreg, CheckAccessReportsAnUnwritableFile)
{
    EXPECT_TRUE(o.check_access());
    o.free();
    o.subst_ininame(tmp.path() + "/ro/x.ini");
    deny_under(tmp.path() + "/ro/");
    EXPECT_FALSE(o.check_access());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(ui.last().msg_kind, sonavix::MsgKind::Error);
    EXPECT_EQ(shown()[0], "the program needs write access to \r" + tmp.path() + "/ro/\rand all subfolders");
}

TEST_F(Oreg, ExportPathSelection)
{
    o.auto_open();
    o.exppath = tmp.path();
    EXPECT_TRUE(o.check_exppath());
    EXPECT_EQ(o.exppath, tmp.path() + "/");

    // Missing folder, answer Yes: created, and the call stops there with false.
    o.exppath = tmp.path() + "/exp/";
    ui.answer(sonavix::mb_yes);
    EXPECT_FALSE(o.select_exppath());
    EXPECT_EQ(ui.count(sonavix::ScriptedUi::Kind::Folder), 0);
    EXPECT_TRUE(QFileInfo(tmp.path() + "/exp").isDir());

    // Answer No: the folder dialog starts in the current folder; the choice is kept.
    o.exppath = tmp.path() + "/nothere/";
    ui.clear();
    ui.answer(sonavix::mb_no).answer_folder(tmp.path() + "/exp");
    EXPECT_TRUE(o.select_exppath());
    ASSERT_EQ(ui.asked().size(), 2u);
    EXPECT_EQ(ui.asked()[0].buttons, sonavix::mb_yes | sonavix::mb_no);
    EXPECT_EQ(ui.asked()[0].text, "the exportpath \r" + tmp.path() + "/nothere\rdon`t exist\rcreate it ?\r\r"
                                                           "(with NO you can select an other one)");
    EXPECT_EQ(ui.asked()[1].text, QDir::currentPath());
    EXPECT_TRUE(ui.asked()[1].allow_create);
    EXPECT_EQ(o.exppath, tmp.path() + "/exp/");

    // A choice that does not exist restores the old path; a cancelled dialog gives false.
    ui.answer_folder(tmp.path() + "/gone");
    EXPECT_FALSE(o.select_exppath());
    EXPECT_EQ(o.exppath, tmp.path() + "/exp/");
    EXPECT_FALSE(o.select_exppath()); // nothing queued: cancelled
}

TEST_F(Oreg, SimulationFileSelection)
{
    o.auto_open();
    ui.cancel_open();
    EXPECT_FALSE(o.select_simdat(nullptr, "", "*.barr"));
    EXPECT_EQ(ui.last().file.folder, prog);
    EXPECT_EQ(ui.last().file.filter, "*.barr");
    ui.answer_open(tmp.path() + "/sim/a.barr");
    EXPECT_TRUE(o.select_simdat(nullptr, tmp.path() + "/old/b.barr", "*.barr"));
    EXPECT_EQ(ui.last().file.folder, tmp.path() + "/old/");
    EXPECT_EQ(ui.last().file.file_name, tmp.path() + "/old/b.barr");
    EXPECT_EQ(o.simdat, tmp.path() + "/sim/a.barr");
    EXPECT_EQ(o.simpath, tmp.path() + "/sim/");
    EXPECT_EQ(o.reg->ReadString("Program", "simdat", ""), o.simdat);
}

TEST_F(Oreg, ChangeTempPath)
{
    o.auto_open();
    const QString chosen = tmp.path() + "/newtmp";
    ui.answer_folder(chosen);
    EXPECT_TRUE(o.change_tmppath());
    EXPECT_EQ(o.tmpinipath, chosen + "/");
    EXPECT_EQ(o.ininame, prog + "sonavix.ini");
    EXPECT_FALSE(QFileInfo::exists(chosen + "/sonavix.ini")); // test copy removed
    EXPECT_EQ(o.reg->ReadString("Program", "temp_inipath", ""), chosen + "/");

    deny_under(tmp.path() + "/bad");
    ui.answer_folder(tmp.path() + "/bad");
    EXPECT_FALSE(o.change_tmppath());
    EXPECT_EQ(o.tmpinipath, chosen + "/");
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0], "the program has no write access to \r" + tmp.path() + "/bad/\rswitched back to\r" + prog);
}

TEST_F(Oreg, EnteRemovesTheCopyAndItsFolder)
{
    deny_under(prog);
    o.auto_open();
    o.free();
    o.auto_open();
    o.free();
    ASSERT_TRUE(QFileInfo::exists(copy_dir() + "sonavix.ini"));
    o.ente();
    EXPECT_FALSE(QFileInfo::exists(private_tmp()));

    oreg_tool keep;
    keep.auto_open(); // read the delete_tempini of the unwritable ini
    keep.free();
    keep.deltempini = false;
    keep.ente();
    EXPECT_TRUE(QFileInfo::exists(copy_dir() + "sonavix.ini"));
}

TEST_F(Oreg, StageLibraryVariantUsesTheVersionedBniFile)
{
    oreg_env().file_name = prog + "host";
    oreg_env().version = {{"ProductVersion", "1.2"}, {"OriginalFilename", "Measure Host.exe"}};
    spit(prog + "host.ini", "[A]\r\nk=ini\r\n");
    oreg_lib_tool lib;
    lib.auto_open();
    EXPECT_EQ(lib.ininame, prog + "MeasureHost1_2.bni");
    EXPECT_EQ(lib.org_fname, "Measure Host.exe");
    lib.reg->WriteString("A", "k", "lib");
    lib.free();
    EXPECT_EQ(slurp(prog + "MeasureHost1_2.bni"), QByteArray("[A]\r\nk=lib\r\n\r\n"));
    EXPECT_EQ(slurp(prog + "host.ini"), QByteArray("[A]\r\nk=ini\r\n")); // no ini, no rename

    oreg_env().version.clear(); // host without version data: its own file name
    oreg_lib_tool bare;
    bare.read();
    EXPECT_EQ(bare.ininame, prog + "host.bni");
    EXPECT_FALSE(bare.reg); // read closes the file
}

// The shared settings object with the library's rules: forming the names anew (as after a
// settings-file command of the stage definitions window) keeps the .bni and renames nothing.
TEST_F(Oreg, LibraryRulesSurviveFormingTheNamesAnew)
{
    oreg_env().file_name = prog + "host";
    oreg_env().version = {{"ProductVersion", "1.2"}};
    spit(prog + "host1_2.bni", "[A]\r\nk=bni\r\n");
    spit(prog + "host.ini", "[A]\r\nk=ini\r\n");
    oreg_tool o;
    o.set_library_rules(true);
    for (int round = 0; round < 2; ++round) {
        o.set_is_init(false);
        o.auto_open();
        EXPECT_EQ(o.ininame, prog + "host1_2.bni");
        EXPECT_EQ(o.reg->ReadString("A", "k", ""), "bni");
        o.free();
        EXPECT_TRUE(QFileInfo::exists(prog + "host1_2.bni"));
        EXPECT_EQ(slurp(prog + "host.ini"), QByteArray("[A]\r\nk=ini\r\n"));
    }
    o.read();
    EXPECT_FALSE(o.reg); // the library's read closes the file

    // Back to the program's rules: the same files make the swap file the ini.
    o.set_library_rules(false);
    o.set_is_init(false);
    o.auto_open();
    EXPECT_EQ(o.ininame, prog + "host.ini");
    EXPECT_FALSE(QFileInfo::exists(prog + "host1_2.bni"));
    EXPECT_EQ(o.reg->ReadString("A", "k", ""), "bni");
    o.free();
}

TEST_F(Oreg, VersionInfoOnlyForTheProgramFile)
{
    EXPECT_EQ(oversion.get_file_info(prog + "sonavix", "FileVersion"), "2.1.0.3");
    EXPECT_EQ(oversion.get_file_info(prog + "sonavix", "Comments"), "");
    EXPECT_EQ(oversion.get_file_info(prog + "other", "FileVersion"), "");
    spit(prog + "b.dat", "x");
    spit(prog + "a.dat", "x");
    EXPECT_TRUE(oversion.get_file_datetime(prog + "*.dat").isValid());
    EXPECT_EQ(oversion.get_file_datetime(prog + "*.dat"), QFileInfo(prog + "a.dat").lastModified());
    EXPECT_FALSE(oversion.get_file_datetime(prog + "*.none").isValid());
}

} // namespace
