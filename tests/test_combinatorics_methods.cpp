// The fast combinatorial paths against the running products and GMP, on
// both sides of each cutoff.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith/combinatorics/qn_combinatorics.h"
#include "eval/eval.h"
#include "tests/support/gmp_range.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

const std::uint32_t never = 0xffffffffu;

// Every test may lower the cutoffs; the guard puts the shipped ones back.
class FastCombinatorics : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

struct Value {
  std::vector<Digit> digits;  // the digits inside the count
  int status;
};

Value run(int (*function)(QnInt *, int, int), int n, int k) {
  QnInt *result = qnNew();
  // A previous value the call must overwrite completely.
  qnSetDigit(result, 0xdeadbeefu);
  Value v;
  v.status = function(result, n, k);
  v.digits.assign(result->digits, result->digits + result->ndigits);
  qnFree(&result);
  return v;
}

std::vector<Digit> digitsOf(const mpz_t z) {
  std::size_t count = (mpz_sizeinbase(z, 2) + 31) / 32;
  if (mpz_sgn(z) == 0)
    count = 0;
  return testing_support::fromMpz(z, static_cast<std::uint32_t>(count));
}

std::vector<Digit> gmpFactorial(unsigned n) {
  mpz_t z;
  mpz_init(z);
  mpz_fac_ui(z, n);
  std::vector<Digit> d = digitsOf(z);
  mpz_clear(z);
  return d;
}

int factorialOf(QnInt *result, int n, int) {
  return calcFactorial(result, n);
}

std::vector<Digit> gmpBinomial(unsigned n, unsigned k) {
  mpz_t z;
  mpz_init(z);
  mpz_bin_uiui(z, n, k);
  std::vector<Digit> d = digitsOf(z);
  mpz_clear(z);
  return d;
}

std::vector<Digit> gmpPermutations(unsigned n, unsigned k) {
  mpz_t z;
  mpz_init(z);
  testing_support::gmpRangeProduct(z, n - k, n);
  std::vector<Digit> d = digitsOf(z);
  mpz_clear(z);
  return d;
}

// The (n, k) spread: tiny and empty products, both ends of k, the middle,
// and the shapes where k or n - k sits next to the cutoffs.
std::vector<std::pair<int, int>> spread() {
  std::vector<std::pair<int, int>> cases;
  for (int n : {0, 1, 2, 3, 5, 12, 13, 31, 64, 65, 100, 127, 128, 255, 1000, 2999}) {
    for (int k : {0, 1, 2, 3, 63, 64, 65, n / 3, n / 2, n - 64, n - 63, n - 1, n}) {
      if (k >= 0 && k <= n)
        cases.push_back({n, k});
    }
  }
  return cases;
}

TEST_F(FastCombinatorics, FastPathsMatchRunningProductsInValueAndCount) {
  for (auto [n, k] : spread()) {
    SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
    mpCutoffs().permutationsTreeCutoff = never;
    mpCutoffs().binomialFastCutoff = never;
    Value runningPermutations = run(calcPermutations, n, k);
    Value runningBinomial = run(calcBinomial, n, k);
    mpCutoffs().permutationsTreeCutoff = 0;
    mpCutoffs().binomialFastCutoff = 0;
    mpCutoffs().binomialPrimesRatio = never;  // the prime paths for every shape
    mpCutoffs().permutationsPrimesScale = 0;
    Value permutationPrimes = run(calcPermutations, n, k);
    Value primes = run(calcBinomial, n, k);
    Value quotient;
    Value tree;
    {
      testing_support::TunableGuard beyondSieve;
      mpCutoffs().binomialSieveLimit = 0;      // every n is beyond the sieve: the quotient path
      mpCutoffs().permutationsSieveLimit = 0;  // and the tree of the factors
      quotient = run(calcBinomial, n, k);
      tree = run(calcPermutations, n, k);
    }
    Value leanPrimes;
    {
      // The top product of every tree by mpProductLean.
      testing_support::TunableGuard leanEarly;
      mpCutoffs().factorialLeanDigits = 0;
      leanPrimes = run(calcBinomial, n, k);
    }

    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(permutationPrimes.status, 0);
    EXPECT_EQ(primes.status, 0);
    EXPECT_EQ(quotient.status, 0);
    EXPECT_EQ(tree.digits, runningPermutations.digits);
    EXPECT_EQ(permutationPrimes.digits, runningPermutations.digits);
    EXPECT_EQ(primes.digits, runningBinomial.digits);
    EXPECT_EQ(quotient.digits, runningBinomial.digits);
    EXPECT_EQ(leanPrimes.digits, runningBinomial.digits);
    EXPECT_EQ(runningBinomial.digits, gmpBinomial(n, k));
    EXPECT_EQ(runningPermutations.digits, gmpPermutations(n, k));
  }
}

// Leaves are packed while the product fits in 32 bits. Of the odd parts:
// 65537 * 65535 is 2^32 - 1 exactly (65536 between them leaves only its
// twos); 92681 * 46341 = 2^32 - 37075 fits, 46341 * 92683 = 2^32 + 55607
// does not.
TEST_F(FastCombinatorics, LeavesPackUpToTheLastValueOfADigit) {
  mpCutoffs().permutationsTreeCutoff = 0;
  mpCutoffs().permutationsSieveLimit = 0;  // the tree of the factors
  for (auto [n, k] : {std::pair<int, int>{65537, 3}, {92682, 2}, {92683, 2}, {92683, 3}}) {
    SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
    Value tree = run(calcPermutations, n, k);
    EXPECT_EQ(tree.digits, gmpPermutations(static_cast<unsigned>(n), static_cast<unsigned>(k)));
  }
}

TEST_F(FastCombinatorics, RangeErrorsAreUnchanged) {
  mpCutoffs().permutationsTreeCutoff = 0;
  mpCutoffs().binomialFastCutoff = 0;
  for (auto [n, k] : {std::pair<int, int>{3, 5}, {5, -1}, {-1, 0}, {-5, -5}}) {
    SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
    Value p = run(calcPermutations, n, k);
    Value b = run(calcBinomial, n, k);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(b.status, 1);
    EXPECT_TRUE(p.digits.empty());
    EXPECT_TRUE(b.digits.empty());
  }
}

TEST_F(FastCombinatorics, LargeArgumentsMatchGmpAroundTheShippedCutoffs) {
  struct Case {
    int n, k;
  };
  const int p = static_cast<int>(mpCutoffs().permutationsTreeCutoff);
  const int b = static_cast<int>(mpCutoffs().binomialFastCutoff);
#ifdef PERMULEX_SANITIZED
  const Case cases[] = {{20000, p - 1},  {20000, p},         {20000, 10000},
                        {2147483647, b}, {20000, 20000 - b}, {30000, 3000}};
#else
  // n = 2^31 - 1 lies beyond the sieve: the quotient path. 780000 and
  // 790000 over 10000 sit on both sides of the permutations' prime scale.
  const Case cases[] = {{1000000, p - 1},
                        {1000000, p},
                        {1000000, 100000},
                        {200000, 100000},
                        {1000000, 500000},
                        {1000000, 1000000 - b},
                        {1000000, 1000000 - b + 1},
                        {2147483647, b},
                        {2147483647, 3000},
                        {5000000, 4000},
                        {780000, 10000},
                        {790000, 10000}};
#endif
  for (const Case &c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", k = " + std::to_string(c.k));
    Value binomial = run(calcBinomial, c.n, c.k);
    EXPECT_EQ(binomial.status, 0);
    EXPECT_EQ(binomial.digits, gmpBinomial(static_cast<unsigned>(c.n), static_cast<unsigned>(c.k)));
    if (c.k <= 100000) {
      Value permutations = run(calcPermutations, c.n, c.k);
      EXPECT_EQ(permutations.status, 0);
      EXPECT_EQ(permutations.digits,
                gmpPermutations(static_cast<unsigned>(c.n), static_cast<unsigned>(c.k)));
    }
  }
}

// The swing's special cases: n below, at and above the small primes (whose
// powers carry exponents above 1), at and above the table's end (the swing
// starts from odd(100), odd(50) or the odd part of n >> j below them),
// powers of two and one below (the halvings end on 3, 4 or 5, and the shift
// n - popcount(n) is largest or smallest), and runs of trailing ones in
// binary.
TEST_F(FastCombinatorics, FactorialBySwingMatchesTableAndGmp) {
  const int ns[] = {0,   1,   2,   3,   4,    5,    6,    7,    8,    9,    10,   11,  12,  13,
                    14,  15,  16,  17,  23,   24,   25,   26,   31,   32,   33,   47,  48,  49,
                    63,  64,  95,  99,  100,  101,  121,  127,  128,  169,  191,  200, 201, 202,
                    255, 256, 289, 447, 1023, 1024, 2047, 3071, 3583, 4095, 4096, 5003};
  for (int n : ns) {
    SCOPED_TRACE("n = " + std::to_string(n));
    mpCutoffs().factorialSwingCutoff = never;
    Value table = run(factorialOf, n, 0);
    mpCutoffs().factorialSwingCutoff = 0;
    Value swing = run(factorialOf, n, 0);
    Value squareFirst;
    {
      // Products beyond the transform's split limit: the square comes first.
      testing_support::TunableGuard splitEarly;
      mpCutoffs().mpNttSplitDigits = 64;
      squareFirst = run(factorialOf, n, 0);
    }
    Value lean;
    {
      // Every halving's product by mpProductLean.
      testing_support::TunableGuard leanEarly;
      mpCutoffs().factorialLeanDigits = 0;
      lean = run(factorialOf, n, 0);
    }
    Value capped;
    {
      // Shared root tables of 64 points: the longer transforms build
      // their own, the lean products' cyclic ones included.
      testing_support::TunableGuard capEarly;
      mpCutoffs().mpNttSharedRootsPoints = 64;
      mpCutoffs().factorialLeanDigits = 0;
      capped = run(factorialOf, n, 0);
    }
    EXPECT_EQ(swing.status, 0);
    EXPECT_EQ(swing.digits, table.digits);
    EXPECT_EQ(squareFirst.digits, table.digits);
    EXPECT_EQ(lean.digits, table.digits);
    EXPECT_EQ(capped.digits, table.digits);
    EXPECT_EQ(table.digits, gmpFactorial(static_cast<unsigned>(n)));
  }
}

// The table and its running product: every n of the table and past its
// end, and where the Digits of packed factors go from four factors to three
// (256^4 = 2^32) and from three to two (1626^3 > 2^32), into a result that
// held a longer value (the count is set, not kept) and into a fresh one;
// and the range product, the reference, on the same n.
TEST_F(FastCombinatorics, FactorialByTableMatchesRangeProductAndGmp) {
  std::vector<std::uint32_t> ns;
  for (std::uint32_t n = 0; n <= 130; ++n)
    ns.push_back(n);
  for (std::uint32_t n : {255u, 256u, 257u, 1000u, 1625u, 1626u, 1627u, 4096u})
    ns.push_back(n);
  QnInt *result = qnNew();
  QnInt *top = qnNew();
  QnInt *bottom = qnNew();
  for (std::uint32_t n : ns) {
    SCOPED_TRACE("n = " + std::to_string(n));
    qn_resize(result, 300);
    mpSetZero(result->digits, 300);
    result->digits[299] = 1;
    result->ndigits = 300;
    factorialByTable(result, n);
    std::vector<Digit> table(result->digits, result->digits + result->ndigits);
    EXPECT_EQ(table, gmpFactorial(n));
    // And into a fresh result of one Digit of room: the entries of more
    // digits (13! on) grow it first, exactly as asked.
    QnInt *fresh = qnNew();
    factorialByTable(fresh, n);
    EXPECT_EQ(std::vector<Digit>(fresh->digits, fresh->digits + fresh->ndigits), table);
    qnFree(&fresh);
    qnSetDigit(top, n);
    productRange(result, top, bottom);
    EXPECT_EQ(std::vector<Digit>(result->digits, result->digits + result->ndigits), table);
  }
  qnFree(&bottom);
  qnFree(&top);
  qnFree(&result);
}

// The binomial's packed steps: s from 0 past the shipped cutoff, with n
// small (many factors to a Digit, down to n = 2s, the middle), near 2^16
// (two factors, then one), and near 2^32 (one factor, q and p of one
// Digit each); into a fresh result (its room exactly as asked: the
// sanitizers see a step past it) and one that held a longer value. The
// running product of objects, the reference, on the same arguments.
TEST_F(FastCombinatorics, BinomialByStepsMatchesRunningProductAndGmp) {
  for (std::uint32_t s = 0; s <= 40; ++s) {
    for (std::uint32_t n : {2 * s, 2 * s + 1, 100u, 1000u, 65535u, 65536u, 65537u, 1000000u,
                            0x7fffffffu, 0xfffffffeu, 0xffffffffu}) {
      if (n < 2 * s)
        continue;
      SCOPED_TRACE("C(" + std::to_string(n) + ", " + std::to_string(s) + ")");
      QnInt *result = qnNew();
      if (n % 2 == 1) {
        qn_resize(result, 60);
        mpSetZero(result->digits, 60);
        result->digits[59] = 1;
        result->ndigits = 60;
      }
      binomialBySteps(result, n, s);
      std::vector<Digit> steps(result->digits, result->digits + result->ndigits);
      EXPECT_EQ(steps, gmpBinomial(n, s));
      binomialByRunningProduct(result, n, s);
      EXPECT_EQ(std::vector<Digit>(result->digits, result->digits + result->ndigits), steps);
      qnFree(&result);
    }
  }
}

TEST_F(FastCombinatorics, LargeFactorialsMatchGmpAroundTheShippedCutoff) {
  const int c = static_cast<int>(mpCutoffs().factorialSwingCutoff) > 0
                    ? static_cast<int>(mpCutoffs().factorialSwingCutoff)
                    : 1;
#ifdef PERMULEX_SANITIZED
  const int ns[] = {c - 1, c, 65535, 65536, 100001};
#else
  const int ns[] = {c - 1, c, 65535, 65536, 100001, 1048575, 1000000};
#endif
  for (int n : ns) {
    SCOPED_TRACE("n = " + std::to_string(n));
    Value v = run(factorialOf, n, 0);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.digits, gmpFactorial(static_cast<unsigned>(n)));
  }
}

}  // namespace
