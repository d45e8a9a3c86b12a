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
#include <netinet/in.h>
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
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// A display server that accepts a connection and then hangs (stopped, hung, or not a display
// server at all, answering a byte or a banner and then nothing) would hold the host for ever in
// the display library's connection set-up, which has no time limit. So the library makes the
// whole set-up itself first, on a connection of its own, and gives it at most this long; only a
// server that completes it counts as a display.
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

// Connects s to address within the deadline. unreachable: nobody takes the connection (the
// caller may try another address); silent: the deadline passed.
Reach connect_within(const Socket& s, const sockaddr* address, socklen_t length, const Deadline& deadline)
{
    if (s.fd() < 0)
        return Reach::unreachable;
    if (::connect(s.fd(), address, length) == 0)
        return Reach::answers;
    if (errno != EINPROGRESS && errno != EINTR)
        return Reach::unreachable;
    if (!wait_for(s.fd(), POLLOUT, deadline))
        return Reach::silent;
    int error = 0;
    socklen_t error_size = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &error_size) != 0 || error != 0)
        return Reach::unreachable;
    return Reach::answers;
}

bool send_all(int fd, const void* data, std::size_t size, const Deadline& deadline)
{
    const char* rest = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, rest, size, MSG_NOSIGNAL);
        if (n > 0) {
            rest += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads exactly size bytes; false when the peer closes, fails or the deadline passes first.
bool read_all(int fd, void* data, std::size_t size, const Deadline& deadline)
{
    char* to = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, to, size, 0);
        if (n > 0) {
            to += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLIN, deadline))
                return false;
        } else {
            return false; // closed, or an error
        }
    }
    return true;
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put_le16(std::string& out, std::size_t at, std::size_t v)
{
    out[at] = static_cast<char>(v & 0xff);
    out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

std::string padded(std::string s)
{
    s.resize((s.size() + 3) / 4 * 4, '\0');
    return s;
}

// The X authorisation of the user for the display on the connected socket fd, as the X library
// finds it in the authority file: MIT-MAGIC-COOKIE-1 entries only. Empty when there is none (or
// no authority library): the server then decides without.
struct XAuthorisation {
    std::string name;
    std::string data;
};

XAuthorisation x_authorisation(int fd, int display)
{
    // The authority library's record, as its header has it.
    struct xauth_record {
        unsigned short family;
        unsigned short address_length;
        char* address;
        unsigned short number_length;
        char* number;
        unsigned short name_length;
        char* name;
        unsigned short data_length;
        char* data;
    };
    using best_fn = xauth_record* (*)(unsigned int, unsigned int, const char*, unsigned int, const char*, int, char**,
                                     const int*);
    using dispose_fn = void (*)(xauth_record*);
    void* lib = dlopen("libXau.so.6", RTLD_NOW | RTLD_LOCAL);
    const auto best = symbol<best_fn>(lib, "XauGetBestAuthByAddr");
    const auto dispose = symbol<dispose_fn>(lib, "XauDisposeAuth");
    if (!best || !dispose)
        return {};
    constexpr unsigned int family_internet = 0, family_internet6 = 6, family_local = 256;
    // A local socket or a loopback address is this host, named by its host name; another host by
    // its address.
    unsigned int family = family_local;
    std::string address;
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            const auto* b = reinterpret_cast<const char*>(&in->sin_addr);
            if (static_cast<unsigned char>(b[0]) != 127) {
                family = family_internet;
                address.assign(b, 4);
            }
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            const auto* b = reinterpret_cast<const char*>(&in6->sin6_addr);
            if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
                if (static_cast<unsigned char>(b[12]) != 127) {
                    family = family_internet;
                    address.assign(b + 12, 4);
                }
            } else if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) {
                family = family_internet6;
                address.assign(b, 16);
            }
        }
    }
    if (family == family_local) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            return {};
        address = host;
    }
    const std::string number = std::to_string(display);
    static char cookie[] = "MIT-MAGIC-COOKIE-1";
    char* types[] = {cookie};
    const int type_lengths[] = {static_cast<int>(sizeof cookie - 1)};
    xauth_record* found = best(family, static_cast<unsigned int>(address.size()), address.data(),
                               static_cast<unsigned int>(number.size()), number.data(), 1, types, type_lengths);
    if (!found)
        return {};
    XAuthorisation a;
    if (found->name && found->data) {
        a.name.assign(found->name, found->name_length);
        a.data.assign(found->data, found->data_length);
    }
    dispose(found);
    return a;
}

// The X connection set-up on a connected socket: the request with the user's authorisation,
// then the server's whole reply within the deadline. True when the server accepted the
// connection; a refusal, a reply that is no X reply, or one that stops short is no display.
bool x_setup(int fd, int display, const Deadline& deadline)
{
    const XAuthorisation auth = x_authorisation(fd, display);
    // Byte order "l" (least significant byte first), protocol 11.0, the authorisation's name
    // and data lengths, each part padded to four bytes.
    std::string request(12, '\0');
    request[0] = 'l';
    request[2] = 11;
    put_le16(request, 6, auth.name.size());
    put_le16(request, 8, auth.data.size());
    request += padded(auth.name) + padded(auth.data);
    if (!send_all(fd, request.data(), request.size(), deadline))
        return false;
    unsigned char head[8];
    if (!read_all(fd, head, sizeof head, deadline))
        return false;
    enum : unsigned char { failed = 0, success = 1, authenticate = 2 };
    if (head[0] != success && head[0] != failed && head[0] != authenticate)
        return false;
    if (head[0] != authenticate && le16(head + 2) != 11)
        return false;
    // The rest of the reply, in four-byte units: at least the fixed part of the server's
    // description when it accepted.
    const std::size_t rest = std::size_t{le16(head + 6)} * 4;
    if (head[0] == success && rest < 32)
        return false;
    std::string body(rest, '\0');
    if (!read_all(fd, body.data(), body.size(), deadline))
        return false;
    return head[0] == success;
}

// Connects a new socket of the address's family within the deadline; the socket stays open in
// out when it was taken.
Reach connect_unix(const std::string& path, bool abstract, const Deadline& deadline, Socket& out)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (path.empty() || path.size() + offset >= sizeof a.sun_path)
        return Reach::unreachable;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    Socket s(AF_UNIX);
    const Reach r = connect_within(s, reinterpret_cast<const sockaddr*>(&a), length, deadline);
    if (r == Reach::answers)
        out = std::move(s);
    return r;
}

Reach connect_tcp(const std::string& host, int port, const Deadline& deadline, Socket& out)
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
        r = connect_within(s, a->ai_addr, a->ai_addrlen, deadline);
        if (r == Reach::answers)
            out = std::move(s);
    }
    ::freeaddrinfo(found);
    return r;
}

// The X server named by DISPLAY, reached as the X library reaches it (the local socket, first
// by its abstract name, else TCP), with a whole connection set-up within the deadline. The
// connection is returned open when the server accepted it (invalid otherwise).
Socket ask_x_server()
{
    using parse_fn = int (*)(const char*, char**, int*, int*);
    const auto parse = symbol<parse_fn>(dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL), "xcb_parse_display");
    char* host_name = nullptr;
    int display = 0;
    if (!parse || !parse(nullptr, &host_name, &display, nullptr))
        return {};
    const std::string host = host_name ? host_name : "";
    std::free(host_name);
    const Deadline deadline(answer_deadline);
    const int tcp_port = 6000 + display;
    Socket s;
    Reach r = Reach::unreachable;
    if (!host.empty() && host != "unix") {
        r = connect_tcp(host, tcp_port, deadline, s);
    } else {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
        r = connect_unix(path, true, deadline, s);
        if (r == Reach::unreachable)
            r = connect_unix(path, false, deadline, s);
        if (r == Reach::unreachable && host.empty())
            r = connect_tcp("localhost", tcp_port, deadline, s);
    }
    if (r != Reach::answers || !x_setup(s.fd(), display, deadline))
        return {};
    return s;
}

// The Wayland round trip on a connected socket: wl_display.sync (object 1, request 0, 12 bytes
// long) making callback object 2, answered by the callback's done event (object 2, event 0)
// within the deadline. Other events before it (a deleted id) are read over; an error event, a
// malformed message or silence is no display.
bool wayland_round_trip(int fd, const Deadline& deadline)
{
    const std::uint32_t sync[3] = {1, 12u << 16, 2};
    if (!send_all(fd, sync, sizeof sync, deadline))
        return false;
    // A server that keeps sending other events is bounded by the deadline too.
    while (deadline.left_ms() > 0) {
        std::uint32_t head[2];
        if (!read_all(fd, head, sizeof head, deadline))
            return false;
        const std::uint32_t object = head[0];
        const std::uint32_t opcode = head[1] & 0xffff;
        const std::uint32_t size = head[1] >> 16;
        if (size < 8 || size % 4 != 0)
            return false;
        std::string body(size - 8, '\0');
        if (!read_all(fd, body.data(), body.size(), deadline))
            return false;
        if (object == 2 && opcode == 0)
            return true;
        if (object == 1 && opcode == 0)
            return false; // wl_display.error
    }
    return false;
}

} // namespace

DisplayConnection::~DisplayConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

DisplayConnection& DisplayConnection::operator=(DisplayConnection&& o) noexcept
{
    std::swap(fd_, o.fd_);
    return *this;
}

DisplayConnection connect_x_display()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    // An X server without other clients resets when its last client leaves and drops the
    // connections it is setting up meanwhile: the probe's connection, a client of the server
    // once the set-up is done, closes only once the platform has made its own.
    Socket asked = ask_x_server();
    if (asked.fd() < 0)
        return {};
    return DisplayConnection(asked.release());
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
        const Deadline deadline(answer_deadline);
        Socket asked;
        if (connect_unix(QFile::encodeName(name).toStdString(), false, deadline, asked) != Reach::answers ||
            !wayland_round_trip(asked.fd(), deadline))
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
