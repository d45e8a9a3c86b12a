#pragma once
// Number texts of the raw-to-text conversion, with the locale's decimal separator.
#include <QString>

// Fixed notation with d decimals and at most p significant digits; exponent notation with p
// digits when the integer part has more than p digits.
QString raw_fixed(double v, int p, int d);
// Exponent notation with 6 significant digits and at least 2 exponent digits.
QString raw_exp(double v);
