/*
 * Exercises replacing a file as a whole: after a good write the new content is there, after a
 * failed one the older content is, and no other file stays in the folder. The fixture gives each
 * test its own temporary folder. The parameterized test stores an older file, provokes one fault
 * and then runs the same checks whatever the fault was.
 */
#include "platform/files/whole_file.h"
#include "tests/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives a marker text, so a lost file does not compare equal to an
// empty one.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names in dir other than the ones given: a temporary file left behind shows here.
QStringList others(const QString& dir, const QStringList& expected)
{
    // Without the Hidden flag, a leftover whose name starts with a dot would go unnoticed.
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : expected)
        left.removeAll(e);
    return left;
}

class WholeFileTest : public ::testing::Test {
protected:
    // The hook outlives the test that sets it. TearDown also runs after an ASSERT has ended a test
    // early, so the next test starts without it.
    void TearDown() override { write_denied_hook() = {}; }
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("result.dat")); }
};

TEST_F(WholeFileTest, WritesNewFileAndReplacesOlderOne)
{
    ASSERT_TRUE(sonavix::write_whole(path(), "first"));
    EXPECT_EQ(read_all(path()), "first");
    QString why;
    ASSERT_TRUE(sonavix::write_whole(path(), "second, longer", &why)) << why.toStdString();
    EXPECT_EQ(read_all(path()), "second, longer");
    EXPECT_TRUE(others(dir.path(), {QStringLiteral("result.dat")}).isEmpty());
}

// The full_disk kinds meet the size limit in different ways: one big write, many small ones, a
// buffer flushed at commit, and an image writer using the device directly.
enum class Fault { denied, missing_folder, full_disk, full_disk_small_writes, full_disk_buffered, full_disk_stream };

struct FaultCase {
    const char* name;
    Fault fault;
    const char* reason; // what the system says
};

// gtest prints a parameter through this operator, so a failure names the case instead of dumping
// its bytes.
std::ostream& operator<<(std::ostream& o, const FaultCase& c) { return o << c.name; }

class WholeFileFault : public WholeFileTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WholeFileFault, KeepsOlderFileAndSaysWhy)
{
    const QByteArray older = "older results, kept";
    ASSERT_TRUE(sonavix::write_whole(path(), older));
    QString target = path();
    sonavix_test::FileSizeLimit limit;
    const QByteArray big(64 * 1024, 'x');
    bool done = true;
    QString why;
    switch (GetParam().fault) {
    case Fault::denied:
        // Returning true refuses the path. The prefix match covers any name in the folder, not
        // just the target's.
        write_denied_hook() = [d = dir.path()](const QString& p) { return p.startsWith(d); };
        done = sonavix::write_whole(target, big, &why);
        break;
    case Fault::missing_folder:
        target = dir.filePath(QStringLiteral("gone/result.dat"));
        done = sonavix::write_whole(target, big, &why);
        break;
    case Fault::full_disk:
        limit.set(4096);
        done = sonavix::write_whole(target, big, &why);
        break;
    case Fault::full_disk_small_writes: {
        // Lines far smaller than a buffer: the one the disk takes only in part is seen.
        limit.set(1000);
        sonavix::WholeFile f(target);
        ASSERT_TRUE(f.open());
        // Each line is 21 bytes, so the 48th crosses the limit: 47 * 21 = 987, 48 * 21 = 1008. The
        // loop ignores what write returns; the failure has to show at commit.
        for (int i = 0; i < 100; ++i)
            f.write(QByteArray("one line of a table\r\n"));
        done = f.commit();
        why = f.why();
        break;
    }
    case Fault::full_disk_buffered:
        // Fewer bytes than the file's buffer: they only go out when it is committed.
        limit.set(4096);
        // The size has to stay above the limit of 4096 and below the buffer size, or this case
        // would repeat another one.
        done = sonavix::write_whole(target, QByteArray(10000, 'x'), &why);
        break;
    case Fault::full_disk_stream: {
        limit.set(4096);
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::red);
        sonavix::WholeFile f(target);
        ASSERT_TRUE(f.open());
        // The result of save is not looked at, so the file must carry the device's error on to
        // commit.
        img.save(&f.device(), "BMP");
        done = f.commit();
        why = f.why();
        break;
    }
    }
    limit.lift();
    EXPECT_FALSE(done);
    EXPECT_TRUE(why.contains(QLatin1String(GetParam().reason))) << why.toStdString();
    // Reads path() and not target: in the missing_folder case the two differ, and the older file
    // must be unchanged there as well.
    EXPECT_EQ(read_all(path()), older);
    EXPECT_TRUE(others(dir.path(), {QStringLiteral("result.dat")}).isEmpty());
}

// The reasons are fragments of the system's own error texts, so they depend on its wording and
// language.
INSTANTIATE_TEST_SUITE_P(Faults, WholeFileFault,
                         ::testing::Values(FaultCase{"denied", Fault::denied, "Permission denied"},
                                           FaultCase{"missing_folder", Fault::missing_folder, "No such file"},
                                           FaultCase{"full_disk", Fault::full_disk, "too large"},
                                           FaultCase{"full_disk_small_writes", Fault::full_disk_small_writes, "too large"},
                                           FaultCase{"full_disk_buffered", Fault::full_disk_buffered, "too large"},
                                           FaultCase{"full_disk_stream", Fault::full_disk_stream, "too large"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeFileText, NamesWhatFileAndReason)
{
    EXPECT_EQ(sonavix::not_saved_text(QStringLiteral("picture"), QStringLiteral("/d/a.png"),
                                      QStringLiteral("No space left on device")),
              QStringLiteral("picture not saved to /d/a.png: No space left on device"));
}

} // namespace
