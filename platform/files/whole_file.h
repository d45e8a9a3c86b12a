#pragma once
// Files the program writes by choice are written whole or not at all: the bytes go to a
// temporary file beside the target, are flushed to disk and renamed over it. A failure removes
// the temporary file, leaves an older file of that name as it was and keeps the system's reason.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;

// Test seam: tests run as root, so "this folder is not writable" is injected here instead of
// made with chmod. Every writer consults write_denied() first.
using write_denied_fn = std::function<bool(const QString& absolute_path)>;

// Empty by default (nothing denied).
write_denied_fn& write_denied_hook();

// True when the hook refuses writing path (given absolute to the hook).
bool write_denied(const QString& path);

// Test seam beside it: a file this user may not read (root reads everything).
using read_denied_fn = std::function<bool(const QString& absolute_path)>;
read_denied_fn& read_denied_hook();
bool read_denied(const QString& path);

class QFile;

namespace sonavix {

// Opens path for reading when it is a regular file of at most max_size bytes. Never blocks: a
// FIFO or a device under the name is refused before anything waits on it. False with the
// reason in why ("it is a folder", "it is not a regular file", "it is larger than 64 MiB" or
// the system's) otherwise.
bool open_regular(QFile& f, const QString& path, qint64 max_size, QString* why);

// One file being written. Nothing reaches the target's name before commit(); destroyed without
// a commit, the temporary file is removed.
class WholeFile {
public:
    explicit WholeFile(QString path);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file beside the target (the target's folder must exist).
    bool open();
    // For writers that stream (QImage::save, QTextStream); check ok() or commit() afterwards.
    QIODevice& device();
    // False from the first failure on.
    bool write(const QByteArray& bytes);
    bool write(const char* data, qint64 size);
    // Flushes, syncs and renames over the target. False with why() on any failure before it,
    // in which case nothing is renamed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    bool ok() const { return why_.isEmpty(); }
    // The system's reason for the first failure ("No space left on device").
    const QString& why() const { return why_; }
    const QString& path() const { return path_; }

private:
    void fail(const QString& why);

    QString path_;
    QString why_;
    std::unique_ptr<QSaveFile> file_;
    bool open_ = false;
};

// Writes bytes as the whole file path. On failure returns false and, when why is given, the
// system's reason.
bool write_whole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// "<what> not saved to <path>: <why>", the one wording of a failed save.
QString not_saved_text(const QString& what, const QString& path, const QString& why);

} // namespace sonavix
