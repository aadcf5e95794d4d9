// Division by Newton reciprocals (mpDivideNewton) and the size-chosen
// division (mpQuotient) against GMP, with the reciprocal's base case and
// the transform's cutoffs lowered so that Newton steps, residues modulo
// B^N - 1 and blocks of padded reciprocals all run at small sizes; and the
// normalised reciprocal within its two units.
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"
#include "tests/support/divisions.h"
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

class NewtonDivision : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// The small cutoffs the tests run at: the recursive division from 3
// digits with blocks of up to 3, Newton's division from 8 digits of
// divisor (so mpQuotient takes all three methods), Newton's iteration from
// 4 digits (a base case of one exact division below), and the transform
// for the products from 4 digits (so the residues are modulo B^N - 1).
void lowerCutoffs(bool transform) {
  testing_support::setDivisionCutoffs(3);
  MpCutoffs &c = mpCutoffs();
  c.mpDivideNewtonCutoff = 8;
  c.mpReciprocalBaseCutoff = 3;
  if (transform) {
    c.mpNttCutoff = 4;
    c.mpSquareNttCutoff = 4;
    c.mpKaratsubaCutoff = 4;
    c.mpSquareKaratsubaCutoff = 4;
  }
}

using testing_support::divisionMethods;
using Divide = testing_support::DivisionFunction;

// Divides u by v with `divide` into q and r of junk, checks q and r against
// GMP over u's count (digits above the results zero), q v + r = u and
// r < v, and that v is only read.
void expectGmpDivision(Divide divide, const std::vector<Digit> &u, const std::vector<Digit> &v) {
  const std::uint32_t room = u.empty() ? 1 : static_cast<std::uint32_t>(u.size());
  std::vector<Digit> q(room), r(room), divisor = v;
  fillJunk(q.data(), room);
  fillJunk(r.data(), room);
  const int status = divide(q.data(), r.data(), u.data(), static_cast<std::uint32_t>(u.size()),
                            divisor.data(), static_cast<std::uint32_t>(v.size()));
  EXPECT_EQ(divisor, v) << "the divisor is only read";
  mpz_t zu, zv, zq, zr, check;
  mpz_inits(zu, zv, zq, zr, check, nullptr);
  toMpz(zu, u);
  toMpz(zv, v);
  if (mpz_sgn(zv) == 0) {
    EXPECT_EQ(status, -1);
    EXPECT_EQ(q, std::vector<Digit>(room, 0));
    EXPECT_EQ(r, std::vector<Digit>(room, 0));
  } else {
    EXPECT_EQ(status, 0);
    mpz_tdiv_qr(zq, zr, zu, zv);
    EXPECT_EQ(q, fromMpz(zq, room)) << "u " << u.size() << " v " << v.size();
    EXPECT_EQ(r, fromMpz(zr, room)) << "u " << u.size() << " v " << v.size();
    // The identity on what came back, independently of GMP's quotient.
    mpz_t gq, gr;
    mpz_inits(gq, gr, nullptr);
    toMpz(gq, q);
    toMpz(gr, r);
    mpz_mul(check, gq, zv);
    mpz_add(check, check, gr);
    EXPECT_EQ(mpz_cmp(check, zu), 0);
    EXPECT_LT(mpz_cmp(gr, zv), 0);
    mpz_clears(gq, gr, nullptr);
  }
  mpz_clears(zu, zv, zq, zr, check, nullptr);
}

// x = a b + c of the given shapes: c = 0, c = b - 1 or random below b.
std::vector<Digit> productPlus(const std::vector<Digit> &a, const std::vector<Digit> &b,
                               int remainder, std::mt19937 &rng) {
  mpz_t za, zb, zc, zx;
  mpz_inits(za, zb, zc, zx, nullptr);
  toMpz(za, a);
  toMpz(zb, b);
  if (remainder == 1) {
    mpz_sub_ui(zc, zb, 1);
  } else if (remainder == 2) {
    toMpz(zc, randomDigits(rng, static_cast<std::uint32_t>(b.size())));
    mpz_mod(zc, zc, zb);
  }
  mpz_mul(zx, za, zb);
  mpz_add(zx, zx, zc);
  std::vector<Digit> x = fromMpz(zx, static_cast<std::uint32_t>(a.size() + b.size()));
  mpz_clears(za, zb, zc, zx, nullptr);
  return x;
}

// Divisors of the shapes that push the estimates furthest: top digit 1,
// all ones, a power of two (2^31 on top of zeros), random.
std::vector<Digit> divisorOfShape(std::mt19937 &rng, std::uint32_t n, int shape) {
  std::vector<Digit> v = randomDigits(rng, n);
  if (shape == 0)
    v[n - 1] = 1;
  if (shape == 1)
    v.assign(n, 0xffffffffu);
  if (shape == 2) {
    v.assign(n, 0);
    v[n - 1] = 0x80000000u;
  }
  if (v[n - 1] == 0)
    v[n - 1] = 0x9u;
  return v;
}

TEST_F(NewtonDivision, QuickAnswersAndEdgesMatchGmp) {
  lowerCutoffs(true);
  struct Case {
    const char *name;
    std::vector<Digit> u, v;
  };
  const Case cases[] = {
      {"zero divisor", {7, 8, 9}, {0, 0}},
      {"empty divisor", {1, 2}, {}},
      {"empty dividend", {}, {5}},
      {"dividend below divisor", {7, 0}, {9, 1}},
      {"equal values, high zero", {3, 4, 0}, {3, 4}},
      {"one-digit divisor", {0, 5, 7, 9}, {3}},
      {"divisor with high zero digits", {1, 2, 3, 4, 5, 6}, {7, 8, 0, 0, 0}},
      {"all ones", std::vector<Digit>(12, 0xffffffffu), std::vector<Digit>(5, 0xffffffffu)},
      {"power of two", {0xffffffffu, 0xffffffffu, 0xffffffffu, 1, 2, 3}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &method : divisionMethods) {
      SCOPED_TRACE(method.name);
      expectGmpDivision(method.divide, c.u, c.v);
    }
  }
}

// Every method (the registry of tests/support/divisions.h), every divisor
// length from one digit to past the reciprocal's base case and the
// transform's cutoff, quotients of one digit to several blocks
// (longer than the least block, so that short divisors take padded
// reciprocals), the remainders 0, b - 1 and random, the divisor shapes of
// divisorOfShape, with and without the transform.
TEST_F(NewtonDivision, ProductsPlusRemaindersComeBackExactly) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(31);
  for (bool transform : {false, true}) {
    lowerCutoffs(transform);
    for (std::uint32_t n = 1; n <= 40; n += 1 + n / 6) {
      for (std::uint32_t k : {1u, 2u, 3u, n / 2 + 1, n, n + 1, 2 * n + 3, 5 * n + 7, 2100u}) {
        if (k == 2100 && (n % 3 != 0 || !transform))
          continue;
        const int shape = static_cast<int>(rng() % 4);
        std::vector<Digit> b = divisorOfShape(rng, n, shape);
        std::vector<Digit> a = randomDigits(rng, k);
        if (rng() % 4 == 0)
          a.assign(k, 0xffffffffu);
        std::vector<Digit> x = productPlus(a, b, static_cast<int>(rng() % 3), rng);
        SCOPED_TRACE(testing::Message() << "n " << n << " k " << k << " shape " << shape);
        for (const auto &method : divisionMethods) {
          SCOPED_TRACE(method.name);
          expectGmpDivision(method.divide, x, b);
        }
      }
    }
  }
}

// Quotients of 1 to 30 digits by divisors long enough that mpQuotient
// takes Newton's division for all but the shortest, every method.
TEST_F(NewtonDivision, ShortQuotientsOfLongDivisors) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(35);
  for (std::uint32_t n : {40u, 300u, 1100u, 4000u}) {
    for (std::uint32_t k : {1u, 2u, 3u, 4u, 6u, 12u, 30u}) {
      std::vector<Digit> b = divisorOfShape(rng, n, static_cast<int>(rng() % 4));
      std::vector<Digit> x = productPlus(randomDigits(rng, k), b, static_cast<int>(rng() % 3), rng);
      SCOPED_TRACE(testing::Message() << "n " << n << " k " << k);
      for (const auto &method : divisionMethods) {
        SCOPED_TRACE(method.name);
        expectGmpDivision(method.divide, x, b);
      }
    }
  }
}

TEST_F(NewtonDivision, LargeRandomOperandsMatchGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(32);
#ifdef PERMULEX_SANITIZED
  const std::uint32_t largest = 3000;
#else
  const std::uint32_t largest = 30000;
#endif
  for (std::uint32_t i = 0; i < 10 * testScale(); ++i) {
    std::uint32_t n = 1 + rng() % largest;
    std::uint32_t extra = rng() % (i % 2 == 0 ? 2 * n + 1 : 4 * largest);
    std::vector<Digit> v = divisorOfShape(rng, n, static_cast<int>(rng() % 6));
    std::vector<Digit> u = randomDigits(rng, n + extra);
    expectGmpDivision(mpDivideNewton, u, v);
  }
}

// |x - B^(2n) / d| < 2 for every length from the base case on, d
// normalised: 2^(32n-1) (the largest reciprocal, 2 B^n), all ones (the
// smallest), and random.
TEST_F(NewtonDivision, NormalisedReciprocalWithinTwoUnits) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(33);
  for (bool transform : {false, true}) {
    lowerCutoffs(transform);
    for (std::uint32_t n = 1; n <= 300; n += 1 + n / 5) {
      for (int shape = 0; shape < 3; ++shape) {
        std::vector<Digit> d = randomDigits(rng, n);
        d[n - 1] |= 0x80000000u;
        if (shape == 1)
          d.assign(n, 0xffffffffu);
        if (shape == 2) {
          d.assign(n, 0);
          d[n - 1] = 0x80000000u;
        }
        std::vector<Digit> x(n + 2);
        fillJunk(x.data(), n + 2);
        mpReciprocalNormalised(x.data(), d.data(), n, nullptr);
        mpz_t zd, zx, num, low, high;
        mpz_inits(zd, zx, num, low, high, nullptr);
        toMpz(zd, d);
        toMpz(zx, x);
        // |x - B^(2n)/d| < 2  <=>  (x - 2) d < B^(2n) < (x + 2) d.
        mpz_set_ui(num, 1);
        mpz_mul_2exp(num, num, 64 * n);
        mpz_sub_ui(low, zx, 2);
        mpz_mul(low, low, zd);
        mpz_add_ui(high, zx, 2);
        mpz_mul(high, high, zd);
        EXPECT_LT(mpz_cmp(low, num), 0) << "n " << n << " shape " << shape;
        EXPECT_GT(mpz_cmp(high, num), 0) << "n " << n << " shape " << shape;
        mpz_clears(zd, zx, num, low, high, nullptr);
      }
    }
  }
}

// The chooser's division at sizes around the Newton cutoff, lowered and
// shipped, through qnDivide: the same objects as GMP's.
TEST_F(NewtonDivision, QnDivideThroughTheChooserMatchesGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(34);
  for (std::uint32_t cutoff : {mpCutoffs().mpDivideNewtonCutoff, 3u}) {
    mpCutoffs().mpDivideNewtonCutoff = cutoff;
    testing_support::setDivisionCutoffs(cutoff == 3 ? 2 : mpCutoffs().mpDivideBaseCutoff);
    for (std::uint32_t i = 0; i < 40 * testScale(); ++i) {
      std::uint32_t vCount = 1 + rng() % (3 * mpCutoffs().mpDivideNewtonCutoff + 20);
      std::uint32_t uCount = rng() % (vCount + 4 * mpCutoffs().mpDivideNewtonCutoff + 40);
      std::vector<Digit> uDigits = randomDigits(rng, uCount);
      std::vector<Digit> vDigits = randomDigits(rng, vCount);
      QnInt *q = qnNew();
      QnInt *r = qnNew();
      QnInt *u = testing_support::objectOf(uDigits);
      QnInt *v = testing_support::objectOf(vDigits);
      EXPECT_EQ(qnDivide(q, r, u, v), 0);
      mpz_t zu, zv, zq, zr, got;
      mpz_inits(zu, zv, zq, zr, got, nullptr);
      toMpz(zu, uDigits);
      toMpz(zv, vDigits);
      if (mpz_sgn(zv) != 0) {
        mpz_tdiv_qr(zq, zr, zu, zv);
        toMpz(got, std::vector<Digit>(q->digits, q->digits + q->ndigits));
        EXPECT_EQ(mpz_cmp(got, zq), 0);
        toMpz(got, std::vector<Digit>(r->digits, r->digits + r->ndigits));
        EXPECT_EQ(mpz_cmp(got, zr), 0);
        // Trimmed counts, as qn.h states.
        EXPECT_TRUE(q->ndigits == 0 || q->digits[q->ndigits - 1] != 0);
        EXPECT_TRUE(r->ndigits == 0 || r->digits[r->ndigits - 1] != 0);
      } else {
        EXPECT_EQ(q->ndigits, 0u);
        EXPECT_EQ(r->ndigits, 0u);
      }
      EXPECT_EQ(std::vector<Digit>(v->digits, v->digits + vCount), vDigits);
      mpz_clears(zu, zv, zq, zr, got, nullptr);
      qnFree(&q);
      qnFree(&r);
      qnFree(&u);
      qnFree(&v);
    }
  }
}

}  // namespace
