#pragma once
// What the diagram drawing of all modes does on the CT page: the A-scan and TGC curves, the depth
// axes, the A-scan titles and channels, and the colours of all its displays. Each does nothing
// without the page.
#include <QString>

// The current data into the page's A-scan and TGC diagrams (CT mode).
void ct_show_dias();
// Depth labels ("Depth" + unit text) of the A-scan and TGC diagrams.
void ct_init_axes(const QString& unit_text);
// Title, channels by the A-scan selection, the y minimum and the FFT-range marks.
void ct_titles(bool fft_on, int selection, double ymin);
void ct_colors(int col1, int col2);
