#pragma once
// The stage library's math routines: a Gaussian and the two array helpers its diagrams use,
// on arrays of doubles. Same results as the program's single-precision helpers.
namespace axo {

// c * exp(-((x - b) / a)^2).
double gauss(double a, double b, double c, double x);

// Minimum and maximum of elements a..b of p (n elements; the range is clipped to the array);
// they stay +inf and -inf when the range is empty.
void pget_minmax(const double* p, int n, int a, int b, double* pmini, double* pmaxi);

// Index of xin in an ascending x array px[a..b] (n elements): a when px[a] >= xin, b when
// px[b] <= xin, else the first i with px[i] <= xin <= px[i+1]. 1 when a or b is negative or a
// lies beyond the array (nothing read); b is clipped to the array.
int xtoi2(double xin, int a, int b, const double* px, int n);

} // namespace axo
