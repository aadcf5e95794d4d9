// Recursive division (mpDivideFast) against Knuth's division (mpDivide) and
// GMP, with the recursion cutoff forced low so that every step runs at small
// sizes, and through qnDivide's size dispatch.
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::fillJunk;
using testing_support::fromMpz;
using testing_support::makeRng;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::testScale;
using testing_support::toMpz;

// Every test may lower the division's cutoffs (setDivisionCutoffs); the
// guard puts the measured values back.
class FastDivision : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

struct DivisionResult {
  int status;
  std::vector<Digit> q;
  std::vector<Digit> r;
};

DivisionResult divideFast(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  std::uint32_t room = u.empty() ? 1 : static_cast<std::uint32_t>(u.size());
  DivisionResult out{0, std::vector<Digit>(room), std::vector<Digit>(room)};
  fillJunk(out.q.data(), room);
  fillJunk(out.r.data(), room);
  std::vector<Digit> divisor = v;
  out.status =
      mpDivideFast(out.q.data(), out.r.data(), u.data(), static_cast<std::uint32_t>(u.size()),
                   divisor.data(), static_cast<std::uint32_t>(v.size()));
  EXPECT_EQ(divisor, v) << "the divisor is only read";
  return out;
}

DivisionResult divideKnuth(const std::vector<Digit> &u, std::vector<Digit> v) {
  std::uint32_t room = u.empty() ? 1 : static_cast<std::uint32_t>(u.size());
  DivisionResult out{0, std::vector<Digit>(room), std::vector<Digit>(room)};
  fillJunk(out.q.data(), room);
  fillJunk(out.r.data(), room);
  out.status = mpDivide(out.q.data(), out.r.data(), u.data(), static_cast<std::uint32_t>(u.size()),
                        v.data(), static_cast<std::uint32_t>(v.size()));
  return out;
}

// q and r as GMP computes them, over u's digit count.
void expectGmpResult(const DivisionResult &got, const std::vector<Digit> &u,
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

void expectSameAsKnuth(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  DivisionResult fast = divideFast(u, v);
  DivisionResult knuth = divideKnuth(u, v);
  EXPECT_EQ(fast.status, knuth.status);
  EXPECT_EQ(fast.q, knuth.q);
  EXPECT_EQ(fast.r, knuth.r);
}

TEST_F(FastDivision, QuickAnswersMatchKnuth) {
  testing_support::setDivisionCutoffs(2);
  struct Case {
    const char *name;
    std::vector<Digit> u, v;
  };
  const Case cases[] = {
      {"zero divisor", {7, 8, 9}, {0, 0}},
      {"zero divisor, empty dividend", {}, {0}},
      {"empty divisor", {1, 2}, {}},
      {"empty dividend", {}, {5}},
      {"dividend below divisor", {7, 0}, {9}},
      {"fewer significant digits", {5, 0, 0}, {0, 1}},
      {"equal values", {3, 4}, {3, 4}},
      {"equal values, high zero", {3, 4, 0}, {3, 4}},
      {"just below the divisor", {3, 4}, {4, 4}},
      {"divisor with high zero digits", {1, 2, 3, 4, 5, 6}, {7, 8, 0, 0, 0}},
      {"one-digit divisor", {0, 5}, {3}},
      {"power of two divisor", {0xffffffffu, 0xffffffffu, 0xffffffffu, 1}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expectSameAsKnuth(c.u, c.v);
  }
  DivisionResult zero = divideFast({7, 8, 9}, {0, 0});
  EXPECT_EQ(zero.status, -1);
  EXPECT_EQ(zero.q, std::vector<Digit>(3, 0));
  EXPECT_EQ(zero.r, std::vector<Digit>(3, 0));
}

// Each row was checked with a counting build to reach the branch it names
// in the 3-by-2 step (cutoff 1: two-digit blocks, halves of one digit).
TEST_F(FastDivision, CorrectionBranches) {
  testing_support::setDivisionCutoffs(1);
  struct Case {
    const char *name;
    std::vector<Digit> u, v;
  };
  const Case cases[] = {
      {"estimate too large by two", {0, 0, 0x7fffffffu}, {0xffffffffu, 0x80000000u}},
      {"estimate too large by two, unequal tops",
       {0xfda670ccu, 0x300e7f8fu, 0x800000cfu},
       {0xffffff07u, 0x800000d0u}},
      {"estimate too large by one",
       {0xffffffffu, 0xffffffffu, 0x7fffffffu},
       {0xffffffffu, 0x80000000u}},
      {"saturated estimate", {0, 0x7fffffffu, 0x80000000u}, {0xffffffffu, 0x80000000u}},
      {"saturated estimate, divisor low digit 1", {0, 0, 0x80000000u}, {1, 0x80000000u}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expectSameAsKnuth(c.u, c.v);
    expectGmpResult(divideFast(c.u, c.v), c.u, c.v);
  }
}

// x = a * b + c with c < b must give exactly q = a, r = c; b made of a top
// digit just above 2^31 and all-ones below is the shape that pushes every
// quotient estimate to its largest error.
TEST_F(FastDivision, ExactQuotientAndRemainderFromProducts) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(11);
  for (std::uint32_t cutoff : {1u, 2u, 3u, 5u}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t i = 0; i < 150 * testScale(); ++i) {
      std::uint32_t bDigits = 1 + rng() % 24;
      std::uint32_t aDigits = 1 + rng() % 40;
      std::vector<Digit> b(bDigits, 0xffffffffu);
      b[bDigits - 1] = 0x80000000u | (rng() % 4);
      if (rng() % 2 != 0)
        b = randomDigits(rng, bDigits);
      if (b[bDigits - 1] == 0)
        b[bDigits - 1] = 1;
      std::vector<Digit> a = randomDigits(rng, aDigits);
      mpz_t za, zb, zc, zx;
      mpz_inits(za, zb, zc, zx, nullptr);
      toMpz(za, a);
      toMpz(zb, b);
      std::vector<Digit> cDigits = randomDigits(rng, bDigits);
      toMpz(zc, cDigits);
      mpz_mod(zc, zc, zb);
      if (rng() % 3 == 0)
        mpz_sub_ui(zc, zb, 1);  // the largest remainder
      mpz_mul(zx, za, zb);
      mpz_add(zx, zx, zc);
      std::uint32_t xDigits = aDigits + bDigits + 1;
      std::vector<Digit> x = fromMpz(zx, xDigits);
      DivisionResult got = divideFast(x, b);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.q, fromMpz(za, xDigits));
      EXPECT_EQ(got.r, fromMpz(zc, xDigits));
      mpz_clears(za, zb, zc, zx, nullptr);
    }
  }
}

// Every divisor size from below the cutoff to several blocks above it, with
// quotients from one digit to longer than the divisor.
TEST_F(FastDivision, EverySizeAroundTheCutoffMatchesKnuth) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(12);
  for (std::uint32_t cutoff : {1u, 2u, 3u, 4u, 7u}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t vDigits = 1; vDigits <= 8 * cutoff + 4; ++vDigits) {
      for (std::uint32_t extra : {0u, 1u, 2u, vDigits - 1, vDigits, vDigits + 1, 3 * vDigits + 5}) {
        std::vector<Digit> v = randomDigits(rng, vDigits);
        std::vector<Digit> u = randomDigits(rng, vDigits + extra);
        if (rng() % 4 == 0)
          v.push_back(0);  // a high zero digit in the count
        expectSameAsKnuth(u, v);
      }
    }
  }
}

TEST_F(FastDivision, LargeRandomOperandsMatchGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(13);
#ifdef PERMULEX_SANITIZED
  const std::uint32_t maxDivisor = 600;
#else
  const std::uint32_t maxDivisor = 6000;
#endif
  for (std::uint32_t cutoff : {mpDivideBaseCutoff, 9u}) {
    testing_support::setDivisionCutoffs(cutoff);
    // The second pass with shared root tables of 64 points: most of the
    // division's transforms build their own beside them.
    if (cutoff == 9)
      mpNttSharedRootsPoints = 64;
    for (std::uint32_t i = 0; i < 12 * testScale(); ++i) {
      std::uint32_t vDigits = 1 + rng() % maxDivisor;
      std::uint32_t uDigits = vDigits + rng() % (2 * maxDivisor);
      std::vector<Digit> v = randomDigits(rng, vDigits);
      if (v[vDigits - 1] == 0)
        v[vDigits - 1] = 1 + (rng() % 2) * 0x7fffffffu;
      std::vector<Digit> u = randomDigits(rng, uDigits);
      expectGmpResult(divideFast(u, v), u, v);
    }
  }
}

// mpReciprocal by Newton's iteration against GMP's floor(2^(64n) / v), at
// sizes from the exact base case through several halvings, for divisors
// normalised or not, with top digit 1, and of long runs of ones; and
// Barrett's division by it against GMP up to the largest dividend allowed.
TEST_F(FastDivision, ReciprocalsAndBarrettDivisionMatchGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(15);
  for (std::uint32_t cutoff : {1u, 2u, 5u, mpDivideBaseCutoff}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t n = 1; n <= 12 * cutoff + 20; n += 1 + n / 8) {
      for (int shape = 0; shape < 4; ++shape) {
        std::vector<Digit> v = randomDigits(rng, n);
        if (shape == 0)
          v[n - 1] |= 0x80000000u;  // normalised
        if (shape == 1)
          v[n - 1] = 1;
        if (shape == 2)
          v.assign(n, 0xffffffffu);
        if (v[n - 1] == 0)
          v[n - 1] = 0x7fffu;
        std::vector<Digit> mu(n + 2);
        fillJunk(mu.data(), n + 2);
        mpReciprocal(mu.data(), v.data(), n);
        mpz_t zv, zmu, expected, zu, zq, zr;
        mpz_inits(zv, zmu, expected, zu, zq, zr, nullptr);
        toMpz(zv, v);
        toMpz(zmu, mu);
        mpz_set_ui(expected, 1);
        mpz_mul_2exp(expected, expected, 64 * n);
        mpz_fdiv_q(expected, expected, zv);
        EXPECT_EQ(mpz_cmp(zmu, expected), 0) << "n " << n << " shape " << shape;

        // The estimate stays within its few units.
        std::vector<Digit> estimate(n + 2);
        fillJunk(estimate.data(), n + 2);
        mpReciprocalEstimate(estimate.data(), v.data(), n);
        mpz_t zest;
        mpz_init(zest);
        toMpz(zest, estimate);
        mpz_sub(zest, zest, expected);
        EXPECT_LE(mpz_cmp_si(zest, 2), 0) << "n " << n;
        EXPECT_GE(mpz_cmp_si(zest, -8), 0) << "n " << n;
        mpz_clear(zest);

        // Barrett with the exact reciprocal, the estimate, and the
        // exact one moved as far up or down as the contract allows (the
        // corrections on both sides).
        std::vector<Digit> above = mu, below = mu;
        for (std::uint32_t step = 0; step < mpReciprocalMaxError; ++step) {
          for (Digit &d : above)
            if (++d != 0)
              break;
          for (Digit &d : below)
            if (d-- != 0)
              break;
        }
        const std::vector<Digit> *reciprocals[] = {&mu, &estimate, &above, &below};
        const std::vector<Digit> &use = *reciprocals[rng() % 4];

        // Dividends of every length up to 2n digits, and the largest,
        // 2^(64n) - 1.
        for (std::uint32_t uDigits :
             {n - 1, n, n + 1 + static_cast<std::uint32_t>(rng() % n), 2 * n}) {
          std::vector<Digit> u = randomDigits(rng, uDigits);
          if (uDigits == 2 * n && shape == 2)
            u.assign(2 * n, 0xffffffffu);
          DivisionResult got{0, std::vector<Digit>(uDigits ? uDigits : 1),
                             std::vector<Digit>(uDigits ? uDigits : 1)};
          fillJunk(got.q.data(), static_cast<std::uint32_t>(got.q.size()));
          fillJunk(got.r.data(), static_cast<std::uint32_t>(got.r.size()));
          got.status = mpDivideByReciprocal(got.q.data(), got.r.data(), u.data(), uDigits, v.data(),
                                            use.data(), n);
          expectGmpResult(got, u, v);
        }
        mpz_clears(zv, zmu, expected, zu, zq, zr, nullptr);
      }
    }
  }
}

// A reciprocal further off than mpReciprocalMaxError fails loudly in the
// checked builds instead of taking many slow corrections: 64 units above
// (qhat far too large) and 64 below (r far too large), on the largest
// dividend, where the error moves qhat the most.
void divideWithReciprocalOff(int direction) {
  const std::uint32_t n = 3;
  std::vector<Digit> v = {0x12345678u, 0x9abcdef0u, 0x80000001u};
  std::vector<Digit> mu(n + 2);
  mpReciprocal(mu.data(), v.data(), n);
  if (direction > 0)
    mpAddDigitInto(mu.data(), n + 2, 64);
  else
    mpSubtractDigitFrom(mu.data(), n + 2, 64);
  std::vector<Digit> u(2 * n, 0xffffffffu), q(2 * n), r(2 * n);
  mpDivideByReciprocal(q.data(), r.data(), u.data(), 2 * n, v.data(), mu.data(), n);
  std::_Exit(0);
}

TEST(FastDivisionDeathTest, AReciprocalBeyondTheContractFailsLoudly) {
#ifdef NDEBUG
  GTEST_SKIP() << "the bound is an assertion";
#else
  EXPECT_DEATH(divideWithReciprocalOff(1), "further above");
  EXPECT_DEATH(divideWithReciprocalOff(-1), "further below");
#endif
}

// qnDivide must give the same objects whichever division it picks.
TEST_F(FastDivision, QnDivideResultsDoNotDependOnTheCutoff) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(14);
  const std::uint32_t defaultCutoff = mpDivideBaseCutoff;
  for (std::uint32_t i = 0; i < 60 * testScale(); ++i) {
    std::uint32_t vCount = rng() % 90;
    std::uint32_t uCount = rng() % 200;
    std::vector<Digit> uDigits = randomDigits(rng, uCount);
    std::vector<Digit> vDigits = randomDigits(rng, vCount);
    std::vector<Digit> results[2][2];
    std::uint32_t counts[2][2];
    for (int pass = 0; pass < 2; ++pass) {
      testing_support::setDivisionCutoffs(pass == 0 ? defaultCutoff : 2);
      QnInt *q = qnNew();
      QnInt *r = qnNew();
      QnInt *u = qnNew();
      QnInt *v = qnNew();
      qn_resize(u, uCount);
      qn_resize(v, vCount);
      for (std::uint32_t j = 0; j < uCount; ++j)
        u->digits[j] = uDigits[j];
      for (std::uint32_t j = 0; j < vCount; ++j)
        v->digits[j] = vDigits[j];
      u->ndigits = uCount;
      v->ndigits = vCount;
      EXPECT_EQ(qnDivide(q, r, u, v), 0);
      counts[pass][0] = q->ndigits;
      counts[pass][1] = r->ndigits;
      results[pass][0].assign(q->digits, q->digits + q->ndigits);
      results[pass][1].assign(r->digits, r->digits + r->ndigits);
      EXPECT_EQ(u->ndigits, uCount);
      EXPECT_EQ(std::vector<Digit>(u->digits, u->digits + uCount), uDigits);
      EXPECT_EQ(std::vector<Digit>(v->digits, v->digits + vCount), vDigits);
      qnFree(&q);
      qnFree(&r);
      qnFree(&u);
      qnFree(&v);
    }
    EXPECT_EQ(counts[0][0], counts[1][0]);
    EXPECT_EQ(counts[0][1], counts[1][1]);
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][1], results[1][1]);

    mpz_t zu, zv, zq, zr;
    mpz_inits(zu, zv, zq, zr, nullptr);
    toMpz(zu, uDigits);
    toMpz(zv, vDigits);
    if (mpz_sgn(zv) == 0) {
      EXPECT_EQ(counts[1][0], 0u);
      EXPECT_EQ(counts[1][1], 0u);
    } else {
      mpz_tdiv_qr(zq, zr, zu, zv);
      mpz_t got;
      mpz_init(got);
      toMpz(got, results[1][0]);
      EXPECT_EQ(mpz_cmp(got, zq), 0);
      toMpz(got, results[1][1]);
      EXPECT_EQ(mpz_cmp(got, zr), 0);
      mpz_clear(got);
    }
    mpz_clears(zu, zv, zq, zr, nullptr);
  }
}

}  // namespace
