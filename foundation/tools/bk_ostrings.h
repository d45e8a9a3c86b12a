#pragma once
// String helpers for file names, ini values and number texts. Every operation returns a new
// string; only arguments passed by reference change.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

class ostring_tool {
public:
    bool UOk = false; // success of the last StrTI / StrTR

    static QString change_char(QChar ch1, QChar ch2, const QString& instr);
    static QString change_ch2str(QChar ch1, const QString& str2, const QString& instr);
    // Replaces subout by subin until none is left; when subin could bring subout back (it is
    // not shorter), one pass from left to right, so the call always ends.
    static QString substitute(const QString& subout, const QString& subin, const QString& instr);
    static QString del_char(QChar ch, const QString& instr);
    static QString kommazupunkt(const QString& dat);
    static QString punkt2komma(const QString& dat);
    static QString AlleLeerzEntf(const QString& St);
    static bool erlaubt(QChar c); // , - . 0-9 A-Z a-z _
    static QString onlyerlaubt(const QString& instr);
    static QString change_char2erlaubt(QChar ch2, const QString& instr);
    static QString next_string(const QString& tz, QString& tmp);
    static QString delete_extension(const QString& dat);

    static bool IntRange(long long Min, long long Max, long long Zahl) { return Min <= Zahl && Zahl <= Max; }
    static bool RealRange(double Min, double Max, double Zahl) { return Min <= Zahl && Zahl <= Max; }
    static bool Kleinbuchstabe(QChar ch);
    static bool Grossbuchstabe(QChar ch);
    static bool Buchstabe(QChar ch) { return Kleinbuchstabe(ch) || Grossbuchstabe(ch); }
    static bool Ziffer(QChar ch) { return ch >= u'0' && ch <= u'9'; }

    double StrTR(const QString& St);
    int StrTI(const QString& St);
    static QString rtstr(double Zahl, int width, int dec);
    static QString rtstr1(double Zahl, int num);
    static QString rtstr2(double Zahl, int Nach);

    static bool check_date(QString& dat);
    static QString getdatestr(const QDate& adate);
    static QString gettimestr(const QTime& atime);
    static QString sec_to_str(double seczeit);
    static void check_date2000(QDateTime& dt);
};

extern ostring_tool ostring;
