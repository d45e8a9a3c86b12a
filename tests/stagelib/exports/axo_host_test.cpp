// Runs the outside program axo_host from a folder of its own: it loads libaxo.so with dlopen
// and drives the virtual stage; the library keeps its settings beside that program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Copies the host program into dir and runs it there with the library; true when it ended
// normally with exit code 0 after all its checks.
void run_host(const QTemporaryDir& dir, const QStringList& extra)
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
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(host, QStringList{QStringLiteral(AXO_LIBRARY_FILE)} + extra);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("all checks held"))) << out.toStdString();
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

TEST(AxoHost, EndsAStageLeftOpenWhenTheHostEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    run_host(dir, {QStringLiteral("leave-open")});
}

} // namespace
