#pragma once
// A top-level window whose X window another client destroyed (xdotool windowclose, a
// tool that tidies the screen) is closed as the window manager's close would close it: the
// program then ends as usual instead of running on without a window.
void close_windows_destroyed_from_outside();
