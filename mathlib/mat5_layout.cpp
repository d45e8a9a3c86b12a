#include "mathlib/mat5_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bmath {

namespace {

// Element types as the format numbers them.
constexpr std::uint32_t kInt8 = 1, kInt32 = 5, kUInt32 = 6, kMatrix = 14;

int element_size(std::uint32_t type)
{
    switch (type) {
    case 1: case 2: return 1;       // int8, uint8
    case 3: case 4: return 2;       // int16, uint16
    case 5: case 6: case 7: return 4; // int32, uint32, single
    case 9: case 12: case 13: return 8; // double, int64, uint64
    default: return 0;
    }
}

class File {
public:
    explicit File(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool ok() const { return fd_ >= 0; }
    long long size() const
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    }
    bool read(long long at, void* dst, std::size_t bytes) const
    {
        return ::pread(fd_, dst, bytes, at) == static_cast<ssize_t>(bytes);
    }
    bool u32(long long at, std::uint32_t* v) const
    {
        if (!read(at, v, 4))
            return false;
        if (swap)
            *v = __builtin_bswap32(*v);
        return true;
    }

    bool swap = false;

private:
    int fd_;
};

// One data element inside [at, end): its type, byte count, where its data starts and where
// the next element starts. Handles the small format (up to 4 bytes inside the tag).
struct Element {
    std::uint32_t type = 0;
    std::uint32_t bytes = 0;
    long long data = 0;
    long long next = 0;
};

bool read_element(const File& f, long long at, long long end, Element* e)
{
    std::uint32_t first = 0;
    if (at + 8 > end || !f.u32(at, &first))
        return false;
    if ((first >> 16) != 0) {
        e->type = first & 0xFFFF;
        e->bytes = first >> 16;
        e->data = at + 4;
        e->next = at + 8;
        return e->bytes <= 4;
    }
    e->type = first;
    if (!f.u32(at + 4, &e->bytes))
        return false;
    e->data = at + 8;
    e->next = e->data + (static_cast<long long>(e->bytes) + 7) / 8 * 8;
    return e->data + e->bytes <= end;
}

// Checks one array element [at, end) when its name matches; *matched tells whether it did.
bool check_array(const File& f, long long at, long long end, const std::string& name, bool* matched)
{
    *matched = false;
    Element flags, dims, label, real;
    if (!read_element(f, at, end, &flags) || flags.type != kUInt32 || flags.bytes != 8)
        return false;
    std::uint32_t flag_word = 0;
    if (!f.u32(flags.data, &flag_word))
        return false;
    if (!read_element(f, flags.next, end, &dims) || dims.type != kInt32 || dims.bytes < 8 || dims.bytes % 4 != 0)
        return false;
    if (!read_element(f, dims.next, end, &label) || label.type != kInt8 || label.bytes != name.size())
        return true; // another array (or an unnamed one): not ours to judge
    std::string found(label.bytes, '\0');
    if (!f.read(label.data, found.data(), found.size()) || found != name)
        return true;
    *matched = true;

    const std::uint32_t cls = flag_word & 0xFF;
    if (cls < 6 || cls > 15) // only numeric arrays are loaded
        return false;
    std::uint64_t count = 1;
    for (std::uint32_t i = 0; i < dims.bytes / 4; ++i) {
        std::uint32_t d = 0;
        if (!f.u32(dims.data + 4 * i, &d) || static_cast<std::int32_t>(d) < 0 ||
            __builtin_mul_overflow(count, static_cast<std::uint64_t>(d), &count))
            return false;
    }
    if (!read_element(f, label.next, end, &real))
        return false;
    const int size = element_size(real.type);
    std::uint64_t expected = 0;
    return size > 0 && !__builtin_mul_overflow(count, static_cast<std::uint64_t>(size), &expected) &&
           expected == real.bytes;
}

} // namespace

bool mat5_array_intact(const char* path, const char* name, long long* element, long long* element_bytes)
{
    File f(path);
    if (!f.ok())
        return false;
    const long long size = f.size();
    char endian[2] = {};
    if (size < 128 || !f.read(126, endian, 2))
        return false;
    if (endian[0] == 'M' && endian[1] == 'I')
        f.swap = true;
    else if (endian[0] != 'I' || endian[1] != 'M')
        return false;
    std::uint16_t version = 0;
    if (!f.read(124, &version, 2) || (f.swap ? __builtin_bswap16(version) : version) != 0x0100)
        return false; // level 7.3 files share the header but are HDF5 inside

    const std::string wanted(name);
    long long at = 128;
    while (at + 8 <= size) {
        std::uint32_t type = 0, bytes = 0;
        if (!f.u32(at, &type) || !f.u32(at + 4, &bytes))
            return false;
        const long long end = at + 8 + static_cast<long long>(bytes);
        if (end > size)
            return false; // truncated
        if (type == kMatrix) {
            bool matched = false;
            const bool ok = check_array(f, at + 8, end, wanted, &matched);
            if (matched && ok) {
                if (element)
                    *element = at;
                if (element_bytes)
                    *element_bytes = end - at;
            }
            if (matched || !ok)
                return matched && ok;
        }
        at = end; // compressed elements are skipped: their arrays are not loaded
    }
    return false;
}

} // namespace bmath
