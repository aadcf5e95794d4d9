// The product ladder (Karatsuba, Toom-3, the transform, the wrapped and
// lean products, and the chooser over them) against the schoolbook product
// and GMP.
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
#include "arith/object/qn.h"
#include "tests/support/ladder.h"
#include "tests/support/products.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::gmpProduct;
using testing_support::guardDigit;
using testing_support::guarded;
using testing_support::LadderCutoffs;
using testing_support::ladders;
using testing_support::makeRng;
using testing_support::never;
using testing_support::product;
using testing_support::randomDigits;
using testing_support::schoolbook;
using testing_support::setLadder;
using testing_support::square;

// The ladder alone: the long-by-short methods off, so that each ladder
// reaches the rungs it names in every build
// (LongByShortMethodsMatchGmpAcrossTheirCutoffs takes them).
void setLadderAlone(const LadderCutoffs &ladder) {
  setLadder(ladder);
  MpCutoffs &c = mpCutoffs();
  c.mpRowsCutoff = never;
  c.mpRowsPassesCutoff = 0;
  c.mpNttPiecesRatio = never;
}

// Every test may lower the cutoffs; the guard puts the shipped ones back.
class ProductLadder : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};
TEST_F(ProductLadder, EveryMethodMatchesSchoolbookAcrossItsCutoff) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(1);
  for (const LadderCutoffs &ladder : ladders) {
    SCOPED_TRACE(ladder.name);
    setLadderAlone(ladder);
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

// The table of cutoffs of the lane build that runs (the widest here, or the
// one a build with PERMULEX_LANES allows: presets test-sse2 and
// test-portable), as shipped: the chooser takes that table's ladder (the
// product on doubles from 8 digits with SSE2 and 2 with AVX2, none without
// lanes; the transform from 720 digits with SSE2 and 110 otherwise), and
// the products across its rungs match the schoolbook.
TEST_F(ProductLadder, TheRunningBuildClimbsItsOwnTable) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(11);
  const MpLanes lanes = mpBestLanes();
  const MpCutoffs &c = mpCutoffs();
  EXPECT_EQ(&c, &mpCutoffsFor(lanes));
  const bool doubles = lanes != mpLanesPortable;
  EXPECT_EQ(mpChooseProduct(10, 10, false),
            doubles ? mpProductDoubleSchoolbook : mpProductSchoolbook);
  EXPECT_EQ(mpChooseProduct(7, 7, false),
            lanes == mpLanesAvx2 ? mpProductDoubleSchoolbook : mpProductSchoolbook);
  EXPECT_EQ(mpChooseProduct(10, 10, true),
            lanes == mpLanesAvx2 ? mpProductDoubleSchoolbook : mpProductSquareSchoolbook);
  EXPECT_EQ(mpChooseProduct(500, 500, false), lanes == mpLanesSse2 ? mpProductToom3 : mpProductNtt);
  EXPECT_EQ(mpChooseProduct(700, 700, true),
            lanes == mpLanesSse2 ? mpProductSquareToom3 : mpProductSquareNtt);
  EXPECT_EQ(mpChooseProduct(1000, 6, false),
            lanes == mpLanesAvx2 ? mpProductDoubleRows : mpProductRectangular);
  for (std::uint32_t n : {2u, 7u, 8u, 13u, 14u, 40u, 41u, 223u, 224u, 256u, 257u, 719u, 720u}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, n);
    EXPECT_EQ(product(u, v), schoolbook(u, v));
    EXPECT_EQ(square(u), schoolbook(u, u));
    std::vector<Digit> s = randomDigits(rng, 2 + rng() % 6);
    EXPECT_EQ(product(u, s), schoolbook(u, s));
  }
}

// The product in registers of 2 to 4 digits: every shape it takes and the
// squares, called directly and through mpProduct on both sides of its
// cutoffs (off, the shipped values, and between), against GMP, with the
// operands that load its column sums most (all ones: every term and column
// at its bound, the carries through every digit) or split them oddly (v's
// 16-bit halves zero in turn, zero digits in u, a top digit of 1).
TEST_F(ProductLadder, TinyProductMatchesGmpAcrossItsCutoff) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(23);
  const std::uint32_t shipped = mpCutoffs().mpTinyProductCutoff;
  auto operand = [&rng](std::uint32_t n, int kind) {
    std::vector<Digit> x = randomDigits(rng, n);
    for (Digit &d : x) {
      if (kind == 1)
        d = 0xffffffffu;
      else if (kind == 2)
        d &= 0xffff0000u;
      else if (kind == 3)
        d &= 0x0000ffffu;
    }
    if (kind == 4)
      x[0] = 0, x[n - 1] = 1;
    return x;
  };
  const std::uint32_t shippedSquare = mpCutoffs().mpTinySquareCutoff;
  for (std::uint32_t cutoff : {0u, 3u, 4u, shipped, shippedSquare, 5u}) {
    SCOPED_TRACE("cutoff = " + std::to_string(cutoff));
    mpCutoffs().mpTinyProductCutoff = cutoff;
    mpCutoffs().mpTinySquareCutoff = cutoff;
    for (std::uint32_t m = 1; m <= 6; ++m) {
      for (std::uint32_t n = 1; n <= m; ++n) {
        SCOPED_TRACE(std::to_string(m) + " by " + std::to_string(n) + " digits");
        const bool tiny = n >= 2 && m < cutoff && m <= mpTinyProductMaxDigits;
        EXPECT_EQ(mpChooseProduct(m, n, false) == mpProductTiny, tiny);
        EXPECT_EQ(mpChooseProduct(m, m, true) == mpProductTiny,
                  m >= 2 && m < cutoff && m <= mpTinyProductMaxDigits);
        for (int kind = 0; kind < 5; ++kind) {
          for (int kindV = 0; kindV < 5; ++kindV) {
            SCOPED_TRACE("kinds " + std::to_string(kind) + ", " + std::to_string(kindV));
            std::vector<Digit> u = operand(m, kind), v = operand(n, kindV);
            const std::vector<Digit> expected = gmpProduct(u, v);
            EXPECT_EQ(product(u, v), expected);
            EXPECT_EQ(product(v, u), expected);
            if (kindV == 0) {
              EXPECT_EQ(square(u), gmpProduct(u, u));
            }
            if (n >= 2 && m <= mpTinyProductMaxDigits) {
              EXPECT_EQ(guarded(m + n,
                                [&](Digit *w) {
                                  mpTinyProduct(w, u.data(), m, v.data(), n);
                                }),
                        expected);
            }
          }
        }
      }
    }
  }
}

TEST_F(ProductLadder, ProductsAboveTheSplitLimitAreSplitFirst) {
  // Above mpNttSplitDigits the transform is reached only through Karatsuba
  // halves and unbalanced pieces.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(5);
  setLadderAlone({"split", 4, 10, 8, 4, 10, 8, 2});
  mpCutoffs().mpNttSplitDigits = 64;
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

TEST_F(ProductLadder, ExtremeOperandsAtEveryLevel) {
  // All ones makes every intermediate of the interpolations and every
  // transform coefficient as large as it can be; single set bits at the
  // ends check the placement of the pieces.
  for (const LadderCutoffs &ladder : ladders) {
    SCOPED_TRACE(ladder.name);
    setLadderAlone(ladder);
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

// Every method of the registry on its own (mpProductByMethod), on every
// shape it takes: n by n digits, u by u, and n by a shorter operand.
TEST_F(ProductLadder, MethodsCalledDirectly) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(2);
  // Small inner cutoffs so that the halves and points recurse as well.
  setLadderAlone({"inner", 4, 12, 40, 4, 12, 40, 2});
  std::vector<int> runs(mpProductMethodCount, 0);
  for (std::uint32_t n = 1; n <= 90; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<Digit> u = randomDigits(rng, n);
    std::vector<Digit> v = randomDigits(rng, n);
    std::vector<Digit> s = randomDigits(rng, 1 + rng() % n);
    struct Shape {
      const std::vector<Digit> &a, &b;
      bool square;
    };
    const Shape shapes[] = {{u, v, false}, {u, u, true}, {u, s, false}};
    for (int m = 0; m < mpProductMethodCount; ++m) {
      const MpProductMethod method = static_cast<MpProductMethod>(m);
      SCOPED_TRACE(mpProductMethods[m].name);
      for (const Shape &shape : shapes) {
        const std::uint32_t an = static_cast<std::uint32_t>(shape.a.size());
        const std::uint32_t bn = static_cast<std::uint32_t>(shape.b.size());
        if (!mpProductMethodTakes(method, an, bn, shape.square))
          continue;
        EXPECT_EQ(guarded(an + bn,
                          [&](Digit *w) {
                            mpProductByMethod(method, w, shape.a.data(), an, shape.b.data(), bn);
                          }),
                  schoolbook(shape.a, shape.b))
            << an << " by " << bn;
        ++runs[m];
      }
    }
    // The transform takes its operands in either order.
    const std::uint32_t shorter = static_cast<std::uint32_t>(s.size());
    EXPECT_EQ(guarded(n + shorter,
                      [&](Digit *w) {
                        mpNttProduct(w, s.data(), shorter, u.data(), n);
                      }),
              schoolbook(u, s));
  }
  // Every method but the empty product ran (v of no digits is not drawn).
  for (int m = 1; m < mpProductMethodCount; ++m)
    EXPECT_GT(runs[m], 0) << mpProductMethods[m].name;
  std::vector<Digit> u = randomDigits(rng, 7), empty;
  EXPECT_EQ(guarded(7,
                    [&](Digit *w) {
                      mpProductByMethod(mpProductZero, w, u.data(), 7, empty.data(), 0);
                    }),
            std::vector<Digit>(7, 0));
}

TEST_F(ProductLadder, ZeroAndOneDigitOperands) {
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

TEST_F(ProductLadder, LargeProductsMatchGmp) {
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
TEST_F(ProductLadder, LeanProductMatchesGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(11);
  setLadderAlone({"NTT from 2", 2, 5, 2, 2, 5, 2, 2});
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
TEST_F(ProductLadder, WrappedProductsMatchGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(12);
  setLadderAlone({"NTT from 2", 2, 5, 2, 2, 5, 2, 2});
  for (std::uint32_t ratio : {1u, 8u}) {
    mpCutoffs().mpNttWrapRatio = ratio;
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
TEST_F(ProductLadder, WrappedProductAtShippedCutoffsMatchesGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(13);
  std::vector<Digit> u = toppedDigits(rng, 1039), v = toppedDigits(rng, 1039);
  EXPECT_EQ(mpChooseProduct(1039, 1039, false), mpProductNttWrapped);
  EXPECT_EQ(mpChooseProduct(1039, 1039, true), mpProductSquareNttWrapped);
  EXPECT_EQ(product(u, v), gmpProduct(u, v));
  EXPECT_EQ(square(u), gmpProduct(u, u));
}

// Operands a B^i by b B^j: the product's low n digits (and so W and the low
// product's Lo) are all zero, the branch of the wrapped product where W and
// H0 are both 0 and the comparison of W with H0 decides alone (a "<" turned
// into "<=" there gives a wrong digit). At the shapes the shipped cutoffs
// wrap (2098 by 2098 digits in 4096 + 100, 2100 by 2096, 3000 by 1196),
// with single-digit factors and with all-ones ones, and the same at lowered
// cutoffs through the lean product.
TEST_F(ProductLadder, WrappedProductOfPowersOfTheBaseMatchesGmp) {
  struct Shape {
    std::uint32_t udigits, vdigits;
  };
  const Shape shapes[] = {{2098, 2098}, {2100, 2096}, {3000, 1196}};
  const Digit factors[][2] = {{3, 5}, {1, 1}, {0xffffffffu, 0xffffffffu}, {2, 0x80000000u}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE("shape " + std::to_string(shape.udigits) + " x " + std::to_string(shape.vdigits));
    EXPECT_EQ(mpChooseProduct(shape.udigits, shape.vdigits, false), mpProductNttWrapped);
    for (const auto &f : factors) {
      std::vector<Digit> u(shape.udigits, 0), v(shape.vdigits, 0);
      u.back() = f[0];
      v.back() = f[1];
      EXPECT_EQ(product(u, v), gmpProduct(u, v)) << f[0] << " by " << f[1];
      if (shape.udigits == shape.vdigits) {
        EXPECT_EQ(square(u), gmpProduct(u, u)) << f[0];
      }
      // The same with a low digit set: the low product is not zero.
      u[0] = 1;
      EXPECT_EQ(product(u, v), gmpProduct(u, v)) << f[0] << " by " << f[1] << ", u[0] = 1";
    }
  }
  for (std::uint32_t udigits : {20u, 40u, 100u, 777u}) {
    std::vector<Digit> u(udigits, 0), v(udigits - 3, 0);
    u.back() = 3;
    v.back() = 5;
    EXPECT_EQ(guarded(u.size() + v.size(),
                      [&](Digit *w) {
                        mpProductLean(w, u.data(), udigits, v.data(), udigits - 3, nullptr);
                      }),
              gmpProduct(u, v))
        << udigits;
  }
}

TEST_F(ProductLadder, AllOnesAtTransformSizesMatchesClosedForm) {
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

TEST_F(ProductLadder, ProductsLongerThanTwoDigitsAPointTakeFewerBits) {
  // Products longer than mpNttMaxDigits in all (factorial(2 * 10^7) has
  // such a top product) take one transform at fewer bits a point: just
  // above that length (63 bits a point), and where 63 bits a point meet
  // their bound, min(pu, pv) = 2^22 points of 63 bits (2^17 * 63 digits),
  // all ones, against the closed form (B^n - 1)^2 = B^(2n) - 2 B^n + 1; an
  // unbalanced random product just above the length against GMP.
#ifdef PERMULEX_SANITIZED
  GTEST_SKIP() << "operands of 16 to 33 MB each";
#else
  for (std::uint32_t n : {mpNttMaxDigits / 2 + 1, (1u << 17) * 63}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<Digit> u(n, 0xffffffffu);
    std::vector<Digit> expected(2 * static_cast<std::size_t>(n), 0xffffffffu);
    expected[0] = 1;
    for (std::uint32_t i = 1; i < n; ++i)
      expected[i] = 0;
    expected[n] = 0xfffffffeu;
    EXPECT_TRUE(product(u, std::vector<Digit>(u)) == expected);
    EXPECT_TRUE(square(u) == expected);
  }
  std::mt19937 rng = makeRng(33);
  std::vector<Digit> u = randomDigits(rng, mpNttMaxDigits / 2 + 4099);
  std::vector<Digit> v = randomDigits(rng, mpNttMaxDigits / 2 - 3);
  EXPECT_TRUE(product(u, v) == gmpProduct(u, v));
  // Just above 2^22 points of 63 bits the product wraps at a long cyclic
  // length (modulo B^n - 1, n = 63 * 2^17 digits) and takes its low
  // digits from a short product; the lean product wraps at half the
  // points. Random and all-ones operands, top digits nonzero.
  u = randomDigits(rng, 4152411);
  v = randomDigits(rng, 4152404);
  u.back() |= 1;
  v.back() |= 1;
  const std::uint32_t total = static_cast<std::uint32_t>(u.size() + v.size());
  ASSERT_EQ(mpNttCyclicPoints(63u << 17, 4152411, 4152404), 1u << 22);
  ASSERT_EQ(mpNttLongCyclicLength(4152411, 4152404, total - 4, 3u << 21), 63u << 17);
  const std::vector<Digit> expected = gmpProduct(u, v);
  EXPECT_TRUE(product(u, v) == expected);
  EXPECT_TRUE(leanProduct(u, v) == expected);
  // With the root tables of an operation of products that long.
  MpNttTables tables;
  mpNttTablesMake(&tables, total);
  EXPECT_TRUE(guarded(total, [&](Digit *w) {
                mpProductWithTables(w, u.data(), static_cast<std::uint32_t>(u.size()), v.data(),
                                    static_cast<std::uint32_t>(v.size()), &tables);
              }) == expected);
  mpNttTablesFree(&tables);
  std::vector<Digit> ones(u.size(), 0xffffffffu), onesV(v.size(), 0xffffffffu);
  EXPECT_TRUE(product(ones, onesV) == gmpProduct(ones, onesV));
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

TEST(ProductLadderDeathTest, ScratchBeyondA32BitCountIsFatal) {
  EXPECT_EXIT(multiplyBeyondAScratchCount(), ::testing::ExitedWithCode(1),
              "Quindle Error: mpAlloc: Unable to allocate memory\\.\n$");
}

TEST_F(ProductLadder, QnMultiplyKeepsItsResultCounts) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(4);
  setLadderAlone({"low", 4, 10, 24, 4, 10, 24, 2});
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

TEST_F(ProductLadder, LongByShortMethodsMatchGmpAcrossTheirCutoffs) {
  // With AVX2: rows for v of up to mpRowsMaxDigits digits from mpRowsCutoff
  // digits of u, rows in passes below mpRowsPassesCutoff digits of v, and
  // pieces by v's transform made once from mpNttPiecesRatio; each cutoff on
  // both sides of the shapes, the pieces from one piece and a short last
  // one to many. Elsewhere the same shapes check whatever the chooser
  // takes there.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(23);
  struct Setting {
    const char *name;
    std::uint32_t rows, passes, ratio;
  };
  const Setting settings[] = {
      {"as shipped", mpCutoffs().mpRowsCutoff, mpCutoffs().mpRowsPassesCutoff,
       mpCutoffs().mpNttPiecesRatio},
      {"rows from 2, passes to 40, pieces from ratio 1", 2, 40, 1},
      {"rows from 300, passes to 17, pieces never", 300, 17, never},
      {"no passes, pieces from ratio 2", 17, 0, 2},
  };
  const std::uint32_t shortSizes[] = {1, 2, 5, 15, 16, 29, 39, 40, 41, 100, 223, 224, 300, 600};
  const std::uint32_t longSizes[] = {16, 17, 256, 257, 1000, 4500, 9000};
  for (const Setting &setting : settings) {
    SCOPED_TRACE(setting.name);
    mpCutoffs().mpRowsCutoff = setting.rows;
    mpCutoffs().mpRowsPassesCutoff = setting.passes;
    mpCutoffs().mpNttPiecesRatio = setting.ratio;
    for (std::uint32_t m : shortSizes) {
      for (std::uint32_t n : longSizes) {
        if (n < m)
          continue;
        SCOPED_TRACE("shape " + std::to_string(n) + " x " + std::to_string(m));
        std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, m);
        EXPECT_EQ(product(u, v), gmpProduct(u, v));
        EXPECT_EQ(product(v, u), gmpProduct(u, v));
      }
    }
  }
  // All ones: the largest column sums of the rows and of the transform.
  mpCutoffs().mpRowsCutoff = 2;
  mpCutoffs().mpNttPiecesRatio = 1;
  for (std::uint32_t m : {3u, 14u, 15u, 60u, 700u}) {
    std::vector<Digit> ones(9000, 0xffffffffu), onesV(m, 0xffffffffu);
    EXPECT_EQ(product(ones, onesV), gmpProduct(ones, onesV)) << m;
  }
}

TEST_F(ProductLadder, PiecesByOneTransformMatchGmpCalledDirectly) {
  // mpNttPiecesProduct on its own: v on both sides of a change of the
  // pieces' length (mpNttPiecePoints doubles above 512 digits), u of less
  // than one piece, exactly one, and one more digit, and with shared roots.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(29);
  for (std::uint32_t m : {1u, 2u, 511u, 512u, 513u}) {
    const std::uint32_t piece = mpNttPieceDigits(m);
    for (std::uint32_t n : {m, piece - 1, piece, piece + 1, 3 * piece + 17}) {
      SCOPED_TRACE("shape " + std::to_string(n) + " x " + std::to_string(m));
      std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, m);
      auto run = [&](const MpNttTables *tables) {
        return guarded(n + m, [&](Digit *w) {
          mpNttPiecesProduct(w, u.data(), n, v.data(), m, tables);
        });
      };
      EXPECT_EQ(run(nullptr), gmpProduct(u, v));
      MpNttTables tables;
      mpNttTablesMake(&tables, n + m);
      EXPECT_EQ(run(&tables), gmpProduct(u, v));
      mpNttTablesFree(&tables);
    }
  }
}

}  // namespace
