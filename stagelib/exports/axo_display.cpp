#include "stagelib/exports/axo_display.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <QPluginLoader>
#include <QSet>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace axo {
namespace {

// The folders Qt searches for platform plug-ins, in its order.
QStringList platform_plugin_dirs()
{
    QStringList dirs;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        dirs << own;
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QStringList extra = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& d : extra)
        dirs << d + QStringLiteral("/platforms");
    // The host program's own folder.
    dirs << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/platforms");
    return dirs;
}

// The names of the installed platforms, lower case, read from the plug-ins' metadata (the
// plug-ins are not loaded for this).
QSet<QString> platform_names()
{
    QSet<QString> names;
    for (const QString& d : platform_plugin_dirs()) {
        const QDir dir(d);
        if (d.isEmpty() || !dir.exists())
            continue;
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString& f : files) {
            if (!QLibrary::isLibrary(f))
                continue;
            const QJsonObject meta = QPluginLoader(dir.filePath(f)).metaData();
            const QJsonArray keys = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue& k : keys)
                names.insert(k.toString().toLower());
        }
    }
    return names;
}

// The display libraries are opened at run time: the library does not depend on them, and a
// platform whose display library is missing cannot start anyway. They stay loaded; the
// platform plug-in uses them next.
template <typename F>
F symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// A display server that accepts a connection and never answers (stopped, hung, or not a
// display server at all) would hold the host for ever in the display library's first exchange,
// which has no time limit. So the library first asks on a connection of its own and waits for
// the first byte of the answer at most this long.
constexpr std::chrono::milliseconds answer_deadline{2000};

class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds span) : end_(std::chrono::steady_clock::now() + span) {}
    // Milliseconds left for poll(), 0 once passed.
    int left_ms() const
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    std::chrono::steady_clock::time_point end_;
};

class Socket {
public:
    Socket() = default;
    explicit Socket(int family) : fd_(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Socket& operator=(Socket&& o) noexcept
    {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Waits until fd is ready for events; false when the deadline passes first.
bool wait_for(int fd, short events, const Deadline& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, deadline.left_ms());
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

enum class Reach { answers, silent, unreachable };

// Connects s to address within the deadline, sends request and waits for the first byte of
// the answer. unreachable: nobody takes the connection (the caller may try another address).
Reach ask(const Socket& s, const sockaddr* address, socklen_t length, const void* request, std::size_t size,
          const Deadline& deadline)
{
    if (s.fd() < 0)
        return Reach::unreachable;
    if (::connect(s.fd(), address, length) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            return Reach::unreachable;
        if (!wait_for(s.fd(), POLLOUT, deadline))
            return Reach::silent;
        int error = 0;
        socklen_t error_size = sizeof error;
        if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &error_size) != 0 || error != 0)
            return Reach::unreachable;
    }
    const char* rest = static_cast<const char*>(request);
    while (size > 0) {
        const ssize_t n = ::send(s.fd(), rest, size, MSG_NOSIGNAL);
        if (n > 0) {
            rest += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(s.fd(), POLLOUT, deadline))
                return Reach::silent;
        } else {
            return Reach::silent;
        }
    }
    for (;;) {
        if (!wait_for(s.fd(), POLLIN, deadline))
            return Reach::silent;
        char byte = 0;
        const ssize_t n = ::recv(s.fd(), &byte, 1, 0);
        if (n > 0)
            return Reach::answers;
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return Reach::silent; // closed without a word
    }
}

// The asking connection stays open in kept when the server answered.
Reach ask_unix(const std::string& path, bool abstract, const void* request, std::size_t size,
               const Deadline& deadline, Socket& kept)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (path.empty() || path.size() + offset >= sizeof a.sun_path)
        return Reach::unreachable;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    Socket s(AF_UNIX);
    const Reach r = ask(s, reinterpret_cast<const sockaddr*>(&a), length, request, size, deadline);
    if (r == Reach::answers)
        kept = std::move(s);
    return r;
}

Reach ask_tcp(const std::string& host, int port, const void* request, std::size_t size, const Deadline& deadline,
              Socket& kept)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return Reach::unreachable;
    Reach r = Reach::unreachable;
    for (const addrinfo* a = found; a && r == Reach::unreachable; a = a->ai_next) {
        Socket s(a->ai_family);
        r = ask(s, a->ai_addr, a->ai_addrlen, request, size, deadline);
        if (r == Reach::answers)
            kept = std::move(s);
    }
    ::freeaddrinfo(found);
    return r;
}

// The X server named by DISPLAY, reached as the X library reaches it (the local socket, first
// by its abstract name, else TCP), asked with a connection set-up without authorisation: a
// server that runs answers it, with its refusal if need be. The asking connection is returned
// open (invalid when the server did not answer).
Socket ask_x_server()
{
    using parse_fn = int (*)(const char*, char**, int*, int*);
    const auto parse = symbol<parse_fn>(dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL), "xcb_parse_display");
    char* host_name = nullptr;
    int display = 0;
    Socket kept;
    if (!parse || !parse(nullptr, &host_name, &display, nullptr))
        return kept;
    const std::string host = host_name ? host_name : "";
    std::free(host_name);
    // Byte order "l" (least significant byte first), protocol 11.0, no authorisation.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Deadline deadline(answer_deadline);
    const int tcp_port = 6000 + display;
    if (!host.empty() && host != "unix") {
        ask_tcp(host, tcp_port, setup, sizeof setup, deadline, kept);
        return kept;
    }
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    Reach r = ask_unix(path, true, setup, sizeof setup, deadline, kept);
    if (r == Reach::unreachable)
        r = ask_unix(path, false, setup, sizeof setup, deadline, kept);
    if (r == Reach::unreachable && host.empty())
        ask_tcp("localhost", tcp_port, setup, sizeof setup, deadline, kept);
    return kept;
}

} // namespace

DisplayConnection::DisplayConnection(void* connection, void (*close)(void*)) : connection_(connection), close_(close) {}

DisplayConnection::~DisplayConnection()
{
    if (connection_)
        close_(connection_);
}

DisplayConnection& DisplayConnection::operator=(DisplayConnection&& o) noexcept
{
    std::swap(connection_, o.connection_);
    std::swap(close_, o.close_);
    return *this;
}

DisplayConnection connect_x_display()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    // An X server without other clients resets when its last client leaves and drops the
    // connections it is setting up meanwhile: the asking connection closes only once the X
    // library's is made, and that one only once the platform has made its own.
    const Socket asked = ask_x_server();
    if (asked.fd() < 0)
        return {};
    using connect_fn = void* (*)(const char*, int*);
    using has_error_fn = int (*)(void*);
    using disconnect_fn = void (*)(void*);
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto connect = symbol<connect_fn>(lib, "xcb_connect");
    const auto has_error = symbol<has_error_fn>(lib, "xcb_connection_has_error");
    const auto disconnect = symbol<disconnect_fn>(lib, "xcb_disconnect");
    if (!connect || !has_error || !disconnect)
        return {};
    DisplayConnection c(connect(nullptr, nullptr), disconnect);
    if (!c || has_error(c.get()) != 0)
        return {};
    return c;
}

bool wayland_display_reachable()
{
    // A socket handed over by the parent (WAYLAND_SOCKET) is the compositor's only connection:
    // it is left to the Wayland library untouched.
    if (qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
        QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (name.isEmpty())
            name = QStringLiteral("wayland-0");
        if (!name.startsWith(u'/')) {
            const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
            if (runtime.isEmpty())
                return false;
            name = runtime + u'/' + name;
        }
        // wl_display.sync (object 1, request 0, 12 bytes long) making callback object 2.
        const std::uint32_t sync[3] = {1, 12u << 16, 2};
        Socket asked;
        if (ask_unix(QFile::encodeName(name).toStdString(), false, sync, sizeof sync, Deadline(answer_deadline),
                     asked) != Reach::answers)
            return false;
    }
    using connect_fn = void* (*)(const char*);
    using disconnect_fn = void (*)(void*);
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    const auto connect = symbol<connect_fn>(lib, "wl_display_connect");
    const auto disconnect = symbol<disconnect_fn>(lib, "wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    void* d = connect(nullptr);
    if (!d)
        return false;
    disconnect(d);
    return true;
}

namespace {

// Whether a platform as written in QT_QPA_PLATFORM ("name" or "name:options") can start: it is
// installed and, for the display platforms, its display answers. Other installed platforms
// need no display.
bool platform_usable(const QByteArray& entry, const QSet<QString>& installed, DisplayConnection* keep)
{
    const QString name = QString::fromLocal8Bit(entry.split(':').first()).trimmed().toLower();
    if (name.isEmpty() || !installed.contains(name))
        return false;
    if (name == QLatin1String("xcb")) {
        DisplayConnection c = connect_x_display();
        const bool reached = static_cast<bool>(c);
        if (keep)
            *keep = std::move(c);
        return reached;
    }
    if (name.startsWith(QLatin1String("wayland")))
        return wayland_display_reachable();
    return true;
}

} // namespace

PlatformChoice choose_platform(DisplayConnection* keep)
{
    const QSet<QString> installed = platform_names();
    // The platforms Qt tries in turn: the list in QT_QPA_PLATFORM, else Wayland in a Wayland
    // session and the X platform, its default here.
    QList<QByteArray> tried;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        tried = asked.split(';');
    } else {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            tried << QByteArrayLiteral("wayland");
        tried << QByteArrayLiteral("xcb");
    }
    for (const QByteArray& p : tried)
        if (platform_usable(p, installed, keep))
            return PlatformChoice::qt_default;
    return installed.contains(QStringLiteral("offscreen")) ? PlatformChoice::offscreen : PlatformChoice::none;
}

} // namespace axo
