#pragma once
// Closes of the main window that come from outside its close button.
//
// SIGTERM (a logout, a service manager, kill), SIGINT (Ctrl+C in the terminal) and SIGHUP (the
// terminal gone) are taken as the window's close: the run that goes ends as its Cancel ends it,
// the settings are written and the program exits 0. The handler only wakes the event loop; the
// close runs there.
//
// Under X the window manager's close of the main window while a box of the program is open
// would be dropped (a window under a modal box takes no close): it is passed on to the main
// window, which keeps it until the box is answered.

// Call once, after the application exists.
void take_signals_as_close();
// Call once the main window exists: a signal that came before closes it now.
void close_if_asked_before();
// The signals' default actions again (tests that installed the handlers in their own process).
void give_signals_back();

// Call once, after the application exists; nothing on platforms other than X.
void take_closes_under_boxes();
