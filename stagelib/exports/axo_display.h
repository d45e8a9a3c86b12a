#pragma once
// Which Qt platform the library's own application can start on. Qt ends the process when none
// of the platforms it tries can be initialised (an X display that is not running, a dead
// Wayland socket, an unknown QT_QPA_PLATFORM); a library must not end its host, so the choice
// is checked before the application is made.

namespace axo {

enum class PlatformChoice {
    qt_default, // one of the platforms Qt will try reaches its display: Qt chooses as always
    offscreen,  // nothing reachable: the offscreen platform, the library runs without windows
    none,       // not even the offscreen platform is installed: no graphical application at all
};

PlatformChoice choose_platform();

} // namespace axo
