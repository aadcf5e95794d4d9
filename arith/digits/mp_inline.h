// Inline kernels of the digit layer, for the hot loops of its own files.
// Not part of the layer's interface (arith/digits/mp.h is); include it only
// from arith/digits/*.cpp.
#ifndef PERMULEX_ARITH_DIGITS_MP_INLINE_H
#define PERMULEX_ARITH_DIGITS_MP_INLINE_H

#include "arith/digits/mp.h"

// p[1] * 2^32 + p[0] = x * y, the body of mpDigitProduct. The four products
// of 16-bit halves each fit in a Digit; only the middle sum x0*y1 + x1*y0 can
// exceed 32 bits, and its carry is worth 2^16 in the high Digit. The high
// Digit never wraps: x*y <= (2^32-1)^2 leaves it at most 2^32 - 2.
inline void mpDigitProductInline(Digit p[2], Digit x, Digit y) {
  const Digit x0 = x & 0xffffu;
  const Digit x1 = x >> 16;
  const Digit y0 = y & 0xffffu;
  const Digit y1 = y >> 16;
  const Digit cross = x1 * y0;
  const Digit middle = x0 * y1 + cross;
  Digit carry = (middle < cross ? 0x10000u : 0u) + (middle >> 16);
  const Digit middleLow = middle << 16;
  const Digit low = x0 * y0 + middleLow;
  if (low < middleLow) {
    carry += 1;
  }
  p[0] = low;
  p[1] = x1 * y1 + carry;
}

#endif
