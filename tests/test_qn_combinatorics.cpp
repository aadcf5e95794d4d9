// The library's combinatorial entries as another program calls them:
// 32-bit arguments over their whole range, arguments past the evaluator's
// (n and k of 2^31 and more), k > n, and a result object that held another
// value; against GMP.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arith/object/qn.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Mpz;

enum Function { factorial, binomial, permutations };

struct Row {
  Function function;
  std::uint32_t n, k;
};

void expectedValue(mpz_t z, const Row &row) {
  switch (row.function) {
    case factorial:
      mpz_fac_ui(z, row.n);
      break;
    case binomial:
      mpz_bin_uiui(z, row.n, row.k);
      break;
    case permutations: {
      // n! / (n-k)! = C(n, k) * k!
      Mpz f;
      mpz_bin_uiui(z, row.n, row.k);
      mpz_fac_ui(f.z, row.k);
      mpz_mul(z, z, f.z);
      break;
    }
  }
}

int call(QnInt *result, const Row &row) {
  switch (row.function) {
    case factorial:
      return qnFactorial(result, row.n);
    case binomial:
      return qnBinomial(result, row.n, row.k);
    case permutations:
      return qnPermutations(result, row.n, row.k);
  }
  return -1;
}

TEST(QnCombinatorics, WholeRangeOfArgumentsAgainstGmp) {
  const std::uint32_t top = 0xffffffffu;
  const Row rows[] = {
      {factorial, 0, 0},
      {factorial, 1, 0},
      {factorial, 20, 0},
      {factorial, 3000, 0},
      {binomial, 0, 0},
      {binomial, top, 0},
      {binomial, top, top},
      {binomial, top, 1},
      {binomial, top, top - 1},
      {binomial, top, 15},  // the running product
      {binomial, top, 20},  // the quotient of two trees, factors up to 2^32 - 1
      {binomial, top, top - 700},
      {binomial, 0x80000000u, 17},
      {binomial, 0x80000000u, 0x80000000u - 33},
      {binomial, 100000, 50000},  // prime powers
      {permutations, top, 0},
      {permutations, top, 1},
      {permutations, top, 15},  // the running product
      {permutations, top, 20},  // the tree of the factors, up to 2^32 - 1
      {permutations, top, 1000},
      {permutations, 0x80000000u, 300},
      {permutations, 5000, 5000},  // prime powers
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "function " << row.function << " n " << row.n << " k " << row.k);
    QnInt *result = testing_support::newJunkObject(7);
    ASSERT_EQ(call(result, row), 0);
    Mpz expected, got;
    expectedValue(expected.z, row);
    testing_support::toMpz(got.z, result->digits, result->ndigits);
    EXPECT_EQ(mpz_cmp(got.z, expected.z), 0);
    EXPECT_TRUE(result->ndigits == 0 || result->digits[result->ndigits - 1] != 0);
    qnFree(&result);
  }
}

TEST(QnCombinatorics, KAboveNIsZeroWithStatusOne) {
  const std::uint32_t cases[][2] = {{0, 1}, {5, 6}, {100, 0xffffffffu}, {0xfffffffeu, 0xffffffffu}};
  for (const auto &c : cases) {
    for (int (*function)(QnInt *, std::uint32_t, std::uint32_t) : {qnBinomial, qnPermutations}) {
      QnInt *result = testing_support::newJunkObject(3);
      EXPECT_EQ(function(result, c[0], c[1]), 1);
      EXPECT_EQ(result->ndigits, 0u);
      qnFree(&result);
    }
  }
}

}  // namespace
