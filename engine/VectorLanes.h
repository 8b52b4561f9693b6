#pragma once
// Vector types of the numerical kernels and the instruction sets each kernel is built for.
//
// A kernel marked with one of the clone lists is compiled once per listed instruction set and the
// widest one the processor supports is chosen when the program loads. The vector types are plain
// compiler vectors, so the "default" build runs the same code on two-lane registers. Defining
// PARLUNE_NO_CLONES builds the default versions only (used to test them on any machine).

// Four and eight doubles; unaligned, so they can overlay any double array. Declared with typedef:
// clang ignores a lowered alignment on an alias declaration and would assume 32 or 64 bytes.
typedef double Lanes4 __attribute__ ((vector_size (32), aligned (8)));
typedef double Lanes8 __attribute__ ((vector_size (64), aligned (8)));
static_assert (alignof (Lanes4) == alignof (double) && alignof (Lanes8) == alignof (double));

#if defined(PARLUNE_NO_CLONES)
#define PARLUNE_WIDE_CLONES
#define PARLUNE_AVX2_CLONES
#else
#define PARLUNE_WIDE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#define PARLUNE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#endif
