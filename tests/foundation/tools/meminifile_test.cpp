#include "foundation/tools/bk_meminifile.h"
#include "platform/files/whole_file.h"
#include "tests/file_size_limit.h"
#include "tests/foundation/tools/file_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

class MemIni : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(MemIni, ParsesAndWritesBackInOrder)
{
    // LF and CRLF lines, blanks around keys, a tab value and a blank-led value, a comment,
    // and a second block of a section spelled in other case.
    const QString p = file("a.ini");
    spit(p, "[f_main]\n Top = 10\r\nexptz=\t\r\n; note\nCap= lead\n[Export]\nx=1\n[F_MAIN]\nLeft=3\n");
    TBmeminifile ini(p);
    EXPECT_EQ(ini.ReadString("F_Main", "TOP", "d"), " 10");
    EXPECT_EQ(ini.ReadString("f_main", "exptz", "d"), "\t");
    EXPECT_EQ(ini.ReadString("f_main", "cap", "d"), " lead");
    EXPECT_EQ(ini.ReadString("f_main", "left", "d"), "3");
    EXPECT_EQ(ini.ReadString("f_main", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("nosection", "Top", "d"), "d");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"f_main", "Export"}));
    EXPECT_EQ(ini.ReadSection("F_MAIN"), (QStringList{"Top", "exptz", "Cap", "Left"}));

    ini.WriteString("F_MAIN", "top", "11"); // replaces in place, keeps the stored key's spelling
    ini.WriteString("new", "k", "");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(slurp(p), QByteArray("[f_main]\r\nTop=11\r\nexptz=\t\r\n; note\r\nCap= lead\r\nLeft=3\r\n\r\n"
                                   "[Export]\r\nx=1\r\n\r\n[new]\r\nk=\r\n\r\n"));
    TBmeminifile again(p);
    EXPECT_EQ(again.ReadString("new", "k", "d"), ""); // a stored empty value is not the default
    EXPECT_EQ(again.GetStrings(), ini.GetStrings());
}

// The writer ends every file with a line break: a file without one was cut short (or edited by
// hand). What it holds loads all the same, its last line included.
TEST_F(MemIni, FileEndingInTheMiddleOfALineIsCutShort)
{
    const struct {
        const char* bytes;
        bool cut;
        const char* last; // value of [s] b, "d" when missing
    } rows[] = {
        {"[s]\r\na=1\r\nb=2\r\n", false, "2"},
        {"[s]\na=1\nb=2\n", false, "2"},
        {"", false, "d"},
        {"[s]\r\na=1\r\nb=2", true, "2"},   // no final line break
        {"[s]\r\na=1\r\nb=2\r", true, "2"}, // cut between CR and LF
        {"[s]\r\na=1\r\nb", true, "d"},     // cut inside the key
        {"[s]\r\na=1\r\n[t", true, "d"},    // cut inside a section header
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        const QString p = file("c.ini");
        spit(p, r.bytes);
        TBmeminifile ini(p);
        EXPECT_EQ(ini.cut_short(), r.cut);
        EXPECT_EQ(TBmeminifile::ends_mid_line(QByteArray(r.bytes)), r.cut);
        EXPECT_EQ(ini.ReadString("s", "b", "d"), r.last);
        EXPECT_EQ(ini.ReadString("s", "a", "d"), std::strlen(r.bytes) > 0 ? "1" : "d");
        EXPECT_EQ(slurp(p), QByteArray(r.bytes)); // reading never writes
    }
    EXPECT_FALSE(TBmeminifile(file("none.ini")).cut_short());
}

TEST_F(MemIni, EncodingUtf8WithLatin1Fallback)
{
    const QString u = file("u.ini");
    spit(u, "\xEF\xBB\xBF[s]\r\npath=/home/j\xC3\xBCrgen\r\n");
    EXPECT_EQ(TBmeminifile(u).ReadString("s", "path", ""), QString::fromUtf8("/home/j\xC3\xBCrgen"));

    const QString l = file("l.ini"); // written by the Windows version: one byte per character
    spit(l, "[s]\r\nname=M\xFC\x6Cler\r\n");
    TBmeminifile ini(l);
    EXPECT_EQ(ini.ReadString("s", "name", ""), QString::fromUtf8("M\xC3\xBCller"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(slurp(l), QByteArray("[s]\r\nname=M\xC3\xBCller\r\n\r\n"));
}

TEST_F(MemIni, ByteOrderMarkInsideTheFileIsNoText)
{
    // A mark not at the very start (two files joined, a mark after a blank line) hides no
    // section header or key, and writing the file back and reading it again changes nothing.
    for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[s]\r\nk=1\r\n"),
                                    QByteArray("\r\n\xEF\xBB\xBF[s]\r\nk=1\r\n"),
                                    QByteArray("[t]\r\n\xEF\xBB\xBF\xEF\xBB\xBF[s]\r\nk=1\r\n"),
                                    QByteArray("\xEF\xBB\xBF[s]\r\n\xEF\xBB\xBFk=1\r\n"),
                                    QByteArray(" \xEF\xBB\xBF[s]\r\n\r\xEF\xBB\xBFk \xEF\xBB\xBF=1\r\n")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString p = file("bom.ini");
        spit(p, bytes);
        TBmeminifile ini(p);
        EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);
        const QStringList lines = ini.GetStrings();
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(TBmeminifile(p).GetStrings(), lines);
    }
}

TEST_F(MemIni, IntegersBooleansAndSectionEdits)
{
    TBmeminifile ini(QString{});
    ini.WriteBool("s", "on", true);
    ini.WriteBool("s", "off", false);
    ini.WriteInteger("s", "n", -42);
    ini.WriteString("s", "hex", "$1F");
    ini.WriteString("s", "junk", "12abc");
    EXPECT_EQ(ini.ReadSectionValues("s"), (QStringList{"on=1", "off=0", "n=-42", "hex=$1F", "junk=12abc"}));
    EXPECT_TRUE(ini.ReadBool("s", "on", false));
    EXPECT_FALSE(ini.ReadBool("s", "off", true));
    EXPECT_TRUE(ini.ReadBool("s", "missing", true));
    EXPECT_EQ(ini.ReadInteger("s", "n", 0), -42);
    EXPECT_EQ(ini.ReadInteger("s", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("s", "junk", 7), 7);
    EXPECT_TRUE(ini.ValueExists("S", "N"));
    ini.DeleteKey("s", "N");
    EXPECT_FALSE(ini.ValueExists("s", "n"));
    ini.EraseSection("S");
    EXPECT_FALSE(ini.SectionExists("s"));
    EXPECT_FALSE(ini.UpdateFile()); // nameless: nothing to write to
}

TEST_F(MemIni, ReadFloatAcceptsEitherSeparatorUnderEitherLocale)
{
    for (const QLocale& loc : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(loc.name().toStdString());
        QLocale::setDefault(loc);
        TBmeminifile ini(QString{});
        ini.WriteString("s", "comma", "3,5");
        ini.WriteString("s", "point", "3.5");
        ini.WriteString("s", "exp", "1,5E3");
        ini.WriteString("s", "bad", "abc");
        EXPECT_EQ(ini.ReadFloat("s", "comma", 0), 3.5);
        EXPECT_EQ(ini.ReadFloat("s", "point", 0), 3.5);
        EXPECT_EQ(ini.ReadFloat("s", "exp", 0), 1500.0);
        EXPECT_EQ(ini.ReadFloat("s", "missing", -2.25), -2.25);
        EXPECT_THROW(ini.ReadFloat("s", "bad", 1), EConvertError);

        // A stored text equal to the default's own text gives the default bit for bit,
        // though the text alone would convert to a neighbouring double.
        const double d = 0.1 + 0.2;
        ini.WriteFloat("s", "d", d);
        double back = ini.ReadFloat("s", "d", d);
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
        EXPECT_NE(ini.ReadFloat("s", "d", 0.3 + 1e-9), d);
    }
}

TEST_F(MemIni, WriteFloatUsesLocaleSeparatorWithoutGrouping)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TBmeminifile ini(QString{});
    ini.WriteFloat("s", "a", 1234567.5);
    EXPECT_EQ(ini.ReadString("s", "a", ""), "1234567,5");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ini.ReadFloat("s", "a", 0), 1234567.5);
}

TEST_F(MemIni, RegTalign)
{
    TBmeminifile ini(QString{});
    ini.WriteString("f", "caps", "ALRIGHT");
    ini.WriteString("f", "other", "alMiddle");
    EXPECT_EQ(ini.reg_talign(false, "f", "caps", TAlign::alTop), TAlign::alRight);
    EXPECT_EQ(ini.reg_talign(false, "f", "other", TAlign::alBottom), TAlign::alBottom);
    EXPECT_EQ(ini.reg_talign(false, "f", "missing", TAlign::alLeft), TAlign::alLeft);
    EXPECT_EQ(ini.reg_talign(true, "f", "w", TAlign::alCustom), TAlign::alCustom);
    EXPECT_EQ(ini.ReadString("f", "w", ""), "alNone");
    ini.reg_talign(true, "f", "w", TAlign::alClient);
    EXPECT_EQ(ini.ReadString("f", "w", ""), "alClient");
}

TEST_F(MemIni, FreeWritesBackAndAFileThatCannotBeLoadedIsNeverOverwritten)
{
    const QString p = file("f.ini");
    auto ini = std::make_unique<TBmeminifile>(p); // missing file: empty, created by free
    ini->WriteString("s", "k", "v");
    TBmeminifile::free(ini);
    EXPECT_FALSE(ini);
    EXPECT_EQ(slurp(p), QByteArray("[s]\r\nk=v\r\n\r\n"));

    const QString big = file("big.ini");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(TBmeminifile::max_file_size + 1)); // sparse
    }
    TBmeminifile huge(big);
    EXPECT_TRUE(huge.load_failed());
    huge.WriteString("s", "k", "v");
    EXPECT_FALSE(huge.UpdateFile());
    EXPECT_EQ(QFileInfo(big).size(), TBmeminifile::max_file_size + 1);
    EXPECT_EQ(huge.load_error(), "it is larger than 64 MiB");

    // What is no regular file is refused without waiting on it (a FIFO has no writer here).
    const QString fifo = file("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = file("folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString closed = file("closed.ini");
    spit(closed, "[s]\r\nk=v\r\n");
    read_denied_hook() = [closed](const QString& path) { return path == closed; };
    const struct {
        QString name;
        const char* why;
    } refused[] = {{fifo, "it is not a regular file"}, {folder, "it is a folder"}, {closed, "Permission denied"}};
    for (const auto& r : refused) {
        TBmeminifile ini(r.name);
        EXPECT_TRUE(ini.load_failed()) << r.why;
        EXPECT_EQ(ini.load_error(), r.why);
        EXPECT_FALSE(ini.UpdateFile()) << r.why;
    }
    read_denied_hook() = nullptr;
    EXPECT_EQ(slurp(closed), QByteArray("[s]\r\nk=v\r\n"));
}

// Settings that cannot be written leave the file on disk whole: a disk that fills up, a folder
// that takes no file, a folder that is gone. The first failure after a good write is kept to be
// told once, with the file and the system's reason.
TEST_F(MemIni, AFailedWriteKeepsTheGoodFileAndIsToldOnce)
{
    // A good settings file of the size the program writes.
    QByteArray good;
    for (int s = 0; s < 21; ++s) {
        good += "[section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            good += "key" + QByteArray::number(k) + "=" + QByteArray::number(s * 100 + k) + "\r\n";
        good += "\r\n";
    }
    ASSERT_GT(good.size(), 4096);
    enum class Fault { full_disk, read_only, missing_folder };
    const struct {
        const char* name;
        Fault fault;
        bool old_file;
        const char* why;
    } cases[] = {
        {"full disk, older file", Fault::full_disk, true, "File too large"},
        {"full disk, no file", Fault::full_disk, false, "File too large"},
        {"read-only folder, older file", Fault::read_only, true, "Permission denied"},
        {"missing folder", Fault::missing_folder, false, "No such file or directory"},
    };
    int told = 0;
    TBmeminifile::settings_not_saved_hook() = [&] { ++told; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_'));
        const QString p = folder + QStringLiteral("/sonavix.ini");
        if (c.fault != Fault::missing_folder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (c.old_file)
            spit(p, good);
        auto ini = std::make_unique<TBmeminifile>(p);
        ini->WriteString("section20", "added", QString(5000, u'x')); // more than the disk takes
        told = 0;
        {
            sonavix_test::FileSizeLimit limit;
            if (c.fault == Fault::full_disk)
                limit.set(4096);
            if (c.fault == Fault::read_only)
                write_denied_hook() = [folder](const QString& path) { return path.startsWith(folder); };
            EXPECT_FALSE(ini->UpdateFile());
            EXPECT_EQ(ini->write_error(), QString::fromLatin1(c.why));
            TBmeminifile::free(ini); // the windows' writes as they close
            auto again = std::make_unique<TBmeminifile>(p);
            again->WriteString("section20", "added", QString(5000, u'y'));
            TBmeminifile::free(again);
            write_denied_hook() = nullptr;
        }
        EXPECT_EQ(slurp(p), c.old_file ? good : QByteArray("<missing>"));
        if (c.fault != Fault::missing_folder) {
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), c.old_file ? QStringList{"sonavix.ini"} : QStringList{});
        }
        EXPECT_EQ(told, 1);
        EXPECT_EQ(TBmeminifile::take_settings_not_saved(),
                  QStringLiteral("settings not saved to ") + p + QStringLiteral(": ") + QString::fromLatin1(c.why));
        EXPECT_EQ(TBmeminifile::take_settings_not_saved(), QString()); // told once

        // The failures that follow say the same and stay silent; a good write ends the run.
        auto later = std::make_unique<TBmeminifile>(p);
        if (c.fault == Fault::missing_folder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        TBmeminifile::free(later);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(TBmeminifile::take_settings_not_saved(), QString());
    }
    TBmeminifile::settings_not_saved_hook() = nullptr;
}

} // namespace
