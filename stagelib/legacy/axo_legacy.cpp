/*
 * Creates the message window before the about box, frees them in reverse.
 */
#include "stagelib/legacy/axo_legacy.h"

namespace axo {

void legacy_init()
{
    mymessage_init();
    about_init();
}

void legacy_final()
{
    about_final();
    mymessage_final();
}

} // namespace axo
