#pragma once
// Solves (T + H) a = b for a symmetric Toeplitz T (first row t) plus a Hankel H (h, 2n - 1 values)
// by a block Levinson recursion on 2 x 2 blocks.

#include <vector>

// Work space for systems of up to n unknowns, sized once. The 2 x 2 blocks are kept as four
// separate arrays (one per element) so the recursion's sums run over plain arrays.
struct TheqWork
{
    explicit TheqWork (int n = 0);
    int capacity = 0;
    std::vector<double> reversed[4]; // R[i] elements, stored from lag n - 1 down to 0
    std::vector<double> forward[4];  // forward block vector x[k] elements
    std::vector<double> mirrored[4]; // the same, stored from k = n - 1 down to 0
    std::vector<double> solution[2]; // the two halves of the pair solution
};

// Returns 0, or -1 when a block to be inverted has a determinant below eps in magnitude (a
// negative eps means 1e-6); a is then left unspecified. n must not exceed work.capacity.
int theq (const double* t, const double* h, double* a, const double* b, int n, double eps, TheqWork& work);
