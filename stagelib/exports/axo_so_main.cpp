// The shared library as a host loads it: its settings are named after the host. The units
// start at the first call and end with the process.
#include "stagelib/exports/axo_dll.h"

namespace {
struct host_marker {
    host_marker() { axo_dll_loaded_by_host(); }
} marker;
} // namespace
