#pragma once
// The stage library's message window: one window of the program's kind (Tf_mymessage),
// created when the library starts and freed when it ends. It only shows a text under a title
// and closes; its progress bar is never driven, there is no elapsed time and no colour scheme.
#include "foundation/ui/bk_omess.h"

namespace axo {

// The window; null before mymessage_init, after mymessage_final and whenever the window was
// destroyed by anyone.
extern Tf_mymessage* f_mymessage;

// Creates the window hidden (once). Needs a QApplication; without one nothing is created.
void mymessage_init();
// Frees the window.
void mymessage_final();
// Lays out txt (always), shows the window with the caption title and brings it to the front;
// the title "fix" puts it at the screen's top-left corner. Nothing without a window.
void mymessage_show(const QString& title, const QString& txt);
// Closes the window (it stays allocated).
void mymessage_close();

} // namespace axo
