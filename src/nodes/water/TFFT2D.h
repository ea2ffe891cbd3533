// Radix-2 fast Fourier transform of a square table of complex doubles, in
// place: the ocean turns its wave spectra into heights and displacements
// with it every frame. Plain computation, no allocation, no device.
// Depends on nothing but the standard library.
#pragma once

struct TComplex {
    double re = 0, im = 0;
};

class TFFT2D {
public:
    // Both directions of the 2-D transform of an n x n table stored row by
    // row: first along each row, then along each column.
    // Inverse: X(p, q) = sum x(i, j) e^(+2 pi sqrt(-1) (i p + j q) / n), not
    // normalised. Forward: the e^(-...) sum divided by n per dimension, so a
    // forward transform followed by an inverse one gives the table back.
    // Refuses (false, table untouched) a size that is not a power of two.
    static bool Transform(TComplex* table, int n, bool inverse);
    // One dimension: n values, stride elements apart.
    static bool Transform1D(TComplex* data, int n, int stride, bool inverse);
    static bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }
};
