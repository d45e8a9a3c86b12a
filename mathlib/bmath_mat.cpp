// MAT-file load and save, and the version text.
#include "mathlib/include/BrelkMath.h"
#include "mathlib/mat5_layout.h"

#include <matio.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

namespace {

struct LoadType {
    int type;
    matio_classes cls;
    int size;
};

const LoadType* load_type(int data_type)
{
    static const LoadType table[] = {
        {MAT_T_INT8, MAT_C_INT8, 1},     {MAT_T_UINT8, MAT_C_UINT8, 1},   {MAT_T_INT16, MAT_C_INT16, 2},
        {MAT_T_UINT16, MAT_C_UINT16, 2}, {MAT_T_INT32, MAT_C_INT32, 4},   {MAT_T_UINT32, MAT_C_UINT32, 4},
        {MAT_T_SINGLE, MAT_C_SINGLE, 4}, {MAT_T_DOUBLE, MAT_C_DOUBLE, 8},
    };
    for (const LoadType& t : table) {
        if (t.type == data_type)
            return &t;
    }
    return nullptr;
}

// Bytes the variable's data occupies when it is a real array of the wanted class, rank 2 or
// 3, whose data matio holds in full; -1 otherwise.
long long loadable_bytes(const matvar_t* v, const LoadType& t)
{
    if (v->class_type != t.cls || v->isComplex || v->data_type != t.type || v->data_size != t.size ||
        v->compression != MAT_COMPRESSION_NONE || (v->rank != 2 && v->rank != 3) || !v->dims)
        return -1;
    std::size_t bytes = static_cast<std::size_t>(t.size);
    for (int i = 0; i < v->rank; ++i) {
        if (__builtin_mul_overflow(bytes, v->dims[i], &bytes))
            return -1;
    }
    if (bytes != v->nbytes || (bytes > 0 && !v->data) || bytes > static_cast<std::size_t>(INT64_MAX))
        return -1;
    return static_cast<long long>(bytes);
}

bool savable_class(int cls)
{
    return cls >= MAT_C_DOUBLE && cls <= MAT_C_UINT64;
}

bool savable_type(int type)
{
    return (type >= MAT_T_INT8 && type <= MAT_T_SINGLE) || type == MAT_T_DOUBLE || type == MAT_T_INT64 ||
           type == MAT_T_UINT64;
}

std::string text_of(const char* s)
{
    return s ? s : "";
}

[[noreturn]] void fail_opening(const char* path)
{
    throw std::invalid_argument("Error opening '" + text_of(path) + "' file.");
}

[[noreturn]] void fail_creating(const char* varname, const char* path)
{
    throw std::invalid_argument("Error creating '" + text_of(varname) + "' variable for saving in '" +
                                text_of(path) + "' file.");
}

[[noreturn]] void fail_writing(const char* varname, const char* path)
{
    throw std::invalid_argument("Error writing '" + text_of(varname) + "' variable to '" + text_of(path) +
                                "' file.");
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Appends bytes [at, at + bytes) of src to dst.
bool copy_range(int src, off_t at, long long bytes, int dst)
{
    char buf[65536];
    while (bytes > 0) {
        const ssize_t n = ::pread(src, buf, static_cast<std::size_t>(std::min<long long>(bytes, sizeof buf)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !write_all(dst, buf, static_cast<std::size_t>(n)))
            return false;
        at += n;
        bytes -= n;
    }
    return true;
}

// Where a saved file goes. A regular file (existing or new) is written to an unnamed temporary
// file in its folder and linked into place only when complete, so a failed save leaves the old
// file as it was, and a save killed half-way leaves nothing behind. Where the file system has no
// unnamed files, a named temporary file beside the target takes its place (left behind when
// the process is killed). An existing non-regular file (a device) is written directly.
class Destination {
public:
    ~Destination()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }

    bool open(const char* path)
    {
        struct stat st {};
        const bool exists = ::stat(path, &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return false;
        if (exists && !S_ISREG(st.st_mode)) {
            // Non-blocking open so that a FIFO without a reader fails instead of hanging.
            fd_ = ::open(path, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ < 0)
                return false;
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            direct_ = true;
            return true;
        }
        final_ = path;
        if (exists) {
            // Replace the file a symbolic link points to, not the link.
            if (char* real = ::realpath(path, nullptr)) {
                final_ = real;
                std::free(real);
            }
        }
        replace_ = exists;
        // Readable too: should linking it fail, its bytes are copied to a named file.
        fd_ = ::open(folder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ < 0 && !named_temp(fd_))
            return false;
        if (exists)
            ::fchmod(fd_, st.st_mode & 07777);
        return true;
    }

    bool copy_from(int src, off_t size) { return copy_range(src, 0, size, fd_); }

    bool commit()
    {
        if (!direct_ && ::fsync(fd_) != 0)
            return false;
        if (direct_) {
            const int rc = ::close(fd_);
            fd_ = -1;
            return rc == 0;
        }
        if (temp_.empty() && !place_unnamed())
            return false;
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0)
            return false;
        if (!temp_.empty()) {
            if (::rename(temp_.c_str(), final_.c_str()) != 0)
                return false;
            temp_.clear();
        }
        const Fd dfd(::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dfd.get() >= 0)
            ::fsync(dfd.get()); // the file is in place; a failed directory sync changes nothing
        return true;
    }

private:
    std::string folder() const
    {
        const std::string::size_type slash = final_.rfind('/');
        return slash == std::string::npos ? "." : slash == 0 ? "/" : final_.substr(0, slash);
    }

    // Creates a new named temporary file beside the target; fd receives it.
    bool named_temp(int& fd)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name =
                final_ + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                temp_ = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Gives the unnamed file fd_ the name to; false with errno set.
    bool link_unnamed(const std::string& to) const
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        // Without /proc: the same by the descriptor, which needs a privilege.
        return ::linkat(fd_, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
    }

    // A new target takes the unnamed file's name at once; an existing one is replaced by a
    // rename from a temporary name, which is the one atomic replacement. Without links, the
    // bytes go to a named temporary file.
    bool place_unnamed()
    {
        if (!replace_ && link_unnamed(final_))
            return true;
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name =
                final_ + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            if (link_unnamed(name)) {
                temp_ = name;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        struct stat st {};
        int named = -1;
        if (::fstat(fd_, &st) != 0 || !named_temp(named))
            return false;
        ::fchmod(named, st.st_mode & 07777);
        const bool copied = copy_range(fd_, 0, st.st_size, named) && ::fsync(named) == 0;
        ::close(fd_);
        fd_ = named;
        return copied;
    }

    int fd_ = -1;
    bool direct_ = false;
    bool replace_ = false;
    std::string final_;
    std::string temp_;
};

} // namespace

bool BMath_LoadMatlabFile(const char* path, const char* varname, void* dst, int dataType)
{
    if (!path || !varname || !dst)
        return false;
    const LoadType* type = load_type(dataType & 0xFF);
    long long element = 0, element_bytes = 0;
    if (!type || !bmath::mat5_array_intact(path, varname, &element, &element_bytes))
        return false;
    // matio reads every variable before the wanted one and trusts their byte counts (a name
    // claiming gigabytes is allocated), so it gets a copy of the header and the checked
    // element only; the copy is checked again, as the file may have changed in between.
    const Fd src(::open(path, O_RDONLY | O_CLOEXEC));
    const Fd image(::memfd_create("bmath-mat-load", MFD_CLOEXEC));
    if (src.get() < 0 || image.get() < 0 || !copy_range(src.get(), 0, 128, image.get()) ||
        !copy_range(src.get(), element, element_bytes, image.get()))
        return false;
    const std::string image_path = "/proc/self/fd/" + std::to_string(image.get());
    if (!bmath::mat5_array_intact(image_path.c_str(), varname))
        return false;
    mat_t* mat = Mat_Open(image_path.c_str(), MAT_ACC_RDONLY);
    if (!mat)
        return false;
    bool ok = false;
    if (Mat_GetVersion(mat) == MAT_FT_MAT5) {
        if (matvar_t* var = Mat_VarRead(mat, varname)) {
            const long long bytes = loadable_bytes(var, *type);
            if (bytes >= 0) {
                if (bytes > 0)
                    std::memcpy(dst, var->data, static_cast<std::size_t>(bytes));
                ok = true;
            }
            Mat_VarFree(var);
        }
    }
    Mat_Close(mat);
    return ok;
}

bool BMath_SaveMatlabFile(const void* data, const char* path, const char* varname, int d0, int d1, int d2,
                          int classType, int dataType)
{
    if (!path)
        fail_opening(path);
    // Bad arguments are refused before anything is created, so an existing file survives.
    if (!data || !varname || d0 < 0 || d1 < 0 || !savable_class(classType) || !savable_type(dataType))
        fail_creating(varname, path);
    const int rank = d2 > 1 ? 3 : 2;
    std::size_t dims[3] = {static_cast<std::size_t>(d0), static_cast<std::size_t>(d1),
                           static_cast<std::size_t>(d2 > 1 ? d2 : 1)};
    std::size_t bytes = Mat_SizeOf(static_cast<matio_types>(dataType));
    for (std::size_t d : dims) {
        if (__builtin_mul_overflow(bytes, d, &bytes))
            fail_creating(varname, path);
    }
    if (bytes > 0xFFFF0000u) // a level-5 element counts its bytes in 32 bits
        fail_creating(varname, path);

    Destination dest;
    if (!dest.open(path))
        fail_opening(path);

    // matio reports no failed write or close, so it writes into memory; the file itself is
    // written below with every result checked.
    const Fd image(::memfd_create("bmath-mat", MFD_CLOEXEC));
    if (image.get() < 0)
        fail_writing(varname, path);
    const std::string image_path = "/proc/self/fd/" + std::to_string(image.get());
    mat_t* mat = Mat_CreateVer(image_path.c_str(), nullptr, MAT_FT_MAT5);
    if (!mat)
        fail_writing(varname, path);
    matvar_t* var = Mat_VarCreate(varname, static_cast<matio_classes>(classType),
                                  static_cast<matio_types>(dataType), rank, dims, const_cast<void*>(data),
                                  MAT_F_DONT_COPY_DATA);
    if (!var) {
        Mat_Close(mat);
        fail_creating(varname, path);
    }
    const int written = Mat_VarWrite(mat, var, MAT_COMPRESSION_NONE);
    Mat_VarFree(var);
    const int closed = Mat_Close(mat);
    if (written == MATIO_E_BAD_VARIABLE_NAME || written == MATIO_E_BAD_ARGUMENT)
        fail_creating(varname, path);
    struct stat st {};
    // A failed write inside matio still leaves a consistent-looking tag: check the layout.
    if (written != 0 || closed != 0 || ::fstat(image.get(), &st) != 0 ||
        !bmath::mat5_array_intact(image_path.c_str(), varname))
        fail_writing(varname, path);
    if (!dest.copy_from(image.get(), st.st_size) || !dest.commit())
        fail_writing(varname, path);
    return true;
}

void BMath_Version(char* dst)
{
    if (!dst)
        return;
    char text[512] = {};
    const char* file = "libBrelkMath.so";
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&BMath_Version), &info) != 0 && info.dli_fname && *info.dli_fname)
        file = info.dli_fname;
    ::tzset();
    struct stat st {};
    struct tm t {};
    if (::stat(file, &st) == 0 && ::localtime_r(&st.st_mtime, &t)) {
        std::snprintf(text, sizeof text,
                      "Brelk Mathematics Library '%s' Version: " BRELKMATH_VERSION_TEXT " Created on: %02d-%02d-%d %02d:%02d:%02d", file,
                      t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    } else {
        std::snprintf(text, sizeof text, "Brelk Mathematics Library '%s' Version: " BRELKMATH_VERSION_TEXT " Created on: unknown", file);
    }
    std::memcpy(dst, text, sizeof text);
}
