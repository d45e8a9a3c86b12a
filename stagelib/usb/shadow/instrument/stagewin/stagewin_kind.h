#pragma once
// Inside the stage library the stage windows are built on the library's older form base,
// number fields, value displays and collapsible panel (stands in for the program's header of
// this name on the library's include path).
#include "foundation/controls/k_CollapsePanel_axo.h"
#include "stagelib/legacy/k_autoform_axo.h"
#include "stagelib/legacy/k_valuewins_axo.h"

namespace stagewin {

using Form = axo::TFautoform;
using Tev = axo::Tev;
using Tevp = axo::Tevp;
using Tsv = axo::Tsv;
using Tcp = axo::Tcp;

inline constexpr bool library_build = true;

} // namespace stagewin
