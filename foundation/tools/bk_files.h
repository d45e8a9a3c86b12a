#pragma once
// Text files written one byte per character (o_fchar) and binary files of fixed-size records
// (o_funt). Failures show as a false result and is_open(), never as an exception.
#include <QFile>
#include <QString>

class o_fchar {
public:
    ~o_fchar() { fclose(); }

    bool is_open() const { return fis_open; }
    QString fname; // the file name while open, empty otherwise

    bool fopen(const QString& dat);   // existing file, for reading
    bool fappend(const QString& dat); // writing at the end; created when missing
    bool fnew(const QString& dat);    // replaced by an empty file
    void fclose();
    // Each character is written as one byte, its low eight bits (Latin-1 up to code 255).
    void fwrite(const QString& txt);
    void fwriteln(const QString& txt); // txt + CR LF
    // The next line without its line end (CR LF or LF); empty when closed or at the end.
    QString freadln();
    bool feof() const;

    // Removes instr up to and including the first tz and returns it without tz; without tz
    // all of instr is returned and instr becomes empty.
    static QString get_next(QString& instr, QChar tz);
    // The same removal; the number in the removed part, read with "," or "." as decimal
    // separator; 0 when it is no number.
    static double get_nextzahl(QString& instr, QChar tz);

private:
    bool open_as(const QString& dat, QIODevice::OpenMode mode);
    bool fis_open = false;
    QFile ff;
};

// Appends one whole line (Latin-1 + CR LF) to the file name or nothing: the file is opened,
// written and closed at once, so the disk takes the line now, and a line taken only in part is
// cut off again. On success f is left open for appending; after a failure it is closed.
bool append_whole_line(o_fchar& f, const QString& name, const QString& line);

class o_funt {
public:
    ~o_funt() { fclose(); }

    bool fis_open = false;
    quint8 fm = 2;     // file mode used: 2 read and write, 0 read only
    QFile ff;          // callers move blocks of records through it (see the record helpers)
    QString fname;
    qint64 fsize = 0;  // size in records when opened or created
    int recsize = 1;

    bool fnew(const QString& dat);
    bool fopen(const QString& dat);
    bool nnew(const QString& dat, int record_size);  // also creates the folder
    bool nopen(const QString& dat, int record_size);
    void fclose();
    bool is_open() const { return fis_open; }
    bool feof() const;

    // Record helpers over ff: counts and positions in records.
    qint64 BlockRead(void* buf, qint64 count);
    qint64 BlockWrite(const void* buf, qint64 count);
    bool Seek(qint64 record);
    qint64 FilePos() const;
    qint64 FileSize() const;

    // In the folder of fname: deletes every empty plain file and, when erw (with its dot, as
    // ".tmp") is given, every file with that extension (case ignored). False, touching
    // nothing, when there is no file name to take the folder from.
    bool fclearfiles(const QString& erw);
    bool fclearfiles2(const QString& fn, const QString& erw);
    // Deletes every file "stem.<any extension>" beside fname (stem: its name up to the
    // first dot). Refused when the stem is empty, as it would match unrelated files.
    bool fdeletefiles();

private:
    bool create(const QString& dat, int record_size);
    bool open_existing(const QString& dat, int record_size);
};
