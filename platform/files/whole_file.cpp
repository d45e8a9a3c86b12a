#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

write_denied_fn& write_denied_hook()
{
    static write_denied_fn hook;
    return hook;
}

bool write_denied(const QString& path)
{
    const write_denied_fn& hook = write_denied_hook();
    return hook && !path.isEmpty() && hook(QFileInfo(path).absoluteFilePath());
}

read_denied_fn& read_denied_hook()
{
    static read_denied_fn hook;
    return hook;
}

bool read_denied(const QString& path)
{
    const read_denied_fn& hook = read_denied_hook();
    return hook && !path.isEmpty() && hook(QFileInfo(path).absoluteFilePath());
}

namespace sonavix {

namespace {

QString errno_text(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Qt's reason, or the C library's for the errno left by the failed call when Qt gives none.
QString reason_of(const QSaveFile& f, int saved_errno)
{
    const QString qt = f.errorString();
    if (!qt.isEmpty() && qt != QLatin1String("Unknown error"))
        return qt;
    return errno_text(saved_errno ? saved_errno : EIO);
}

} // namespace

WholeFile::WholeFile(QString path)
    : path_(std::move(path))
{
}

WholeFile::~WholeFile() { cancel(); }

void WholeFile::fail(const QString& why)
{
    if (why_.isEmpty())
        why_ = why.isEmpty() ? errno_text(EIO) : why;
}

bool WholeFile::open()
{
    if (open_)
        return ok();
    open_ = true;
    if (path_.isEmpty()) {
        fail(errno_text(ENOENT));
        return false;
    }
    if (QFileInfo(path_).isDir()) {
        fail(errno_text(EISDIR));
        return false;
    }
    if (write_denied(path_)) {
        fail(errno_text(EACCES));
        return false;
    }
    file_ = std::make_unique<QSaveFile>(path_);
    // Never in place: a failure half-way would cut the file it replaces.
    file_->setDirectWriteFallback(false);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly)) {
        fail(reason_of(*file_, errno));
        file_.reset();
        return false;
    }
    return true;
}

QIODevice& WholeFile::device()
{
    if (!file_)
        open();
    if (!file_) {
        // A closed device: every write to it fails, and commit() reports the open's reason.
        static QSaveFile closed{QString()};
        return closed;
    }
    return *file_;
}

bool WholeFile::write(const char* data, qint64 size)
{
    if (!open_ && !open())
        return false;
    if (!ok() || !file_)
        return false;
    errno = 0;
    if (file_->write(data, size) != size) {
        fail(reason_of(*file_, errno));
        return false;
    }
    return true;
}

bool WholeFile::write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

bool WholeFile::commit()
{
    if (!open_ && !open())
        return false;
    if (!file_) {
        fail(QString());
        return false;
    }
    if (!ok()) {
        cancel();
        return false;
    }
    errno = 0;
    // The device's buffer may go to a disk that takes only a part of it without any error
    // being recorded: a file shorter than what was written is a failed one, not a cut result.
    // (QSaveFile's own commit does not see a failed flush.)
    if (!file_->flush() || file_->size() < file_->pos()) {
        const int e = errno;
        fail(e && e != EINTR ? errno_text(e) : reason_of(*file_, ENOSPC));
        cancel();
        return false;
    }
    errno = 0;
    // Also fails after a stream writer's (QImage::save) failed write, with its reason.
    const bool done = file_->commit(); // syncs, renames
    if (!done)
        fail(reason_of(*file_, errno));
    file_.reset();
    return done;
}

void WholeFile::cancel()
{
    file_.reset(); // an uncommitted QSaveFile removes its temporary file
}

bool write_whole(const QString& path, const QByteArray& bytes, QString* why)
{
    WholeFile f(path);
    const bool done = f.open() && f.write(bytes) && f.commit();
    if (!done && why)
        *why = f.why();
    return done;
}

QString not_saved_text(const QString& what, const QString& path, const QString& why)
{
    return QStringLiteral("%1 not saved to %2: %3").arg(what, path, why);
}

bool open_regular(QFile& f, const QString& path, qint64 max_size, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (read_denied(path))
        return fail(errno_text(EACCES));
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno_text(errno));
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = errno_text(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = QStringLiteral("it is a folder");
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("it is not a regular file");
    else if (st.st_size > max_size)
        refusal = QStringLiteral("it is larger than %1").arg(max_size % (1024 * 1024) == 0
                                                                 ? QString::number(max_size / (1024 * 1024)) + QStringLiteral(" MiB")
                                                                 : QString::number(max_size) + QStringLiteral(" bytes"));
    if (refusal.isEmpty()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        // Whether a failed open kept the handle is Qt's affair: never close it twice.
        return fail(f.errorString());
    }
    ::close(fd);
    return fail(refusal);
}

} // namespace sonavix
