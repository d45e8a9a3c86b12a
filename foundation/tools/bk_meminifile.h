#pragma once
// In-memory ini file: the whole file is held as ordered sections of key=value lines and
// written back in one piece. Section and key names compare without regard to case; values
// are kept exactly as they stand after the "=" (a tab or blank value survives). The file is
// written as UTF-8 with CRLF line ends and read as UTF-8, falling back to Latin-1, so files
// of the Windows version load unchanged.
#include "foundation/tools/bk_numtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Docking alignment of a control (stored by name in the settings).
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TBmeminifile {
public:
    // Reads the file when it exists. A file that exists but cannot be read (or is too large)
    // leaves the object empty and marked, so that writing it back never wipes the file.
    explicit TBmeminifile(const QString& FileName);
    virtual ~TBmeminifile() = default;
    TBmeminifile(const TBmeminifile&) = delete;
    TBmeminifile& operator=(const TBmeminifile&) = delete;

    // Writes the file back when it has a name, then frees the object. A failed write leaves
    // the file on disk as it was; the first failure after a successful write is kept for
    // take_settings_not_saved and announced through settings_not_saved_hook.
    static void free(std::unique_ptr<TBmeminifile>& ini);
    // Called at the first failure of free's write (may be empty: the program installs one
    // that tells the user at a safe moment).
    static std::function<void()>& settings_not_saved_hook();
    // "Settings not saved to <file>: <reason>" for a failure not yet told, else empty; once
    // taken, further failures stay silent until a write succeeds again.
    static QString take_settings_not_saved();

    const QString& FileName() const { return fname_; }
    bool load_failed() const { return load_failed_; }
    // Why the file could not be read (empty when it was, or was not there).
    const QString& load_error() const { return load_error_; }
    // The file as read did not end with a line break. This class always writes one, so the
    // file was most likely cut short; what it holds is loaded all the same.
    bool cut_short() const { return cut_short_; }
    // Bytes that do not end a line (pure): a settings text cut short, or edited by hand.
    static bool ends_mid_line(const QByteArray& bytes) { return !bytes.isEmpty() && !bytes.endsWith('\n'); }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    // Reads back a number whichever decimal separator wrote it; a stored text equal to the
    // default's own text gives the default unchanged. Throws EConvertError on a non-number.
    virtual double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    void WriteFloat(const QString& Section, const QString& Ident, double Value);

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    QStringList ReadSection(const QString& Section) const;       // keys in file order
    QStringList ReadSections() const;                            // section names in file order
    QStringList ReadSectionValues(const QString& Section) const; // "key=value" lines
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    void Clear();

    // The file's text as lines, and the reverse (pure: no file access).
    QStringList GetStrings() const;
    void SetStrings(const QStringList& List);

    // Writes the file whole (temporary file beside it, flushed, renamed); false on failure,
    // with the system's reason in write_error(), the file on disk left as it was.
    bool UpdateFile();
    const QString& write_error() const { return write_error_; }

    // raus true writes the alignment's name and returns value; false reads it back
    // (case ignored), giving value when the stored text names none of the six.
    TAlign reg_talign(bool raus, const QString& section, const QString& bezeichner, TAlign value);

    // Byte forms of the file (pure).
    static QString decode_text(const QByteArray& bytes);
    static QByteArray encode_text(const QStringList& lines);

    static constexpr qint64 max_file_size = 64 * 1024 * 1024;

private:
    struct Line {
        QString key;
        QString value;
        bool raw = false; // comment or line without "="; kept as it is
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    Section* find_section(const QString& name);
    const Section* find_section(const QString& name) const;
    static const Line* find_key(const Section& s, const QString& key);

    QString fname_;
    QString write_error_;
    bool load_failed_ = false;
    QString load_error_;
    bool cut_short_ = false;
    QStringList preamble_; // lines before the first section
    std::vector<Section> sections_;
};
