// The process's file size limit: writes past it fail as on a full disk (EFBIG instead of ENOSPC,
// the same path through every writer).
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace sonavix_test {

class FileSizeLimit {
public:
    FileSizeLimit() { getrlimit(RLIMIT_FSIZE, &old_); }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void set(std::int64_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &l);
    }
    void lift() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

} // namespace sonavix_test
