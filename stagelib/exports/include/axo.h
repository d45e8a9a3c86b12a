/* libaxo.so: stage control for outside programs.
 *
 * One stage object is created by the first call that needs it and ended by close_usb.
 * Positions and distances are whole nanometres; axes are 1 X, 2 Y, 3 Z; Booleans are one
 * byte (0 false, 1 true); texts are 8-bit (Latin-1).
 *
 * Threads: calls must come one at a time (never two at once), from any thread. In a host
 * without a Qt application the library makes one in a thread of its own, which carries out
 * every call while the calling thread waits (close_usb, is_open and last_error before the
 * first call that needs the stage object run in the calling thread). A Qt host (one with a
 * QCoreApplication, made before its first call) calls from its application's thread: a call
 * from another thread is not carried out and returns -1003 (last_error -1003, errortext its
 * text; functions without a return value only set last_error). -1003 also answers calls in a
 * forked child of a host whose library thread runs, and calls made while the process ends. A
 * call that began before is not stopped: a host ends its process while none of its threads is
 * inside a call (the library's exit handler waits for one at most 10 s, and a call that runs on
 * while the process takes Qt down may crash it). A move waits for its end and lets the
 * library's pending window events run meanwhile.
 *
 * Error codes (errortext gives each one's text, followed by the controller's state when known):
 *      0        ok
 *    201..204   opening: 201 no adapter found, 202 adapter found but no connection to the
 *               scanner, 203 wrong adapter found, 204 no init from the controller
 *    210..213   end positions and the start of a move
 *    220, 223..229  sending a move: direction, currents, speed, step number and size,
 *               waiting for its end
 *    230..233, 235..238  the steps of an X/Y move
 *    251..255   steps left over in X, Y, Z or an X/Y move; 260 X/Y move cancelled
 *    300        move cancelled; 310 step counter lost ("CTS lost"); 400 "Error los" (a text
 *               only: no call returns it)
 *    501        the controller is not idle for a command test ("wrong zustand")
 *    502        switching all axes' currents: the link cannot be opened ("error open
 *               allstrom-usb")
 *     -1        no stage object
 *     -2        link not open ("no USB communication"); -3 "USB not open"
 *     -4..-17   the USB adapter's status, negated: -4 I/O error, -5 insufficient resources,
 *               -6 invalid parameter (also: a null pointer was passed), -7 invalid baud rate,
 *               -8 not opened for erase, -9 not opened for write, -10 failed to write,
 *               -11..-15 EEPROM read, write, erase, not present, not programmed,
 *               -16 invalid arguments, -17 other error
 *   -100        wrong adapter id; -200 no adapter info found
 *  -1001        a move asked for while another runs
 *  -1002        no display for the dialogs: dllmessage, show_movetest and show_resolution
 *               return at once
 *  -1003        wrong thread: the call was not carried out (a Qt host's call from another
 *               thread than its application's, a call in a forked child, a call while the
 *               process ends)
 * Any other code's text is "other error".
 *
 * dllmessage is a modal message box and returns when OK is pressed; show_movetest and
 * show_resolution return at once. The library keeps its settings beside the host program, in
 * <host stem><version>.bni, created by the first call that needs the stage object: every call
 * but close_usb, is_open and last_error (so errortext too). The stage object's windows are made
 * with it, hidden, so in a host without a Qt application the library creates one (in its
 * thread) at that first call (or at dllmessage); its windows are then painted and answer only
 * while a library call runs. The settings file is written whole (a new file renamed into place)
 * when the stage object and its windows are made and again when they end. A display that goes
 * away once the library has connected to it (at that first call) ends the host process, also
 * after close_usb: Qt calls exit(1) in the library's next call (any but last_error), or at once
 * when it goes during a call, and offers no way to keep the process; in a host without a Qt
 * application the host's atexit handlers then run in the library's thread. The settings file
 * is left whole. When no display can be reached then (DISPLAY naming an X server that is not
 * running, refuses the host or does not complete its connection set-up within 2 s in all, the
 * same of WAYLAND_DISPLAY, an unknown QT_QPA_PLATFORM) it runs as without a display.
 * SONAVIX_FTDI=virtual drives the built-in virtual stage instead of an adapter.
 */
#ifndef AXO_H
#define AXO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(AXO_BUILDING_LIBRARY)
#define AXO_API __attribute__((visibility("default")))
#else
#define AXO_API
#endif

/* Opens the link to the adapter whose serial number or description contains id and checks the
 * controller; returns 0 or the error code (also kept for last_error). */
AXO_API int32_t open_usb(const char* id);
/* Switches all currents off, closes the link and ends the stage object. */
AXO_API void close_usb(void);
/* Whether the adapter is open. Open: last_error becomes the stage's code; not open: -2, unless
 * last_error already holds why (a failed open_usb's code stays). */
AXO_API uint8_t is_open(void);
AXO_API int32_t last_error(void);
/* Copies at most 255 characters of the text of code into buf (256 bytes, zero-filled first);
 * returns the number copied, -6 when buf is null. */
AXO_API int32_t errortext(int32_t code, char* buf);
/* The text of code; valid until the next call of errortxt or errortext. */
AXO_API const char* errortxt(int32_t code);
/* A greeting with the settings file and the adapter's information. */
AXO_API void dllmessage(void);
AXO_API void show_movetest(uint8_t visible);
AXO_API void show_resolution(uint8_t visible);
AXO_API void set_axes_current(uint8_t axis, uint8_t on);
/* out: the current-on flags of X, Y, Z (0 or 1); returns Z's flag. */
AXO_API uint8_t get_axes_current(int32_t* out);
/* Moves one axis by distance nm at speed percent; moved receives the distance made. */
AXO_API int32_t move(uint8_t speed, uint8_t axis, int32_t distance, int32_t* moved);
AXO_API void set_zero(void);
/* out: the positions X, Y, Z in nm. */
AXO_API void get_pos(int32_t* out);
/* Moves to target (X, Y, Z in nm), one axis after the other. */
AXO_API int32_t move_to(uint8_t speed, const int32_t* target);

#ifdef __cplusplus
}
#endif

#endif /* AXO_H */
