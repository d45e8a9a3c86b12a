#pragma once
// The classes the stage windows are built on: the program's form base, number fields, value
// displays and collapsible panels. The stage library compiles the same windows over its own
// older forms of these units; its header of this name comes first on its include path
// (stagelib/usb/shadow), so each build gets its own classes without a switch in the code.
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"

namespace stagewin {

using Form = ::TFautoform;
using Tev = ::Tev;
using Tevp = ::Tevp;
using Tsv = ::Tsv;
using Tcp = ::Tcp;

// The differences of the library's move-test window (one move per click, longer paths, the
// test button always there) follow this.
inline constexpr bool library_build = false;

} // namespace stagewin
