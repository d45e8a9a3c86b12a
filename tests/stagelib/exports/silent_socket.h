// A display server that hangs: a UNIX socket (or a TCP port on 127.0.0.1) that accepts every
// connection and never sends a byte (or, given a reply, one that answers each connection with
// it at once and then says nothing more). Linux abstract names leave nothing on disk.
#pragma once

#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonavix_test {

class SilentSocket {
public:
    // Listens on name: an abstract name when abstract, else a path. listening() tells whether
    // the name could be taken.
    SilentSocket(const std::string& name, bool abstract, const std::string& reply = {})
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        if (name.size() + offset >= sizeof a.sun_path)
            return;
        std::memcpy(a.sun_path + offset, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), length) != 0 || ::listen(fd_, 8) != 0) {
            close_fd(fd_);
            return;
        }
        if (!abstract)
            path_ = name;
        start(reply);
    }
    // Listens on the TCP port of 127.0.0.1 (only there); listening() tells whether it was free.
    SilentSocket(int tcp_port, const std::string& reply = {})
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(tcp_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) {
            close_fd(fd_);
            return;
        }
        start(reply);
    }
    ~SilentSocket()
    {
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR); // ends the blocked accept
            accepter_.join();
            close_fd(fd_);
        }
        for (int c : accepted_)
            ::close(c);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool listening() const { return fd_ >= 0; }
    std::size_t accepted() const
    {
        std::lock_guard lock(mutex_);
        return accepted_.size();
    }

private:
    void start(const std::string& reply)
    {
        accepter_ = std::thread([this, reply] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    return; // shut down
                {
                    std::lock_guard lock(mutex_);
                    accepted_.push_back(c); // counted before the client can see the reply
                }
                if (!reply.empty())
                    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        });
    }
    static void close_fd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd_ = -1;
    std::string path_;
    std::thread accepter_;
    mutable std::mutex mutex_;
    std::vector<int> accepted_;
};

} // namespace sonavix_test
