#pragma once
// Which Qt platform the library's own application can start on. Qt ends the process when none
// of the platforms it tries can be initialised (an X display that is not running, a dead
// Wayland socket, an unknown QT_QPA_PLATFORM); a library must not end its host, so the choice
// is checked before the application is made.

#include <utility>

namespace axo {

enum class PlatformChoice {
    qt_default, // one of the platforms Qt will try reaches its display: Qt chooses as always
    offscreen,  // nothing reachable: the offscreen platform, the library runs without windows
    none,       // not even the offscreen platform is installed: no graphical application at all
};

// An open connection to a display server (a socket), closed when destroyed.
class DisplayConnection {
public:
    DisplayConnection() = default;
    explicit DisplayConnection(int fd) : fd_(fd) {}
    ~DisplayConnection();
    DisplayConnection(DisplayConnection&& o) noexcept { *this = std::move(o); }
    DisplayConnection& operator=(DisplayConnection&& o) noexcept;
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// keep receives the connection the choice made to the X server, if any: an X server without
// other clients resets when its last client leaves, so it is closed only once the platform has
// made its own.
PlatformChoice choose_platform(DisplayConnection* keep = nullptr);

// The X server that DISPLAY names, connected when it completes a connection set-up with the
// user's authorisation within about 2 s in all; an empty connection otherwise (not running,
// refusing, silent, or answering something that is not a whole X reply).
DisplayConnection connect_x_display();
// Whether the Wayland compositor of WAYLAND_DISPLAY (or its default socket) accepts a
// connection and completes a round trip within about 2 s in all.
bool wayland_display_reachable();

} // namespace axo
