#pragma once
// The entry point of every printout of the program, and the second about-box object that the
// main window's "Ab&out" item shows.
#include "foundation/about/k_about.h"

#include <QImage>

// Shows the print preview of bitmap; the caller keeps and frees the bitmap.
void print_image(const QImage& bitmap);

extern o_about oabout2;
