#pragma once
// What the diagram drawing of all modes does on the sound-field page: the A-scan and TGC
// curves, the depth axis, the A-scan channels and the colours of its displays. Each does nothing
// without the page.
#include <QString>

void sfs_show_dias();
void sfs_init_axes(const QString& unit_text);
void sfs_titles(int selection, double ymin);
void sfs_colors(int col1, int col2);
