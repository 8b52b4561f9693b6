#pragma once
// The global-variance post-filter matrix of one rate: D columns; row 0 scale, row 1 bias.

#include "engine/Dvec.h"

// Reads a wrapped ".gvpf" buffer into a new matrix (set in out; the caller frees it). Refuses,
// with a message and a ModelFileError, an empty or misshapen file, fewer than 2 rows and
// non-finite values; out is then null.
int gvpf_read (const unsigned char* buffer, int order, DMAT*& out);
