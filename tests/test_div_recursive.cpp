// Recursive division (mpDivideRecursive) against Knuth's division (mpDivide) and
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
#include "tests/support/divisions.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::DivisionResult;
using testing_support::expectGmpResult;
using testing_support::fillJunk;
using testing_support::fromMpz;
using testing_support::makeRng;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::testScale;
using testing_support::toMpz;

// Every test may lower the division's cutoffs (setDivisionCutoffs); the
// guard puts the measured values back.
class RecursiveDivision : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// Runs mpDivideRecursive on buffers laid out as the callers compare them: q and r each get one
// digit per dividend digit, so the zeros above the results are compared too. Both start as junk,
// so a digit the division fails to write shows up as a mismatch instead of passing as a zero.
DivisionResult divideRecursive(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  // At least one digit, so that an empty dividend still gets real output buffers; q and r then
  // come back one digit long.
  std::uint32_t room = u.empty() ? 1 : static_cast<std::uint32_t>(u.size());
  DivisionResult out{0, std::vector<Digit>(room), std::vector<Digit>(room)};
  fillJunk(out.q.data(), room);
  fillJunk(out.r.data(), room);
  // The division gets this copy, which leaves v untouched as the reference for the comparison
  // after the call.
  std::vector<Digit> divisor = v;
  out.status =
      mpDivideRecursive(out.q.data(), out.r.data(), u.data(), static_cast<std::uint32_t>(u.size()),
                        divisor.data(), static_cast<std::uint32_t>(v.size()));
  EXPECT_EQ(divisor, v) << "the divisor is only read";
  return out;
}

// Takes v by value, so mpDivide works on a private copy and the caller's divisor cannot change
// whatever happens to those digits. The room and junk rules are those of divideRecursive, which
// makes the two results comparable digit for digit.
DivisionResult divideKnuth(const std::vector<Digit> &u, std::vector<Digit> v) {
  std::uint32_t room = u.empty() ? 1 : static_cast<std::uint32_t>(u.size());
  DivisionResult out{0, std::vector<Digit>(room), std::vector<Digit>(room)};
  fillJunk(out.q.data(), room);
  fillJunk(out.r.data(), room);
  out.status = mpDivide(out.q.data(), out.r.data(), u.data(), static_cast<std::uint32_t>(u.size()),
                        v.data(), static_cast<std::uint32_t>(v.size()));
  return out;
}

void expectSameAsKnuth(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  DivisionResult recursive = divideRecursive(u, v);
  DivisionResult knuth = divideKnuth(u, v);
  EXPECT_EQ(recursive.status, knuth.status);
  EXPECT_EQ(recursive.q, knuth.q);
  EXPECT_EQ(recursive.r, knuth.r);
}

TEST_F(RecursiveDivision, QuickAnswersMatchKnuth) {
  testing_support::setDivisionCutoffs(2);
  struct Case {
    const char *name;
    std::vector<Digit> u, v;
  };
  // Digits run from the lowest up: {5, 0, 0} is 5 and {0, 1} is 2^32, so that row has quotient 0
  // and remainder 5 although the dividend has more digits. In the last row, dividing by 2^64
  // splits the dividend into quotient {0xffffffff, 1} and remainder {0xffffffff, 0xffffffff}.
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
  // Fixed expectations for a zero divisor, since agreement with Knuth's division would not notice
  // both giving the same wrong answer.
  DivisionResult zero = divideRecursive({7, 8, 9}, {0, 0});
  EXPECT_EQ(zero.status, -1);
  EXPECT_EQ(zero.q, std::vector<Digit>(3, 0));
  EXPECT_EQ(zero.r, std::vector<Digit>(3, 0));
}

// Each row was checked with a counting build to reach the branch it names
// in the 3-by-2 step (cutoff 1: two-digit blocks, halves of one digit).
TEST_F(RecursiveDivision, CorrectionBranches) {
  testing_support::setDivisionCutoffs(1);
  struct Case {
    const char *name;
    std::vector<Digit> u, v;
  };
  // First row, with B = 2^32: the top two digits over 0x80000000 estimate B - 2 with nothing left
  // over. Subtracting (B - 2)(B - 1) goes negative, and the divisor must be added back twice,
  // giving quotient B - 4 and remainder 5B - 4. In the saturated rows the top digits of dividend
  // and divisor are equal, so the plain estimate would not fit a digit; the true quotient there is
  // B - 1.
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
    // Agreement of the two divisions alone would let an error common to both pass, so GMP judges
    // the same row.
    expectGmpResult(divideRecursive(c.u, c.v), c.u, c.v);
  }
}

// x = a * b + c with c < b must give exactly q = a, r = c; b made of a top
// digit just above 2^31 and all-ones below is the shape that pushes every
// quotient estimate to its largest error.
TEST_F(RecursiveDivision, ExactQuotientAndRemainderFromProducts) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(11);
  for (std::uint32_t cutoff : {1u, 2u, 3u, 5u}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t i = 0; i < 150 * testScale(); ++i) {
      std::uint32_t bDigits = 1 + rng() % 24;
      std::uint32_t aDigits = 1 + rng() % 40;
      std::vector<Digit> b(bDigits, 0xffffffffu);
      // The top bit is set, so the divisor is already normalised and keeps this shape; the top
      // digit lies between 2^31 and 2^31 + 3.
      b[bDigits - 1] = 0x80000000u | (rng() % 4);
      if (rng() % 2 != 0)
        b = randomDigits(rng, bDigits);
      // Keeps b nonzero: GMP's mpz_mod below cannot divide by zero, and c < b needs b of at least
      // 1.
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
      // a b + c with c < b is below B^(aDigits + bDigits), so the extra digit is a zero on top and
      // each dividend here has a count above its significant digits.
      std::uint32_t xDigits = aDigits + bDigits + 1;
      std::vector<Digit> x = fromMpz(zx, xDigits);
      DivisionResult got = divideRecursive(x, b);
      EXPECT_EQ(got.status, 0);
      // The expected values are widened to x's count, because q and r come back with one digit per
      // dividend digit.
      EXPECT_EQ(got.q, fromMpz(za, xDigits));
      EXPECT_EQ(got.r, fromMpz(zc, xDigits));
      mpz_clears(za, zb, zc, zx, nullptr);
    }
  }
}

// Every divisor size from below the cutoff to several blocks above it, with
// quotients from one digit to longer than the divisor.
TEST_F(RecursiveDivision, EverySizeAroundTheCutoffMatchesKnuth) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(12);
  for (std::uint32_t cutoff : {1u, 2u, 3u, 4u, 7u}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t vDigits = 1; vDigits <= 8 * cutoff + 4; ++vDigits) {
      // vDigits starts at 1, so vDigits - 1 cannot wrap below zero. The last entry makes the
      // dividend 4 vDigits + 5 digits long, which needs several quotient blocks.
      for (std::uint32_t extra : {0u, 1u, 2u, vDigits - 1, vDigits, vDigits + 1, 3 * vDigits + 5}) {
        std::vector<Digit> v = randomDigits(rng, vDigits);
        std::vector<Digit> u = randomDigits(rng, vDigits + extra);
        // With extra = 0 the divisor's count now exceeds the dividend's, though its value may
        // still be the smaller one.
        if (rng() % 4 == 0)
          v.push_back(0);  // a high zero digit in the count
        expectSameAsKnuth(u, v);
      }
    }
  }
}

TEST_F(RecursiveDivision, LargeRandomOperandsMatchGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(13);
#ifdef PERMULEX_SANITIZED
  const std::uint32_t maxDivisor = 600;
#else
  const std::uint32_t maxDivisor = 6000;
#endif
  // The list is built before the loop body first runs, so its first entry is the cutoff in force
  // at the start of the test, not one set by a pass.
  for (std::uint32_t cutoff : {mpCutoffs().mpDivideBaseCutoff, 9u}) {
    testing_support::setDivisionCutoffs(cutoff);
    // The second pass with shared root tables of 64 points: most of the
    // division's transforms build their own beside them.
    if (cutoff == 9)
      mpCutoffs().mpNttSharedRootsPoints = 64;
    for (std::uint32_t i = 0; i < 12 * testScale(); ++i) {
      std::uint32_t vDigits = 1 + rng() % maxDivisor;
      std::uint32_t uDigits = vDigits + rng() % (2 * maxDivisor);
      std::vector<Digit> v = randomDigits(rng, vDigits);
      // Only a zero top digit is replaced, by 1 or 0x80000000: the two ends of normalisation, a
      // shift of 31 bits or none.
      if (v[vDigits - 1] == 0)
        v[vDigits - 1] = 1 + (rng() % 2) * 0x7fffffffu;
      std::vector<Digit> u = randomDigits(rng, uDigits);
      expectGmpResult(divideRecursive(u, v), u, v);
    }
  }
}

// qnDivide must give the same objects whichever division it picks.
TEST_F(RecursiveDivision, QnDivideResultsDoNotDependOnTheCutoff) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(14);
  // Read before the loop, because each iteration ends with the cutoff lowered to 2 and a later
  // read would make both passes alike.
  const std::uint32_t defaultCutoff = mpCutoffs().mpDivideBaseCutoff;
  for (std::uint32_t i = 0; i < 60 * testScale(); ++i) {
    // May be 0, which gives a zero divisor; the dividend may be empty or shorter than the divisor
    // as well.
    std::uint32_t vCount = rng() % 90;
    std::uint32_t uCount = rng() % 200;
    std::vector<Digit> uDigits = randomDigits(rng, uCount);
    std::vector<Digit> vDigits = randomDigits(rng, vCount);
    // Indexed by pass, then 0 for the quotient and 1 for the remainder.
    std::vector<Digit> results[2][2];
    std::uint32_t counts[2][2];
    for (int pass = 0; pass < 2; ++pass) {
      testing_support::setDivisionCutoffs(pass == 0 ? defaultCutoff : 2);
      QnInt *q = qnNew();
      QnInt *r = qnNew();
      QnInt *u = testing_support::objectOf(uDigits);
      QnInt *v = testing_support::objectOf(vDigits);
      // Zero is expected even when v is zero, unlike mpDivideRecursive, whose status is then -1.
      EXPECT_EQ(qnDivide(q, r, u, v), 0);
      counts[pass][0] = q->ndigits;
      counts[pass][1] = r->ndigits;
      // Copied out, since the objects are freed before the passes are compared.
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

    // Only the lowered pass is held against GMP; the equalities above carry the verdict over to
    // the default pass.
    mpz_t zu, zv, zq, zr;
    mpz_inits(zu, zv, zq, zr, nullptr);
    toMpz(zu, uDigits);
    toMpz(zv, vDigits);
    // GMP must not be asked to divide by zero; here both results must be empty objects.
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
