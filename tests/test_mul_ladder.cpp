// The fast multiplication ladder against the schoolbook product and GMP.
//
// Cutoffs are lowered so that every method runs at small sizes, where the
// schoolbook mpMultiply is a cheap exact reference; large sizes are checked
// against GMP with the cutoffs as shipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/ntt/mp_ntt.h"
#include "arith/object/qn.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::fillJunk;
using testing_support::makeRng;
using testing_support::randomDigits;

const std::uint32_t never = 0xffffffffu;
const Digit guardDigit = 0x5a5a5a5au;

// The Karatsuba cutoffs serve both base cases: mpMultiply, and the product
// on doubles from doubleBase digits on (where lanes on doubles exist); the
// transform's serve every build.
struct Cutoffs {
  const char *name;
  std::uint32_t karatsuba, toom3, ntt, squareKaratsuba, squareToom3, squareNtt, doubleBase;
};

void setCutoffs(const Cutoffs &c) {
  mpKaratsubaCutoff = c.karatsuba;
  mpDoubleKaratsubaCutoff = c.karatsuba;
  mpDoubleSquareKaratsubaCutoff = c.squareKaratsuba;
  mpDoubleSchoolbookCutoff = c.doubleBase;
  mpDoublePiecesCutoff = c.doubleBase;
  mpSse2DoubleSchoolbookCutoff = c.doubleBase;
  mpSse2DoubleSquareBaseCutoff = c.doubleBase;
  mpDoubleSquareCutoff = c.doubleBase + 7;  // the product on doubles below it
  mpToom3Cutoff = c.toom3;
  mpNttCutoff = c.ntt;
  mpSse2NttCutoff = c.ntt;
  mpSquareKaratsubaCutoff = c.squareKaratsuba;
  mpSquareToom3Cutoff = c.squareToom3;
  mpSquareNttCutoff = c.squareNtt;
  mpSse2SquareNttCutoff = c.squareNtt;
}

// Every test may lower the cutoffs; the guard puts the shipped ones back.
class FastMultiplication : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// u * v by mpMultiply over max(udigits, vdigits) digits, cut to
// udigits + vdigits digits after checking that the rest is zero.
std::vector<Digit> schoolbook(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  std::uint32_t n = static_cast<std::uint32_t>(u.size() > v.size() ? u.size() : v.size());
  std::vector<Digit> a(u), b(v), w(2 * n + 1);
  a.resize(n);
  b.resize(n);
  mpMultiply(w.data(), a.data(), b.data(), n);
  std::size_t total = u.size() + v.size();
  for (std::size_t i = total; i < 2 * n; ++i)
    EXPECT_EQ(w[i], 0u);
  w.resize(total);
  return w;
}

// Runs `multiply` into a junk-filled w with a guard digit above it.
template <typename Multiply>
std::vector<Digit> guarded(std::size_t total, Multiply multiply) {
  std::vector<Digit> w(total + 1);
  fillJunk(w.data(), static_cast<std::uint32_t>(total));
  w[total] = guardDigit;
  multiply(w.data());
  EXPECT_EQ(w[total], guardDigit) << "written past the product";
  w.resize(total);
  return w;
}

std::vector<Digit> product(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  return guarded(u.size() + v.size(), [&](Digit *w) {
    mpProduct(w, u.data(), static_cast<std::uint32_t>(u.size()), v.data(),
              static_cast<std::uint32_t>(v.size()));
  });
}

std::vector<Digit> square(const std::vector<Digit> &u) {
  return guarded(2 * u.size(), [&](Digit *w) {
    mpProduct(w, u.data(), static_cast<std::uint32_t>(u.size()), u.data(),
              static_cast<std::uint32_t>(u.size()));
  });
}

// Each method in turn carries the ladder from just above the one below it,
// with its cutoff low enough that sizes from below it to several times above
// it (and the recursion through it) are cheap to check by schoolbook.
const Cutoffs ladders[] = {
    {"Karatsuba", 6, never, never, 6, never, never, never},
    {"Karatsuba from 2", 2, never, never, 2, never, never, never},
    {"Toom-3", 4, 12, never, 4, 12, never, never},
    {"Toom-3 from its minimum", 2, 5, never, 2, 5, never, never},
    {"NTT", 4, 10, 24, 4, 10, 24, 2},
    {"NTT from 2", 2, 5, 2, 2, 5, 2, 2},
    {"Karatsuba over doubles", 6, never, never, 6, never, never, 2},
    {"doubles to 100 digits", 100, never, never, 100, never, never, 2},
};

TEST_F(FastMultiplication, EveryMethodMatchesSchoolbookAcrossItsCutoff) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(1);
  for (const Cutoffs &ladder : ladders) {
    SCOPED_TRACE(ladder.name);
    setCutoffs(ladder);
    for (std::uint32_t n = 1; n <= 150; n += (n < 80 ? 1 : 7)) {
      SCOPED_TRACE("n = " + std::to_string(n));
      std::vector<Digit> u = randomDigits(rng, n);
      std::vector<Digit> v = randomDigits(rng, n);
      EXPECT_EQ(product(u, v), schoolbook(u, v));
      EXPECT_EQ(square(u), schoolbook(u, u));
      // A shorter second operand: unbalanced pieces, or the transform
      // on an unbalanced shape.
      std::vector<Digit> s = randomDigits(rng, 1 + rng() % n);
      EXPECT_EQ(product(u, s), schoolbook(u, s));
      EXPECT_EQ(product(s, u), schoolbook(u, s));
    }
  }
}

TEST_F(FastMultiplication, ProductsAboveTheSplitLimitAreSplitFirst) {
  // Above mpNttSplitDigits the transform is reached only through Karatsuba
  // halves and unbalanced pieces.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(5);
  setCutoffs({"split", 4, 10, 8, 4, 10, 8, 2});
  mpNttSplitDigits = 64;
  for (std::uint32_t n = 20; n <= 200; n += 9) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<Digit> u = randomDigits(rng, n);
    std::vector<Digit> v = randomDigits(rng, n);
    std::vector<Digit> s = randomDigits(rng, 8 + rng() % (n - 8));
    EXPECT_EQ(product(u, v), schoolbook(u, v));
    EXPECT_EQ(square(u), schoolbook(u, u));
    EXPECT_EQ(product(u, s), schoolbook(u, s));
  }
}

TEST_F(FastMultiplication, ExtremeOperandsAtEveryLevel) {
  // All ones makes every intermediate of the interpolations and every
  // transform coefficient as large as it can be; single set bits at the
  // ends check the placement of the pieces.
  for (const Cutoffs &ladder : ladders) {
    SCOPED_TRACE(ladder.name);
    setCutoffs(ladder);
    for (std::uint32_t n : {2u, 5u, 7u, 13u, 31u, 64u, 97u}) {
      SCOPED_TRACE("n = " + std::to_string(n));
      std::vector<Digit> ones(n, 0xffffffffu);
      std::vector<Digit> top(n, 0);
      top[n - 1] = 0x80000000u;
      std::vector<Digit> bottom(n, 0);
      bottom[0] = 1;
      EXPECT_EQ(square(ones), schoolbook(ones, ones));
      EXPECT_EQ(product(ones, top), schoolbook(ones, top));
      EXPECT_EQ(product(top, bottom), schoolbook(top, bottom));
      std::vector<Digit> shortOnes(n / 2 + 1, 0xffffffffu);
      EXPECT_EQ(product(ones, shortOnes), schoolbook(ones, shortOnes));
    }
  }
}

TEST_F(FastMultiplication, MethodsCalledDirectly) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(2);
  // Small inner cutoffs so that the halves and points recurse as well.
  setCutoffs({"inner", 4, 12, 40, 4, 12, 40, 2});
  for (std::uint32_t n = 2; n <= 90; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<Digit> u = randomDigits(rng, n);
    std::vector<Digit> v = randomDigits(rng, n);
    std::vector<Digit> uv = schoolbook(u, v);
    std::vector<Digit> uu = schoolbook(u, u);
    EXPECT_EQ(guarded(2 * n,
                      [&](Digit *w) {
                        mpKaratsubaProduct(w, u.data(), v.data(), n);
                      }),
              uv);
    EXPECT_EQ(guarded(2 * n,
                      [&](Digit *w) {
                        mpKaratsubaProduct(w, u.data(), u.data(), n);
                      }),
              uu);
    EXPECT_EQ(guarded(2 * n,
                      [&](Digit *w) {
                        mpSchoolbookSquare(w, u.data(), n);
                      }),
              uu);
    EXPECT_EQ(guarded(2 * n,
                      [&](Digit *w) {
                        mpNttProduct(w, u.data(), n, v.data(), n);
                      }),
              uv);
    EXPECT_EQ(guarded(2 * n,
                      [&](Digit *w) {
                        mpNttProduct(w, u.data(), n, u.data(), n);
                      }),
              uu);
    if (n >= 5) {
      EXPECT_EQ(guarded(2 * n,
                        [&](Digit *w) {
                          mpToom3Product(w, u.data(), v.data(), n);
                        }),
                uv);
      EXPECT_EQ(guarded(2 * n,
                        [&](Digit *w) {
                          mpToom3Product(w, u.data(), u.data(), n);
                        }),
                uu);
    }
    std::uint32_t shorter = 1 + rng() % (n - 1);
    std::vector<Digit> s = randomDigits(rng, shorter);
    EXPECT_EQ(guarded(n + shorter,
                      [&](Digit *w) {
                        mpUnbalancedProduct(w, u.data(), n, s.data(), shorter);
                      }),
              schoolbook(u, s));
    EXPECT_EQ(guarded(n + shorter,
                      [&](Digit *w) {
                        mpNttProduct(w, s.data(), shorter, u.data(), n);
                      }),
              schoolbook(u, s));
  }
}

TEST_F(FastMultiplication, ZeroAndOneDigitOperands) {
  std::vector<Digit> u = {0xffffffffu, 7u, 0u, 0xffffffffu};
  std::vector<Digit> empty;
  std::vector<Digit> w(5, guardDigit);
  mpProduct(w.data(), u.data(), 4, empty.data(), 0);
  EXPECT_EQ(std::vector<Digit>(w.begin(), w.begin() + 4), std::vector<Digit>(4, 0u));
  EXPECT_EQ(w[4], guardDigit);
  std::vector<Digit> three = {3u};
  EXPECT_EQ(product(three, u), schoolbook(u, three));
  EXPECT_EQ(product(u, three), schoolbook(u, three));
  std::vector<Digit> w2(3, guardDigit);
  mpNttProduct(w2.data(), u.data(), 2, empty.data(), 0);
  EXPECT_EQ(w2[0], 0u);
  EXPECT_EQ(w2[1], 0u);
  EXPECT_EQ(w2[2], guardDigit);
}

std::vector<Digit> gmpProduct(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  mpz_t a, b, c;
  mpz_inits(a, b, c, nullptr);
  testing_support::toMpz(a, u);
  testing_support::toMpz(b, v);
  mpz_mul(c, a, b);
  std::vector<Digit> w =
      testing_support::fromMpz(c, static_cast<std::uint32_t>(u.size() + v.size()));
  mpz_clears(a, b, c, nullptr);
  return w;
}

// The n-digit u with u * v = -1 modulo B^n for an odd v: the low n digits
// of u * v all ones.
std::vector<Digit> negativeInverse(const std::vector<Digit> &v, std::uint32_t n) {
  mpz_t a, modulus, inverse;
  mpz_inits(a, modulus, inverse, nullptr);
  testing_support::toMpz(a, v);
  mpz_ui_pow_ui(modulus, 2, 32 * n);
  EXPECT_NE(mpz_invert(inverse, a, modulus), 0);
  mpz_sub(inverse, modulus, inverse);
  std::vector<Digit> u = testing_support::fromMpz(inverse, n);
  mpz_clears(a, modulus, inverse, nullptr);
  return u;
}

TEST_F(FastMultiplication, LargeProductsMatchGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(3);
  struct Shape {
    std::uint32_t udigits, vdigits;
  };
#ifdef PERMULEX_SANITIZED
  const Shape shapes[] = {{3000, 3000}, {32768, 32768}, {49152, 49152}, {20000, 700},
                          {9001, 4500}, {256, 2},       {257, 2},       {1000, 5}};
#else
  // Transform lengths exactly 2^k and 3*2^k and one digit above them,
  // a few hundred thousand digits, and unbalanced shapes, among them short
  // operands of 2 to 5 digits by longer ones on either side of the
  // product on doubles' limit (256 digits).
  const Shape shapes[] = {{3000, 3000},   {32768, 32768},   {49152, 49152}, {49152, 49153},
                          {65536, 65537}, {250000, 250000}, {300000, 7000}, {120001, 60000},
                          {400000, 1500}, {3, 2},           {16, 5},        {256, 2},
                          {257, 2},       {1000, 3},        {4000, 5},      {4000, 6}};
#endif
  for (const Shape &shape : shapes) {
    SCOPED_TRACE("shape " + std::to_string(shape.udigits) + " x " + std::to_string(shape.vdigits));
    std::vector<Digit> u = randomDigits(rng, shape.udigits);
    std::vector<Digit> v = randomDigits(rng, shape.vdigits);
    EXPECT_EQ(product(u, v), gmpProduct(u, v));
    if (shape.udigits == shape.vdigits) {
      EXPECT_EQ(square(u), gmpProduct(u, u));
    }
  }
}

// n random digits with a nonzero top digit (n >= 1).
std::vector<Digit> toppedDigits(std::mt19937 &rng, std::uint32_t n) {
  std::vector<Digit> u = randomDigits(rng, n);
  u.back() |= 1u;
  return u;
}

std::vector<Digit> leanProduct(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  return guarded(u.size() + v.size(), [&](Digit *w) {
    mpProductLean(w, u.data(), static_cast<std::uint32_t>(u.size()), v.data(),
                  static_cast<std::uint32_t>(v.size()), nullptr);
  });
}

// The lean product with the transform from two digits on, at totals on both
// sides of each cyclic length n = 6 * 2^j (+ 4), so that k runs from 4 to
// about n: random operands, u = B^n - 1 (u * v is 0 modulo B^n - 1, so the
// cyclic product is 0 or B^n - 1 and H + L = B^n - 1 exactly), all ones,
// squares, and operands it hands to mpProduct (a zero top digit, k above
// the shorter count).
TEST_F(FastMultiplication, LeanProductMatchesGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(11);
  setCutoffs({"NTT from 2", 2, 5, 2, 2, 5, 2, 2});
  for (std::uint32_t n = 6; n <= 3072; n *= 2) {
    for (std::uint32_t total : {n + 3, n + 4, n + 5, n + n / 3, 2 * n - 1, 2 * n + 3}) {
      for (std::uint32_t ud : {total / 2, total - total / 3, n}) {
        const std::uint32_t vd = total - ud;
        SCOPED_TRACE(std::to_string(ud) + " x " + std::to_string(vd));
        std::vector<Digit> u = toppedDigits(rng, ud), v = toppedDigits(rng, vd);
        EXPECT_EQ(leanProduct(u, v), gmpProduct(u, v));
        std::vector<Digit> ones(ud, 0xffffffffu), onesV(vd, 0xffffffffu);
        EXPECT_EQ(leanProduct(ones, v), gmpProduct(ones, v));
        EXPECT_EQ(leanProduct(ones, onesV), gmpProduct(ones, onesV));
        EXPECT_EQ(leanProduct(u, u), gmpProduct(u, u));
        v.back() = 0;
        EXPECT_EQ(leanProduct(u, v), gmpProduct(u, v));
      }
    }
  }
  std::vector<Digit> longOne = toppedDigits(rng, 900), shortOne = toppedDigits(rng, 100);
  EXPECT_EQ(leanProduct(longOne, shortOne), gmpProduct(longOne, shortOne));
}

// Products just above a cyclic length n (2 * 2^j or 2 * 3 * 2^j digits)
// are wrapped: u * v modulo B^n - 1 and a low product of k = total - n
// digits. With the transform from two digits, at ratios 1 (k up to n) and
// 8, totals from n + 4 up to and past n + n / ratio against GMP: random
// operands, all ones, B^n - 1 times k digits (the cyclic product 0 or
// B^n - 1, the case of a wrapped sum), squares, and a zero top digit (handed back to the plain
// transform). The chooser must take the wrapped product at n + 4 and n + 5
// (k = 4, 5) and, at ratio 8, not at n + n/8 + 1.
TEST_F(FastMultiplication, WrappedProductsMatchGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(12);
  setCutoffs({"NTT from 2", 2, 5, 2, 2, 5, 2, 2});
  for (std::uint32_t ratio : {1u, 8u}) {
    mpNttWrapRatio = ratio;
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    for (std::uint32_t n = 16; n <= 12288; n = (n % 3 == 0 ? n / 3 * 4 : n / 2 * 3)) {
      const std::uint32_t most = n + n / ratio;
      for (std::uint32_t total : {n + 4, n + 5, (n + 4 + most) / 2, most, most + 1}) {
        const std::uint32_t ud = total - total / 2, vd = total / 2;
        SCOPED_TRACE(std::to_string(ud) + " x " + std::to_string(vd));
        const MpProductMethod method = mpChooseProduct(ud, vd, false);
        if (total >= n + 4 && total <= n + 5 && total <= most) {
          EXPECT_EQ(method, mpProductNttWrapped);
        }
        if (ratio == 8 && n >= 48 && total == most + 1) {
          EXPECT_NE(method, mpProductNttWrapped);
        }
        std::vector<Digit> u = toppedDigits(rng, ud), v = toppedDigits(rng, vd);
        EXPECT_EQ(product(u, v), gmpProduct(u, v));
        std::vector<Digit> onesU(ud, 0xffffffffu), onesV(vd, 0xffffffffu);
        EXPECT_EQ(product(onesU, onesV), gmpProduct(onesU, onesV));
        EXPECT_EQ(product(onesU, v), gmpProduct(onesU, v));
        std::vector<Digit> longer = toppedDigits(rng, total - total / 3),
                           shorter = toppedDigits(rng, total / 3);
        EXPECT_EQ(product(longer, shorter), gmpProduct(longer, shorter));
        // n by k digits: B^n - 1 times v (u * v = 0 modulo B^n - 1, H + L
        // = B^n - 1), and a u with u * v = -1 modulo B^n (L = B^n - 1, so
        // H + L = B^n - 1 + H wraps).
        std::vector<Digit> wrapOnes(n, 0xffffffffu), low = toppedDigits(rng, total - n);
        low.front() |= 1u;
        EXPECT_EQ(product(wrapOnes, low), gmpProduct(wrapOnes, low));
        std::vector<Digit> lowOnes = negativeInverse(low, n);
        EXPECT_EQ(product(lowOnes, low), gmpProduct(lowOnes, low));
        v.back() = 0;
        EXPECT_EQ(product(u, v), gmpProduct(u, v));
        if (total % 2 == 0) {
          EXPECT_EQ(mpChooseProduct(vd, vd, true) == mpProductSquareNttWrapped,
                    mpChooseProduct(vd, vd, false) == mpProductNttWrapped);
          EXPECT_EQ(square(u), gmpProduct(u, u));
          EXPECT_EQ(square(onesU), gmpProduct(onesU, onesU));
        }
      }
    }
  }
}

// The product of two 10^4-decimal-digit numbers (1039 digits each) with
// the cutoffs as shipped: a cyclic product of 2048 digits on 1024 points
// and a low product of 30 digits, in place of a transform of 1536 points.
TEST_F(FastMultiplication, WrappedProductAtShippedCutoffsMatchesGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(13);
  std::vector<Digit> u = toppedDigits(rng, 1039), v = toppedDigits(rng, 1039);
  EXPECT_EQ(mpChooseProduct(1039, 1039, false), mpProductNttWrapped);
  EXPECT_EQ(mpChooseProduct(1039, 1039, true), mpProductSquareNttWrapped);
  EXPECT_EQ(product(u, v), gmpProduct(u, v));
  EXPECT_EQ(square(u), gmpProduct(u, u));
}

TEST_F(FastMultiplication, AllOnesAtTransformSizesMatchesClosedForm) {
  // (B^a - 1)(B^b - 1) = B^(a+b) - B^a - B^b + 1: the largest coefficients
  // the transform can meet, against a closed form.
#ifdef PERMULEX_SANITIZED
  const std::uint32_t a = 20000, b = 15000;
#else
  const std::uint32_t a = 200000, b = 150000;
#endif
  std::vector<Digit> u(a, 0xffffffffu), v(b, 0xffffffffu);
  std::vector<Digit> expected(a + b, 0);
  // Built as (B^a - 1) * B^b - (B^a - 1), by a shift and one subtraction.
  for (std::uint32_t i = b; i < a + b; ++i)
    expected[i] = 0xffffffffu;
  std::vector<Digit> low(a + b, 0);
  for (std::uint32_t i = 0; i < a; ++i)
    low[i] = 0xffffffffu;
  mpSubtract(expected.data(), expected.data(), low.data(), a + b);
  EXPECT_EQ(product(u, v), expected);
  std::vector<Digit> squareExpected(2 * a, 0);
  for (std::uint32_t i = a; i < 2 * a; ++i)
    squareExpected[i] = 0xffffffffu;
  std::vector<Digit> lowSquare(2 * a, 0);
  for (std::uint32_t i = 0; i < a; ++i)
    lowSquare[i] = 0xffffffffu;
  mpSubtract(squareExpected.data(), squareExpected.data(), lowSquare.data(), 2 * a);
  EXPECT_EQ(square(u), squareExpected);
}

// The builds of the loops on doubles, with their names.
struct LaneBuild {
  MpNttLanes lanes;
  const char *name;
};
const LaneBuild everyLaneBuild[] = {
    {mpNttPortable, "portable"}, {mpNttSse2, "SSE2"}, {mpNttAvx2, "AVX2"}};

// Those this processor runs: the portable one always, SSE2 on x86, AVX2
// where it exists.
std::vector<LaneBuild> laneBuilds() {
  std::vector<LaneBuild> builds;
  for (const LaneBuild &build : everyLaneBuild) {
    if (mpNttRuns(build.lanes))
      builds.push_back(build);
  }
  return builds;
}

TEST(LaneBuilds, TheBestIsTheWidestThatRunsAndPortableAlwaysRuns) {
  EXPECT_TRUE(mpNttRuns(mpNttPortable));
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(mpNttRuns(mpNttSse2));
#endif
  EXPECT_EQ(mpNttBestLanes(), laneBuilds().back().lanes);
}

TEST_F(FastMultiplication, ProductOnDoublesInEveryBuildMatchesSchoolbook) {
  // Shapes on both sides of the runs of 32 digits of v whose column sums
  // are split, up to the largest operands (mpDoubleProductMaxDigits), with
  // random and all-ones operands (the largest column sums).
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(7);
  const std::uint32_t sizes[] = {1,  2,  3,  5,  7,  8,  9,   15,  16,  17,
                                 31, 32, 33, 63, 64, 65, 100, 200, 255, 256};
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    const MpNttLanes lanes = build.lanes;
    for (std::uint32_t n : sizes) {
      for (std::uint32_t m : sizes) {
        SCOPED_TRACE("shape " + std::to_string(n) + " x " + std::to_string(m));
        std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, m);
        auto run = [&](const std::vector<Digit> &a, const std::vector<Digit> &b) {
          return guarded(a.size() + b.size(), [&](Digit *w) {
            mpDoubleProductWithLanes(w, a.data(), static_cast<std::uint32_t>(a.size()), b.data(),
                                     static_cast<std::uint32_t>(b.size()), lanes);
          });
        };
        EXPECT_EQ(run(u, v), schoolbook(u, v));
        std::vector<Digit> ones(n, 0xffffffffu), onesV(m, 0xffffffffu);
        EXPECT_EQ(run(ones, onesV), schoolbook(ones, onesV));
      }
      // Squares (each pair once, in runs of 32 digits).
      SCOPED_TRACE("square of " + std::to_string(n));
      auto runSquare = [&](const std::vector<Digit> &a) {
        return guarded(2 * a.size(), [&](Digit *w) {
          mpDoubleSquareWithLanes(w, a.data(), static_cast<std::uint32_t>(a.size()), lanes);
        });
      };
      std::vector<Digit> u = randomDigits(rng, n);
      EXPECT_EQ(runSquare(u), schoolbook(u, u));
      std::vector<Digit> ones(n, 0xffffffffu);
      EXPECT_EQ(runSquare(ones), schoolbook(ones, ones));
    }
  }
}

TEST_F(FastMultiplication, ShortProductOnDoublesMatchesGmpAtEveryShape) {
  // Up to mpSmallProductMaxDigits digits the AVX2 build forms the digits
  // from the bits of the column sums, with one wrap bit per position and
  // the general product where a wrap would run further; squares take each
  // pair of digits once, with the lanes of the pairs i >= j masked. Every
  // shape and every square, each
  // with operands of random digits, all ones (the largest column sums, and
  // runs of wraps), and digits drawn from runs of 0 and 1 bits, many times:
  // those make positions whose sum wraps, and ones where a wrap meets a
  // digit sum of 2^32 - 1.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(9);
  const Digit patterns[] = {0u,          1u,          0xffffffffu, 0xfffffffeu,
                            0xffff0000u, 0x0000ffffu, 0x80000000u, 0x7fffffffu};
  auto patterned = [&](std::uint32_t n) {
    std::vector<Digit> a = randomDigits(rng, n);
    for (Digit &d : a) {
      if (rng() % 4 != 0)
        d = patterns[rng() % 8];
    }
    return a;
  };
  const std::uint32_t maxDigits = mpSmallProductMaxDigits + 1;  // and one past it
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    for (std::uint32_t n = 1; n <= maxDigits; ++n) {
      for (std::uint32_t m = 1; m <= maxDigits; ++m) {
        SCOPED_TRACE("shape " + std::to_string(n) + " x " + std::to_string(m));
        auto run = [&](const std::vector<Digit> &a, const std::vector<Digit> &b) {
          return guarded(a.size() + b.size(), [&](Digit *w) {
            mpDoubleProductWithLanes(w, a.data(), static_cast<std::uint32_t>(a.size()), b.data(),
                                     static_cast<std::uint32_t>(b.size()), build.lanes);
          });
        };
        std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, m);
        EXPECT_EQ(run(u, v), gmpProduct(u, v));
        std::vector<Digit> ones(n, 0xffffffffu), onesV(m, 0xffffffffu);
        EXPECT_EQ(run(ones, onesV), gmpProduct(ones, onesV));
        EXPECT_EQ(run(ones, v), gmpProduct(ones, v));
        for (int trial = 0; trial < 40; ++trial) {
          std::vector<Digit> a = patterned(n), b = patterned(m);
          EXPECT_EQ(run(a, b), gmpProduct(a, b));
        }
      }
      // Squares (one array: each pair of digits once), the same operands.
      SCOPED_TRACE("square of " + std::to_string(n));
      auto runSquare = [&](const std::vector<Digit> &a) {
        return guarded(2 * a.size(), [&](Digit *w) {
          mpDoubleProductWithLanes(w, a.data(), static_cast<std::uint32_t>(a.size()), a.data(),
                                   static_cast<std::uint32_t>(a.size()), build.lanes);
        });
      };
      std::vector<Digit> u = randomDigits(rng, n), ones(n, 0xffffffffu);
      EXPECT_EQ(runSquare(u), gmpProduct(u, u));
      EXPECT_EQ(runSquare(ones), gmpProduct(ones, ones));
      for (int trial = 0; trial < 40; ++trial) {
        std::vector<Digit> a = patterned(n);
        EXPECT_EQ(runSquare(a), gmpProduct(a, a));
      }
    }
  }
}

// One prime's transform product of u and v, stage by stage, in one build:
// the roots, u's residues as loaded and transformed, the pointwise
// products with v's transform, and the backward transform.
struct TransformStages {
  std::vector<double> roots, cubes, loaded, forward, pointwise, backward;
};

TransformStages transformStages(const ntt::Plan &plan, const ntt::Field &f,
                                const std::vector<Digit> &u, const std::vector<Digit> &v,
                                MpNttLanes lanes) {
  TransformStages t;
  t.roots.assign(plan.m, 0);
  t.cubes.assign(plan.m / 2, 0);
  ntt::Roots roots{t.roots.data(), t.cubes.data(), 0, 0};
  ntt::buildRoots(&roots, plan, f, lanes);
  std::vector<double> a(plan.points), b(plan.points);
  ntt::loadResidues(a.data(), plan, u.data(), static_cast<std::uint32_t>(u.size()), f, lanes);
  t.loaded = a;
  ntt::forward(a.data(), plan, roots, f, lanes);
  t.forward = a;
  ntt::loadResidues(b.data(), plan, v.data(), static_cast<std::uint32_t>(v.size()), f, lanes);
  ntt::forward(b.data(), plan, roots, f, lanes);
  ntt::pointwise(a.data(), b.data(), plan, ntt::inverseMod(plan.points, f), f, lanes);
  t.pointwise = a;
  ntt::backward(a.data(), plan, roots, f, lanes);
  t.backward = a;
  return t;
}

// Every residue in (-p, p) and equal to the portable build's: the same
// double when `exact`, else the same modulo p. Reports the first mismatch.
void expectSameResidues(const char *stage, const std::vector<double> &got,
                        const std::vector<double> &want, bool exact, double p) {
  ASSERT_EQ(got.size(), want.size()) << stage;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_LT(std::fabs(got[i]), p) << stage << " at " << i;
    double difference = got[i] - want[i];  // |.| < 2p: an exact integer
    bool same = exact ? difference == 0 : std::fmod(difference, p) == 0;
    ASSERT_TRUE(same) << stage << " at " << i << ": " << got[i] << " against " << want[i];
  }
}

TEST(LaneBuilds, TransformResiduesAgreeWithThePortableBuild) {
  // Every stage of every build against the portable one, for each prime,
  // at power-of-two lengths (where every build computes the portable
  // build's doubles) and with a radix-3 step (whose chains of twiddles are
  // ordered by the width: residues equal modulo p). u has an odd digit
  // count (the loads' single-digit tail), v fills half the points.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(8);
  for (std::uint32_t m = 4; m <= (1u << 13); m *= 2) {
    for (bool radix3 : {false, true}) {
      if (m < 8 && !radix3)
        continue;
      ntt::Plan plan{radix3 ? 3 * m : m, m, radix3};
      SCOPED_TRACE("points " + std::to_string(plan.points));
      std::vector<Digit> u = randomDigits(rng, 2 * plan.points - 3);
      std::vector<Digit> v = randomDigits(rng, plan.points);
      for (int k = 0; k < ntt::primeCount; ++k) {
        const ntt::Field f = ntt::field(ntt::primes[k]);
        TransformStages want = transformStages(plan, f, u, v, mpNttPortable);
        for (const LaneBuild &build : laneBuilds()) {
          SCOPED_TRACE(build.name);
          TransformStages got = transformStages(plan, f, u, v, build.lanes);
          EXPECT_EQ(got.roots, want.roots);
          EXPECT_EQ(got.cubes, want.cubes);
          expectSameResidues("loaded", got.loaded, want.loaded, true, f.p);
          expectSameResidues("forward", got.forward, want.forward, !radix3, f.p);
          expectSameResidues("pointwise", got.pointwise, want.pointwise, !radix3, f.p);
          expectSameResidues("backward", got.backward, want.backward, !radix3, f.p);
        }
      }
    }
  }
}

// u * v by the transform in the given build, with the roots of `tables`
// where given; an empty v means u * u (one array: the square path).
std::vector<Digit> transformProduct(const std::vector<Digit> &u, const std::vector<Digit> &v,
                                    MpNttLanes lanes, const MpNttTables *tables = nullptr) {
  return guarded(u.size() + (v.empty() ? u.size() : v.size()), [&](Digit *w) {
    mpNttProductWithLanes(
        w, u.data(), static_cast<std::uint32_t>(u.size()), v.empty() ? u.data() : v.data(),
        static_cast<std::uint32_t>(v.empty() ? u.size() : v.size()), lanes, tables);
  });
}

TEST_F(FastMultiplication, EveryTransformLengthInEveryBuildMatchesGmp) {
  // Two digits make a point; a product of c coefficients takes the least
  // length 2^k or 3*2^k at or above c. Each length is met exactly and one
  // coefficient past it (the next length), with an odd digit count on one
  // side, as a square and on an unbalanced shape.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(6);
#ifdef PERMULEX_SANITIZED
  const std::uint32_t largest = 1u << 12;
#else
  const std::uint32_t largest = 1u << 16;
#endif
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t m = 8; m <= largest; m *= 2) {
    lengths.push_back(m);
    lengths.push_back(3 * m / 2);
  }
  // Each product also with root tables made once for the longest one
  // (every shorter length takes a prefix of them; lengths past the cap
  // build their own) and with tables capped at 64 points.
  MpNttTables shared, capped;
  // Made for products eight times as long, the tables hold the roots of
  // the longest length (2c + 1 digits, c = 3 largest / 2 + 1) and more.
  const std::uint32_t most = 8 * (3 * largest + 3);
  mpNttSharedRootsPoints = largest;
  mpNttTablesMake(&shared, most);
  mpNttSharedRootsPoints = 64;
  mpNttTablesMake(&capped, most);
  ASSERT_EQ(shared.m, largest);
  ASSERT_EQ(capped.m, 64u);
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    const MpNttLanes lanes = build.lanes;
    for (std::uint32_t length : lengths) {
      for (std::uint32_t c : {length, length + 1}) {
        SCOPED_TRACE("coefficients " + std::to_string(c));
        // ceil(udigits/2) + ceil(vdigits/2) - 1 = c.
        std::uint32_t a = (c + 1) / 2;
        std::vector<Digit> u = randomDigits(rng, 2 * a - 1);
        std::vector<Digit> v = randomDigits(rng, 2 * (c + 1 - a));
        std::vector<Digit> s = randomDigits(rng, c);  // c/2 + 1 points
        std::vector<Digit> shortOne = randomDigits(rng, 3);
        std::vector<Digit> longOne = randomDigits(rng, 2 * c - 2);
        const std::vector<Digit> expected[] = {gmpProduct(u, v), gmpProduct(s, s),
                                               gmpProduct(shortOne, longOne)};
        for (const MpNttTables *tables :
             {static_cast<const MpNttTables *>(nullptr), static_cast<const MpNttTables *>(&shared),
              static_cast<const MpNttTables *>(&capped)}) {
          SCOPED_TRACE(tables == nullptr ? "own roots" : tables == &shared ? "shared" : "capped");
          EXPECT_EQ(transformProduct(u, v, lanes, tables), expected[0]);
          EXPECT_EQ(transformProduct(s, {}, lanes, tables), expected[1]);
          EXPECT_EQ(transformProduct(shortOne, longOne, lanes, tables), expected[2]);
        }
      }
    }
  }
  mpNttTablesFree(&capped);
  mpNttTablesFree(&shared);
  EXPECT_EQ(shared.store, nullptr);
}

TEST_F(FastMultiplication, AllOnesAtTheLargestTransformLengths) {
  // (B^n - 1)^2 = B^(2n) - 2 B^n + 1 has the largest coefficients a length
  // can meet: n = 2^21 digits is the largest power-of-two length (2^21
  // points, udigits + vdigits = mpNttMaxDigits) and 3 * 2^19 the largest
  // with a radix-3 step.
#ifdef PERMULEX_SANITIZED
  const std::uint32_t sizes[] = {3u << 11, 1u << 13};
#else
  const std::uint32_t sizes[] = {3u << 19, mpNttMaxDigits / 2};
#endif
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    const MpNttLanes lanes = build.lanes;
    for (std::uint32_t n : sizes) {
      SCOPED_TRACE("n = " + std::to_string(n));
      std::vector<Digit> u(n, 0xffffffffu);
      std::vector<Digit> expected(2 * n, 0xffffffffu);
      expected[0] = 1;
      for (std::uint32_t i = 1; i < n; ++i)
        expected[i] = 0;
      expected[n] = 0xfffffffeu;
      EXPECT_TRUE(transformProduct(u, u, lanes) == expected);
      EXPECT_TRUE(transformProduct(u, {}, lanes) == expected);
    }
  }
}

TEST_F(FastMultiplication, ProductsOfTwoOperandsAboveTheSplitLimitAreSplit) {
  // Both operands longer than mpNttSplitDigits and together longer than
  // one transform can take (mpNttMaxDigits): factorial(2 * 10^7) has such
  // a top product. (B^n - 1)^2 = B^(2n) - 2 B^n + 1 as the closed form.
#ifdef PERMULEX_SANITIZED
  GTEST_SKIP() << "operands of 25 MB each";
#else
  const std::uint32_t n = mpNttMaxDigits / 2 + 1;
  std::vector<Digit> u(n, 0xffffffffu), v(n, 0xffffffffu);
  std::vector<Digit> expected(2 * n, 0xffffffffu);
  expected[0] = 1;
  for (std::uint32_t i = 1; i < n; ++i)
    expected[i] = 0;
  expected[n] = 0xfffffffeu;
  EXPECT_TRUE(product(u, v) == expected);
#endif
}

// Operands of 0x30000000 digits each (3 GB): the Karatsuba scratch of their
// product is more digits than a 32-bit count holds. The call must end
// through qnFatal before it touches the arrays, so small ones stand in for
// them; the alarm ends a call that would set off into them instead.
void multiplyBeyondAScratchCount() {
  const std::uint32_t n = 0x30000000u;
  static Digit u[4], v[4], w[8];
  alarm(10);
  mpProduct(w, u, n, v, n);
  std::_Exit(2);
}

TEST(FastMultiplicationDeathTest, ScratchBeyondA32BitCountIsFatal) {
  EXPECT_EXIT(multiplyBeyondAScratchCount(), ::testing::ExitedWithCode(1),
              "Quindle Error: mpAlloc: Unable to allocate memory\\.\n$");
}

TEST_F(FastMultiplication, QnMultiplyKeepsItsResultCounts) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(4);
  setCutoffs({"low", 4, 10, 24, 4, 10, 24, 2});
  QnInt *u = qnNew();
  QnInt *v = qnNew();
  QnInt *w = qnNew();
  // Counts with high zero digits, one-digit operands on either side, zero.
  const std::uint32_t counts[][2] = {{1, 40},  {40, 1}, {0, 30}, {30, 0},   {1, 1},
                                     {33, 33}, {60, 9}, {9, 60}, {100, 100}};
  for (const auto &c : counts) {
    for (int highZeros = 0; highZeros < 2; ++highZeros) {
      SCOPED_TRACE("counts " + std::to_string(c[0]) + ", " + std::to_string(c[1]) +
                   (highZeros ? " with high zero digits" : ""));
      std::vector<Digit> a = randomDigits(rng, c[0]);
      std::vector<Digit> b = randomDigits(rng, c[1]);
      if (highZeros && !a.empty())
        a.back() = 0;
      if (highZeros && !b.empty())
        b.back() = 0;
      qn_resize(u, c[0]);
      qn_resize(v, c[1]);
      mpCopy(u->digits, a.data(), c[0]);
      mpCopy(v->digits, b.data(), c[1]);
      u->ndigits = c[0];
      v->ndigits = c[1];
      qnMultiply(w, u, v);
      std::vector<Digit> expected = schoolbook(a, b);
      std::uint32_t significant =
          mpSignificantDigits(expected.data(), static_cast<std::uint32_t>(expected.size()));
      ASSERT_EQ(w->ndigits, significant);
      EXPECT_EQ(std::vector<Digit>(w->digits, w->digits + significant),
                std::vector<Digit>(expected.begin(), expected.begin() + significant));
      EXPECT_EQ(u->ndigits, c[0]);
      EXPECT_EQ(v->ndigits, c[1]);
    }
  }
  qnFree(&w);
  qnFree(&v);
  qnFree(&u);
}

}  // namespace

namespace {

// u * v mod (2^(32n) - 1) by GMP, as n digits.
std::vector<Digit> gmpCyclic(const std::vector<Digit> &u, const std::vector<Digit> &v,
                             std::uint32_t n) {
  mpz_t a, b, m;
  mpz_inits(a, b, m, nullptr);
  testing_support::toMpz(a, u);
  testing_support::toMpz(b, v);
  mpz_mul(a, a, b);
  mpz_ui_pow_ui(m, 2, 32ul * n);
  mpz_sub_ui(m, m, 1);
  mpz_mod(a, a, m);
  std::vector<Digit> out = testing_support::fromMpz(a, n);
  mpz_clears(a, b, m, nullptr);
  return out;
}

// The n digits of a wrapped product from its buffer of n + 5 (four of
// scratch and a guard that must be left alone); B^n - 1 stands for 0 too.
std::vector<Digit> wrappedValue(std::vector<Digit> w, std::uint32_t n) {
  EXPECT_EQ(w[n + 4], guardDigit);
  w.resize(n);
  bool allOnes = true;
  for (Digit d : w)
    allOnes = allOnes && d == 0xffffffffu;
  if (allOnes)
    w.assign(n, 0);
  return w;
}

// The wrapped product at both kinds of transform length, with operands up
// to the whole length (the wrapped part then as long as the rest), all-ones
// operands (the largest coefficients and carries), a square, and products
// whose two halves add up past B^n.
TEST(CyclicProduct, MatchesGmpModuloBToTheNMinusOne) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(41);
  for (std::uint32_t n : {16u, 24u, 64u, 96u, 768u, 1024u, 12288u}) {
    ASSERT_EQ(mpNttCyclicLength(n), n);
    for (int shape = 0; shape < 6; ++shape) {
      std::uint32_t ud = shape == 0 ? n : 1 + static_cast<std::uint32_t>(rng() % n);
      std::uint32_t vd = shape == 1 ? n : 1 + static_cast<std::uint32_t>(rng() % n);
      std::vector<Digit> u = randomDigits(rng, ud);
      std::vector<Digit> v = randomDigits(rng, vd);
      if (shape == 2) {
        u.assign(n, 0xffffffffu);
        v.assign(vd, 0xffffffffu);
      }
      if (shape == 3)
        v = u;
      if (shape >= 4) {  // (B^n - 2) * (B^n - 2 or 3): the sum of both halves passes B^n
        u.assign(n, 0xffffffffu);
        u[0] = 0xfffffffeu;
        v = u;
        v[0] -= shape - 4;
      }
      // Without tables, and with tables made for products of 2n digits.
      MpNttTables tables;
      mpNttTablesMake(&tables, 2 * n);
      for (const MpNttTables *given :
           {static_cast<const MpNttTables *>(nullptr), static_cast<const MpNttTables *>(&tables)}) {
        std::vector<Digit> w(n + 5, guardDigit);
        mpNttCyclicProduct(w.data(), n, u.data(), static_cast<std::uint32_t>(u.size()), v.data(),
                           static_cast<std::uint32_t>(v.size()), given);
        EXPECT_EQ(wrappedValue(w, n), gmpCyclic(u, v, n))
            << "n " << n << " shape " << shape << (given != nullptr ? " shared roots" : "");
      }
      mpNttTablesFree(&tables);
    }
  }
  EXPECT_EQ(mpNttCyclicLength(5), 16u);
  EXPECT_EQ(mpNttCyclicLength(24), 24u);
  EXPECT_EQ(mpNttCyclicLength(49), 64u);
  EXPECT_EQ(mpNttCyclicLength(97), 128u);
  EXPECT_EQ(mpNttCyclicLength(mpNttMaxDigits + 1), 0u);
}

// Products by a prepared operand, many by one preparation, wrapped and
// whole, against GMP; the operand's digits change after it is prepared.
// Each with its roots in the preparation and with them in shared tables.
TEST(PreparedProduct, MatchesGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(42);
  for (std::uint32_t vdigits : {1u, 30u, 500u, 4000u}) {
    for (bool share : {false, true}) {
      std::vector<Digit> v = randomDigits(rng, vdigits);
      std::vector<Digit> original = v;
      std::uint32_t n = mpNttCyclicLength(2 * vdigits + 3);
      MpNttTables tables;
      mpNttTablesMake(&tables, 2 * n);
      const MpNttTables *given = share ? &tables : nullptr;
      MpNttPrepared wrapped, whole;
      mpNttPrepare(&wrapped, n / 2, v.data(), vdigits, given);
      mpNttPrepare(&whole, mpNttProductPoints(vdigits, vdigits), v.data(), vdigits, given);
      v.assign(vdigits, 0x12345678u);
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("vdigits " + std::to_string(vdigits) + " round " + std::to_string(round) +
                     (share ? " shared roots" : ""));
        std::uint32_t ud = round == 0 ? n : 1 + static_cast<std::uint32_t>(rng() % n);
        std::vector<Digit> u = randomDigits(rng, ud);
        std::vector<Digit> w(n + 5, guardDigit);
        mpNttCyclicProductPrepared(w.data(), u.data(), ud, &wrapped);
        EXPECT_EQ(wrappedValue(w, n), gmpCyclic(u, original, n));
        std::uint32_t fit = round == 0 ? vdigits : 1 + static_cast<std::uint32_t>(rng() % vdigits);
        std::vector<Digit> x = randomDigits(rng, fit);
        std::vector<Digit> full(fit + vdigits + 1, guardDigit);
        mpNttProductPrepared(full.data(), x.data(), fit, &whole);
        EXPECT_EQ(full[fit + vdigits], guardDigit);
        full.resize(fit + vdigits);
        EXPECT_EQ(full, gmpProduct(x, original));
      }
      mpNttPreparedFree(&wrapped);
      mpNttPreparedFree(&whole);
      mpNttTablesFree(&tables);
      EXPECT_EQ(wrapped.store, nullptr);
    }
  }
}

}  // namespace
