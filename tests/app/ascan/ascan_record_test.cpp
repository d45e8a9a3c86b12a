// A-scan recordings: file name, header and record lines, the golden file under a fixed clock
// in a "," and a "." locale, and the page's recorder (start, timer ticks, stop, failures).
#include "app/ascan/ascan_record.h"
#include "foundation/tools/bk_fileseam.h"

#include "ascan_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks A-scan recordings on three levels: the text functions for name, header and record line,
// the recorder writing whole files that are compared byte by byte, and the page with its button,
// timer and panel header. The recorder asks a replaceable static clock for the time, so
// FixedRecordClock makes file names and record times predictable, while LocaleGuard chooses the
// number and time format. Both must be in place before a recording starts. This moment lies after
// noon, so 24-hour and 12-hour formats give different text.
const QDateTime fixed_moment(QDate(2026, 12, 14), QTime(22, 58, 1));

// The recorder's wall clock fixed for a test.
class FixedRecordClock {
public:
    explicit FixedRecordClock(const QDateTime& t) : saved_(Tascan_recorder::time_source)
    {
        // The clock looks at the member now on each call, so a test moves time by assigning to it.
        // The function holds this object's address, so the object must stay where it is while it
        // is installed.
        Tascan_recorder::time_source = [this] { return now; };
        now = t;
    }
    // Putting the former source back is required, as the installed function would otherwise refer
    // to a destroyed object.
    ~FixedRecordClock() { Tascan_recorder::time_source = saved_; }
    QDateTime now;

private:
    std::function<QDateTime()> saved_;
};

QByteArray file_bytes(const QString& name)
{
    QFile f(name);
    // Read without text mode, so CR LF arrives unchanged. A file that cannot be opened gives the
    // same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    // Returns to English (United States) and not to the locale found before, so guards are meant
    // to be used one after the other, not nested.
    ~LocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

TEST(AscanRecordText, NameHasAFixedLayoutWhateverTheLocale)
{
    for (const QLocale& l : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::Dutch, QLocale::Netherlands)}) {
        LocaleGuard g(l);
        const QString name = ascan_record_name(fixed_moment);
        EXPECT_EQ(name, QStringLiteral("as_14.12.2026-22.58.01.dat")) << l.name().toStdString();
        // A slash from a locale's date format would be taken as a folder separator.
        EXPECT_FALSE(name.contains(u'/'));
    }
    // Single digits are padded to two, and the day stands before the month.
    EXPECT_EQ(ascan_record_name(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))), QStringLiteral("as_02.01.2027-03.04.05.dat"));
}

TEST(AscanRecordText, HeaderAndFieldCount)
{
    EXPECT_EQ(ascan_record_header(QStringLiteral(";")), QStringLiteral("time;counts;x0;dx;y0;y1;..."));
    // One element more than the count of 500 used below, so the count and not the array size must
    // decide how many values are written.
    Arrsingle x(501), hf(501, 0.25f);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.02f * float(i);
    const QString line = ascan_record_line(QTime(1, 2, 3), 500, x, hf, QStringLiteral(";"));
    // Time, count, x0 and dx make 4 fields, the 500 values make 504, and each one is closed by its
    // own separator.
    EXPECT_EQ(line.count(u';'), 504);
    EXPECT_TRUE(line.endsWith(u';'));
    EXPECT_EQ(line.split(u';').size(), 505); // 504 fields and the empty rest after the last ";"
    // A count beyond the arrays is clipped to them.
    EXPECT_EQ(ascan_record_line(QTime(1, 2, 3), 9000, x, hf, QStringLiteral(";")).count(u';'), 4 + 501);
}

struct GoldenCase {
    QLocale locale;
    QByteArray expected;
};

TEST(AscanRecordFile, GoldenFileUnderAFixedClock)
{
    // Starts at 0.5 in steps of 0.1, which the record shows as x0 = 5.000E-01 and dx = 1.000E-01.
    const Arrsingle x = {0.5f, 0.6f, 0.7f, 0.8f};
    // 12345 lies exactly between 1.234E+04 and 1.235E+04 and is expected to go up; rounding halves
    // to the even digit would give 1.234E+04. The 7 must not appear, since only 3 values are
    // recorded.
    const Arrsingle hf = {0.0123f, -1.0f, 12345.0f, 7.0f};
    const GoldenCase cases[] = {
        {QLocale(QLocale::German, QLocale::Germany),
         "time;counts;x0;dx;y0;y1;...\r\n"
         "22:58:01;3;5,000E-01;1,000E-01;1,230E-02;-1,000E+00;1,235E+04;\r\n"
         "22:58:11;3;5,000E-01;1,000E-01;1,230E-02;-1,000E+00;1,235E+04;\r\n"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "time;counts;x0;dx;y0;y1;...\r\n"
         "10:58:01 PM;3;5.000E-01;1.000E-01;1.230E-02;-1.000E+00;1.235E+04;\r\n"
         "10:58:11 PM;3;5.000E-01;1.000E-01;1.230E-02;-1.000E+00;1.235E+04;\r\n"},
    };
    for (const GoldenCase& c : cases) {
        LocaleGuard g(c.locale);
        // A fresh folder for each locale, because the fixed clock gives both recordings the same
        // file name.
        QTemporaryDir dir;
        FixedRecordClock clock(fixed_moment);
        Tascan_recorder r;
        ASSERT_TRUE(r.start(dir.path()));
        EXPECT_EQ(QFileInfo(r.file_name()).fileName(), QStringLiteral("as_14.12.2026-22.58.01.dat"));
        EXPECT_TRUE(r.write_record(3, x, hf));
        // Only the record's time moves on to 22:58:11; the file keeps the name it got at the
        // start.
        clock.now = fixed_moment.addSecs(10);
        EXPECT_TRUE(r.write_record(3, x, hf));
        EXPECT_EQ(r.count, 2);
        r.stop();
        // A write after stop is refused, and the comparison below shows that it left nothing in
        // the file.
        EXPECT_FALSE(r.write_record(3, x, hf));
        // One byte per character, CR LF; the time of day in the locale's own format.
        EXPECT_EQ(file_bytes(dir.filePath(QStringLiteral("as_14.12.2026-22.58.01.dat"))), c.expected)
            << c.locale.name().toStdString();
    }
}

// The page's recorder: "start autosave" writes the header and one record at once, each tick
// one more, release closes; a file that cannot be created leaves the button up.
class AscanRecorderPage : public AscanPageTest {
protected:
    void SetUp() override
    {
        // The base class builds the page, so this has to come before the folder is set on it.
        AscanPageTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        page->autosave_folder = dir.path();
        synthetic_ascan(1000);
    }
    QString record_file() const { return dir.filePath(QStringLiteral("as_14.12.2026-22.58.01.dat")); }
    // The text ends with CR LF, so the empty piece behind it is skipped; a missing file gives an
    // empty list.
    QStringList lines() const { return QString::fromLatin1(file_bytes(record_file())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    QTemporaryDir dir;
    // Members outlive TearDown, so the fixed time still holds while the page is being deleted.
    FixedRecordClock clock{fixed_moment};
};

TEST_F(AscanRecorderPage, StartTicksAndStop)
{
    page->ev_autosave->set_value(20);
    page->fb_autosave->doclick();
    ASSERT_TRUE(page->fb_autosave->Down());
    EXPECT_EQ(page->fb_autosave->Caption(), QStringLiteral("Stop autosave"));
    EXPECT_TRUE(page->autosavetimer->isActive());
    // The field is in seconds and the timer in milliseconds: 20 becomes 20000.
    EXPECT_EQ(page->autosavetimer->interval(), 20000);
    EXPECT_EQ(page->cp_autosave->headercaption(), QStringLiteral("saved = 1"));

    // A tick while single shots are shown lets the measurement go on.
    page->cb_singleshot->setChecked(true);
    // The handler is called directly, so the test does not wait 20 seconds; the clock stands still
    // and both records carry the same time.
    page->autosavetimerTimer();
    EXPECT_FALSE(page->cb_singleshot->isChecked());
    EXPECT_TRUE(page->bf_singleshot->Down());
    EXPECT_EQ(page->cp_autosave->headercaption(), QStringLiteral("saved = 2"));

    const QStringList l = lines();
    // The header, the record written at the start and the one from the tick.
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], QStringLiteral("time;counts;x0;dx;y0;y1;..."));
    EXPECT_EQ(l[1].count(u';'), 1004);
    // The first value is zero because the synthetic burst starts with sin(0); x0 = 0 and dx = 0.02
    // come from the fixture's sample axis.
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("10:58:01 PM;1000;0.000E+00;2.000E-02;0.000E+00;")));

    page->fb_autosave->doclick();
    EXPECT_FALSE(page->fb_autosave->Down());
    EXPECT_FALSE(page->autosavetimer->isActive());
    EXPECT_EQ(page->fb_autosave->Caption(), QStringLiteral("Start autosave"));
    EXPECT_EQ(page->cp_autosave->headercaption(), QStringLiteral("scan auto save"));
    // A late tick after the stop must only report the closed file; the line count below stays at
    // 3.
    page->autosavetimerTimer();
    EXPECT_EQ(page->cp_autosave->headercaption(), QStringLiteral("save file not open !!!"));
    EXPECT_EQ(lines().size(), 3);
}

TEST_F(AscanRecorderPage, ZeroSecondsWritesNoTimedRecords)
{
    page->ev_autosave->set_value(0);
    page->fb_autosave->doclick();
    EXPECT_TRUE(page->fb_autosave->Down());
    EXPECT_FALSE(page->autosavetimer->isActive());
    // A new interval takes effect during a running recording: going from 0 to 10 starts the timer
    // without another click.
    page->ev_autosave->set_value(10);
    EXPECT_TRUE(page->autosavetimer->isActive());
    EXPECT_EQ(page->autosavetimer->interval(), 10000);
    page->fb_autosave->doclick();
}

TEST_F(AscanRecorderPage, FileThatCannotBeCreatedLeavesTheButtonUp)
{
    write_denied_hook() = [](const QString&) { return true; };
    page->fb_autosave->doclick();
    // Taken back at once, since the hook is global and would also deny files to whatever runs
    // next.
    write_denied_hook() = nullptr;
    EXPECT_FALSE(page->fb_autosave->Down());
    EXPECT_FALSE(page->autosavetimer->isActive());
    EXPECT_EQ(page->fb_autosave->Caption(), QStringLiteral("Start autosave"));
    EXPECT_FALSE(QFile::exists(record_file()));
    page->autosavetimerTimer();
    EXPECT_EQ(page->cp_autosave->headercaption(), QStringLiteral("save file not open !!!"));
}
