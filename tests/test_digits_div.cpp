// Digit division: the half-digit division of a double Digit, division by one
// Digit, the two internal steps of long division, and long division itself.
// Named rows for the rare branches (estimates above the base and their
// corrections, a trial quotient that does not fit in a Digit, the add-back),
// then random operands against 64-bit arithmetic and GMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::fillJunk;
using testing_support::fromMpz;
using testing_support::Mpz;
using testing_support::randomOperand;
using testing_support::reportCases;
using testing_support::toMpz;
using Digits = std::vector<Digit>;

// kMax is the all-ones digit, B - 1 for the base B = 2^32. kTop is the top bit alone: a divisor
// counts as normalised in these tests when it has that bit, so kTop is the smallest normalised
// divisor and kTop - 1 the largest one that is not.
constexpr Digit kMax = 0xffffffffu;
constexpr Digit kTop = 0x80000000u;
constexpr std::uint32_t kGuard = 2;  // junk digits past every output

#ifdef PERMULEX_SANITIZED
// Sizes and counts shrink under PERMULEX_SANITIZED. kMaxDigits bounds the operand length, kRounds
// is the base for the rounds run at one length, and kWordCases counts the single-word cases.
// kRounds and kWordCases are also multiplied by testScale(). Both branches must define all three
// names.
constexpr std::uint32_t kMaxDigits = 24;
constexpr std::uint32_t kRounds = 300;
constexpr std::uint32_t kWordCases = 200000;
#else
constexpr std::uint32_t kMaxDigits = 40;
constexpr std::uint32_t kRounds = 1200;
constexpr std::uint32_t kWordCases = 2000000;
#endif

// A half digit, often one of the values at which half-digit estimates and
// their corrections turn.
Digit randomHalf(std::mt19937 &rng) {
  static const Digit edge[] = {0u, 1u, 0x7fffu, 0x8000u, 0x8001u, 0xfffeu, 0xffffu};
  // Half the draws come from the table and half are uniform over 16 bits. Uniform draws alone
  // would hit a given edge value about once in 65536 tries, too seldom to reach the correction
  // branches reliably.
  if (rng() % 2 == 0)
    return edge[rng() % 7];
  return rng() & 0xffffu;
}

// Draws the two halves independently, so that edge halves meet. A digit such as 0x8000ffff, with
// the smallest normalised top half over the largest low half, comes up about once in 196 draws; it
// is the divisor that makes a half-digit estimate overshoot the most.
Digit halvesDigit(std::mt19937 &rng) {
  return (randomHalf(rng) << 16) | randomHalf(rng);
}

// Checks mpDivideDoubleDigit on (high, low) / d against 64-bit arithmetic.
void expectDoubleDigitDivision(Digit high, Digit low, Digit d) {
  // Digits are stored low first, so the high half of the dividend goes into u[1]. The parameters
  // come in the opposite order, high before low.
  const Digit u[2] = {low, high};
  // Both outputs start with a recognisable value, so that a result left unwritten shows up as a
  // mismatch, also where the expected value is zero.
  Digit q = 0xdeadbeefu, r = 0xdeadbeefu;
  const Digit bit = mpDivideDoubleDigit(&q, &r, u, d);
  // A divisor without its top bit, zero included, is refused: the return value is kMax and both
  // outputs are cleared. Leaving here also keeps a zero d away from the 64-bit division below.
  if ((d & kTop) == 0) {
    EXPECT_EQ(bit, kMax);
    EXPECT_EQ(q, 0u);
    EXPECT_EQ(r, 0u);
    return;
  }
  const std::uint64_t dividend = (std::uint64_t{high} << 32) | low;
  // With d at least 2^31 and a dividend below 2^64 the quotient is below 2^33, so its part above
  // one Digit is 0 or 1. That part is the return value, and it cannot be mistaken for the refusal
  // value kMax.
  EXPECT_EQ(bit, static_cast<Digit>((dividend / d) >> 32));
  EXPECT_EQ(q, static_cast<Digit>(dividend / d));
  EXPECT_EQ(r, static_cast<Digit>(dividend % d));
}

// ---------------------------------------------------------------------------
// Named rows
// ---------------------------------------------------------------------------

TEST(DigitsDiv, DivideDoubleDigitRows) {
  // The fields are in storage order, low before high, while expectDoubleDigitDivision takes high
  // first. Keep the two orders apart when adding a row.
  struct Row {
    const char *name;
    Digit low, high, d;
  };
  // Each row steers one half-digit step into the branch its name gives.
  const Row rows[] = {
      {"quotient bit above the Digit", kMax, kMax, kTop},
      {"estimate B + 1, both corrections", 0, kTop + 0x8000u, kTop + 0xffffu},
      {"estimate B, one correction", 0xffff26b5u, 0xffff8000u, 0xffffef7cu},
      {"estimate B, two corrections", 0xaf410000u, 0x800165c4u, 0x8001f300u},
      {"estimate below B, one correction", 0x4ca70444u, 0xd77f8000u, 0xffff6adau},
      {"low half estimate below B, two corrections", 0x8000a4a1u, 0x00010001u, 0x8001f230u},
      {"no correction", 0x80010001u, 0xecb90a17u, 0xffff0001u},
      {"largest divisor, largest quotient", kMax, kMax - 1, kMax},
      {"zero dividend", 0, 0, kTop},
      {"divisor not normalised", 5, 7, kTop - 1},
      {"divisor zero", 5, 7, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    expectDoubleDigitDivision(row.high, row.low, row.d);
  }

  // The worked values.
  Digit q, r;
  // (2^64 - 1) / 2^31 is 2^33 - 1 with remainder 2^31 - 1. The quotient needs 33 bits: the return
  // value carries the top one and q holds the other 32, all ones.
  const Digit full[2] = {kMax, kMax};
  EXPECT_EQ(mpDivideDoubleDigit(&q, &r, full, kTop), 1u);
  EXPECT_EQ(q, kMax);
  EXPECT_EQ(r, kTop - 1);
  // High half step: 0x80008000 / 0x8000 gives the estimate 0x10001, which is B + 1 for the
  // half-digit base B = 2^16. The true half is 0xffff, so both corrections are needed. The low
  // half of the quotient is then 3, which gives 0xffff0003.
  const Digit corrections[2] = {0, kTop + 0x8000u};
  EXPECT_EQ(mpDivideDoubleDigit(&q, &r, corrections, kTop + 0xffffu), 0u);
  EXPECT_EQ(q, 0xffff0003u);
  EXPECT_EQ(r, kTop - 0x40000u + 3);
  // These outputs still hold the results of the previous call, so the zeros below show that a
  // refused divisor clears them.
  const Digit small[2] = {5, 7};
  EXPECT_EQ(mpDivideDoubleDigit(&q, &r, small, kTop - 1), kMax);
  EXPECT_EQ(q, 0u);
  EXPECT_EQ(r, 0u);
}

TEST(DigitsDiv, DivideDigitRows) {
  // 2^31 leaves 2 when divided by 3, since an odd power of two is 2 modulo 3. The quotient is
  // therefore (2^31 - 2) / 3 without rounding.
  const Digits top = {kTop};
  Digits q(1);
  fillJunk(q.data(), 1);
  EXPECT_EQ(mpDivideDigit(q.data(), top.data(), 3, 1), 2u);
  EXPECT_EQ(q[0], (kTop - 2) / 3);

  const Digits u = {5, 0, 1};  // 2^64 + 5
  Digits q3(3);
  fillJunk(q3.data(), 3);
  EXPECT_EQ(mpDivideDigit(q3.data(), u.data(), 10, 3), 1u);
  const Digits expected = {0x9999999au, 0x19999999u, 0};  // floor((2^64 + 5) / 10)
  EXPECT_EQ(q3, expected);
  // The quotient may overwrite the dividend. That works when the digits are taken from the top
  // down, because each dividend digit has been read by the time its quotient digit is stored.
  Digits inPlace = u;
  EXPECT_EQ(mpDivideDigit(inPlace.data(), inPlace.data(), 10, 3), 1u);
  EXPECT_EQ(inPlace, expected);

  // A zero divisor and a count of zero both return 0 and leave the output as it was. A return of 0
  // is thus also what an exact division gives, and a caller that must tell them apart has to look
  // at d first.
  fillJunk(q3.data(), 3);
  const Digits junk = q3;
  EXPECT_EQ(mpDivideDigit(q3.data(), u.data(), 0, 3), 0u) << "division by zero";
  EXPECT_EQ(q3, junk);
  EXPECT_EQ(mpDivideDigit(q3.data(), u.data(), 7, 0), 0u) << "empty dividend";
  EXPECT_EQ(q3, junk);
}

TEST(DigitsDiv, TrialQuotientAndMultiplySubtractRows) {
  // qhat * vnext against rhat * 2^32 + unext: high parts decide first, then low.
  EXPECT_EQ(mpTrialQuotientTooLarge(kMax, 0, kMax, 0), 1);         // hi 2^32-2 > 0
  EXPECT_EQ(mpTrialQuotientTooLarge(kMax, kMax, kMax, 0), 0);      // hi < rhat
  EXPECT_EQ(mpTrialQuotientTooLarge(kMax, kMax - 1, kMax, 1), 0);  // equal
  EXPECT_EQ(mpTrialQuotientTooLarge(kMax, kMax - 1, kMax, 0), 1);  // lo 1 > 0
  EXPECT_EQ(mpTrialQuotientTooLarge(0, 0, kMax, 0), 0);

  // (top, w) = 2^64: subtracting 1 * [1, 0] borrows through both digits.
  Digits w = {0, 0};
  const Digits one = {1, 0};
  EXPECT_EQ(mpMultiplySubtract(1, w.data(), one.data(), 1, 2), 0u);
  EXPECT_EQ(w, (Digits{kMax, kMax}));
  // Subtracting too much leaves the two's complement and a non-zero top.
  w = {0, 0};
  const Digits full = {kMax, kMax};
  EXPECT_EQ(mpMultiplySubtract(0, w.data(), full.data(), kMax, 2), 1u);
  EXPECT_EQ(w, (Digits{kMax, 0}));  // -(2^64-1)(2^32-1) mod 2^96 = 2^64 + 2^32 - 1
  // q = 0 returns top and does not touch w.
  fillJunk(w.data(), 2);
  // The returned 77 is the top argument unchanged. Junk in w shows that the digits are left alone
  // and not merely rewritten with a correct difference of zeros.
  const Digits junk = w;
  EXPECT_EQ(mpMultiplySubtract(77, w.data(), full.data(), 0, 2), 77u);
  EXPECT_EQ(w, junk);
}

// One mpDivide call and its expected outcome. The counts passed are the vector sizes, so high zero
// digits written in a row are part of the test. Status is 0 for a division carried out and -1 for
// a zero divisor.
struct DivideRow {
  const char *name;
  Digits u, v, q, r;  // q and r over u's count (at least 1)
  int status;
};

// Runs one mpDivide row: results, the untouched dividend, the restored
// divisor, and no write past the room.
void expectDivision(const DivideRow &row) {
  SCOPED_TRACE(row.name);
  const std::uint32_t udigits = static_cast<std::uint32_t>(row.u.size());
  const std::uint32_t vdigits = static_cast<std::uint32_t>(row.v.size());
  // An empty dividend still gets one output digit, and the rows expect a zero in it. The buffers
  // therefore need at least one digit even when udigits is 0.
  const std::uint32_t room = udigits == 0 ? 1 : udigits;
  Digits q(room + kGuard), r(room + kGuard);
  fillJunk(q.data(), room + kGuard);
  fillJunk(r.data(), room + kGuard);
  // One saved junk digit serves for both outputs, which relies on fillJunk writing the same value
  // at the same index in each call. If the fill became random, the check on r would fail without
  // any stray write.
  const Digit guard = q[room];
  const Digits u = row.u;
  // mpDivide takes the divisor through a writable pointer, so it gets a copy and the row keeps the
  // value to compare with. The dividend is copied too, although it is only checked for being
  // unchanged.
  Digits v = row.v;
  EXPECT_EQ(mpDivide(q.data(), r.data(), u.data(), udigits, v.data(), vdigits), row.status);
  EXPECT_EQ(Digits(q.begin(), q.begin() + room), row.q);
  EXPECT_EQ(Digits(r.begin(), r.begin() + room), row.r);
  EXPECT_EQ(q[room], guard);
  EXPECT_EQ(r[room], guard);
  EXPECT_EQ(u, row.u);
  EXPECT_EQ(v, row.v) << "the divisor is given back";
}

TEST(DigitsDiv, DivideQuickCaseRows) {
  // These rows need no quotient estimate. Worked: 5 * 2^32 / 3 = 7158278826 remainder 2, and that
  // quotient is 1 * 2^32 + 2863311530, the digits {2 * (kMax / 3), 1}. With two high zeros added
  // to the divisor the result must stay the same, although its count then exceeds the dividend's:
  // sizes are judged by significant digits.
  const DivideRow rows[] = {
      {"zero divisor", {7, 8}, {0, 0}, {0, 0}, {0, 0}, -1},
      {"zero divisor of no digits", {7, 8}, {}, {0, 0}, {0, 0}, -1},
      {"one-digit divisor larger than the dividend", {7, 0}, {9}, {0, 0}, {7, 0}, 0},
      {"one-digit divisor", {0, 5}, {3}, {2 * (kMax / 3), 1}, {2, 0}, 0},
      {"one-digit divisor with high zero digits",
       {0, 5},
       {3, 0, 0},
       {2 * (kMax / 3), 1},
       {2, 0},
       0},
      {"empty dividend, one-digit divisor", {}, {3}, {0}, {0}, 0},
      {"empty dividend, two-digit divisor", {}, {3, 1}, {0}, {0}, 0},
      {"fewer significant digits", {5, 0, 0}, {0, 1}, {0, 0, 0}, {5, 0, 0}, 0},
      {"divisor longer than the dividend", {5, 6}, {1, 2, 3}, {0, 0}, {5, 6}, 0},
      {"equal", {3, 4}, {3, 4}, {1, 0}, {0, 0}, 0},
      {"equal, dividend with a high zero", {3, 4, 0}, {3, 4}, {1, 0, 0}, {0, 0, 0}, 0},
      {"same length, smaller", {3, 4}, {4, 4}, {0, 0}, {3, 4}, 0},
  };
  for (const DivideRow &row : rows)
    expectDivision(row);
}

TEST(DigitsDiv, DivideLongDivisionRows) {
  // The add-back row in numbers: the top two digits, (2^31 - 1) * 2^32, over 2^31 give the trial
  // quotient 2^32 - 2 with remainder 0. The divisor's next digit is 0, so the trial test has
  // nothing to object to. Yet the product exceeds the dividend by 2^32 - 2, coming from the
  // divisor's lowest digit. One add-back lowers the quotient to kMax - 2 and leaves v - (2^32 -
  // 2), the digits {3, kMax, kTop - 1}.
  const DivideRow rows[] = {
      {"normalising shift 30", {5, 0, 1}, {0, 3}, {kMax / 3, 0, 0}, {5, 1, 0}, 0},
      {"trial quotient does not fit in a Digit",
       {0, 0, kTop},
       {1, kTop},
       {kMax, 0, 0},
       {1, kTop - 1, 0},
       0},
      {"add-back after a trial quotient that passed the test",
       {0, 0, 0, kTop - 1},
       {1, 0, kTop},
       {kMax - 2, 0, 0, 0},
       {3, kMax, kTop - 1, 0},
       0},
      // top = v[n-1]: the trial remainder u[j+n-1] + v[n-1] passes 2^32 and
      // the trial test is skipped.
      {"trial quotient does not fit, its remainder wraps",
       {0x80000001u, 0x13943173u, kMax},
       {0x80000001u, kMax},
       {kMax, 0, 0},
       {2, 0x93943172u, 0},
       0},
      {"trial test corrects once",
       {0x879f8d18u, 0x69ef4fafu, 0x7fffffffu},
       {0x460b2563u, 0x5a4e6c01u},
       {0x6ada94ccu, 1, 0},
       {0x70d28634u, 0x56df19d1u, 0},
       0},
      {"trial test corrects twice",
       {kMax, kMax - 1, 0xf690894cu},
       {kMax - 1, kTop},
       {0xed211296u, 1, 0},
       {0xda42252bu, 0x12deed6cu, 0},
       0},
  };
  for (const DivideRow &row : rows) {
    // Each expected pair is also checked as q*v + r = u with r < v.
    Mpz U, V, Q, R, back;
    toMpz(U.z, row.u);
    toMpz(V.z, row.v);
    toMpz(Q.z, row.q);
    toMpz(R.z, row.r);
    mpz_mul(back.z, Q.z, V.z);
    mpz_add(back.z, back.z, R.z);
    // This separates a mistyped row from a wrong mpDivide: with q * v + r = u and r < v the
    // quotient and remainder are unique, so a row that passes here states the right answer.
    EXPECT_EQ(mpz_cmp(back.z, U.z), 0) << row.name << ": the row itself is wrong";
    EXPECT_LT(mpz_cmp(R.z, V.z), 0) << row.name << ": the row itself is wrong";
    expectDivision(row);
  }
}

// ---------------------------------------------------------------------------
// Random operands
// ---------------------------------------------------------------------------

TEST(DigitsDiv, RandomDoubleDigitDivisionAgainstWideArithmetic) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(301);
  const std::uint32_t cases = kWordCases * testing_support::testScale();
  for (std::uint32_t i = 0; i < cases; ++i) {
    // One divisor in 64 keeps whatever top bit it drew, which exercises the refusal. The others
    // are forced to be normalised, so that most of the cases do a real division.
    const Digit d = (i % 64 == 0) ? halvesDigit(rng) : (halvesDigit(rng) | kTop);
    Digit high = halvesDigit(rng);
    const Digit low = halvesDigit(rng);
    // Reducing high below d makes the quotient fit in one Digit. Odd rounds skip this, so a
    // quotient with its extra bit set is reached as well. The test of the top bit also keeps d = 0
    // out of the remainder operation.
    if (i % 2 == 0 && (d & kTop) != 0)
      high %= d;  // the shape long division gives
    expectDoubleDigitDivision(high, low, d);
    // The helper uses EXPECT, which does not stop the loop. Leaving at the first failure reports
    // one operand triple instead of up to millions of lines.
    if (testing::Test::HasFailure()) {
      FAIL() << "high " << high << " low " << low << " d " << d;
    }
  }
  reportCases("mpDivideDoubleDigit", cases);
}

TEST(DigitsDiv, RandomTrialQuotientTestAgainstWideArithmetic) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(302);
  const std::uint32_t cases = kWordCases * testing_support::testScale();
  for (std::uint32_t i = 0; i < cases; ++i) {
    const Digit qhat = testing_support::randomDigit(rng);
    const Digit vnext = testing_support::randomDigit(rng);
    const std::uint64_t product = std::uint64_t{qhat} * vnext;
    // Half the time the high parts tie, so the low parts decide.
    Digit rhat = testing_support::randomDigit(rng);
    Digit unext = testing_support::randomDigit(rng);
    // A quarter of all cases put unext one below, at or one above the low part of the product.
    // With qhat = vnext = kMax the low part is 1, so unext is 0, 1 or 2 and the answers are 1, 0
    // and 0. If the low part is 0, the step down wraps to kMax; the expectation stays right
    // because bound is built afterwards.
    if (i % 2 == 0) {
      rhat = static_cast<Digit>(product >> 32);
      if (i % 4 == 0)
        unext = static_cast<Digit>(product) + (rng() % 3) - 1;
    }
    const std::uint64_t bound = (std::uint64_t{rhat} << 32) | unext;
    ASSERT_EQ(mpTrialQuotientTooLarge(qhat, rhat, vnext, unext), product > bound ? 1 : 0)
        << qhat << " " << rhat << " " << vnext << " " << unext;
  }
  reportCases("mpTrialQuotientTooLarge", cases);
}

TEST(DigitsDiv, RandomMultiplySubtractAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(303);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t cases = 0;
  Mpz W, V, modulus;
  for (std::uint32_t n = 1; n <= kMaxDigits; ++n) {
    mpz_set_ui(modulus.z, 0);
    // The modulus is 2^(32(n+1)), one digit more than the window, because the top digit takes part
    // in the subtraction and comes back as the result.
    mpz_setbit(modulus.z, 32 * (n + 1));
    for (std::uint32_t round = 0; round < rounds / 4; ++round) {
      const Digit top = testing_support::randomDigit(rng);
      Digits w = randomOperand(rng, n + kGuard);
      const Digits v = randomOperand(rng, n);
      const Digit q = testing_support::randomDigit(rng);
      const Digits before = w;
      // Expected: (top * 2^(32n) + w - q * v) mod 2^(32(n+1)).
      toMpz(W.z, w.data(), n);
      mpz_set_ui(V.z, top);
      mpz_mul_2exp(V.z, V.z, 32 * n);
      mpz_add(W.z, W.z, V.z);
      toMpz(V.z, v);
      // This can go negative when q * v is larger than the window. mpz_mod then returns the
      // non-negative residue, which is the two's complement that the digit loop leaves behind.
      mpz_submul_ui(W.z, V.z, q);
      mpz_mod(W.z, W.z, modulus.z);
      const Digits expected = fromMpz(W.z, n + 1);
      const Digit result = mpMultiplySubtract(top, w.data(), v.data(), q, n);
      ASSERT_EQ(result, expected[n]) << "n " << n << " q " << q;
      if (q == 0) {
        ASSERT_EQ(w, before) << "q = 0 leaves w alone";
      }
      ASSERT_TRUE(std::equal(w.begin(), w.begin() + n, expected.begin())) << "n " << n;
      ASSERT_TRUE(std::equal(w.begin() + n, w.end(), before.begin() + n)) << "past the window";
      ++cases;
    }
  }
  reportCases("mpMultiplySubtract", cases);
}

TEST(DigitsDiv, RandomDivideDigitAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(304);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  static const Digit divisors[] = {1u, 2u, 3u, 10u, 0xffffu, 0x10000u, kTop - 1, kTop, kMax};
  std::uint64_t cases = 0;
  Mpz U, Q;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    for (std::uint32_t round = 0; round < rounds / 2; ++round) {
      const Digits u = randomOperand(rng, n);
      Digit d;
      // The four cases mix listed divisors, small ones, edge halves and values of any bit length.
      // The shift count stays below 32, as a shift of a 32-bit value requires.
      switch (rng() % 4) {
        case 0:
          d = divisors[rng() % 9];
          break;
        case 1:
          d = 1 + rng() % 1000;
          break;
        case 2:
          d = halvesDigit(rng);
          break;
        default:
          d = static_cast<Digit>(rng()) >> (rng() % 32);
          break;
      }
      // The last two cases can yield 0, and GMP aborts on a zero divisor. Division by zero has its
      // own rows in DivideDigitRows.
      if (d == 0)
        d = 1;
      toMpz(U.z, u);
      SCOPED_TRACE("n " + std::to_string(n) + " u " + testing_support::mpzDecimal(U.z) + " d " +
                   std::to_string(d));
      const Digit remainder = static_cast<Digit>(mpz_fdiv_q_ui(Q.z, U.z, d));
      const Digits quotient = fromMpz(Q.z, n);
      Digits q(n + kGuard);
      fillJunk(q.data(), n + kGuard);
      const Digits guards(q.begin() + n, q.end());
      ASSERT_EQ(mpDivideDigit(q.data(), u.data(), d, n), n == 0 ? 0u : remainder);
      ASSERT_EQ(Digits(q.begin(), q.begin() + n), quotient);
      ASSERT_EQ(Digits(q.begin() + n, q.end()), guards);
      Digits inPlace = u;
      ASSERT_EQ(mpDivideDigit(inPlace.data(), inPlace.data(), d, n), n == 0 ? 0u : remainder);
      ASSERT_EQ(inPlace, quotient);
      cases += 2;
    }
  }
  reportCases("mpDivideDigit", cases);
}

TEST(DigitsDiv, RandomLongDivisionAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(305);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t independent = 0, built = 0, longDivisions = 0, zeroDivisors = 0;
  Mpz U, V, Q, R, back;
  for (std::uint32_t udigits = 0; udigits <= kMaxDigits; ++udigits) {
    for (std::uint32_t round = 0; round < rounds; ++round) {
      // Mostly divisors no longer than the dividend, some longer.
      const std::uint32_t vdigits =
          round % 8 == 0 ? rng() % (kMaxDigits + 1) : rng() % (udigits + 1);
      Digits v = randomOperand(rng, vdigits);
      Digits u;
      // A zero divisor cannot be built on, since c is reduced modulo v. Such a round falls through
      // to the independent branch, which is how zero divisors also arrive in even rounds.
      const bool build = round % 2 == 0 && mpSignificantDigits(v.data(), vdigits) > 0;
      if (build) {
        // u = a * v + c with c < v, so q = a and r = c exactly (GMP agrees,
        // but the construction does not depend on it). u keeps udigits
        // digits when the product fits, else grows to what it needs.
        toMpz(V.z, v);
        // With this length u fits in udigits whenever v is no longer than that: a * v + c < (a +
        // 1) * v, which is at most 2^(32 * udigits). It can grow only when v is longer; then a has
        // no digits and u is just c.
        const std::uint32_t adigits = udigits > vdigits ? udigits - vdigits : 0;
        const Digits a = randomOperand(rng, adigits);
        const Digits c = randomOperand(rng, vdigits);
        toMpz(Q.z, a);
        toMpz(R.z, c);
        mpz_mod(R.z, R.z, V.z);
        mpz_mul(U.z, Q.z, V.z);
        mpz_add(U.z, U.z, R.z);
        // Rounds the bit length up to whole digits: 33 bits give (33 + 31) / 32 = 2. GMP reports a
        // length of 1 for zero, hence the correction that follows.
        std::uint32_t need = static_cast<std::uint32_t>((mpz_sizeinbase(U.z, 2) + 31) / 32);
        if (mpz_sgn(U.z) == 0)
          need = 0;
        u = fromMpz(U.z, std::max(udigits, need));
      } else {
        u = randomOperand(rng, udigits);
        toMpz(U.z, u);
        if (vdigits > 0) {
          toMpz(V.z, v);
        } else {
          mpz_set_ui(V.z, 0);
        }
        // For a zero divisor Q and R keep values from an earlier round. That does no harm, because
        // the zero-divisor branch below leaves the round before they are read.
        if (mpz_sgn(V.z) != 0)
          mpz_fdiv_qr(Q.z, R.z, U.z, V.z);
      }
      const std::uint32_t ud = static_cast<std::uint32_t>(u.size());
      const std::uint32_t room = ud == 0 ? 1 : ud;
      SCOPED_TRACE("u " + testing_support::mpzDecimal(U.z) + " (" + std::to_string(ud) +
                   " digits) v " + testing_support::mpzDecimal(V.z) + " (" +
                   std::to_string(vdigits) + " digits)");
      const Digits uBefore = u, vBefore = v;
      Digits q(room + kGuard), r(room + kGuard);
      fillJunk(q.data(), room + kGuard);
      fillJunk(r.data(), room + kGuard);
      const Digits guards(q.begin() + room, q.end());
      const int status = mpDivide(q.data(), r.data(), u.data(), ud, v.data(), vdigits);
      ASSERT_EQ(u, uBefore);
      ASSERT_EQ(v, vBefore) << "the divisor is given back";
      ASSERT_EQ(Digits(q.begin() + room, q.end()), guards);
      ASSERT_EQ(Digits(r.begin() + room, r.end()), guards);
      // The -1 comes with q and r cleared over the whole room, so a caller that ignores the status
      // still reads zeros and not old contents.
      if (mpz_sgn(V.z) == 0) {
        ASSERT_EQ(status, -1);
        ASSERT_EQ(Digits(q.begin(), q.begin() + room), Digits(room, 0));
        ASSERT_EQ(Digits(r.begin(), r.begin() + room), Digits(room, 0));
        ++zeroDivisors;
        continue;
      }
      ASSERT_EQ(status, 0);
      // Whole arrays compared: the digits above the results must be zero.
      ASSERT_EQ(Digits(q.begin(), q.begin() + room), fromMpz(Q.z, room));
      ASSERT_EQ(Digits(r.begin(), r.begin() + room), fromMpz(R.z, room));
      // And the identity, from the outputs alone.
      toMpz(Q.z, q.data(), room);
      toMpz(R.z, r.data(), room);
      ASSERT_LT(mpz_cmp(R.z, V.z), 0);
      mpz_mul(back.z, Q.z, V.z);
      mpz_add(back.z, back.z, R.z);
      ASSERT_EQ(mpz_cmp(back.z, U.z), 0);
      ++(build ? built : independent);
      // Counts the rounds that the quick cases cannot answer: two or more significant divisor
      // digits and a dividend above the divisor. The total shows whether the random sizes really
      // reach the long division.
      if (mpSignificantDigits(v.data(), vdigits) >= 2 && mpz_cmp(U.z, V.z) > 0)
        ++longDivisions;
    }
  }
  reportCases("mpDivide, independent operands", independent);
  reportCases("mpDivide, built as a*v + c", built);
  reportCases("mpDivide, of which full long divisions", longDivisions);
  reportCases("mpDivide, zero divisors", zeroDivisors);
}

}  // namespace
