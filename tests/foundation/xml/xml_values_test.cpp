// Value texts of the XML files: type names, numbers, dates, Base64.
#include "foundation/xml/k_XMLSerialize.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(XmlValues, TypeNamesReadBackAsTheLowestCode)
{
    EXPECT_EQ(type_name_of(3), "Integer");
    EXPECT_EQ(type_name_of(0x102), "String");
    EXPECT_EQ(type_name_of(14), "");
    EXPECT_EQ(type_code_of(QStringLiteral("string")), 0x100);
    EXPECT_EQ(type_code_of(QStringLiteral("DOUBLE")), 5);
    EXPECT_EQ(type_code_of(QStringLiteral("Enumeration")), 0);
}

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST(XmlValues, VariantsGetTheTypeCodeOfTheirKind)
{
    const struct {
        QVariant value;
        int code;
    } rows[] = {
        {QVariant(), 0},
        {QVariant::fromValue(nullptr), 1},
        {QVariant(short(-3)), 3},
        {QVariant(4u), 3},
        {QVariant(1.5f), 5},
        {QVariant(2.5), 5},
        {QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4))), 7},
        {QVariant(false), 11},
        {QVariant(qint64(1) << 40), 20},
        {QVariant(quint64(5)), 20},
        {QVariant(QStringLiteral("x")), 0x102},
        {QVariant(QStringList{QStringLiteral("a")}), 0x101},
    };
    for (const auto& r : rows)
        EXPECT_EQ(variant_code(r.value), r.code) << r.value.typeName();
}

TEST_F(CommaLocale, FloatsUseAPointAndReadBothSeparators)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"}, {-0.001, "-0.001"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"},
                 {1234567.0, "1234567"}, {0.1 + 0.2, "0.3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(float_to_xml(c.value), QLatin1String(c.text));
        EXPECT_DOUBLE_EQ(xml_to_float(QLatin1String(c.text)), std::stod(c.text)) << c.text;
    }
    EXPECT_DOUBLE_EQ(xml_to_float(QStringLiteral("12,5")), 12.5);
    EXPECT_TRUE(std::isnan(xml_to_float(float_to_xml(NAN))));
    EXPECT_EQ(xml_to_float(float_to_xml(-INFINITY)), -INFINITY);
    EXPECT_THROW(xml_to_float(QStringLiteral("12.5x")), EXSSerializationException);
    EXPECT_EQ(value_to_text(QVariant(12.5)), "12.5");
}

TEST(XmlValues, DatesCarryTheLocalOffset)
{
    const QDateTime t(QDate(2019, 5, 6), QTime(7, 8, 9, 10));
    {
        ScopedXmlZoneOffset zone(60);
        EXPECT_EQ(datetime_to_xml(t), "2019-05-06T07:08:09.010+01:00");
        EXPECT_EQ(xml_to_datetime(QStringLiteral("2019-05-06T07:08:09.010+01:00")), t);
    }
    {
        ScopedXmlZoneOffset zone(-210);
        EXPECT_EQ(datetime_to_xml(t), "2019-05-06T07:08:09.010-03:30");
    }
    {
        ScopedXmlZoneOffset zone(0);
        EXPECT_EQ(datetime_to_xml(t), "2019-05-06T07:08:09.010Z");
    }
    ScopedXmlZoneOffset zone(120);
    EXPECT_EQ(xml_to_datetime(QStringLiteral("2019-05-06T07:08:09.010+01:00")), t.addSecs(3600));
    EXPECT_EQ(xml_to_datetime(QStringLiteral("2019-05-06T07:08:09.010Z")), t);
    EXPECT_EQ(xml_to_datetime(QStringLiteral("2019-05-06")), QDateTime(QDate(2019, 5, 6), QTime(0, 0)));
    EXPECT_EQ(xml_to_datetime(QStringLiteral("2019-05-06T07:08:09")), t.addMSecs(-10));
}

TEST(XmlValues, BadDatesGiveTheProgramsTexts)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"2019-05-06T07:08", "'07:08' ist keine gültige Uhrzeit"},
        {"19-05-06T07:08:09", "'19-05-06' ist kein gültiges Datum"},
        {"19-05-06T07:xx:09", "'19-05-06 07:xx:09' ist keine gültige Datums- und Uhrzeitangabe"},
        {"2019-05-06T07:08:09.", "'07:08:09.' ist keine gültige Uhrzeit"},
        {"2019-05-06T07:08:x9", "'07:08:x9' ist keine gültige Uhrzeit"},
        {"2019-13-06T07:08:09", "'2019-13-06' ist kein gültiges Datum"},
    };
    for (const auto& c : cases) {
        try {
            xml_to_datetime(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const EXSDateTimeException& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8(c.message));
        }
    }
}

TEST(XmlValues, Base64BreaksLinesAfter76Characters)
{
    QByteArray bytes(100, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37);
    const QString text = base64_encode_text(bytes);
    ASSERT_EQ(text.size(), 136 + 2);
    EXPECT_EQ(text.mid(76, 2), "\r\n");
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_EQ(base64_decode_text(text), bytes);
    // 57 bytes make exactly one line, which then ends with CR LF.
    EXPECT_TRUE(base64_encode_text(bytes.left(57)).endsWith(QStringLiteral("\r\n")));
    // Characters outside the alphabet are skipped; padding ends a group.
    EXPECT_EQ(base64_decode_text(QStringLiteral(" QU\r\nJD\t!")), "ABC");
    EXPECT_EQ(base64_decode_text(QStringLiteral("QQ==QkM=")), "ABC");
    EXPECT_EQ(base64_decode_text(QString()), "");
}

TEST(XmlValues, TextsConvertByTypeCode)
{
    EXPECT_EQ(text_to_value(QStringLiteral("-16777201"), 3), QVariant(-16777201));
    EXPECT_EQ(text_to_value(QStringLiteral("4294967295"), 3), QVariant(-1));
    EXPECT_THROW(text_to_value(QStringLiteral("12a"), 3), EXSSerializationException);
    EXPECT_THROW(text_to_value(QStringLiteral("99999999999"), 3), EXSSerializationException);
    EXPECT_EQ(text_to_value(QStringLiteral("9000000000"), 20), QVariant(9000000000LL));
    // Strings go through 8 bits: Latin-1 survives, the rest does not.
    EXPECT_EQ(text_to_value(QStringLiteral("µs Ω"), 0x100).toString(), QStringLiteral("µs ?"));
    EXPECT_EQ(value_to_text(QVariant(true)), "True");
    EXPECT_EQ(value_to_text(QVariant()), "");
}

} // namespace
