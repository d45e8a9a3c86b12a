/*
 * Checks the text files of o_fchar and the record files of o_funt against the bytes on disk. Input
 * is planted with spit and text output is read with slurp, so a mistake shared by the class's own
 * reader and writer would still show. Written files are closed before their contents or size are
 * compared. The fixture gives each test a fresh temporary folder and resets the write-denied hook
 * and the default locale, which outlive a single test.
 */
#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_files.h"
#include "tests/foundation/tools/file_bytes.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Files : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Done here rather than at the end of a test, because a failed ASSERT leaves the test
        // early and the hook would then deny writes in the next one.
        write_denied_hook() = nullptr;
        QLocale::setDefault(QLocale::c());
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Hidden files are included and folders left out; the fixed sort order allows comparison with
    // a literal list.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QTemporaryDir dir;
};

TEST_F(Files, TextWritingAndAppending)
{
    const QString p = file("t.txt");
    spit(p, "old content");
    o_fchar f;
    ASSERT_TRUE(f.fnew(p));
    EXPECT_EQ(f.fname, p);
    f.fwrite(QString::fromUtf8("M\xC3\xBC"));
    f.fwriteln(QString(QChar(0x20AC))); // euro sign: its low byte 0xAC
    f.fclose();
    EXPECT_TRUE(f.fname.isEmpty());
    EXPECT_FALSE(f.is_open());
    f.fwriteln("ignored while closed");
    // One byte per character: U+00FC is written as FC and U+20AC keeps only AC. fwriteln ends the
    // line with CR LF, and the write after fclose added nothing.
    EXPECT_EQ(slurp(p), QByteArray("M\xFC\xAC\r\n"));

    ASSERT_TRUE(f.fappend(p));
    f.fwriteln("x");
    f.fclose();
    EXPECT_EQ(slurp(p), QByteArray("M\xFC\xAC\r\nx\r\n"));

    ASSERT_TRUE(f.fappend(file("new.txt"))); // created when missing
    f.fwrite("a");
    f.fclose();
    EXPECT_EQ(slurp(file("new.txt")), QByteArray("a"));

    // Denies every path, so both ways of opening for writing must fail and leave the object
    // closed.
    write_denied_hook() = [](const QString&) { return true; };
    EXPECT_FALSE(f.fnew(p));
    EXPECT_FALSE(f.fappend(p));
    EXPECT_FALSE(f.is_open());
}

TEST_F(Files, TextReading)
{
    const QString p = file("r.txt");
    // The literal is broken after \xFC because the b and e that follow are hex digits and would be
    // taken into the escape.
    spit(p, "one\r\ntwo\n\xFC" "bel\r\nlast");
    o_fchar f;
    EXPECT_FALSE(f.fopen(file("missing.txt")));
    ASSERT_TRUE(f.fopen(p));
    EXPECT_EQ(f.freadln(), "one");
    EXPECT_EQ(f.freadln(), "two");
    EXPECT_EQ(f.freadln(), QString::fromUtf8("\xC3\xBC" "bel"));
    EXPECT_FALSE(f.feof());
    EXPECT_EQ(f.freadln(), "last"); // last line without line end
    EXPECT_TRUE(f.feof());
    // Reading past the end gives the same empty string as a blank line would; feof tells them
    // apart.
    EXPECT_EQ(f.freadln(), "");
    f.fclose();
    EXPECT_EQ(f.freadln(), "");
}

TEST_F(Files, FieldSplitting)
{
    QString line = "12,5;x;rest";
    // The field and its separator are cut from the line in place, so repeated calls walk through
    // it. Without a separator the whole rest is the field.
    EXPECT_EQ(o_fchar::get_next(line, u';'), "12,5");
    EXPECT_EQ(line, "x;rest");
    QString none = "abc";
    EXPECT_EQ(o_fchar::get_next(none, u';'), "abc");
    EXPECT_TRUE(none.isEmpty());

    for (const QLocale& loc : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(loc.name().toStdString());
        QLocale::setDefault(loc);
        // Either decimal sign must work under both locales. The third field gives -150 because the
        // unit and tab after -1.5e2 are ignored, and abc gives 0.
        QString t = "3.5;3,5;-1.5e2 mm\t;abc;";
        EXPECT_EQ(o_fchar::get_nextzahl(t, u';'), 3.5);
        EXPECT_EQ(t, "3,5;-1.5e2 mm\t;abc;");
        EXPECT_EQ(o_fchar::get_nextzahl(t, u';'), 3.5);
        EXPECT_EQ(o_fchar::get_nextzahl(t, u';'), -150.0);
        EXPECT_EQ(o_fchar::get_nextzahl(t, u';'), 0.0);
        EXPECT_TRUE(t.isEmpty());
    }
}

TEST_F(Files, RecordFiles)
{
    const QString p = file("sub/dir/raw.barr");
    o_funt f;
    // The record size of 8 is that of a double, so three rows make 24 bytes.
    ASSERT_TRUE(f.nnew(p, 8)); // folder created
    const double rows[3] = {1, 2, 3};
    EXPECT_EQ(f.BlockWrite(rows, 3), 3);
    f.fclose();
    EXPECT_EQ(QFileInfo(p).size(), 24);

    ASSERT_TRUE(f.nopen(p, 8));
    EXPECT_EQ(f.fm, 2);
    // Counted in records, 24 / 8 = 3. Seek counts them from zero, so Seek(2) reaches the third.
    EXPECT_EQ(f.fsize, 3);
    EXPECT_TRUE(f.Seek(2));
    double back = 0;
    EXPECT_EQ(f.BlockRead(&back, 1), 1);
    EXPECT_EQ(back, 3.0);
    EXPECT_TRUE(f.feof());
    f.fclose();

    // A file that cannot be written opens read-only.
    write_denied_hook() = [p](const QString& q) { return q == p; };
    ASSERT_TRUE(f.fopen(p));
    EXPECT_EQ(f.fm, 0);
    // fopen is given no record size here, and fsize is the length in bytes.
    EXPECT_EQ(f.fsize, 24);
    EXPECT_EQ(f.BlockWrite(rows, 1), 0);
    f.fclose();
    EXPECT_FALSE(f.fnew(p));
    // The refused fnew must not have emptied the file first.
    EXPECT_EQ(QFileInfo(p).size(), 24);
    write_denied_hook() = nullptr;

    ASSERT_TRUE(f.fnew(p)); // replaced by an empty file
    EXPECT_EQ(f.fsize, 0);
    EXPECT_EQ(f.fm, 2);
    f.fclose();
    EXPECT_EQ(QFileInfo(p).size(), 0);
    EXPECT_FALSE(f.fopen(file("missing")));
    EXPECT_FALSE(f.fnew(""));
    EXPECT_TRUE(f.fname.isEmpty());
}

TEST_F(Files, ClearAndDeleteHelpers)
{
    for (const char* n : {"raw.barr", "raw.cir", "raw.x.txt", "rawdata.txt", "empty1", ".hidden", "keep.TMP", "data.bin"})
        spit(file(n), QByteArray(n).startsWith("empty") || QByteArray(n).startsWith(".") ? "" : "x");
    // Given real content to show that the extension decides, not the size.
    spit(file("keep.TMP"), "content");
    QDir().mkpath(file("folder.tmp"));

    o_funt f;
    EXPECT_FALSE(f.fclearfiles(".tmp")); // no file name: no folder to take
    EXPECT_FALSE(f.fdeletefiles());
    ASSERT_TRUE(f.fopen(file("data.bin")));
    f.fclose();
    EXPECT_TRUE(f.fclearfiles(".tmp"));
    // Gone are empty1, for its zero length, and keep.TMP, whose extension matches in either case.
    // The empty .hidden stays, and so does folder.tmp, being a folder.
    EXPECT_EQ(names(), (QStringList{".hidden", "data.bin", "raw.barr", "raw.cir", "raw.x.txt", "rawdata.txt"}));
    EXPECT_TRUE(QFileInfo(file("folder.tmp")).isDir());

    f.fname = file("raw.barr");
    EXPECT_TRUE(f.fdeletefiles());
    // The stem raw takes raw.barr, raw.cir and raw.x.txt with it. A dot must follow the stem, so
    // rawdata.txt stays.
    EXPECT_EQ(names(), (QStringList{".hidden", "data.bin", "rawdata.txt"}));

    f.fname = file(".hidden"); // empty stem would match every file with an extension
    EXPECT_FALSE(f.fdeletefiles());
    EXPECT_FALSE(f.fclearfiles2("", ""));
    EXPECT_EQ(names(), (QStringList{".hidden", "data.bin", "rawdata.txt"}));
}

} // namespace
