// Arbitrary bytes as a MAT file, loaded through the math library's export as an outside
// program does: the variable "x" with every data type code (and codes outside the table).
// The destination is exactly as large as the file: a loaded variable's data lie inside the
// file, so anything written past it is a fault.
#include "mathlib/include/BrelkMath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string temp_name()
{
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/fuzz_mat_load_" + std::to_string(::getpid()) + ".mat";
}

bool write_file(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0 && ok) {
        const ssize_t n = ::write(fd, data, size);
        ok = n > 0;
        if (ok) {
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string name = temp_name();
    if (!write_file(name, data, size))
        return 0;
    // Codes 1..7 and 9 load; 0, 8 and a high byte that must be ignored exercise the rest.
    static const int codes[] = {1, 2, 3, 4, 5, 6, 7, 9, 0, 8, 0x0107};
    std::vector<std::uint8_t> dst(size > 0 ? size : 1);
    for (int code : codes) {
        std::memset(dst.data(), 0xA5, dst.size());
        const bool ok = BMath_LoadMatlabFile(name.c_str(), "x", dst.data(), code);
        if (ok && ((code & 0xFF) == 0 || (code & 0xFF) == 8 || (code & 0xFF) > 9)) {
            std::fprintf(stderr, "mat_load: data type code %d outside the table loaded\n", code);
            std::abort();
        }
        if (ok && size < 128) {
            std::fprintf(stderr, "mat_load: a file shorter than the header loaded\n");
            std::abort();
        }
    }
    // An empty name and missing arguments an outside program may pass.
    (void)BMath_LoadMatlabFile(name.c_str(), "", dst.data(), 7);
    if (BMath_LoadMatlabFile(name.c_str(), "x", nullptr, 7) || BMath_LoadMatlabFile(name.c_str(), nullptr, dst.data(), 7))
        std::abort();
    return 0;
}
