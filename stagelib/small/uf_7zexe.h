#pragma once
// Names of the archiver's program files, as the stage library's older units keep them.
#include <QString>

struct uf_7zexe_state {
    QString exe_name = QStringLiteral("7z.exe");
    QString dll_name = QStringLiteral("7z.dll");
    bool found = false;
    QString path;
    QString last_archive;
};

uf_7zexe_state& uf_7zexe();
void uf_7zexe_init();
void uf_7zexe_final();
