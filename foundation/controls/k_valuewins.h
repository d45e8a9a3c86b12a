#pragma once
// Value controls: number fields, value pairs, displays, toggles and the standard controls
// that keep their state in the settings ini. The form base walks a window and calls their
// regwrite (raus true writes, false reads) with the window's or frame's name as section.
#include "foundation/controls/k_valuewins_base.h"
#include "foundation/controls/k_valuewins_ev.h"
#include "foundation/controls/k_valuewins_evp.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
