// Start and end of the shared library: the units start when the host loads it and end when
// it is unloaded (or the host ends).
#include "stagelib/exports/axo_dll.h"

namespace {
struct library_lifetime {
    library_lifetime() { axo_dll_start(true); }
    ~library_lifetime() { axo_dll_end(true); }
} lifetime;
} // namespace
