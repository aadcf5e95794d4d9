// The three-prime transform: every stage of every lane build against the
// portable one, every transform length, the wrapped (cyclic) and prepared
// products, against GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/ntt/mp_ntt.h"
#include "tests/support/products.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::gmpProduct;
using testing_support::guardDigit;
using testing_support::guarded;
using testing_support::LaneBuild;
using testing_support::laneBuilds;
using testing_support::makeRng;
using testing_support::product;
using testing_support::randomDigits;
using testing_support::square;

// Every test may lower the cutoffs; the guard puts the shipped ones back.
class TransformProduct : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// One prime's transform product of u and v, stage by stage, in one build:
// the roots, u's residues as loaded and transformed, the pointwise
// products with v's transform, and the backward transform; then the same
// product by the one sweep (ntt::convolve), and u's square both ways.
struct TransformStages {
  std::vector<double> roots, cubes, loaded, forward, pointwise, backward, swept;
  std::vector<double> square, sweptSquare;
};

TransformStages transformStages(const ntt::Plan &plan, const ntt::Field &f,
                                const std::vector<Digit> &u, const std::vector<Digit> &v,
                                MpLanes lanes) {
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
  const double scale = ntt::inverseMod(plan.points, f);
  t.swept = t.loaded;
  ntt::convolve(t.swept.data(), b.data(), plan, roots, scale, f, lanes);
  t.square = t.forward;
  ntt::pointwise(t.square.data(), t.square.data(), plan, scale, f, lanes);
  ntt::backward(t.square.data(), plan, roots, f, lanes);
  t.sweptSquare = t.loaded;
  ntt::convolve(t.sweptSquare.data(), t.sweptSquare.data(), plan, roots, scale, f, lanes);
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
        TransformStages want = transformStages(plan, f, u, v, mpLanesPortable);
        for (const LaneBuild &build : laneBuilds()) {
          SCOPED_TRACE(build.name);
          TransformStages got = transformStages(plan, f, u, v, build.lanes);
          EXPECT_EQ(got.roots, want.roots);
          EXPECT_EQ(got.cubes, want.cubes);
          expectSameResidues("loaded", got.loaded, want.loaded, true, f.p);
          expectSameResidues("forward", got.forward, want.forward, !radix3, f.p);
          expectSameResidues("pointwise", got.pointwise, want.pointwise, !radix3, f.p);
          expectSameResidues("backward", got.backward, want.backward, !radix3, f.p);
          // The sweep does the stages' steps on the same doubles.
          expectSameResidues("swept", got.swept, got.backward, true, f.p);
          expectSameResidues("swept square", got.sweptSquare, got.square, true, f.p);
        }
      }
    }
  }
}

// u * v by the transform in the given build, with the roots of `tables`
// where given; an empty v means u * u (one array: the square path).
std::vector<Digit> transformProduct(const std::vector<Digit> &u, const std::vector<Digit> &v,
                                    MpLanes lanes, const MpNttTables *tables = nullptr) {
  return guarded(u.size() + (v.empty() ? u.size() : v.size()), [&](Digit *w) {
    mpNttProductWithLanes(
        w, u.data(), static_cast<std::uint32_t>(u.size()), v.empty() ? u.data() : v.data(),
        static_cast<std::uint32_t>(v.empty() ? u.size() : v.size()), lanes, tables);
  });
}

// transformProduct into a w one digit off the alignment of doubles: the
// product then keeps prime 0's residues in an array of their own instead
// of in w. (Where doubles need no more alignment than digits, as on 32-bit
// x86, every w is aligned: this is then w at an odd digit.)
std::vector<Digit> transformProductOffAlignment(const std::vector<Digit> &u,
                                                const std::vector<Digit> &v, MpLanes lanes) {
  const std::size_t total = u.size() + (v.empty() ? u.size() : v.size());
  std::vector<Digit> w = guarded(total + 1, [&](Digit *at) {
    if (alignof(double) > sizeof(Digit)) {
      EXPECT_NE(reinterpret_cast<std::uintptr_t>(at + 1) % alignof(double), 0u);
    }
    mpNttProductWithLanes(
        at + 1, u.data(), static_cast<std::uint32_t>(u.size()), v.empty() ? u.data() : v.data(),
        static_cast<std::uint32_t>(v.empty() ? u.size() : v.size()), lanes, nullptr);
  });
  return std::vector<Digit>(w.begin() + 1, w.end());
}

TEST_F(TransformProduct, EveryTransformLengthInEveryBuildMatchesGmp) {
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
  mpCutoffs().mpNttSharedRootsPoints = largest;
  mpNttTablesMake(&shared, most);
  mpCutoffs().mpNttSharedRootsPoints = 64;
  mpNttTablesMake(&capped, most);
  ASSERT_EQ(shared.m, largest);
  ASSERT_EQ(capped.m, 64u);
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    const MpLanes lanes = build.lanes;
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
        EXPECT_EQ(transformProductOffAlignment(u, v, lanes), expected[0]);
        EXPECT_EQ(transformProductOffAlignment(s, {}, lanes), expected[1]);
      }
    }
  }
  mpNttTablesFree(&capped);
  mpNttTablesFree(&shared);
  EXPECT_EQ(shared.store, nullptr);
}

TEST_F(TransformProduct, AllOnesAtTheLargestTransformLengths) {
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
    const MpLanes lanes = build.lanes;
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
      EXPECT_TRUE(transformProductOffAlignment(u, u, lanes) == expected);
    }
  }
}

// The transform with fewer bits a point (mp_ntt_long.cpp), which products
// above mpNttMaxDigits take, at small sizes: bit counts from 33 to 64
// (points cut across digits at every offset), shapes whose last point
// ends inside a digit, on a digit's end and past it, with random, all-ones
// and low-zero operands and squares, in every build.
TEST_F(TransformProduct, FewerBitsAPointMatchGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = makeRng(31);
  const std::uint32_t bitCounts[] = {33, 40, 47, 55, 61, 62, 63, 64};
  const std::uint32_t shapes[][2] = {{1, 1},   {2, 1},     {3, 5},     {61, 61},  {62, 3},
                                     {64, 63}, {127, 200}, {500, 499}, {1021, 7}, {2048, 2048}};
  for (const LaneBuild &build : laneBuilds()) {
    SCOPED_TRACE(build.name);
    for (std::uint32_t bits : bitCounts) {
      SCOPED_TRACE("bits " + std::to_string(bits));
      for (const auto &shape : shapes) {
        SCOPED_TRACE("shape " + std::to_string(shape[0]) + " x " + std::to_string(shape[1]));
        auto run = [&](const std::vector<Digit> &a, const std::vector<Digit> &b) {
          return guarded(a.size() + b.size(), [&](Digit *w) {
            mpNttProductWithBits(w, a.data(), static_cast<std::uint32_t>(a.size()), b.data(),
                                 static_cast<std::uint32_t>(b.size()), bits, build.lanes);
          });
        };
        std::vector<Digit> u = randomDigits(rng, shape[0]), v = randomDigits(rng, shape[1]);
        std::vector<Digit> ones(shape[0], 0xffffffffu), onesV(shape[1], 0xffffffffu);
        std::vector<Digit> lowZero(u);
        for (std::uint32_t i = 0; i < shape[0] / 2; ++i)
          lowZero[i] = 0;
        EXPECT_EQ(run(u, v), gmpProduct(u, v));
        EXPECT_EQ(run(ones, onesV), gmpProduct(ones, onesV));
        EXPECT_EQ(run(lowZero, v), gmpProduct(lowZero, v));
        EXPECT_EQ(run(u, u), gmpProduct(u, u));
      }
    }
  }
}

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
