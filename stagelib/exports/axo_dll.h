#pragma once
// The stage library's exported functions (include/axo.h) and the library's start and end.
// The shared library calls axo_dll_start(true) when it is loaded and axo_dll_end() when it is
// unloaded; tests that link the exports directly call them with their own settings.
#include "stagelib/exports/include/axo.h"

class TaxoDll;
namespace sonavix::emu {
class StageController;
}

// Starts the small units; own_environment: name the settings after this process (the host)
// instead of the environment a test has set up.
void axo_dll_start(bool own_environment);
// Frees a remaining stage object and ends the settings and the units. At the end of the
// process (at_exit) a remaining stage only gets its currents off and its link closed.
void axo_dll_end(bool at_exit = false);
// The stage object, null when none exists.
TaxoDll* axo_dll_stage();
// The virtual stage the library answers with while the virtual back end is active (null
// before the first stage object or on real adapters).
sonavix::emu::StageController* axo_dll_virtual_stage();
