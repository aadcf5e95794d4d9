// Digit multiplication: the schoolbook product (Knuth, TAOCP vol. 2, 4.3.1,
// Algorithm M) in base 2^32, and the product of an array by one Digit.
//
// Departures from Algorithm M: every Digit product is formed from four
// 16-bit half products (mpDigitProduct), so no double-width type is needed;
// the product is accumulated row by row straight into w, and a zero digit of
// v costs one store instead of a row of products. This is the base case
// and the reference of the other products (the ladder in mp_mul_ladder.cpp,
// the product on doubles in mp_mul_doubles.cpp, the transform in arith/ntt/).
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

void mpDigitProduct(Digit p[2], Digit x, Digit y) {
  mpDigitProductInline(p, x, y);
}

int mpMultiply(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits) {
  assert(mpDisjoint(w, 2 * ndigits, u, ndigits) && mpDisjoint(w, 2 * ndigits, v, ndigits));
  for (std::uint32_t i = 0; i < 2 * ndigits; ++i) {
    w[i] = 0;
  }
  for (std::uint32_t j = 0; j < ndigits; ++j) {
    const Digit multiplier = v[j];
    if (multiplier == 0) {
      // w[j + ndigits] is still 0: row j - 1 reached only w[j - 1 + ndigits].
      continue;
    }
    w[j + ndigits] = mpAddMultiple(w + j, u, multiplier, ndigits);
  }
  return 0;
}

Digit mpMultiplyDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits) {
  assert(w == u || mpDisjoint(w, ndigits, u, ndigits));
  if (d == 0) {
    for (std::uint32_t i = 0; i < ndigits; ++i) {
      w[i] = 0;
    }
    return 0;
  }
  // u[i] is read before w[i] is stored, so w may be u.
  Digit carry = 0;
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    Digit product[2];
    mpDigitProductInline(product, u[i], d);
    const Digit low = product[0] + carry;
    carry = product[1] + (low < carry ? 1u : 0u);
    w[i] = low;
  }
  return carry;
}
