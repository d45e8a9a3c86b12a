/*
 * The tests turn raw recordings into text and compare the result byte for byte with expected
 * strings or with an earlier conversion. Each one first writes a small recording through the ring
 * object's own save call and closes it. It then hands the file name to the conversion, which puts
 * its output beside the recording under the same name plus ".txt". The default locale is
 * process-wide and decides the decimal separator, so tests that compare literal numbers set it
 * first. The later tests run the conversion beside a replay of the same file and against failing
 * writes.
 */
#include "raw_fixture.h"

#include "instrument/raw/raw_text.h"
#include "platform/files/whole_file.h"
#include "tests/file_size_limit.h"

#include <QDir>
#include <QLocale>
#include <QTimer>

namespace {

QString text_of(const QString& name)
{
    // A file that cannot be opened yields no bytes, so a missing text reads as an empty string and
    // fails the comparison that follows.
    const auto b = file_bytes(name);
    return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

class TextTest : public RawTest {
protected:
    void TearDown() override
    {
        // The default locale outlives the fixture, so it is put back here even when a failed
        // assertion leaves a test early in German.
        QLocale::setDefault(QLocale::c());
        RawTest::TearDown();
    }
    // Two channels of two samples, one row.
    QString two_channel_file()
    {
        make_set(aparaset, 2, 2, 3);
        arr.rawdat = path("two.barr");
        aparaset.rzeile.headrow.trig_delay = 10;
        aparaset.rzeile.headrow.allz = 7;
        aparaset.rzeile.headrow.runtime = 1234.5f;
        aparaset.rzeile.data[1] = {0.5f, -1.0f};
        aparaset.rzeile.data[2] = {0.0f, 123456.7f};
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a QString.
        EXPECT_TRUE(arr.save_zeile(&aparaset));
        arr.close_files();
        return arr.rawdat;
    }
    TOrviarr arr;
};

TEST_F(TextTest, NumberFormats)
{
    QLocale::setDefault(QLocale::c());
    // p bounds the significant digits and d gives the decimals. 1234.5678 with p = 4 and d = 2 is
    // rounded to 1235 and written 1235.00, while 10000 needs five digits and turns to 1.000E+04. A
    // value that rounds to zero loses its minus sign.
    const struct {
        double v;
        int p, d;
        const char* text;
    } fixed[] = {
        {128, 4, 0, "128"},     {-12, 4, 0, "-12"},   {166.7, 4, 0, "167"},
        {10000, 4, 0, "1.000E+04"}, {-0.2, 4, 0, "0"}, {16777215, 12, 0, "16777215"},
        {1234.5, 20, 2, "1234.50"}, {1234.5678, 4, 2, "1235.00"},
    };
    for (const auto& c : fixed)
        EXPECT_EQ(raw_fixed(c.v, c.p, c.d).toStdString(), c.text) << c.v;
    EXPECT_EQ(raw_exp(0.5).toStdString(), "5.00000E-01");
    EXPECT_EQ(raw_exp(-123456.7).toStdString(), "-1.23457E+05");
    EXPECT_EQ(raw_exp(1e-120).toStdString(), "1.00000E-120");
    EXPECT_EQ(raw_exp(std::nan("")).toStdString(), "NAN");
    // Only the decimal separator follows the locale: 1234.5 gets a comma but no grouping point
    // between the thousands.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(raw_fixed(1234.5, 20, 2).toStdString(), "1234,50");
    EXPECT_EQ(raw_exp(0.5).toStdString(), "5,00000E-01");
}

TEST_F(TextTest, ConversionWritesEveryChannelOfTheFile)
{
    QLocale::setDefault(QLocale::c());
    const QString name = two_channel_file();
    // One channel of five samples contradicts the file's two of two, so the expected text appears
    // only if the layout comes from the file's own header.
    make_set(aparaset, 1, 5, 3); // the current set has one channel
    arr.simdat = "current.barr";
    arr.simrepeat = true;
    ASSERT_TRUE(arr.convert2ascii(name, ";"));
    EXPECT_EQ(arr.simdat, "current.barr");
    EXPECT_TRUE(arr.simrepeat);
    EXPECT_FALSE(arr.fsimul.is_open());

    // The loop appends "-1;" to "-12;" to the 20 leading fields, which makes 32 header fields.
    QString head2 = "3;2;0;0;0;0;0;0;0;0;0;2;2;3;0;0;0;0;0;0;";
    for (int i = 1; i <= 12; ++i)
        head2 += QString("-%1;").arg(i);
    const QString expected = "128;64;\r\n" + head2 + "end_head\r\n" +
                             "10;0;0;0;0;7;0;1234.50;0.00000E+00;0.00000E+00;"
                             "-1.00000E+00;-2.00000E+00;-3.00000E+00;-4.00000E+00;-5.00000E+00;-6.00000E+00;end_row;"
                             "5.00000E-01;-1.00000E+00;end_cha1;0.00000E+00;1.23457E+05;end_cha2;\r\n";
    EXPECT_EQ(text_of(name + ".txt").toStdString(), expected.toStdString());
}

TEST_F(TextTest, ConversionUsesTheLocaleSeparatorAndRefusesBadFiles)
{
    const QString name = two_channel_file();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(arr.convert2ascii(name, ";"));
    EXPECT_TRUE(text_of(name + ".txt").contains("1234,50;0,00000E+00;"));

    // Whole rows only: a cut last row is not converted, and the caller learns it.
    bool cut = true;
    // cut starts as true, so the check below passes only if the conversion itself writes false for
    // a whole file.
    ASSERT_TRUE(arr.convert2ascii(name, ";", &cut));
    EXPECT_FALSE(cut);
    const QString whole_text = text_of(name + ".txt");
    const auto one_row = file_bytes(name);
    auto two_rows = one_row;
    // The bytes from 136 on are the row; appending them again gives a recording of one header and
    // two rows.
    two_rows.insert(two_rows.end(), one_row.begin() + 136, one_row.end());
    // The two extremes of a cut: a single byte of the second row, and all of it but the last byte.
    // Both must give the text of the first row alone.
    for (std::size_t cut_at : {one_row.size() + 1, two_rows.size() - 1}) {
        SCOPED_TRACE(cut_at);
        write_bytes(name, std::vector<std::uint8_t>(two_rows.begin(), two_rows.begin() + static_cast<std::ptrdiff_t>(cut_at)));
        ASSERT_TRUE(arr.convert2ascii(name, ";", &cut));
        EXPECT_TRUE(cut);
        EXPECT_EQ(text_of(name + ".txt"), whole_text);
    }
    // The conversion reports the cut itself: no replay message.
    EXPECT_TRUE(messages.empty());

    write_bytes(path("junk.barr"), {1, 2, 3});
    QString why;
    EXPECT_FALSE(arr.convert2ascii(path("junk.barr"), ";", nullptr, &why));
    EXPECT_FALSE(QFile::exists(path("junk.barr.txt")));
    EXPECT_TRUE(why.startsWith("unable to load " + path("junk.barr"))) << why.toStdString();
}

} // namespace

namespace {

// The ring replays the very file being converted, rewinding at its end ("repeat simulation"),
// on a timer that runs inside the conversion's message processing; the control window turns
// the rewind back on with every parameter change. The text holds the recording once.
TEST_F(TextTest, ConversionReadsTheFileOnceWhileTheRingReplaysIt)
{
    QLocale::setDefault(QLocale::c());
    make_set(aparaset, 1, 4, 3);
    arr.rawdat = path("rec.barr");
    for (int r = 0; r < 5; ++r) {
        fill_row(aparaset, float(r * 2));
        ASSERT_TRUE(arr.save_zeile(&aparaset));
    }
    arr.close_files();
    const QString name = arr.rawdat;
    // This undisturbed run is the reference for the one made during the replay.
    ASSERT_TRUE(arr.convert2ascii(name, ";"));
    const QString alone = text_of(name + ".txt");
    ASSERT_EQ(alone.count("end_row"), 5);

    arr.simdat = name;
    arr.simrepeat = true;
    // The replay loads its rows into a set of its own, already sized for this file.
    r_paraset replay = aparaset;
    int steps = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        arr.simrepeat = steps < 10000; // a bound, so that a conversion that never ends fails
        arr.load_zeile(&replay);
        ++steps;
    });
    // A zero interval fires on each pass of event processing, so the replay advances whenever the
    // conversion processes messages.
    t.start(0);
    ASSERT_TRUE(arr.convert2ascii(name, ";"));
    t.stop();
    EXPECT_LT(steps, 10000);
    // Without a single replay step inside the conversion, the equality below would prove nothing
    // about the two running together.
    EXPECT_GT(steps, 0);
    EXPECT_EQ(text_of(name + ".txt"), alone);
    // The replay went on with its own position and rewinds.
    EXPECT_TRUE(arr.fsimul.is_open());
    EXPECT_EQ(arr.simdat, name);
}

// Full disk, read-only or missing folder: no text file (an older one stays as it was), and the
// reason is given.
TEST_F(TextTest, ConversionWritesTheTextWholeOrNotAtAll)
{
    const QString name = two_channel_file();
    const QByteArray older = "older text\r\n";
    {
        QFile f(name + ".txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    sonavix_test::FileSizeLimit limit;
    QString why;
    // The first two lines take 98 bytes, so a limit of 100 stops the write just inside the row
    // line. It is set after the recording and the older text are on disk, and lifted before the
    // results are checked.
    limit.set(100);
    EXPECT_FALSE(arr.convert2ascii(name, ";", nullptr, &why));
    limit.lift();
    EXPECT_EQ(why.toStdString(), ("ASCII file not saved to " + name + ".txt: File too large").toStdString());
    write_denied_hook() = [](const QString& p) { return p.endsWith(".txt"); };
    EXPECT_FALSE(arr.convert2ascii(name, ";", nullptr, &why));
    // The hook is global, so it is emptied right after the call.
    write_denied_hook() = {};
    EXPECT_TRUE(why.endsWith(": Permission denied")) << why.toStdString();
    QFile f(name + ".txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), older);
    // Hidden files are listed too, so a temporary file left by a failed write would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"two.barr", "two.barr.txt"}));
}

} // namespace
