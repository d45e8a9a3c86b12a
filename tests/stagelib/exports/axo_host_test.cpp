// Runs the outside program axo_host from a folder of its own: it loads libaxo.so with dlopen
// and drives the virtual stage; the library keeps its settings beside that program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/stagelib/exports/silent_socket.h"
#include "tests/xvfb_display.h"

#include <memory>

namespace {

// Variables set for the host (an empty value removes the variable).
using Env = QList<QPair<QString, QString>>;

// Copies the host program into dir and runs it there with the library; true when it ended
// normally with exit code 0 after all its checks.
void run_host(const QTemporaryDir& dir, const QStringList& extra, const Env& vars = {})
{
    const QString host = dir.path() + QStringLiteral("/axo_host");
    if (!QFileInfo::exists(host)) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(AXO_HOST_FILE), host));
        QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SONAVIX_FTDI"), QStringLiteral("virtual"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : vars) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(host, QStringList{QStringLiteral(AXO_LIBRARY_FILE)} + extra);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("all checks held"))) << out.toStdString();
    // Qt objects of the library's thread are not touched from the host's ending thread.
    EXPECT_FALSE(out.contains(QStringLiteral("from another thread")) || out.contains(QStringLiteral("different thread")))
        << out.toStdString();
}

TEST(AxoHost, DrivesTheVirtualStageThroughDlopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    run_host(dir, {});
    // Settings beside the host, named after its stem and the library's version.
    const QStringList bni = QDir(dir.path()).entryList({QStringLiteral("axo_host*.bni")}, QDir::Files);
    ASSERT_EQ(bni.size(), 1) << QDir(dir.path()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(bni[0].startsWith(QStringLiteral("axo_host")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/axo_host.ini")));
}

// Also with the move-test window shown on a display, and while another host thread moves when
// the process ends: Qt's globals made by painting are destroyed after the library's end.
TEST(AxoHost, EndsAStageLeftOpenWhenTheHostEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    run_host(dir, {QStringLiteral("leave-open")});
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QProcess xvfb;
    const QString display =
        sonavix_test::start_xvfb(xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
    for (int round = 0; round < 3; ++round) {
        for (const char* mode : {"leave-open", "end-in-move"}) {
            SCOPED_TRACE(mode);
            run_host(dir, {QString::fromLatin1(mode)},
                     {{"QT_QPA_PLATFORM", QString()}, {"WAYLAND_DISPLAY", QString()}, {"DISPLAY", display}});
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

// An X display number nobody serves.
QString dead_x_display()
{
    for (int n = 700;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

// An X display whose server takes connections and never answers, on its socket's abstract
// name, from a range of numbers above the test X servers'.
// With a reply, it sends that to each connection and then says nothing more.
std::unique_ptr<sonavix_test::SilentSocket> silent_x_server(QString& display, const std::string& reply = {})
{
    for (int n = 4100 + static_cast<int>(QCoreApplication::applicationPid() % 500);; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        auto s = std::make_unique<sonavix_test::SilentSocket>("/tmp/.X11-unix/X" + std::to_string(n), true, reply);
        if (s->listening()) {
            display = QStringLiteral(":%1").arg(n);
            return s;
        }
    }
}

// Something else on the TCP port of an X display on 127.0.0.1 that greets with a banner.
std::unique_ptr<sonavix_test::SilentSocket> banner_on_x_port(QString& display)
{
    for (int n = 4700 + static_cast<int>(QCoreApplication::applicationPid() % 500);; ++n) {
        auto s = std::make_unique<sonavix_test::SilentSocket>(6000 + n, "SSH-2.0-OpenSSH_9.2p1\r\n");
        if (s->listening()) {
            display = QStringLiteral("127.0.0.1:%1").arg(n);
            return s;
        }
    }
}

// A display that cannot be reached leaves the host running: the library works as without a
// display (the host's checks include the dialogs' -1002).
TEST(AxoHost, SurvivesADisplayThatCannotBeReached)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.path();
    const QString none;
    QString silent, one_byte, banner;
    const auto silent_server = silent_x_server(silent);
    const auto one_byte_server = silent_x_server(one_byte, std::string(1, '\x01'));
    const auto banner_server = banner_on_x_port(banner);
    const struct {
        const char* what;
        Env vars;
    } cases[] = {
        {"X server not running",
         {{"QT_QPA_PLATFORM", none}, {"WAYLAND_DISPLAY", none}, {"DISPLAY", dead_x_display()}}},
        {"dead Wayland socket",
         {{"QT_QPA_PLATFORM", none},
          {"DISPLAY", none},
          {"XDG_RUNTIME_DIR", runtime},
          {"WAYLAND_DISPLAY", runtime + QStringLiteral("/no-compositor")}}},
        {"unknown platform", {{"QT_QPA_PLATFORM", "no-such-platform"}}},
        {"X platform asked, X server not running", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", dead_x_display()}}},
        // The probe gives up after its own deadline of about 2 s.
        {"X server that never answers", {{"QT_QPA_PLATFORM", none}, {"WAYLAND_DISPLAY", none}, {"DISPLAY", silent}}},
        {"X platform asked, X server never answers", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", silent}}},
        // A start of an answer is not a display: the whole set-up has the same deadline.
        {"X server that answers one byte, then nothing",
         {{"QT_QPA_PLATFORM", none}, {"WAYLAND_DISPLAY", none}, {"DISPLAY", one_byte}}},
        {"a banner on the X port", {{"QT_QPA_PLATFORM", none}, {"WAYLAND_DISPLAY", none}, {"DISPLAY", banner}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_host(dir, {}, c.vars);
    }
    EXPECT_EQ(silent_server->accepted(), 2u); // one probe per host
    EXPECT_EQ(one_byte_server->accepted(), 1u);
    EXPECT_EQ(banner_server->accepted(), 1u);
}

// With a display that answers, the library's windows are shown there as before.
TEST(AxoHost, ShowsItsWindowsOnADisplayThatAnswers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess xvfb;
    const QString display =
        sonavix_test::start_xvfb(xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
    for (const QString& platform : {QString(), QStringLiteral("xcb")}) {
        SCOPED_TRACE(platform.toStdString());
        run_host(dir, {QStringLiteral("with-display")},
                 {{"QT_QPA_PLATFORM", platform}, {"WAYLAND_DISPLAY", QString()}, {"DISPLAY", display}});
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

// Calls one at a time from several threads, the first on a thread that ends before the next
// call: each returns (a hang would end in run_host's time-out), with and without windows.
TEST(AxoHost, CallsFromThreadsOneAfterAnotherAllReturn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        SCOPED_TRACE("no display");
        run_host(dir, {QStringLiteral("threads")});
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QProcess xvfb;
    const QString display =
        sonavix_test::start_xvfb(xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
    {
        SCOPED_TRACE("windows on a display");
        run_host(dir, {QStringLiteral("threads")},
                 {{"QT_QPA_PLATFORM", QString()}, {"WAYLAND_DISPLAY", QString()}, {"DISPLAY", display}});
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

// The X server ends while the host moves the stage with the move-test window shown: Qt ends the
// host, and the settings file is whole.
TEST(AxoHost, ADisplayThatEndsDuringAMoveLeavesTheSettingsWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess xvfb;
    const QString display =
        sonavix_test::start_xvfb(xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
    const QString host = dir.path() + QStringLiteral("/axo_host");
    ASSERT_TRUE(QFile::copy(QStringLiteral(AXO_HOST_FILE), host));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SONAVIX_FTDI"), QStringLiteral("virtual"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(host, {QStringLiteral(AXO_LIBRARY_FILE), QStringLiteral("move-loop")});
    QByteArray out;
    while (!out.contains("moving\n") && p.waitForReadyRead(60000))
        out += p.readAll();
    ASSERT_TRUE(out.contains("moving\n")) << out.toStdString();
    xvfb.kill();
    xvfb.waitForFinished(10000);
    ASSERT_TRUE(p.waitForFinished(60000)) << "the host did not end";
    out += p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();

    QFile bni(dir.path() + QStringLiteral("/axo_host1_0_0.bni"));
    ASSERT_TRUE(bni.open(QIODevice::ReadOnly)) << out.toStdString();
    const QByteArray text = bni.readAll();
    EXPECT_TRUE(text.startsWith('[') && text.endsWith('\n')) << text.size() << " bytes";
    EXPECT_TRUE(text.contains("[f_axomove]") && text.contains("[f_axodef]")) << text.toStdString();
}

} // namespace
