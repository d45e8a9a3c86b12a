/*
 * Keeps the archiver's names and paths in one static object that is reset in place.
 */
#include "stagelib/small/uf_7zexe.h"

uf_7zexe_state& uf_7zexe()
{
    static uf_7zexe_state s;
    return s;
}

void uf_7zexe_init()
{
    uf_7zexe_state& s = uf_7zexe();
    // The two program names are left as they are.
    s.found = false;
    s.path.clear();
    s.last_archive.clear();
}

void uf_7zexe_final()
{
    uf_7zexe_state& s = uf_7zexe();
    s.exe_name.clear();
    s.dll_name.clear();
    s.path.clear();
    s.last_archive.clear();
}
