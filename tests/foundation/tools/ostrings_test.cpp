/*
 * Pins down the text helpers of ostring_tool by comparing their results with fixed expectations,
 * from replacing and splitting text to number and date conversion. Most helpers are called
 * statically, but number parsing needs an object, because each conversion leaves its success in
 * UOk. Two tests switch the process-wide default locale to German and set the C locale at their
 * end, so later tests don't inherit the decimal comma.
 */
#include "foundation/tools/bk_ostrings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(Ostring, Replacement)
{
    struct Case {
        // The searched text comes first and its replacement second, matching the argument order of
        // substitute.
        QString out, in, text, want;
    };
    for (const Case& c : {
             // A single pass would turn three backslashes into two; the expected single one
             // requires replacing until no pair is left.
             Case{"\\\\", "\\", "a\\\\\\b", "a\\b"}, // runs collapse to one
             Case{"//", "/", "/x////y//", "/x/y/"},
             Case{"a", "aa", "aba", "aabaa"},        // replacement holds the searched text: one pass
             Case{"ab", "xab", "abab", "xabxab"},
             Case{",", ".", "1,2,3", "1.2.3"},
             Case{"", "x", "abc", "abc"},
         })
        EXPECT_EQ(ostring_tool::substitute(c.out, c.in, c.text), c.want) << c.text.toStdString();

    EXPECT_EQ(ostring_tool::change_char(u'\\', u'/', "c:\\a\\b"), "c:/a/b");
    EXPECT_EQ(ostring_tool::change_ch2str(u'\r', "#", "a\rb\r"), "a#b#");
    EXPECT_EQ(ostring_tool::del_char(u'x', "xaxbx"), "ab");
    EXPECT_EQ(ostring_tool::kommazupunkt("1,5,6"), "1.5.6");
    EXPECT_EQ(ostring_tool::punkt2komma("1.5"), "1,5");
    const QString longtext = QString(" ab").repeated(100);
    EXPECT_EQ(ostring_tool::AlleLeerzEntf(longtext), QString("ab").repeated(100));
    EXPECT_EQ(ostring_tool::onlyerlaubt(QString::fromUtf8("a b-1.2,_Z\xC3\xBC!")), "ab-1.2,_Z");
    // The euro sign takes three bytes in UTF-8 but is one QChar, so it yields one underscore.
    EXPECT_EQ(ostring_tool::change_char2erlaubt(u'_', QString::fromUtf8("probe A/\xE2\x82\xAC")), "probe_A__");
}

TEST(Ostring, NextStringAndExtensions)
{
    // The call shortens its argument: the token and its separator are both removed. Without a
    // separator the text stays as it was, so a loop waiting for it to become empty would not end.
    QString t = "12;rest;more";
    EXPECT_EQ(ostring_tool::next_string(";", t), "12");
    EXPECT_EQ(t, "rest;more");
    QString none = "whole";
    EXPECT_EQ(ostring_tool::next_string(";", none), "whole");
    EXPECT_EQ(none, "whole");

    EXPECT_EQ(ostring_tool::delete_extension("/d/raw.barr"), "/d/raw");
    // The cut is at the first dot of the file name, not the last.
    EXPECT_EQ(ostring_tool::delete_extension("/d/raw.tar.gz"), "/d/raw");
    EXPECT_EQ(ostring_tool::delete_extension("/d.gz/raw.gz"), "/d.gz/raw"); // the folder keeps its dot
    EXPECT_EQ(ostring_tool::delete_extension("/d.x/raw"), "/d.x/raw");
}

TEST(Ostring, CharacterTests)
{
    EXPECT_TRUE(ostring_tool::Kleinbuchstabe(u'q'));
    // Unicode has control characters at 132 and 154, so QChar's own isLower and isUpper can't
    // replace these checks.
    EXPECT_TRUE(ostring_tool::Kleinbuchstabe(QChar(132)));
    EXPECT_FALSE(ostring_tool::Kleinbuchstabe(u'Q'));
    EXPECT_TRUE(ostring_tool::Grossbuchstabe(QChar(154)));
    EXPECT_TRUE(ostring_tool::Buchstabe(u'Z'));
    EXPECT_FALSE(ostring_tool::Buchstabe(u'5'));
    EXPECT_TRUE(ostring_tool::Ziffer(u'5'));
    // The bounds come first and the tested value last; the upper bound is included.
    EXPECT_TRUE(ostring_tool::IntRange(1, 3, 3));
    EXPECT_FALSE(ostring_tool::RealRange(1, 3, 3.0001));
}

TEST(Ostring, NumberConversionWithSuccessFlag)
{
    ostring_tool s;
    struct R {
        QString text;
        double value;
        bool ok;
    };
    // A failed conversion returns 0, so only UOk tells it from a real zero.
    for (const R& r : {R{"1,5", 1.5, true}, R{" 2.5e3 ", 2500, true}, R{"- 3", -3, true}, R{"", 0, false},
                       R{"abc", 0, false}, R{"1.2.3", 0, false}}) {
        EXPECT_EQ(s.StrTR(r.text), r.value) << r.text.toStdString();
        EXPECT_EQ(s.UOk, r.ok) << r.text.toStdString();
    }
    struct I {
        QString text;
        int value;
        bool ok;
    };
    // 40000 would fit an int but is refused, while -32768 passes. The first row follows a failed
    // conversion on the same object, so success must set UOk again.
    for (const I& r : {I{" 42 ", 42, true}, I{"-32768", -32768, true}, I{"4.0", 0, false}, I{"4,0", 0, false},
                       I{"40000", 0, false}, I{"x", 0, false}}) {
        EXPECT_EQ(s.StrTI(r.text), r.value) << r.text.toStdString();
        EXPECT_EQ(s.UOk, r.ok) << r.text.toStdString();
    }
}

TEST(Ostring, FixedNumberTextsIgnoreTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ostring_tool::rtstr(3.14159, 8, 2), "    3.14");
    // The width is a minimum: seven characters stay whole despite width 3.
    EXPECT_EQ(ostring_tool::rtstr(-1234.5, 3, 1), "-1234.5");
    EXPECT_EQ(ostring_tool::rtstr2(2.0, 3), "2.000");
    EXPECT_EQ(ostring_tool::rtstr1(1234.5678, 2), " 1.23E+03");
    // Rounding would give -2.000E-03.
    EXPECT_EQ(ostring_tool::rtstr1(-0.0019999, 3), "-1.999E-03"); // cut, not rounded
    EXPECT_EQ(ostring_tool::rtstr1(0.0, 1), " 0.0E+00");
    QLocale::setDefault(QLocale::c());
}

TEST(Ostring, DatesAndTimes)
{
    EXPECT_EQ(ostring_tool::getdatestr(QDate(2013, 3, 5)), "20130305");
    EXPECT_EQ(ostring_tool::gettimestr(QTime(7, 5, 9)), "070509");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* ok : {"5.3.2013", "05,03,2013", "05.03.13", ""}) {
        QString d = ok;
        EXPECT_TRUE(ostring_tool::check_date(d)) << ok;
    }
    QString bad = "31.02.2013";
    EXPECT_FALSE(ostring_tool::check_date(bad));
    // The argument is rewritten in place, with dots for commas.
    QString commas = "1,2,2000";
    ostring_tool::check_date(commas);
    EXPECT_EQ(commas, "1.2.2000");
    EXPECT_EQ(ostring_tool::sec_to_str(3723), "01:02:03");
    // Whole days drop out: 86460 seconds leave 60.
    EXPECT_EQ(ostring_tool::sec_to_str(86400 + 60), "00:01:00");
    QLocale::setDefault(QLocale::c());

    // A future date is moved back a century, so one year ahead becomes 99 years ago; past dates
    // stay.
    QDateTime future(QDate::currentDate().addYears(1), QTime(12, 0));
    QDateTime past(QDate(1999, 1, 2), QTime(3, 4));
    ostring_tool::check_date2000(future);
    ostring_tool::check_date2000(past);
    EXPECT_EQ(future.date(), QDate::currentDate().addYears(-99));
    EXPECT_EQ(past.date(), QDate(1999, 1, 2));
}

} // namespace
