#pragma once
// Start and end of the stage library's older forms of the program's GUI units. The
// library's other older units are the program's own classes, whose behaviour they share:
// the stopwatch o_timer (foundation/stopwatch/bk_otimer.h), the string tools ostring
// (foundation/tools/bk_ostrings.h), the text file o_fchar (foundation/tools/bk_files.h);
// the array helpers on doubles are in stagelib/small/bk_mathe_axo.h.
#include "stagelib/legacy/bk_omess_axo.h"
#include "stagelib/legacy/k_about_axo.h"
#include "stagelib/legacy/k_autoform_axo.h"
#include "stagelib/legacy/k_valuewins_axo.h"

namespace axo {

// At library start, after the QApplication exists: the message window and the about box.
void legacy_init();
// At library end: frees both.
void legacy_final();

} // namespace axo
