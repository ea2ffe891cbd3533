/*
 * Transforms a square table in place by the iterative radix-2 method: values are first put into
 * bit-reversed order, then merged in blocks of doubling length. The 2-D entry point runs the 1-D
 * routine over rows with stride 1 and over columns with stride n.
 */
#include "nodes/water/TFFT2D.h"

#include <cmath>
#include <utility>

bool TFFT2D::Transform1D(TComplex* data, int n, int stride, bool inverse) {
    if (!data || !IsPowerOfTwo(n) || stride <= 0) return false;
    auto at = [&](int i) -> TComplex& { return data[i * stride]; };

    // Bit-reversal permutation.
    for (int i = 0, j = 0; i < n - 1; ++i) {
        // Swapping only while i < j exchanges a pair once: for n = 8, i = 1 meets j = 4, and at i
        // = 4 the swap back is skipped.
        if (i < j) std::swap(at(i), at(j));
        int k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }

    // Butterflies; each level's twiddle step comes from the previous one by
    // the half-angle formulas, so no table and no trigonometric call per level.
    double c1 = -1.0, c2 = 0.0;
    for (int l2 = 1, l1; l2 < n;) {
        l1 = l2;
        l2 <<= 1;
        double u1 = 1.0, u2 = 0.0;
        for (int j = 0; j < l1; ++j) {
            for (int i = j; i < n; i += l2) {
                TComplex& a = at(i);
                TComplex& b = at(i + l1);
                const double t1 = u1 * b.re - u2 * b.im;
                const double t2 = u1 * b.im + u2 * b.re;
                b.re = a.re - t1;
                b.im = a.im - t2;
                a.re += t1;
                a.im += t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // The angle halves from pi, (c1, c2) = (-1, 0), to pi/2, (0, 1) or (0, -1). The sine comes
        // first because it needs the old c1.
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (!inverse) c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }

    if (!inverse) {
        const double k = 1.0 / n;
        for (int i = 0; i < n; ++i) {
            at(i).re *= k;
            at(i).im *= k;
        }
    }
    return true;
}

bool TFFT2D::Transform(TComplex* table, int n, bool inverse) {
    if (!table || !IsPowerOfTwo(n)) return false;
    for (int row = 0; row < n; ++row) Transform1D(table + row * n, n, 1, inverse);
    for (int col = 0; col < n; ++col) Transform1D(table + col, n, n, inverse);
    return true;
}
