/*
 * Offers a Gaussian, a minimum and maximum scan and a bracket search as plain functions without
 * shared state.
 */
#include "stagelib/small/bk_mathe_axo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace axo {

double gauss(double a, double b, double c, double x)
{
    // The result is c at x = b and c / e at x = b + a.
    const double t = (x - b) / a;
    return c * std::exp(-t * t);
}

void pget_minmax(const double* p, int n, int a, int b, double* pmini, double* pmaxi)
{
    double mini = std::numeric_limits<double>::infinity();
    double maxi = -mini;
    a = std::max(a, 0);
    b = std::min(b, n - 1);
    for (int i = a; p && i <= b; ++i) {
        mini = std::min(mini, p[i]);
        maxi = std::max(maxi, p[i]);
    }
    *pmini = mini;
    *pmaxi = maxi;
}

int xtoi2(double xin, int a, int b, const double* px, int n)
{
    // a >= n also covers an empty array, so b cannot drop below 0 when clipped.
    if (!px || a < 0 || b < 0 || a >= n)
        return 1;
    b = std::min(b, n - 1);
    if (px[a] >= xin)
        return a;
    if (px[b] <= xin)
        return b;
    // A value equal to an inner element gives the lower index: 1 in {0, 1, 2} returns 0.
    for (int i = a; i < b; ++i)
        if (px[i] <= xin && xin <= px[i + 1])
            return i;
    return a; // not ascending: no bracket
}

} // namespace axo
