#pragma once
// The stage library's tools unit: the callback slots of its older units, the save-file dialog
// of its diagrams, its settings object and the start and end of its small units.
//
// The settings object: the library keeps its settings in the host program's folder, in a file
// named after the host's stem and product version with the extension "bni" (oreg_lib_tool).
// The value controls and forms that the library compiles in store through the shared `oreg`,
// so settings_start() forms the names with the library's rules and hands them to `oreg`.
#include "foundation/tools/bk_oreg.h"

#include <QString>

#include <functional>

class QLibrary;

namespace axo {

struct bktools_state {
    std::function<double(float)> sound_speed;                      // "sound speed" slot
    std::function<double(double, double, double, double)> gaussian; // "Gaussian" slot
    QLibrary* handle = nullptr;                                     // none at start
};
bktools_state& bktools();

// Save-file dialog: initial folder `folder` (the settings' program folder when empty); filter
// offered as filter|filter|*.*|*.* ("*.*|*.*" when empty). name := the chosen file, or empty
// when cancelled.
void get_savename(const QString& folder, const QString& filter, QString& name);

// The environment of the library inside a host: the host executable (this process) with the
// library's own version strings, as the host carries none.
oreg_environment library_environment();
// The library's settings object.
oreg_lib_tool& settings();
// Forms the settings names from oreg_env() (write test and temporary copy included) and hands
// them to `oreg`; runs again when `oreg` was told to form its names anew.
void settings_start();
// Deletes the temporary copy of the settings and its folder when one was used.
void settings_end();

// The small units in the library's order: globals, comment record, archiver names, tools.
void units_init();
// Closes the handle, ends the settings, frees the records.
void units_final();

} // namespace axo
