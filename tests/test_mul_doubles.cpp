// The schoolbook product on doubles in every lane build against the
// schoolbook product and GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/products.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::gmpProduct;
using testing_support::guarded;
using testing_support::LaneBuild;
using testing_support::laneBuilds;
using testing_support::makeRng;
using testing_support::product;
using testing_support::randomDigits;
using testing_support::schoolbook;
using testing_support::square;

// Every test may lower the cutoffs; the guard puts the shipped ones back.
class ProductOnDoubles : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

TEST(LaneBuilds, TheBestIsTheWidestThatRunsAndPortableAlwaysRuns) {
  EXPECT_TRUE(mpLanesAvailable(mpLanesPortable));
#if defined(__x86_64__) || defined(__i386__)
  // Unless the build limits the lanes (PERMULEX_LANES) below SSE2.
  EXPECT_EQ(mpLanesAvailable(mpLanesSse2), PERMULEX_WIDEST_LANES >= mpLanesSse2);
#endif
#if PERMULEX_WIDEST_LANES < 2
  EXPECT_FALSE(mpLanesAvailable(mpLanesAvx2));
#endif
  EXPECT_EQ(mpBestLanes(), laneBuilds().back().lanes);
}

TEST_F(ProductOnDoubles, ProductOnDoublesInEveryBuildMatchesSchoolbook) {
  // Shapes on both sides of the runs of 32 digits of v whose column sums
  // are split, up to the largest operands (mpDoubleProductMaxDigits), with
  // random and all-ones operands (the largest column sums).
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(7);
  const std::uint32_t sizes[] = {1,  2,  3,  5,  7,  8,  9,   15,  16,  17,
                                 31, 32, 33, 63, 64, 65, 100, 200, 255, 256};
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    const MpLanes lanes = build.lanes;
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

TEST_F(ProductOnDoubles, ShortProductOnDoublesMatchesGmpAtEveryShape) {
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

TEST_F(ProductOnDoubles, RowsOfALongOperandByAShortOneMatchGmp) {
  // The rows on doubles (AVX2): one pass for v of up to mpRowsMaxDigits
  // digits, passes of up to mpRowsMaxDigits digits that add into what
  // the passes before left for longer v; u across the chunks of its
  // pieces. Random operands, all ones (the largest column sums), and
  // digits from runs of 0 and 1 bits, which make digit sums of 2^32 - 1
  // meeting a bit from below, the carry that runs on into the next lane
  // and the next block. Where AVX2 does not run, the rows of mpMultiply.
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(11);
  const Digit patterns[] = {0u, 1u, 0xffffffffu, 0xfffffffeu, 0xffff0000u, 0x0000ffffu};
  auto patterned = [&](std::uint32_t n) {
    std::vector<Digit> a = randomDigits(rng, n);
    for (Digit &d : a) {
      if (rng() % 4 != 0)
        d = patterns[rng() % 6];
    }
    return a;
  };
  const std::uint32_t shortSizes[] = {1, 2, 3, 5, 8, 14, 15, 16, 17, 28, 29, 30, 45, 100};
  const std::uint32_t longSizes[] = {1, 7, 8, 9, 100, 127, 128, 129, 256, 257, 1000};
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    for (std::uint32_t m : shortSizes) {
      for (std::uint32_t n : longSizes) {
        if (n < m)
          continue;
        SCOPED_TRACE("shape " + std::to_string(n) + " x " + std::to_string(m));
        auto run = [&](const std::vector<Digit> &a, const std::vector<Digit> &b) {
          return guarded(a.size() + b.size(), [&](Digit *w) {
            mpDoubleRowsProductWithLanes(w, a.data(), static_cast<std::uint32_t>(a.size()),
                                         b.data(), static_cast<std::uint32_t>(b.size()),
                                         build.lanes);
          });
        };
        std::vector<Digit> u = randomDigits(rng, n), v = randomDigits(rng, m);
        EXPECT_EQ(run(u, v), gmpProduct(u, v));
        std::vector<Digit> ones(n, 0xffffffffu), onesV(m, 0xffffffffu);
        EXPECT_EQ(run(ones, onesV), gmpProduct(ones, onesV));
        for (int trial = 0; trial < 8; ++trial) {
          std::vector<Digit> a = patterned(n), b = patterned(m);
          EXPECT_EQ(run(a, b), gmpProduct(a, b));
        }
      }
    }
  }
}

}  // namespace
