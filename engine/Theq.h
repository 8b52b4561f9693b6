#pragma once
// Solves (T + H) a = b for a symmetric Toeplitz T (first row t) plus a Hankel H (h, 2n - 1 values)
// by a block Levinson recursion on 2 x 2 blocks.

#include <vector>

// Work space for systems of up to n unknowns, sized once.
struct TheqWork
{
    explicit TheqWork (int n = 0);
    int capacity = 0;
    std::vector<double> r; // the 2 x 2 blocks, 4 per lag
    std::vector<double> x; // forward block vectors, 4 per lag
    std::vector<double> xNew;
    std::vector<double> p; // the solution so far, 2 per lag
};

// Returns 0, or -1 when a block to be inverted has a determinant below eps in magnitude (a
// negative eps means 1e-6); a is then left unspecified. n must not exceed work.capacity.
int theq (const double* t, const double* h, double* a, const double* b, int n, double eps, TheqWork& work);
