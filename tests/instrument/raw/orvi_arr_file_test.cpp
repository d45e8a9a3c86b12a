#include "raw_fixture.h"

#include "foundation/tools/bk_fileseam.h"
#include "instrument/raw/raw_format.h"
#include "tests/file_size_limit.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sys/resource.h>

#include <csignal>
#include <cstring>

namespace {

std::vector<std::uint8_t> from_hex(const char* hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

class RawFileTest : public RawTest {
protected:
    // Records rows with the given counters through raw saving, then closes the file.
    QString record(int nch, int danz, std::initializer_list<float> counters, const QString& name = "rec.barr")
    {
        make_set(aparaset, nch, danz, 10);
        EXPECT_TRUE(arr.init_arr1(&aparaset));
        arr.rawdat = path(name);
        arr.rawsave = true;
        for (float c : counters) {
            fill_row(aparaset, c);
            arr.add_zeile(&aparaset);
        }
        arr.close_files();
        arr.rawsave = false;
        return arr.rawdat;
    }
    std::vector<float> replay(const QString& name, int rows)
    {
        arr.simdat = name;
        std::vector<float> counters;
        for (int i = 0; i < rows; ++i) {
            const int n = arr.load_zeile(&aparaset);
            counters.push_back(n < 0 ? -1.0f : aparaset.rzeile.headrow.allz);
        }
        return counters;
    }
    TOrviarr arr;
};

TEST_F(RawFileTest, SmallRawFileHasTheseBytes)
{
    make_set(aparaset, 1, 2, 3);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    arr.rawdat = path("golden.barr");
    arr.rawsave = true;
    aparaset.rzeile.headrow.allz = 7;
    aparaset.rzeile.headrow.trig_delay = 10;
    aparaset.rzeile.data[1] = {0.5f, -1.0f};
    arr.add_zeile(&aparaset);
    arr.close_files();
    const auto golden = from_hex("0000004300008042000040400000004000000000000000000000000000000000"
                                 "00000000000000000000000000000000000000000000803f0000004000000000"
                                 "000000000000000000000000000000000000000000000000000080bf000000c0"
                                 "000040c0000080c00000a0c00000c0c00000e0c0000000c1000010c1000020c1"
                                 "000030c1000040c100002041000000000000000000000000000000000000e040"
                                 "00000000000000000000000000000000000080bf000000c0000040c0000080c0"
                                 "0000a0c00000c0c00000003f000080bf");
    EXPECT_EQ(file_bytes(arr.rawdat), golden);
}

TEST_F(RawFileTest, RecordedRowsReplayWithAndWithoutRepeat)
{
    const QString name = record(2, 3, {2, 4, 6});
    make_set(aparaset, 1, 1, 1); // the file's header replaces the current one
    EXPECT_EQ(replay(name, 4), (std::vector<float>{2, 4, 6, -1}));
    EXPECT_TRUE(arr.simende());
    EXPECT_EQ(aparaset.headarr.sc_anz, 2);
    EXPECT_FLOAT_EQ(aparaset.rzeile.data[2][2], 6.202f);

    arr.fsimul.fclose();
    arr.simrepeat = true;
    EXPECT_EQ(replay(name, 5), (std::vector<float>{2, 4, 6, 2, 4}));
    EXPECT_FALSE(arr.simende());
    EXPECT_EQ(arr.simloop, 1);
    EXPECT_EQ(arr.simloopallz, 6);
    EXPECT_EQ(arr.simlastallz, 4);
    EXPECT_EQ(arr.load_zeile(&aparaset), 3);
    EXPECT_EQ(arr.sim_cut(), 0);
    EXPECT_TRUE(messages.empty());
}

// The ring set up anew while a recording is open (a run's own set after its start): the file's
// header takes the new set when its rows keep their layout, and keeps its own otherwise. A held
// recording takes no rows and is not created anew.
TEST_F(RawFileTest, RecordingHeaderFollowsTheRingAndHoldKeepsTheFile)
{
    make_set(aparaset, 1, 3, 10);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    arr.rawdat = path("run.barr");
    arr.rawsave = true;
    fill_row(aparaset, 1);
    arr.add_zeile(&aparaset);
    aparaset.headarr.spl = 40;
    aparaset.headarr.reserve[1] = 22.5f;
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    fill_row(aparaset, 2);
    arr.add_zeile(&aparaset);
    r_paraset other;
    make_set(other, 2, 3, 7); // another layout: the file's header stays
    ASSERT_TRUE(arr.init_arr1(&other));
    ASSERT_TRUE(arr.init_arr1(&aparaset));

    // Held: the rows of a restarted acquisition leave the file as it is.
    arr.close_files();
    arr.raw_held = true;
    const std::vector<std::uint8_t> before = file_bytes(arr.rawdat);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    fill_row(aparaset, 3);
    arr.add_zeile(&aparaset);
    EXPECT_EQ(file_bytes(arr.rawdat), before);
    EXPECT_EQ(arr.datarr.lines[std::size_t(arr.datarr.wpos)].headrow.allz, 3); // the ring still takes it

    arr.raw_held = false;
    arr.close_files();
    arr.rawsave = false;
    make_set(aparaset, 1, 1, 1);
    EXPECT_EQ(replay(arr.rawdat, 3), (std::vector<float>{1, 2, -1}));
    EXPECT_EQ(arr.sim_head().spl, 40);
    EXPECT_EQ(arr.sim_head().reserve[1], 22.5f);
    EXPECT_EQ(arr.sim_head().sc_anz, 1);
    EXPECT_TRUE(messages.empty());
}

// A replay may go to any whole row of its file; a row it does not hold leaves it where it stood.
TEST_F(RawFileTest, ReplayGoesToAnyWholeRow)
{
    const QString name = record(2, 3, {2, 4, 6, 8});
    arr.simdat = name;
    EXPECT_EQ(arr.sim_rows(), 0); // not open yet
    EXPECT_FALSE(arr.sim_goto(0));
    EXPECT_EQ(replay(name, 1), (std::vector<float>{2}));
    EXPECT_EQ(arr.sim_rows(), 4);
    ASSERT_TRUE(arr.sim_goto(2));
    EXPECT_EQ(replay(name, 1), (std::vector<float>{6}));
    EXPECT_FALSE(arr.sim_goto(4));
    EXPECT_FALSE(arr.sim_goto(-1));
    EXPECT_EQ(replay(name, 2), (std::vector<float>{8, -1}));
    EXPECT_TRUE(arr.simende());
    // Back from the end.
    ASSERT_TRUE(arr.sim_goto(0));
    EXPECT_FALSE(arr.simende());
    EXPECT_EQ(replay(name, 1), (std::vector<float>{2}));
    // A cut last row is no row to go to.
    arr.fsimul.fclose();
    QFile::resize(name, QFileInfo(name).size() - 10);
    EXPECT_EQ(replay(name, 1), (std::vector<float>{2}));
    EXPECT_EQ(arr.sim_rows(), 3);
    EXPECT_FALSE(arr.sim_goto(3));
}

// A cut last row (of any channel) ends the file; the replay says so once per start, also when
// it repeats the file.
TEST_F(RawFileTest, TruncatedMultiChannelRowEndsTheFile)
{
    const QString name = record(2, 100, {1, 3});
    const auto whole = file_bytes(name);
    QFile::resize(name, QFileInfo(name).size() - 200); // inside the second row's second block
    EXPECT_EQ(replay(name, 3), (std::vector<float>{1, -1, -1}));
    EXPECT_TRUE(arr.simende());
    EXPECT_EQ(arr.sim_cut(), 64 + 2 * 400 - 200);
    const std::vector<std::string> told{"simulation|" + name.toStdString() + ": the last row is cut short and was dropped"};
    EXPECT_EQ(messages, told);
    arr.fsimul.fclose();
    arr.simrepeat = true; // the whole first row repeats, the broken one never shows
    EXPECT_EQ(replay(name, 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(messages, std::vector<std::string>(2, told[0]));
    // Only the row head left, or not even a whole first row: nothing to replay, said once.
    for (std::size_t keep : {whole.size() - 2 * 864 + 64, whole.size() - 2 * 864 + 10}) {
        write_bytes(name, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        messages.clear();
        arr.fsimul.fclose();
        EXPECT_EQ(replay(name, 2), (std::vector<float>{-1, -1}));
        EXPECT_TRUE(arr.simende());
        EXPECT_EQ(messages, told);
    }
}

TEST_F(RawFileTest, LargerHeaderAndRowHeadSizesAreSkipped)
{
    make_set(aparaset, 1, 2, 3);
    auto bytes = raw_front_bytes(aparaset.headarr);
    const float sizes[2] = {132, 68};
    std::memcpy(bytes.data(), sizes, 8);
    bytes.insert(bytes.end(), {9, 9, 9, 9}); // header tail
    float row[16 + 1 + 2] = {};
    row[5] = 42;    // allz
    row[16] = 1e9f; // row-head tail
    row[17] = 0.25f;
    row[18] = 0.75f;
    const auto* rb = reinterpret_cast<const std::uint8_t*>(row);
    bytes.insert(bytes.end(), rb, rb + sizeof row);
    write_bytes(path("big.barr"), bytes);
    arr.simdat = path("big.barr");
    ASSERT_EQ(arr.load_zeile(&aparaset), 2);
    EXPECT_EQ(aparaset.rzeile.headrow.allz, 42);
    EXPECT_EQ(aparaset.rzeile.data[1], (Arrsingle{0.25f, 0.75f}));
}

TEST_F(RawFileTest, MalformedFilesAreRefusedWithoutLoading)
{
    make_set(aparaset, 2, 4, 10);
    const auto good = raw_front_bytes(aparaset.headarr);
    auto with = [&](int single, float v) {
        auto b = good;
        std::memcpy(b.data() + 4 * single, &v, 4);
        return b;
    };
    // Singles: 0, 1 sizes; 2.. header (2 spl, 3 danz, 13 sc_anz, 14 sc_cha[1], 15 sc_cha[2]).
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than its header", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)},
        {"header size below 128", with(0, 64)},
        {"row-head size below 64", with(1, 16)},
        {"row-head size NaN", with(1, std::nanf(""))},
        {"header size huge", with(0, 3e9f)},
        {"no samples", with(3, 0)},
        {"too many samples", with(3, 10001)},
        {"no channels", with(13, 0)},
        {"five channels", with(13, 5)},
        {"channel code 0", with(14, 0)},
        {"channel code 9 on the second channel", with(15, 9)},
        {"no ring rows", with(2, 0)},
        {"ring rows beyond bound", with(2, 1e9f)},
        {"infinite reserve", with(30, INFINITY)},
        {"danz NaN", with(3, std::nanf(""))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        write_bytes(path("bad.barr"), c.bytes);
        aparaset.rzeile.data[1].assign(4, 5.0f);
        arr.simdat = path("bad.barr");
        EXPECT_EQ(arr.load_zeile(&aparaset), -1);
        EXPECT_TRUE(arr.simende());
        EXPECT_FALSE(arr.fsimul.is_open());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], ("simulation|unable to load " + path("bad.barr") + "\rsimulation finished !").toStdString());
        EXPECT_EQ(aparaset.rzeile.data[1], Arrsingle(4, 5.0f)); // nothing taken from the file
    }
    // A missing file takes the same road.
    messages.clear();
    arr.simdat = path("missing.barr");
    EXPECT_FALSE(arr.load_head(&aparaset));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(RawFileTest, FullDiskKeepsEveryWholeRowAndStopsRecording)
{
    make_set(aparaset, 2, 3, 10);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    arr.rawdat = path("full.barr");
    arr.rawsave = true;
    const qint64 front = 136, row = 64 + 2 * 3 * 4;
    // The file system takes two rows and part of a third.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = static_cast<rlim_t>(front + 2 * row + 40);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    for (float c : {10.0f, 12.0f, 14.0f, 16.0f}) {
        fill_row(aparaset, c);
        arr.add_zeile(&aparaset);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(arr.raw_error().isEmpty());
    ASSERT_EQ(messages.size(), 1u); // shown once
    EXPECT_EQ(messages[0].rfind("raw data|unable to write " + arr.rawdat.toStdString(), 0), 0u);
    EXPECT_NE(messages[0].find("raw saving stopped"), std::string::npos);
    EXPECT_EQ(arr.datarr.wpos, 4); // the ring itself goes on
    // With room again, the stopped file still takes no rows until the next start.
    fill_row(aparaset, 18);
    EXPECT_FALSE(arr.save_zeile(&aparaset));
    arr.close_files();
    EXPECT_EQ(QFileInfo(arr.rawdat).size(), front + 2 * row);
    EXPECT_EQ(replay(arr.rawdat, 3), (std::vector<float>{10, 12, -1}));
}

TEST_F(RawFileTest, RowsAreNeverPaddedAndUnwritableFoldersReportOnce)
{
    make_set(aparaset, 2, 3, 10);
    arr.rawdat = path("short.barr");
    ASSERT_TRUE(arr.save_head(&aparaset));
    aparaset.rzeile.data[2].resize(2);
    EXPECT_FALSE(arr.save_zeile(&aparaset));
    arr.close_files();
    EXPECT_EQ(QFileInfo(arr.rawdat).size(), 136);
    EXPECT_TRUE(messages.empty());

    write_denied_hook() = [](const QString&) { return true; };
    make_set(aparaset, 1, 3, 10);
    arr.rawdat = path("denied.barr");
    fill_row(aparaset, 1);
    EXPECT_FALSE(arr.save_zeile(&aparaset));
    EXPECT_FALSE(arr.save_zeile(&aparaset));
    write_denied_hook() = nullptr;
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(arr.rawdat));
    EXPECT_TRUE(arr.save_zeile(&aparaset)); // allowed again: the file is made
    EXPECT_TRUE(arr.raw_error().isEmpty());
}

// A scan whose range changes asks for rows of its longest: a shorter row is followed by
// zeros, a longer one is refused, the file's restarts go on appending while it is kept, and the
// rows carry the labels of their scan positions. Without the request nothing changes.
TEST_F(RawFileTest, ScanRowsArePaddedToTheLongestAndLabelled)
{
    make_set(aparaset, 2, 3, 10);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    arr.rawdat = path("scan.barr");
    arr.rawsave = true;
    arr.scan_mode = true;
    arr.raw_pad_danz = 5;
    arr.raw_keep = true;
    arr.scan_row_label = [](r_headrow& h, int t) { h.reserve[2] = 10.0f * t; };
    fill_row(aparaset, 100);
    arr.add_zeile(&aparaset);
    arr.close_files(); // a restart of the acquisition
    make_set(aparaset, 2, 5, 10);
    fill_row(aparaset, 102);
    arr.add_zeile(&aparaset);
    make_set(aparaset, 2, 6, 10);
    fill_row(aparaset, 104);
    EXPECT_FALSE(arr.save_zeile(&aparaset));
    arr.raw_keep = false;
    arr.close_files();
    arr.rawsave = false;
    arr.scan_mode = false;

    TOrviarr reader;
    reader.simdat = arr.rawdat;
    r_paraset set;
    reader.paraset2zero(&set);
    ASSERT_EQ(reader.load_zeile(&set), 5);
    EXPECT_FLOAT_EQ(set.headarr.danz, 5);
    EXPECT_FLOAT_EQ(set.rzeile.headrow.reserve[2], 0);
    ASSERT_EQ(set.rzeile.data[2].size(), 5u);
    EXPECT_FLOAT_EQ(set.rzeile.data[2][2], 100.202f);
    EXPECT_EQ(set.rzeile.data[2][3], 0);
    EXPECT_EQ(set.rzeile.data[2][4], 0);
    ASSERT_EQ(reader.load_zeile(&set), 5);
    EXPECT_FLOAT_EQ(set.rzeile.headrow.reserve[2], 20);
    EXPECT_FLOAT_EQ(set.rzeile.data[1][4], 102.104f);
    EXPECT_EQ(reader.load_zeile(&set), -1);
    reader.fsimul.fclose();

    // Without the request a restart begins the file anew.
    arr.raw_pad_danz = 0;
    arr.scan_row_label = nullptr;
    const QString name = record(1, 3, {1, 2});
    EXPECT_EQ(replay(name, 3), (std::vector<float>{1, 2, -1}));
}

TEST_F(RawFileTest, WholeRingDumpsOldestFirst)
{
    make_set(aparaset, 1, 2, 4); // three ring positions
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    for (float c : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        fill_row(aparaset, c);
        arr.add_zeile(&aparaset);
    }
    arr.rawdat2 = path("ring.cir");
    EXPECT_EQ(arr.save_arr2(&aparaset), 0);
    EXPECT_FALSE(arr.fraw2.is_open());
    EXPECT_EQ(replay(arr.rawdat2, 4), (std::vector<float>{3, 4, 5, -1}));
}

// A circle file is written whole or not at all: under a full disk, a folder that takes no file
// or a missing folder it is said once with the reason, and an older file stays as it was.
TEST_F(RawFileTest, CircleFileWholeOrNotAtAll)
{
    make_set(aparaset, 2, 200, 4);
    ASSERT_TRUE(arr.init_arr1(&aparaset));
    for (float c : {1.0f, 2.0f, 3.0f}) {
        fill_row(aparaset, c);
        arr.add_zeile(&aparaset);
    }
    const std::vector<std::uint8_t> older{'o', 'l', 'd'};
    write_bytes(path("ring.cir"), older);
    sonavix_test::FileSizeLimit limit;
    const struct {
        const char* name;
        QString file;
        std::function<void()> fault;
        const char* reason;
    } cases[] = {
        {"full disk", path("ring.cir"), [&] { limit.set(1000); }, "File too large"},
        {"read-only folder", path("ring.cir"), [&] { write_denied_hook() = [](const QString&) { return true; }; }, "Permission denied"},
        {"missing folder", path("gone/ring.cir"), [] {}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        arr.rawdat2 = c.file;
        c.fault();
        EXPECT_EQ(arr.save_arr2(&aparaset), -1);
        limit.lift();
        write_denied_hook() = nullptr;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], ("circle file|circle file not saved to " + c.file + ": " + c.reason).toStdString());
        EXPECT_EQ(file_bytes(path("ring.cir")), older);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ring.cir"});
    }
}

} // namespace
