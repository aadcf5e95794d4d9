// The combinatorial functions against GMP: factorial through the product
// tree's direct cases and splits, productRange across digit boundaries,
// binomials and permutations over whole rows, and the range errors.
#include <gtest/gtest.h>
#include <gmp.h>

#include <string>

#include "eval/eval.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::mpzDecimal;
using testing_support::toMpz;

// An object holding a junk value of several digits, so that a function that
// fails to overwrite its result cannot pass.
QnInt *newJunkObject() {
    QnInt *q = qnNew();
    qn_resize(q, 6);
    testing_support::fillJunk(q->digits, 6);
    q->ndigits = 6;
    return q;
}

std::string decimalOf(QnInt *q) {
    mpz_t z;
    mpz_init(z);
    toMpz(z, q->digits, q->ndigits);
    std::string s = mpzDecimal(z);
    mpz_clear(z);
    return s;
}

std::string factorialOf(unsigned long n) {
    mpz_t z;
    mpz_init(z);
    mpz_fac_ui(z, n);
    std::string s = mpzDecimal(z);
    mpz_clear(z);
    return s;
}

std::string binomialOf(unsigned long n, unsigned long k) {
    mpz_t z;
    mpz_init(z);
    mpz_bin_uiui(z, n, k);
    std::string s = mpzDecimal(z);
    mpz_clear(z);
    return s;
}

// n! / (n - k)! by an exact GMP division of two factorials.
std::string permutationsOf(unsigned long n, unsigned long k) {
    mpz_t num, den;
    mpz_inits(num, den, nullptr);
    mpz_fac_ui(num, n);
    mpz_fac_ui(den, n - k);
    EXPECT_TRUE(mpz_divisible_p(num, den));
    mpz_divexact(num, num, den);
    std::string s = mpzDecimal(num);
    mpz_clears(num, den, nullptr);
    return s;
}

// A failed call leaves the value zero, with count 0 and every digit it holds
// wiped.
void expectWipedZero(QnInt *q) {
    EXPECT_EQ(q->ndigits, 0u);
    for (std::uint32_t i = 0; i < q->maxdigits; ++i) ASSERT_EQ(q->digits[i], 0u) << "digit " << i;
}

TEST(CombinatoricsFactorial, MatchesGmpThroughEveryShapeOfTheTree) {
    // 0..3 are the direct cases, 4, 5 and 7 the first splits, 12/13 the step
    // from one digit to two; the rest covers deeper trees of both parities.
    QnInt *result = newJunkObject();
    for (int n = 0; n <= 300; ++n) {
        ASSERT_EQ(calcFactorial(result, n), 0) << n;
        ASSERT_EQ(decimalOf(result), factorialOf(static_cast<unsigned long>(n))) << "n = " << n;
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
    QnInt *result = newJunkObject();
    for (int n : sizes) {
        ASSERT_EQ(calcFactorial(result, n), 0);
        std::string value = decimalOf(result);
        ASSERT_EQ(value, factorialOf(static_cast<unsigned long>(n))) << "n = " << n;
        if (n == 1000) {
            EXPECT_EQ(value.size(), 2568u);
        }
    }
    qnFree(&result);
}

TEST(CombinatoricsFactorial, NegativeArgumentFailsWithAZeroResult) {
    const int arguments[] = {-1, -2, -2147483647 - 1};
    for (int n : arguments) {
        QnInt *result = newJunkObject();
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
    QnInt *result = newJunkObject();
    mpz_t expected, factor;
    mpz_inits(expected, factor, nullptr);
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

            mpz_set_ui(expected, 1);
            for (unsigned long long i = base + 1; i <= top; ++i) {
                mpz_set_ui(factor, static_cast<unsigned long>(i));
                mpz_mul(expected, expected, factor);
            }
            ASSERT_EQ(decimalOf(result), mpzDecimal(expected))
                << "product of " << base + 1 << " .. " << top;
        }
    }
    mpz_clears(expected, factor, nullptr);
    qnFree(&result);
    qnFree(&m);
    qnFree(&n);
}

TEST(CombinatoricsBinomial, WholeRowsMatchGmp) {
    QnInt *result = newJunkObject();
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
    const Case cases[] = {{5, 3},           {10, 3},          {100, 50},        {0, 0},
                          {1000, 500},      {1000, 999},      {2147483647, 0},  {2147483647, 1},
                          {2147483647, 3},  {2147483647, 2147483646},           {2147483647, 2147483647},
                          {65536, 300}};
    QnInt *result = newJunkObject();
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
    const Case cases[] = {{3, 5}, {5, 6}, {0, 1}, {5, -1}, {-1, 0}, {-5, -3}, {-2147483647 - 1, -2147483647 - 1},
                          {2147483646, 2147483647}};
    for (const Case &c : cases) {
        QnInt *result = newJunkObject();
        EXPECT_EQ(calcBinomial(result, c.n, c.k), 1) << "binomial(" << c.n << "," << c.k << ")";
        expectWipedZero(result);
        qnFree(&result);
        result = newJunkObject();
        EXPECT_EQ(calcPermutations(result, c.n, c.k), 1) << "permutations(" << c.n << "," << c.k << ")";
        expectWipedZero(result);
        qnFree(&result);
    }
}

TEST(CombinatoricsPermutations, WholeRowsMatchFactorialRatios) {
    QnInt *result = newJunkObject();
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
    EXPECT_EQ(decimalOf(result), factorialOf(600));
    qnFree(&result);
}

TEST(CombinatoricsPermutations, WideArguments) {
    QnInt *result = newJunkObject();
    mpz_t expected, factor;
    mpz_inits(expected, factor, nullptr);
    const int ks[] = {0, 1, 2, 5, 40};
    for (int k : ks) {
        ASSERT_EQ(calcPermutations(result, 2147483647, k), 0);
        mpz_set_ui(expected, 1);
        for (int i = 0; i < k; ++i) {
            mpz_set_ui(factor, 2147483647ul - static_cast<unsigned long>(i));
            mpz_mul(expected, expected, factor);
        }
        EXPECT_EQ(decimalOf(result), mpzDecimal(expected)) << "permutations(2147483647," << k << ")";
    }
    mpz_clears(expected, factor, nullptr);
    qnFree(&result);
}

}  // namespace
