// The product of a range of integers by GMP, as the oracle of the tests and
// the yardstick of the benchmarks: GMP has no function of its own for
// (low + 1) * ... * high. Header-only, so the benchmarks need not link the
// test support library.
#ifndef PERMULEX_TESTS_SUPPORT_GMP_RANGE_H
#define PERMULEX_TESTS_SUPPORT_GMP_RANGE_H

#include <gmp.h>

namespace testing_support {

// z = (low + 1) * ... * high (1 when high = low), requires low <= high. A
// balanced product tree over mpz_mul, with runs of up to 16 factors by
// mpz_mul_ui at its leaves.
inline void gmpRangeProduct(mpz_t z, unsigned long low, unsigned long high) {
  if (high - low <= 16) {
    mpz_set_ui(z, 1);
    for (unsigned long f = low + 1; f <= high; ++f)
      mpz_mul_ui(z, z, f);
    return;
  }
  unsigned long middle = low + (high - low) / 2;
  mpz_t upper;
  mpz_init(upper);
  gmpRangeProduct(z, low, middle);
  gmpRangeProduct(upper, middle, high);
  mpz_mul(z, z, upper);
  mpz_clear(upper);
}

}  // namespace testing_support

#endif
