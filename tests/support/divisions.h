// Helpers of the division tests: a quotient and remainder with the status,
// and their check against GMP.
#ifndef PERMULEX_TESTS_SUPPORT_DIVISIONS_H
#define PERMULEX_TESTS_SUPPORT_DIVISIONS_H

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/object/qn.h"
#include "tests/support/test_support.h"

namespace testing_support {

struct DivisionResult {
  int status;
  std::vector<Digit> q;
  std::vector<Digit> r;
};

// q and r as GMP computes them, over u's digit count.
inline void expectGmpResult(const DivisionResult &got, const std::vector<Digit> &u,
                            const std::vector<Digit> &v) {
  mpz_t zu, zv, zq, zr;
  mpz_inits(zu, zv, zq, zr, nullptr);
  toMpz(zu, u);
  toMpz(zv, v);
  ASSERT_NE(mpz_sgn(zv), 0);
  mpz_tdiv_qr(zq, zr, zu, zv);
  std::uint32_t room = static_cast<std::uint32_t>(got.q.size());
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.q, fromMpz(zq, room));
  EXPECT_EQ(got.r, fromMpz(zr, room));
  mpz_clears(zu, zv, zq, zr, nullptr);
}

// The division methods, each with the contract of mpDivideRecursive (v
// only read), for tests that run every one: Knuth's through a copy of v
// (mpDivide normalises its divisor in place), the recursive division,
// Newton's, and the size-chosen mpQuotient.
using DivisionFunction = int (*)(Digit *, Digit *, const Digit *, std::uint32_t, const Digit *,
                                 std::uint32_t);

inline int divideKnuthCopy(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits,
                           const Digit *v, std::uint32_t vdigits) {
  std::vector<Digit> divisor(v, v + vdigits);
  return mpDivide(q, r, u, udigits, divisor.data(), vdigits);
}

struct DivisionMethod {
  const char *name;
  DivisionFunction divide;
};
inline const DivisionMethod divisionMethods[] = {{"Knuth", divideKnuthCopy},
                                                 {"recursive", mpDivideRecursive},
                                                 {"Newton", mpDivideNewton},
                                                 {"mpQuotient", mpQuotient}};

// A new object holding `digits` with their count (high zeros included);
// release it with qnFree.
inline QnInt *objectOf(const std::vector<Digit> &digits) {
  QnInt *x = qnNew();
  const std::uint32_t count = static_cast<std::uint32_t>(digits.size());
  qn_resize(x, count);
  for (std::uint32_t i = 0; i < count; ++i)
    x->digits[i] = digits[i];
  x->ndigits = count;
  return x;
}

}  // namespace testing_support

#endif
