#include "raw_fixture.h"

#include "instrument/raw/raw_text.h"

#include <QLocale>

namespace {

QString text_of(const QString& name)
{
    const auto b = file_bytes(name);
    return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

class TextTest : public RawTest {
protected:
    void TearDown() override
    {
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
        EXPECT_TRUE(arr.save_zeile(&aparaset));
        arr.close_files();
        return arr.rawdat;
    }
    TOrviarr arr;
};

TEST_F(TextTest, NumberFormats)
{
    QLocale::setDefault(QLocale::c());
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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(raw_fixed(1234.5, 20, 2).toStdString(), "1234,50");
    EXPECT_EQ(raw_exp(0.5).toStdString(), "5,00000E-01");
}

TEST_F(TextTest, ConversionWritesEveryChannelOfTheFile)
{
    QLocale::setDefault(QLocale::c());
    const QString name = two_channel_file();
    make_set(aparaset, 1, 5, 3); // the current set has one channel
    arr.simdat = "current.barr";
    arr.simrepeat = true;
    ASSERT_TRUE(arr.convert2ascii(name, ";"));
    EXPECT_EQ(arr.simdat, "current.barr");
    EXPECT_TRUE(arr.simrepeat);
    EXPECT_FALSE(arr.fsimul.is_open());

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
    ASSERT_TRUE(arr.convert2ascii(name, ";", &cut));
    EXPECT_FALSE(cut);
    const QString whole_text = text_of(name + ".txt");
    const auto one_row = file_bytes(name);
    auto two_rows = one_row;
    two_rows.insert(two_rows.end(), one_row.begin() + 136, one_row.end());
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
    EXPECT_FALSE(arr.convert2ascii(path("junk.barr"), ";"));
    EXPECT_FALSE(QFile::exists(path("junk.barr.txt")));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("unable to load"), std::string::npos);
}

} // namespace
