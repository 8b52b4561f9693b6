#pragma once
// Vector types of the numerical kernels and the instruction sets each kernel is built for.
//
// A kernel marked with one of the clone lists is compiled once per listed instruction set and the
// widest one the processor supports is chosen when the program loads. The vector types are plain
// compiler vectors, so the "default" build runs the same code on two-lane registers. Defining
// PARLUNE_NO_CLONES builds the default versions only (used to test them on any machine).

#include <type_traits>

// Four and eight doubles; unaligned, so they can overlay any double array. Each compiler keeps the
// lowered alignment in one spelling only: clang ignores it on an alias declaration, and gcc drops
// it from a typedef wherever the type is deduced (auto, lambda returns) and then emits aligned
// moves that fault on an odd address.
#if defined(__clang__)
typedef double Lanes4 __attribute__ ((vector_size (32), aligned (8)));
typedef double Lanes8 __attribute__ ((vector_size (64), aligned (8)));
#else
using Lanes4 = double __attribute__ ((vector_size (32), aligned (8)));
using Lanes8 = double __attribute__ ((vector_size (64), aligned (8)));
#endif
static_assert (alignof (Lanes4) == alignof (double) && alignof (Lanes8) == alignof (double));

namespace lanes_check
{
inline auto deduced4 (Lanes4* p) { return p; }
inline auto deduced8 (Lanes8* p) { return p; }
} // namespace lanes_check
#if ! defined(__clang__)
static_assert (alignof (std::remove_pointer_t<decltype (lanes_check::deduced4 (nullptr))>) == alignof (double)
               && alignof (std::remove_pointer_t<decltype (lanes_check::deduced8 (nullptr))>) == alignof (double));
#endif

#if defined(PARLUNE_NO_CLONES)
#define PARLUNE_WIDE_CLONES
#define PARLUNE_AVX2_CLONES
#else
#define PARLUNE_WIDE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#define PARLUNE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#endif
