#pragma once
// What the program shows and where, for tests that drive the built program through X: its
// widgets live in another process, so such a test cannot walk them. With SONAVIX_UI_MAP naming
// a file, the program writes that file anew on every SIGUSR1; without the variable nothing
// changes. One line per visible top-level window and per visible control that shows a text,
// fields separated by tabs:
//   window  <X window id>  <x y w h on the screen>    <title>
//   button|label|tab|panel|plot  <x y w h in its window>  <flags>  <object names, outer first>  <text>
// flags: "enabled" or "disabled", then ",down" for a pressed button or the current tab; a
// panel's text is its caption, a plot's place its data area and its text its title. Line breaks in texts read "\n".
#include <QString>

// The map of every visible top-level window.
QString ui_map_text();

// Writes the map into file at once and on every SIGUSR1 (replacing the file whole); a signal
// sent before the file exists ends the program. Call once, after the application exists.
void install_ui_map(const QString& file);
