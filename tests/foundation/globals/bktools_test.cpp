#include "foundation/globals/bktools.h"
#include "foundation/ui/scripted_ui.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using sonavix::ScriptedUi;

namespace {

TEST(Bktools, ToolsExistBeforeAnyWindow)
{
    EXPECT_TRUE(tools_created);
    for (const void* p : {static_cast<const void*>(omath), static_cast<const void*>(offt), static_cast<const void*>(omw),
                          static_cast<const void*>(ofchar), static_cast<const void*>(omessage), static_cast<const void*>(otimer),
                          static_cast<const void*>(oapi), static_cast<const void*>(shared_savedialog),
                          static_cast<const void*>(shared_opendialog), static_cast<const void*>(linreg)})
        EXPECT_NE(p, nullptr);
    o_math* before = omath;
    create_tools();  // guarded: nothing is made twice
    EXPECT_EQ(omath, before);
    EXPECT_EQ(shared_savedialog->kind(), TSharedFileDialog::Save);
    EXPECT_EQ(shared_opendialog->kind(), TSharedFileDialog::Open);
}

TEST(Bktools, SaveDialogFilterRules)
{
    ScriptedUi ui;
    sonavix::ScopedUi scope(ui);
    ui.answer_save("/data/a.dat").cancel_save().answer_save("/data/b.txt").answer_save("/data/c");

    EXPECT_EQ(get_savename_titled("Save data", "/data", "*.dat"), QString("/data/a.dat"));
    EXPECT_EQ(ui.last().title, QString("Save data"));
    EXPECT_EQ(ui.last().file.folder, QString("/data"));
    EXPECT_EQ(ui.last().file.filter, QString("*.dat|*.dat|*.*|*.*"));

    // A single blank keeps the previous filter; cancelling gives an empty name but the
    // dialog keeps the name chosen before.
    EXPECT_EQ(get_savename_titled("Again", "", " "), QString());
    EXPECT_EQ(ui.last().title, QString("Again"));
    EXPECT_EQ(ui.last().file.folder, oreg.programpath);
    EXPECT_EQ(ui.last().file.filter, QString("*.dat|*.dat|*.*|*.*"));
    EXPECT_EQ(ui.last().file.file_name, QString("/data/a.dat"));

    EXPECT_EQ(get_savename_titled("Any", "/x", ""), QString("/data/b.txt"));
    EXPECT_EQ(ui.last().file.filter, QString("*.*|*.*"));

    // The untitled form keeps the title and knows no blank rule.
    EXPECT_EQ(get_savename("/y", " "), QString("/data/c"));
    EXPECT_EQ(ui.last().title, QString("Any"));
    EXPECT_EQ(ui.last().file.filter, QString(" | |*.*|*.*"));
    EXPECT_EQ(ui.count(ScriptedUi::Kind::SaveFile), 4);
}

TEST(Bktools, OpenDialogHasNoBlankRuleAndKeepsItsTitle)
{
    ScriptedUi ui;
    sonavix::ScopedUi scope(ui);
    ui.answer_open("/p/x.para", 2).cancel_open();
    shared_opendialog->FilterIndex = 1;
    EXPECT_EQ(get_openname_titled("Select preset file", "/p", "*.ini"), QString("/p/x.para"));
    EXPECT_EQ(ui.last().file.filter, QString("*.ini|*.ini|*.*|*.*"));
    EXPECT_EQ(shared_opendialog->FilterIndex, 2);
    EXPECT_EQ(get_openname("", " "), QString());
    EXPECT_EQ(ui.last().title, QString("Select preset file"));
    EXPECT_EQ(ui.last().file.filter, QString(" | |*.*|*.*"));
    EXPECT_EQ(ui.last().file.folder, oreg.programpath);
    EXPECT_EQ(ui.count(ScriptedUi::Kind::SaveFile), 0);
}

// A use of the shared dialog opens with its own title, the folder that use chose last (the
// first time the one given) and its own proposed name, whatever another use left behind.
TEST(Bktools, EachUseOfASharedDialogHasItsOwnTitleFolderAndName)
{
    ScriptedUi ui;
    sonavix::ScopedUi scope(ui);
    ui.answer_save("/elsewhere/probe.para").cancel_save().cancel_save().cancel_save();
    EXPECT_EQ(run_dialog_use(shared_savedialog, "Save parameters", "/data", ""), QString("/elsewhere/probe.para"));
    EXPECT_EQ(ui.last().file.folder, QString("/data"));
    // Another use: its own title, folder and name, not the path chosen before.
    EXPECT_EQ(run_dialog_use(shared_savedialog, "save CT data to", "/data", "/somewhere/CT-1.dat"), QString());
    EXPECT_EQ(ui.last().title, QString("save CT data to"));
    EXPECT_EQ(ui.last().file.folder, QString("/data"));
    EXPECT_EQ(ui.last().file.file_name, QString("CT-1.dat"));
    // The first use again: the folder it chose, no name of the other's; a cancelled use
    // remembers nothing.
    EXPECT_EQ(run_dialog_use(shared_savedialog, "Save parameters", "/data", ""), QString());
    EXPECT_EQ(ui.last().title, QString("Save parameters"));
    EXPECT_EQ(ui.last().file.folder, QString("/elsewhere"));
    EXPECT_EQ(ui.last().file.file_name, QString());
    EXPECT_EQ(run_dialog_use(shared_savedialog, "save CT data to", "/data", ""), QString());
    EXPECT_EQ(ui.last().file.folder, QString("/data"));
}

TEST(Bktools, LockFileNameIsSafe)
{
    set_instance_lock_folder("/locks");
    EXPECT_EQ(instance_lock_file("sonavix"), QString("/locks/sonavix.lock"));
    EXPECT_EQ(instance_lock_file("Echo scope/../x"), QString("/locks/Echo%20scope%2F..%2Fx.lock"));
    EXPECT_NE(instance_lock_file("a b"), instance_lock_file("a_b"));
    EXPECT_EQ(instance_lock_file(""), QString("/locks/sonavix.lock"));
    set_instance_lock_folder({});
    EXPECT_TRUE(instance_lock_file("t").startsWith(oreg_tool::default_tmpinipath()));
}

QProcess* start_child(const QString& folder, const QString& title, const char* mode, const QString& tmpdir = {})
{
    auto* p = new QProcess;
    if (!tmpdir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
        p->setProcessEnvironment(env);
    }
    p->start(QStringLiteral(INSTANCE_CHILD), {folder, title, QString::fromLatin1(mode)});
    return p;
}

int run_child(const QString& folder, const QString& title, QString* out = nullptr, const QString& tmpdir = {})
{
    std::unique_ptr<QProcess> p(start_child(folder, title, "check", tmpdir));
    EXPECT_TRUE(p->waitForFinished(-1));
    if (out) *out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    return p->exitCode();
}

TEST(Bktools, SecondStartIsRefusedWhileTheFirstRuns)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    set_instance_lock_folder(tmp.path());
    QGuiApplication::setApplicationDisplayName("Echo scope");
    ScriptedUi ui;
    sonavix::ScopedUi scope(ui);

    EXPECT_FALSE(already_running());
    EXPECT_TRUE(ui.asked().empty());
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("Echo%20scope.lock")));

    QString said;
    EXPECT_EQ(run_child(tmp.path(), "Echo scope", &said), 3);
    EXPECT_EQ(said, QString("Echo scope is already running!!!!!"));
    EXPECT_EQ(run_child(tmp.path(), "Other title"), 0);  // another application is not affected

    // Started programs do not inherit the lock.
    o_api api;
    EXPECT_EQ(api.CallProc(QStringLiteral("\"%1\" \"%2\" \"Echo scope\" check").arg(INSTANCE_CHILD, tmp.path()), SW_HIDE, true), 3);
    set_instance_lock_folder({});
}

TEST(Bktools, NextStartWorksOnceTheFirstHasEnded)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::unique_ptr<QProcess> first(start_child(tmp.path(), "scope", "hold"));
    ASSERT_TRUE(first->waitForReadyRead(-1));
    ASSERT_EQ(first->readLine().trimmed(), QByteArray("locked"));

    EXPECT_EQ(run_child(tmp.path(), "scope"), 3);
    first->closeWriteChannel();  // lets the first instance end
    ASSERT_TRUE(first->waitForFinished(-1));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(run_child(tmp.path(), "scope"), 0);
}

TEST(Bktools, ForceForegroundRestoresAMinimizedWindow)
{
    QWidget w;
    w.resize(100, 100);
    w.showMinimized();
    EXPECT_TRUE(w.isMinimized());
    force_foreground(&w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(force_foreground(nullptr));
}

} // namespace

// TMPDIR naming a folder that is not there: the lock goes to the system's temporary folder
// (/tmp) as everything else does, so a second start is still refused, and nothing is made at
// the root or under the missing folder. Where no lock can be taken the start says so and stops.
TEST(Bktools, LockWithAMissingTempFolderOrNoneAtAll)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString gone = tmp.path() + QStringLiteral("/gone/deeper");
    const QString title = QStringLiteral("lock test %1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<QProcess> first(start_child(QStringLiteral("-"), title, "hold", gone));
    ASSERT_TRUE(first->waitForReadyRead(-1));
    ASSERT_EQ(first->readLine().trimmed(), QByteArray("locked"));
    QString said;
    EXPECT_EQ(run_child(QStringLiteral("-"), title, &said, gone), 3);
    EXPECT_EQ(said, title + QStringLiteral(" is already running!!!!!"));
    first->closeWriteChannel();
    ASSERT_TRUE(first->waitForFinished(-1));
    const QString lock = QStringLiteral("/tmp/sonavix-%1/").arg(::geteuid()) + QString::fromLatin1(QUrl::toPercentEncoding(title)) +
                         QStringLiteral(".lock");
    EXPECT_TRUE(QFileInfo::exists(lock));
    QFile::remove(lock);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/gone")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/sonavix-%1").arg(::geteuid())));

    // A lock folder that cannot be: under a file.
    QFile plain(tmp.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(run_child(tmp.filePath(QStringLiteral("plain/locks")), title, &said), 3);
    EXPECT_TRUE(said.startsWith(title + QStringLiteral(" cannot make sure that it runs only once:|") + tmp.filePath("plain/locks/")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Not a directory"))) << said.toStdString();
}
