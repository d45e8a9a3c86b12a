#pragma once
#include <QString>
// What the diagram drawing of all modes does on the B-mode page: the image lines and the upright
// A-scan and TGC curves, the depth axes, titles and colours. Each does nothing without the page.

// The current data into the page's diagrams (B-mode and M-mode).
void bmode_show_dias();
// Depth labels ("Depth" + unit text) and the depth range of the upright diagrams.
void bmode_init_axes(const QString& unit_text);
// Title, channels by the A-scan selection, the turned x minimum and the FFT-range marks.
void bmode_titles(bool fft_on, int selection, double ymin);
void bmode_colors(int col1, int col2);
