/*
 * Puts two thin layers over QFile, one for text and one for fixed-size records. The text opens go
 * through open_as, the record opens through create or open_existing; these close the previous
 * file, ask write_denied before opening for writing and try a failed open once more. A file name
 * is stored only after a successful open. o_fchar drops it again on closing, while o_funt keeps
 * it, so its clean-up methods still know their folder after fclose. append_whole_line builds on
 * o_fchar and checks its work by file size.
 */
#include "foundation/tools/bk_files.h"

#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_numtext.h"

#include <QDir>
#include <QFileInfo>

// ---- o_fchar ----------------------------------------------------------------------------

bool o_fchar::open_as(const QString& dat, QIODevice::OpenMode mode)
{
    // Closing first also empties fname, so after a refused or failed open no stale name is left.
    fclose();
    // ReadWrite contains the WriteOnly bit, so the mode used by fnew is checked here too; plain
    // reading never asks the hook.
    if (dat.isEmpty() || ((mode & QIODevice::WriteOnly) && write_denied(dat)))
        return false;
    ff.setFileName(dat);
    fis_open = ff.open(mode);
    if (!fis_open) { // one retry after a close
        ff.close();
        fis_open = ff.open(mode);
    }
    if (fis_open)
        fname = dat;
    return fis_open;
}

bool o_fchar::fopen(const QString& dat)
{
    fclose();
    // A folder or a missing file is turned away here, before QFile is involved.
    if (!QFileInfo(dat).isFile())
        return false;
    return open_as(dat, QIODevice::ReadOnly);
}

bool o_fchar::fappend(const QString& dat)
{
    return open_as(dat, QIODevice::WriteOnly | QIODevice::Append);
}

bool o_fchar::fnew(const QString& dat)
{
    fclose();
    if (dat.isEmpty() || write_denied(dat))
        return false;
    // The result is not needed: a file that could not be removed is still emptied by Truncate
    // below.
    if (QFileInfo::exists(dat))
        QFile::remove(dat);
    return open_as(dat, QIODevice::ReadWrite | QIODevice::Truncate);
}

void o_fchar::fclose()
{
    if (ff.isOpen())
        ff.close();
    fis_open = false;
    fname.clear();
}

void o_fchar::fwrite(const QString& txt)
{
    if (!fis_open)
        return;
    QByteArray bytes(txt.size(), Qt::Uninitialized);
    // Characters above 255 lose their high byte: U+20AC is written as AC and reads back as U+00AC.
    for (qsizetype i = 0; i < txt.size(); ++i)
        bytes[i] = static_cast<char>(txt.at(i).unicode() & 0xFF);
    ff.write(bytes);
}

void o_fchar::fwriteln(const QString& txt)
{
    if (!fis_open)
        return;
    fwrite(txt);
    ff.write("\r\n", 2);
}

QString o_fchar::freadln()
{
    // A blank line also gives an empty string, so callers need feof to tell it from the end.
    if (!fis_open || ff.atEnd())
        return {};
    QByteArray line;
    char c = 0;
    // Running out of bytes ends the loop as well, so a last line without a line feed is still
    // returned.
    while (ff.getChar(&c)) {
        if (c == '\n')
            break;
        line += c;
    }
    // Only one CR goes, and only at the end; a CR inside the line stays as text.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

bool o_fchar::feof() const
{
    return !fis_open || ff.atEnd();
}

QString o_fchar::get_next(QString& instr, QChar tz)
{
    const qsizetype at = instr.indexOf(tz);
    QString head;
    if (at < 0) {
        head = instr;
        instr.clear();
    } else {
        // With ';' the text "a;b" gives "a" and leaves "b". Both "a;" and "a" give "a" and leave
        // nothing, so a trailing empty field does not show.
        head = instr.left(at);
        instr.remove(0, at + 1);
    }
    return head;
}

double o_fchar::get_nextzahl(QString& instr, QChar tz)
{
    const QString part = get_next(instr, tz);
    QString num;
    // Other characters are dropped, so "12,5 mm" is read as "12,5". A plus sign goes too, which
    // does not change the number: "1E+3" becomes "1E3".
    for (QChar c : part)
        if (c == u',' || c == u'-' || c == u'.' || c == u'E' || c == u'e' || (c >= u'0' && c <= u'9'))
            num += c;
    bool ok = false;
    const double v = any_sep_str_to_float(num, &ok);
    return ok ? v : 0.0;
}

// ---- o_funt -----------------------------------------------------------------------------

bool o_funt::create(const QString& dat, int record_size)
{
    fsize = 0;
    fclose();
    // The record size is a divisor in the size and position methods, so zero must never reach
    // recsize.
    if (dat.isEmpty() || record_size <= 0 || write_denied(dat)) { // no name to assign
        fname.clear();
        return false;
    }
    if (QFileInfo::exists(dat))
        QFile::remove(dat);
    recsize = record_size;
    ff.setFileName(dat);
    fis_open = ff.open(QIODevice::ReadWrite | QIODevice::Truncate);
    if (!fis_open) {
        ff.close();
        fis_open = ff.open(QIODevice::ReadWrite | QIODevice::Truncate);
    }
    if (fis_open) {
        fsize = ff.size() / recsize;
        fname = dat;
    }
    return fis_open;
}

bool o_funt::fnew(const QString& dat)
{
    fm = 2;
    return create(dat, 1);
}

bool o_funt::nnew(const QString& dat, int record_size)
{
    // The folder is made only for a name that create will accept. A failed mkpath shows up as a
    // failed open there.
    if (!dat.isEmpty() && !write_denied(dat))
        QDir().mkpath(QFileInfo(dat).absolutePath());
    return create(dat, record_size);
}

bool o_funt::open_existing(const QString& dat, int record_size)
{
    fclose();
    if (dat.isEmpty() || record_size <= 0 || !QFileInfo(dat).isFile())
        return false;
    recsize = record_size;
    ff.setFileName(dat);
    // A refused or failed open for writing falls back to read only; fm records which one
    // succeeded, and BlockWrite relies on it.
    fis_open = !write_denied(dat) && ff.open(QIODevice::ReadWrite);
    fm = 2;
    if (!fis_open) {
        ff.close();
        fis_open = ff.open(QIODevice::ReadOnly);
        fm = 0;
    }
    if (fis_open) {
        // Division drops an incomplete last record: 1050 bytes with records of 100 count as 10.
        fsize = ff.size() / recsize;
        fname = dat;
    }
    return fis_open;
}

bool o_funt::fopen(const QString& dat)
{
    return open_existing(dat, 1);
}

bool o_funt::nopen(const QString& dat, int record_size)
{
    return open_existing(dat, record_size);
}

void o_funt::fclose()
{
    if (ff.isOpen())
        ff.close();
    fis_open = false;
}

bool o_funt::feof() const
{
    return !fis_open || ff.atEnd();
}

qint64 o_funt::BlockRead(void* buf, qint64 count)
{
    if (!fis_open || count <= 0)
        return 0;
    // Only whole records are reported: 250 bytes read with records of 100 give 2. An error,
    // reported by QFile as -1, gives 0.
    const qint64 got = ff.read(static_cast<char*>(buf), count * recsize);
    return got > 0 ? got / recsize : 0;
}

qint64 o_funt::BlockWrite(const void* buf, qint64 count)
{
    if (!fis_open || fm == 0 || count <= 0)
        return 0;
    const qint64 put = ff.write(static_cast<const char*>(buf), count * recsize);
    return put > 0 ? put / recsize : 0;
}

bool o_funt::Seek(qint64 record)
{
    return fis_open && record >= 0 && ff.seek(record * recsize);
}

qint64 o_funt::FilePos() const
{
    return fis_open ? ff.pos() / recsize : 0;
}

qint64 o_funt::FileSize() const
{
    // Asks the file each time, so it follows writes, whereas fsize keeps the count from opening.
    return fis_open ? ff.size() / recsize : 0;
}

namespace {
QFileInfoList plain_files(const QString& folder)
{
    // The list is complete before the callers start deleting, so removals do not disturb their
    // loops.
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString extension_of(const QString& name) // with its dot, empty when none
{
    // The last dot counts: "a.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.mid(dot) : QString();
}
} // namespace

bool o_funt::fclearfiles2(const QString& fn, const QString& erw)
{
    if (fn.isEmpty())
        return false;
    for (const QFileInfo& fi : plain_files(QFileInfo(fn).absolutePath())) {
        // Size and write permission of a link would be those of its target, so links are left
        // alone.
        if (fi.isSymLink())
            continue;
        // "No attributes": not hidden, not write-protected.
        const bool plain = !fi.fileName().startsWith(u'.') && fi.isWritable();
        // Emptiness alone condemns only plain files; an extension match below also takes hidden or
        // write-protected ones, whatever their size.
        const bool empty_plain = fi.size() == 0 && plain;
        const bool ext_match =
            !erw.isEmpty() && QString::compare(extension_of(fi.fileName()), erw, Qt::CaseInsensitive) == 0;
        if ((empty_plain || ext_match) && !write_denied(fi.absoluteFilePath()))
            QFile::remove(fi.absoluteFilePath());
    }
    // True means the folder was gone through, not that each removal worked.
    return true;
}

bool o_funt::fclearfiles(const QString& erw)
{
    return fclearfiles2(fname, erw);
}

bool o_funt::fdeletefiles()
{
    if (fname.isEmpty())
        return false;
    const QFileInfo me(fname);
    const QString name = me.fileName();
    // For "data.v1.bin" the stem is "data". A name such as ".cfg" has an empty stem and is
    // refused.
    const QString stem = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (stem.isEmpty())
        return false;
    // The dot belongs to the prefix so that "data." matches "data.idx" but not "data2.bin".
    const QString prefix = stem + u'.';
    for (const QFileInfo& fi : plain_files(me.absolutePath()))
        if (fi.fileName().startsWith(prefix) && !write_denied(fi.absoluteFilePath()))
            QFile::remove(fi.absoluteFilePath());
    return true;
}

bool append_whole_line(o_fchar& f, const QString& name, const QString& line)
{
    // Closing flushes text still buffered in f, so the size taken next is the true end of the old
    // content.
    f.fclose();
    const qint64 good = QFileInfo(name).size();
    bool ok = f.fappend(name);
    if (ok) {
        f.fwriteln(line); // Latin-1: one byte per character
        f.fclose();
        // fwriteln reports no errors, so the size is the proof: 100 bytes plus a line of 10
        // characters must give 112.
        ok = QFileInfo(name).size() == good + line.size() + 2;
    }
    if (!ok) {
        // Cuts back only a file that has grown; resizing a shorter one would pad it.
        if (QFileInfo(name).size() > good)
            QFile::resize(name, good);
        return false;
    }
    return f.fappend(name);
}
