#pragma once
// Plain double vectors (optionally complex) and row-addressed matrices of the numerical core.
//
// These are created while a converter is built; allocation failures throw std::bad_alloc so that
// the build can report them instead of ending the process. Nothing here runs per frame except the
// element-wise operations, which allocate only when a real vector first gains an imaginary part.

struct DVEC
{
    int length = 0;
    double* data = nullptr;
    double* imag = nullptr;
};

struct DMAT
{
    int rows = 0;
    int cols = 0;
    double** data = nullptr;
};

DVEC* dvec_alloc (int n);
DVEC* dvec_range (double start, double step, double end);
DVEC* dvec_complex_range (double start, double step, double end);
void dvec_free (DVEC* v);
void dvec_alloc_imag (DVEC* v);
void dvec_set_imag_range (DVEC* v, double start, double step, double end);
void dvec_copy (DVEC* destination, const DVEC* source);
void dvec_copy_prefix (DVEC* destination, const DVEC* source, int count);
void dvec_abs (DVEC* v);
void dvoper (DVEC* x, const DVEC* y);
void dvscoper (DVEC* x, double s);

DMAT* dmat_alloc (int rows, int cols);
DMAT* dmat_filled (int rows, int cols, double value);
DVEC* dmat_row (const DMAT* m, int r, int n);
DMAT* dmat_clone (const DMAT* m);
void dmat_free (DMAT* m);
