// The combinatorial functions against GMP: factorial through the product
// tree's direct cases and splits, productRange across digit boundaries,
// binomials and permutations over whole rows, and the range errors.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>

#include "arith/combinatorics/qn_combinatorics.h"
#include "eval/eval.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::decimalOf;
using testing_support::factorialDecimal;
using testing_support::Mpz;
using testing_support::mpzDecimal;
using testing_support::newJunkObject;

// Result objects start with a junk value of this many digits, so that a
// function that fails to overwrite its result cannot pass.
const std::uint32_t kJunkDigits = 6;

std::string binomialOf(unsigned long n, unsigned long k) {
  Mpz value;
  mpz_bin_uiui(value.z, n, k);
  return mpzDecimal(value.z);
}

// n! / (n - k)! by an exact GMP division of two factorials.
std::string permutationsOf(unsigned long n, unsigned long k) {
  Mpz num, den;
  mpz_fac_ui(num.z, n);
  mpz_fac_ui(den.z, n - k);
  EXPECT_TRUE(mpz_divisible_p(num.z, den.z));
  mpz_divexact(num.z, num.z, den.z);
  return mpzDecimal(num.z);
}

// (low + 1) * (low + 2) * ... * top, one factor at a time; 1 when top <= low.
std::string productAbove(unsigned long long low, unsigned long long top) {
  Mpz product, factor;
  mpz_set_ui(product.z, 1);
  for (unsigned long long i = low + 1; i <= top; ++i) {
    // In two halves: unsigned long has 32 bits on 32-bit targets.
    mpz_set_ui(factor.z, static_cast<unsigned long>(i >> 32));
    mpz_mul_2exp(factor.z, factor.z, 32);
    mpz_add_ui(factor.z, factor.z, static_cast<unsigned long>(i & 0xffffffffu));
    mpz_mul(product.z, product.z, factor.z);
  }
  return mpzDecimal(product.z);
}

// A failed call leaves the value zero, with count 0 and every digit it holds
// wiped.
void expectWipedZero(QnInt *q) {
  EXPECT_EQ(q->ndigits, 0u);
  for (std::uint32_t i = 0; i < q->maxdigits; ++i)
    ASSERT_EQ(q->digits[i], 0u) << "digit " << i;
}

TEST(CombinatoricsFactorial, MatchesGmpThroughEveryShapeOfTheTree) {
  // 0..3 are the direct cases, 4, 5 and 7 the first splits, 12/13 the step
  // from one digit to two; the rest covers deeper trees of both parities.
  QnInt *result = newJunkObject(kJunkDigits);
  for (int n = 0; n <= 300; ++n) {
    ASSERT_EQ(calcFactorial(result, n), 0) << n;
    ASSERT_EQ(decimalOf(result), factorialDecimal(static_cast<unsigned long>(n))) << "n = " << n;
  }
  ASSERT_EQ(calcFactorial(result, 12), 0);
  EXPECT_EQ(decimalOf(result), "479001600");
  EXPECT_EQ(mpSignificantDigits(result->digits, result->ndigits), 1u);
  ASSERT_EQ(calcFactorial(result, 13), 0);
  EXPECT_EQ(decimalOf(result), "6227020800");
  EXPECT_EQ(mpSignificantDigits(result->digits, result->ndigits), 2u);
  qnFree(&result);
}

TEST(CombinatoricsFactorial, LargeArgumentsAreExact) {
#ifdef PERMULEX_SANITIZED
  const int sizes[] = {1000, 1023, 1024};
#else
  const int sizes[] = {1000, 1023, 1024, 4097};
#endif
  QnInt *result = newJunkObject(kJunkDigits);
  for (int n : sizes) {
    ASSERT_EQ(calcFactorial(result, n), 0);
    std::string value = decimalOf(result);
    ASSERT_EQ(value, factorialDecimal(static_cast<unsigned long>(n))) << "n = " << n;
    if (n == 1000) {
      EXPECT_EQ(value.size(), 2568u);
    }
  }
  qnFree(&result);
}

TEST(CombinatoricsFactorial, NegativeArgumentFailsWithAZeroResult) {
  const int arguments[] = {-1, -2, -2147483647 - 1};
  for (int n : arguments) {
    QnInt *result = newJunkObject(kJunkDigits);
    EXPECT_EQ(calcFactorial(result, n), 1) << n;
    expectWipedZero(result);
    qnFree(&result);
  }
}

// productRange on operands that are objects in their own right: values near
// and across a digit boundary, and operands carrying high zero digits.
TEST(CombinatoricsProductRange, MatchesGmpAcrossADigitBoundary) {
  const unsigned long long bases[] = {0ull, 5ull, 0xfffffff0ull, 0xfffffffdull, 0x100000000ull};
  QnInt *n = qnNew();
  QnInt *m = qnNew();
  QnInt *result = newJunkObject(kJunkDigits);
  for (unsigned long long base : bases) {
    for (unsigned long long length = 0; length <= 40; ++length) {
      unsigned long long top = base + length;
      // Two digits each, the high one possibly zero.
      qn_resize(n, 2);
      qn_resize(m, 2);
      n->digits[0] = static_cast<Digit>(top);
      n->digits[1] = static_cast<Digit>(top >> 32);
      n->ndigits = 2;
      m->digits[0] = static_cast<Digit>(base);
      m->digits[1] = static_cast<Digit>(base >> 32);
      m->ndigits = 2;
      productRange(result, n, m);
      ASSERT_EQ(decimalOf(result), productAbove(base, top))
          << "product of " << base + 1 << " .. " << top;
    }
  }
  qnFree(&result);
  qnFree(&m);
  qnFree(&n);
}

TEST(CombinatoricsBinomial, WholeRowsMatchGmp) {
  QnInt *result = newJunkObject(kJunkDigits);
  const int rows = 160;
  for (int n = 0; n <= rows; ++n) {
    for (int k = 0; k <= n; ++k) {
      ASSERT_EQ(calcBinomial(result, n, k), 0);
      ASSERT_EQ(decimalOf(result),
                binomialOf(static_cast<unsigned long>(n), static_cast<unsigned long>(k)))
          << "binomial(" << n << "," << k << ")";
    }
  }
  qnFree(&result);
}

TEST(CombinatoricsBinomial, NamedValuesAndWideArguments) {
  struct Case {
    int n, k;
  };
  // (100, 50) runs 50 exact divisions; the widest n exercise the factor
  // n - i and the symmetric choice of steps at both ends.
  const Case cases[] = {{5, 3},
                        {10, 3},
                        {100, 50},
                        {0, 0},
                        {1000, 500},
                        {1000, 999},
                        {2147483647, 0},
                        {2147483647, 1},
                        {2147483647, 3},
                        {2147483647, 2147483646},
                        {2147483647, 2147483647},
                        {65536, 300}};
  QnInt *result = newJunkObject(kJunkDigits);
  for (const Case &c : cases) {
    ASSERT_EQ(calcBinomial(result, c.n, c.k), 0);
    EXPECT_EQ(decimalOf(result),
              binomialOf(static_cast<unsigned long>(c.n), static_cast<unsigned long>(c.k)))
        << "binomial(" << c.n << "," << c.k << ")";
  }
  ASSERT_EQ(calcBinomial(result, 100, 50), 0);
  EXPECT_EQ(decimalOf(result), "100891344545564193334812497256");
  qnFree(&result);
}

TEST(CombinatoricsRangeErrors, BinomialAndPermutationsFailWithAZeroResult) {
  struct Case {
    int n, k;
  };
  const Case cases[] = {{3, 5},
                        {5, 6},
                        {0, 1},
                        {5, -1},
                        {-1, 0},
                        {-5, -3},
                        {-2147483647 - 1, -2147483647 - 1},
                        {2147483646, 2147483647}};
  for (const Case &c : cases) {
    QnInt *result = newJunkObject(kJunkDigits);
    EXPECT_EQ(calcBinomial(result, c.n, c.k), 1) << "binomial(" << c.n << "," << c.k << ")";
    expectWipedZero(result);
    qnFree(&result);
    result = newJunkObject(kJunkDigits);
    EXPECT_EQ(calcPermutations(result, c.n, c.k), 1) << "permutations(" << c.n << "," << c.k << ")";
    expectWipedZero(result);
    qnFree(&result);
  }
}

TEST(CombinatoricsPermutations, WholeRowsMatchFactorialRatios) {
  QnInt *result = newJunkObject(kJunkDigits);
  for (int n = 0; n <= 70; ++n) {
    for (int k = 0; k <= n; ++k) {
      ASSERT_EQ(calcPermutations(result, n, k), 0);
      ASSERT_EQ(decimalOf(result),
                permutationsOf(static_cast<unsigned long>(n), static_cast<unsigned long>(k)))
          << "permutations(" << n << "," << k << ")";
    }
  }
  ASSERT_EQ(calcPermutations(result, 20, 10), 0);
  EXPECT_EQ(decimalOf(result), "670442572800");
  EXPECT_EQ(mpSignificantDigits(result->digits, result->ndigits), 2u);
  ASSERT_EQ(calcPermutations(result, 600, 600), 0);
  EXPECT_EQ(decimalOf(result), factorialDecimal(600));
  qnFree(&result);
}

TEST(CombinatoricsPermutations, WideArguments) {
  QnInt *result = newJunkObject(kJunkDigits);
  const int ks[] = {0, 1, 2, 5, 40};
  for (int k : ks) {
    ASSERT_EQ(calcPermutations(result, 2147483647, k), 0);
    const unsigned long long top = 2147483647ull;
    EXPECT_EQ(decimalOf(result), productAbove(top - static_cast<unsigned>(k), top))
        << "permutations(2147483647," << k << ")";
  }
  qnFree(&result);
}

}  // namespace
