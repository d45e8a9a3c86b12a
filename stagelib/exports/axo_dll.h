#pragma once
// The stage library's exported functions (include/axo.h) and the library's start and end.
// The units start at the first call of an export (the settings then named after the host
// when the shared library was loaded by one) and end when the process ends; tests that link
// the exports directly start and end them with their own settings.
#include "stagelib/exports/include/axo.h"

class TaxoDll;
namespace sonavix::emu {
class StageController;
}

// Starts the small units; own_environment: name the settings after this process (the host)
// instead of the environment a test has set up.
void axo_dll_start(bool own_environment);
// Marks that a host loaded the shared library: the settings are named after it.
void axo_dll_loaded_by_host();
// Frees a remaining stage object and ends the settings and the units. At the end of the
// process (at_exit) a remaining stage only gets its currents off and its link closed.
void axo_dll_end(bool at_exit = false);
// The stage object, null when none exists.
TaxoDll* axo_dll_stage();
// The virtual stage the library answers with while the virtual back end is active (null
// before the first stage object or on real adapters).
sonavix::emu::StageController* axo_dll_virtual_stage();
