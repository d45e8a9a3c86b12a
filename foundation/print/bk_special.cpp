/*
 * Hands images to the print preview and defines the second about box.
 */
#include "foundation/print/bk_special.h"
#include "foundation/print/uf_preview.h"

o_about oabout2;

void print_image(const QImage& bitmap) { print_bitmap(bitmap); }
