// Digit-array basics: set, copy, measure, compare, add, subtract, shifts,
// the internal carry and product kernels and the scratch allocator. Named rows for the carry,
// borrow and shift-boundary cases, then random operands checked against GMP.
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

// Every bit set: adding 1 wraps it to 0 with a carry, and 0 - 1 gives it back with a borrow.
constexpr Digit kMax = 0xffffffffu;
// Only the top bit set. Doubling it wraps to 0 and carries 1, and read as a signed number it would
// come below kTop - 1, which the unsigned row in CompareRows catches.
constexpr Digit kTop = 0x80000000u;

#ifdef PERMULEX_SANITIZED
// Each random test walks every length from 0 to this bound, and the shift test also walks every
// shift up to 32n + 40, so its work grows much faster than the bound does.
constexpr std::uint32_t kMaxDigits = 24;
// The kernel test runs kRounds / 4 rounds (30 here) and the shift test kRounds / 40 + 1 (4 here).
// Below 4 the first quotient becomes 0 and the kernel test would pass without checking anything.
constexpr std::uint32_t kRounds = 120;
#else
constexpr std::uint32_t kMaxDigits = 40;
constexpr std::uint32_t kRounds = 400;
#endif

// ---------------------------------------------------------------------------
// Named rows
// ---------------------------------------------------------------------------

TEST(DigitsBasic, SetZeroCopyAndSetDigit) {
  Digits a(4);
  fillJunk(a.data(), 4);
  // The junk is kept so that digits a call must leave alone can be compared with their old
  // contents. With counts of at most 3 in an array of 4, the last digit acts as the guard.
  const Digits junk = a;
  mpSetZero(a.data(), 0);
  EXPECT_EQ(a, junk) << "a count of 0 writes nothing";
  mpSetZero(a.data(), 3);
  EXPECT_EQ(a, (Digits{0, 0, 0, junk[3]}));

  const Digits b = {7, kMax, kTop};
  Digits c(4);
  fillJunk(c.data(), 4);
  mpCopy(c.data(), b.data(), 3);
  EXPECT_EQ(c, (Digits{7, kMax, kTop, junk[3]}));
  // Source and destination may be the same array, and the copy then leaves the contents as they
  // are.
  mpCopy(c.data(), c.data(), 3);
  EXPECT_EQ(c, (Digits{7, kMax, kTop, junk[3]}));

  fillJunk(a.data(), 4);
  // The value goes into the lowest digit and the rest of the count is cleared: a count of 3 gives
  // 1, 0, 0, with the fourth digit still junk.
  mpSetDigit(a.data(), 1, 3);
  EXPECT_EQ(a, (Digits{1, 0, 0, junk[3]}));
  // With a count of 1 there are no higher digits to clear; a[1] is still the 0 written by the call
  // before.
  mpSetDigit(a.data(), kMax, 1);
  EXPECT_EQ(a[0], kMax);
  EXPECT_EQ(a[1], 0u);
}

// Digits are stored lowest first, so leading zeros of the value sit at the end of the array and
// must not count towards either result.
TEST(DigitsBasic, SignificantDigitsAndBitLength) {
  struct Row {
    Digits a;
    std::uint32_t significant;
    std::uint32_t bits;
  };
  // The bit length is 32 for each digit below the top significant one, plus the bits of that one.
  // In the last row the top zero is skipped and kTop - 1 has 31 bits, giving 32 + 31 = 63.
  const Row rows[] = {
      {{}, 0, 0},
      {{0}, 0, 0},
      {{0, 0}, 0, 0},
      {{1}, 1, 1},
      {{kTop}, 1, 32},
      {{kMax}, 1, 32},
      {{0, 1}, 2, 33},
      {{5, 0, 0}, 1, 3},
      {{0, 0, kMax}, 3, 96},
      {{kMax, kTop - 1, 0}, 2, 63},
  };
  for (const Row &row : rows) {
    const std::uint32_t n = static_cast<std::uint32_t>(row.a.size());
    EXPECT_EQ(mpSignificantDigits(row.a.data(), n), row.significant) << "size " << n;
    EXPECT_EQ(mpBitLength(row.a.data(), n), row.bits) << "size " << n;
  }
  // A null array counts as zero even with a count of 3, so the pointer has to be tested before any
  // digit is read.
  EXPECT_EQ(mpBitLength(nullptr, 3), 0u) << "no array";
}

TEST(DigitsBasic, CompareRows) {
  struct Row {
    // Both arrays of a row must have the same length, because the loop passes only the size of a
    // as the count for the two.
    Digits a, b;
    int sign;
  };
  const Row rows[] = {
      {{}, {}, 0},          {{1, 2}, {5, 1}, 1},  // the top digits decide
      {{5, 1}, {1, 2}, -1}, {{kMax, 0}, {0, 1}, -1},
      {{3, 4}, {3, 4}, 0},  {{0, kTop}, {kMax, kTop - 1}, 1},  // unsigned, not signed, digits
      {{1, 7}, {0, 7}, 1},                                     // only the lowest digit differs
  };
  for (const Row &row : rows) {
    EXPECT_EQ(mpCompare(row.a.data(), row.b.data(), static_cast<std::uint32_t>(row.a.size())),
              row.sign);
  }
}

// Each row is one equation, checked forwards by mpAdd and backwards by mpSubtract, both into a
// separate array and over either operand. A kernel that stores a result digit before it has read
// both inputs at that position fails the in-place checks.
TEST(DigitsBasic, AddAndSubtractRows) {
  struct Row {
    const char *name;
    Digits u, v;  // u + v = sum + carry * 2^(32n)
    Digits sum;
    Digit carry;
  };
  // In the row with both digits full, (2^64 - 1) * 2 = 2^65 - 2: the low digit is kMax - 1, the
  // next one gets kMax + kMax + 1 and stays kMax, and 1 comes out.
  const Row rows[] = {
      {"carry out of one digit", {kMax}, {1}, {0}, 1},
      {"carry through a run of ones", {kMax, kMax, kMax}, {1, 0, 0}, {0, 0, 0}, 1},
      {"carry stops below the top", {kMax, kMax, 5}, {1, 0, 0}, {0, 0, 6}, 0},
      {"both digits full", {kMax, kMax}, {kMax, kMax}, {kMax - 1, kMax}, 1},
      {"no carry", {5, 1}, {6, 0}, {11, 1}, 0},
      {"empty", {}, {}, {}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t n = static_cast<std::uint32_t>(row.u.size());
    Digits w(n);
    fillJunk(w.data(), n);
    EXPECT_EQ(mpAdd(w.data(), row.u.data(), row.v.data(), n), row.carry);
    EXPECT_EQ(w, row.sum);
    Digits inPlace = row.u;
    EXPECT_EQ(mpAdd(inPlace.data(), inPlace.data(), row.v.data(), n), row.carry);
    EXPECT_EQ(inPlace, row.sum);
    // Backwards: sum - u = v and sum - v = u, borrowing exactly the carry.
    fillJunk(w.data(), n);
    // If the addition wrapped, sum is smaller than u and the subtraction must borrow: in the first
    // row 0 - kMax gives 1 with a borrow of 1, so the same carry field serves both directions.
    EXPECT_EQ(mpSubtract(w.data(), row.sum.data(), row.u.data(), n), row.carry);
    EXPECT_EQ(w, row.v);
    inPlace = row.sum;
    EXPECT_EQ(mpSubtract(inPlace.data(), inPlace.data(), row.v.data(), n), row.carry);
    EXPECT_EQ(inPlace, row.u);
    // w may be v: the result over the second operand.
    Digits overV = row.v;
    EXPECT_EQ(mpAdd(overV.data(), row.u.data(), overV.data(), n), row.carry);
    EXPECT_EQ(overV, row.sum);
    overV = row.u;
    EXPECT_EQ(mpSubtract(overV.data(), row.sum.data(), overV.data(), n), row.carry);
    EXPECT_EQ(overV, row.v);
  }

  Digits w(2);
  const Digits zero = {0}, one = {1};
  // The smallest borrow out of the top: 0 - 1 wraps to kMax and returns 1. The count is 1, so only
  // w[0] is looked at.
  EXPECT_EQ(mpSubtract(w.data(), zero.data(), one.data(), 1), 1u);
  EXPECT_EQ(w[0], kMax);
  const Digits a = {5, 1}, b = {6, 0};
  EXPECT_EQ(mpSubtract(w.data(), a.data(), b.data(), 2), 0u);
  // The value is 2^32 + 5 - 6 = 2^32 - 1. The borrow out of the low digit uses up the 1 above it,
  // so nothing is borrowed from outside.
  EXPECT_EQ(w, (Digits{kMax, 0}));
  EXPECT_EQ(mpSubtract(w.data(), a.data(), a.data(), 2), 0u) << "u may be v";
  EXPECT_EQ(w, (Digits{0, 0}));
  EXPECT_EQ(mpAdd(w.data(), a.data(), a.data(), 2), 0u);
  EXPECT_EQ(w, (Digits{10, 2}));
  // With all three arguments the same array, kMax + kMax leaves kMax - 1 and carries 1, and the
  // next digit is 3 + 3 + 1 = 7.
  Digits all = {kMax, 3};
  EXPECT_EQ(mpAdd(all.data(), all.data(), all.data(), 2), 0u) << "w, u and v one array";
  EXPECT_EQ(all, (Digits{kMax - 1, 7}));
  EXPECT_EQ(mpSubtract(all.data(), all.data(), all.data(), 2), 0u);
  EXPECT_EQ(all, (Digits{0, 0}));
}

// The single digit enters at the lowest position and only its carry or borrow travels upwards.
// Once that has stopped, the remaining digits still have to be copied when the result is a
// separate array.
TEST(DigitsBasic, AddAndSubtractDigitRows) {
  struct Row {
    const char *name;
    Digits u;
    Digit d;
    Digits sum;  // u + d = sum + carry * 2^(32n)
    Digit carry;
  };
  // Adding a full digit to {kMax, 0} gives 2 * kMax = 2^33 - 2, so kMax - 1 stays and the 1
  // carried lands in the second digit.
  const Row rows[] = {
      {"no carry, the rest copied", {5, kMax, 7}, 3, {8, kMax, 7}, 0},
      {"carry through a run of ones", {kMax, kMax, 2}, 1, {0, 0, 3}, 0},
      {"carry out of the top", {kMax, kMax}, 1, {0, 0}, 1},
      {"a full digit", {kMax, 0}, kMax, {kMax - 1, 1}, 0},
      {"zero: a copy", {1, 2, 3}, 0, {1, 2, 3}, 0},
      {"one digit", {kMax}, kMax, {kMax - 1}, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t n = static_cast<std::uint32_t>(row.u.size());
    // One digit more than the count, so that a carry written above the top instead of returned
    // would show in w[n].
    Digits w(n + 1);
    fillJunk(w.data(), n + 1);
    const Digit guard = w[n];
    EXPECT_EQ(mpAddDigit(w.data(), row.u.data(), row.d, n), row.carry);
    EXPECT_EQ(Digits(w.begin(), w.begin() + n), row.sum);
    EXPECT_EQ(w[n], guard);
    Digits inPlace = row.u;
    EXPECT_EQ(mpAddDigit(inPlace.data(), inPlace.data(), row.d, n), row.carry);
    EXPECT_EQ(inPlace, row.sum);
    // Backwards: sum - d = u, borrowing exactly the carry.
    fillJunk(w.data(), n);
    EXPECT_EQ(mpSubtractDigit(w.data(), row.sum.data(), row.d, n), row.carry);
    EXPECT_EQ(Digits(w.begin(), w.begin() + n), row.u);
    inPlace = row.sum;
    EXPECT_EQ(mpSubtractDigit(inPlace.data(), inPlace.data(), row.d, n), row.carry);
    EXPECT_EQ(inPlace, row.u);
  }
  // No digits: the digit itself is the carry, a borrow when it is not 0.
  EXPECT_EQ(mpAddDigit(nullptr, nullptr, 9, 0), 9u);
  EXPECT_EQ(mpSubtractDigit(nullptr, nullptr, 9, 0), 1u);
  EXPECT_EQ(mpSubtractDigit(nullptr, nullptr, 0, 0), 0u);
}

TEST(DigitsBasic, ShiftRows) {
  struct Row {
    const char *name;
    bool left;
    Digits b;
    std::uint32_t shift;
    Digits a;
    // The one digit next to the kept part: just above the top for a left shift, just below the cut
    // for a right shift. Bits further out are lost.
    Digit result;
  };
  // Shifting {5, 7} right by 33 keeps 7 >> 1 = 3. The low bit of the 7 becomes the top bit of the
  // result and 5 >> 1 = 2 fills the rest, hence kTop + 2. Left by 65, 5 << 1 = 10 is the next
  // digit up and the 7 is shifted past it and lost.
  const Row rows[] = {
      {"left by 0 copies", true, {5, 7}, 0, {5, 7}, 0},
      {"left top bit out", true, {kTop + 1}, 1, {2}, 1},
      {"left by 31", true, {3}, 31, {kTop}, 1},
      {"left by one digit", true, {5, 7}, 32, {0, 5}, 7},
      {"left by a digit and a bit", true, {5, 7}, 33, {0, 10}, 14},
      {"left by the whole width", true, {5, 7}, 64, {0, 0}, 5},
      {"left by the width and a bit", true, {5, 7}, 65, {0, 0}, 10},
      {"left beyond the width", true, {5, 7}, 96, {0, 0}, 0},
      {"left, bits crossing digits", true, {kMax, kTop, 1}, 36, {0, 0xfffffff0u, 0xfu}, 0x18u},
      {"right by 0 copies", false, {5, 7}, 0, {5, 7}, 0},
      {"right low bit out", false, {3}, 1, {1}, kTop},
      {"right by one digit", false, {5, 7}, 32, {7, 0}, 5},
      {"right by a digit and a bit", false, {5, 7}, 33, {3, 0}, kTop + 2},
      {"right by the whole width", false, {5, 7}, 64, {0, 0}, 7},
      {"right by the width and a bit", false, {5, 7}, 65, {0, 0}, 3},
      {"right beyond the width", false, {5, 7}, 96, {0, 0}, 0},
      {"right, far beyond the width", false, {5, 7}, 0xffffffffu, {0, 0}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t n = static_cast<std::uint32_t>(row.b.size());
    Digits a(n);
    fillJunk(a.data(), n);
    Digit result = row.left ? mpShiftLeft(a.data(), row.b.data(), row.shift, n)
                            : mpShiftRight(a.data(), row.b.data(), row.shift, n);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(a, row.a);
    // In place, a left shift moves digits up and a right shift moves them down, so a loop running
    // in the wrong direction would overwrite digits it has yet to read.
    a = row.b;
    result = row.left ? mpShiftLeft(a.data(), a.data(), row.shift, n)
                      : mpShiftRight(a.data(), a.data(), row.shift, n);
    EXPECT_EQ(result, row.result) << "in place";
    EXPECT_EQ(a, row.a) << "in place";
  }
  Digit untouched = 0x1234u;
  EXPECT_EQ(mpShiftLeft(&untouched, &untouched, 40, 0), 0u);
  EXPECT_EQ(mpShiftRight(&untouched, &untouched, 5, 0), 0u);
  EXPECT_EQ(untouched, 0x1234u) << "a count of 0 writes nothing";
}

TEST(DigitsBasic, AllocGivesZeroedStorageAndFreeTakesNull) {
  for (std::uint32_t n : {0u, 1u, 37u}) {
    Digit *a = mpAlloc(n);
    ASSERT_NE(a, nullptr);
    // A request for 0 digits must still return a pointer that is not null, with one zeroed digit
    // behind it. That digit is counted here, and the same count goes to mpFree.
    const std::uint32_t room = n == 0 ? 1 : n;
    for (std::uint32_t i = 0; i < room; ++i)
      EXPECT_EQ(a[i], 0u);
    // Writing the whole room, not only reading it, lets a memory checker notice an allocation
    // shorter than asked for.
    fillJunk(a, room);
    mpFree(a, room);
  }
  // Freeing null does nothing, whatever the count beside it says.
  mpFree(nullptr, 5);
}

TEST(DigitsBasic, ByteWipeClearsExactlyItsCount) {
  // One byte more than the largest count, so there is at least one byte past the wiped part in
  // each round to show an overrun.
  unsigned char bytes[9];
  for (std::uint32_t count : {0u, 1u, 8u}) {
    std::fill(bytes, bytes + 9, 0xa5);
    mpWipeBytes(bytes, count);
    for (std::uint32_t i = 0; i < 9; ++i)
      EXPECT_EQ(bytes[i], i < count ? 0 : 0xa5) << "count " << count << ", byte " << i;
  }
  mpWipeBytes(nullptr, 0);
  mpFreeBytes(nullptr, 5);
  // There is no expectation here: the allocation and the release just have to run as a pair, given
  // the same byte count.
  mpFreeBytes(ALLOC_BYTES(40), 40);
}

// ---------------------------------------------------------------------------
// Random operands against GMP
// ---------------------------------------------------------------------------

TEST(DigitsBasic, RandomAddSubtractCompareAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(101);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t adds = 0, subtracts = 0, compares = 0;
  Mpz U, V, W, modulus, expected;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    // mpz_setbit only adds a bit, so the number is cleared first; otherwise the bits of earlier
    // lengths would stay. The result is 2^(32n), the weight of a carry out of n digits, which is 1
    // for n = 0.
    mpz_set_ui(modulus.z, 0);
    mpz_setbit(modulus.z, 32 * n);
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits u = randomOperand(rng, n);
      // v is independent, equal to u, or u with a changed low digit.
      Digits v = randomOperand(rng, n);
      // Independent operands are seldom equal or close, so one round in eight makes v equal to u,
      // where the comparison gives 0 and nothing is borrowed. Another one in eight flips a single
      // bit of the lowest digit, which makes the comparison go all the way down.
      const std::uint32_t relation = rng() % 8;
      if (relation == 0)
        v = u;
      if (relation == 1 && n > 0) {
        v = u;
        v[0] ^= 1u << (rng() % 32);
      }
      toMpz(U.z, u);
      toMpz(V.z, v);
      SCOPED_TRACE("n " + std::to_string(n) + " u " + testing_support::mpzDecimal(U.z) + " v " +
                   testing_support::mpzDecimal(V.z));

      // Add, into a separate array and in place; then s - u = v.
      Digits w(n + 1);
      fillJunk(w.data(), n + 1);
      const Digit guard = w[n];
      const Digit carry = mpAdd(w.data(), u.data(), v.data(), n);
      mpz_add(expected.z, U.z, V.z);
      toMpz(W.z, w.data(), n);
      // Putting the carry back at its weight makes the check exact instead of modulo 2^(32n): for
      // kMax + 1 in one digit, w is 0 and 0 + 1 * 2^32 is the true sum.
      mpz_addmul_ui(W.z, modulus.z, carry);
      ASSERT_EQ(mpz_cmp(W.z, expected.z), 0);
      ASSERT_LE(carry, 1u);
      ASSERT_EQ(w[n], guard) << "written past the count";
      Digits inPlace = u;
      ASSERT_EQ(mpAdd(inPlace.data(), inPlace.data(), v.data(), n), carry);
      // The range is that of inPlace, n digits, which leaves the guard digit at the end of w out
      // of the comparison.
      ASSERT_TRUE(std::equal(inPlace.begin(), inPlace.end(), w.begin()));
      const Digits sum(w.begin(), w.begin() + n);
      Digits back(n);
      fillJunk(back.data(), n);
      // sum - u wraps exactly when u + v did, so the borrow must equal the carry found above.
      ASSERT_EQ(mpSubtract(back.data(), sum.data(), u.data(), n), carry);
      ASSERT_EQ(back, v);
      adds += 2;

      // Subtract: w - borrow * 2^(32n) = u - v.
      fillJunk(w.data(), n + 1);
      const Digit borrow = mpSubtract(w.data(), u.data(), v.data(), n);
      ASSERT_EQ(borrow, mpz_cmp(U.z, V.z) < 0 ? 1u : 0u);
      mpz_sub(expected.z, U.z, V.z);
      toMpz(W.z, w.data(), n);
      // The borrow is taken off at its weight: for 0 - 1 in one digit, w is kMax, and kMax - 2^32
      // = -1 is the true difference.
      mpz_submul_ui(W.z, modulus.z, borrow);
      ASSERT_EQ(mpz_cmp(W.z, expected.z), 0);
      ASSERT_EQ(w[n], guard);
      inPlace = u;
      ASSERT_EQ(mpSubtract(inPlace.data(), inPlace.data(), v.data(), n), borrow);
      ASSERT_TRUE(std::equal(inPlace.begin(), inPlace.end(), w.begin()));
      subtracts += 2;

      // Compare both ways.
      const int sign = mpz_cmp(U.z, V.z);
      // mpz_cmp promises only the sign of its result, while mpCompare must give exactly -1, 0 or
      // 1, so the sign is normalised first.
      ASSERT_EQ(mpCompare(u.data(), v.data(), n), (sign > 0) - (sign < 0));
      ASSERT_EQ(mpCompare(v.data(), u.data(), n), (sign < 0) - (sign > 0));
      ASSERT_EQ(mpCompare(u.data(), u.data(), n), 0);
      compares += 3;
    }
  }
  reportCases("mpAdd", adds);
  reportCases("mpSubtract", subtracts);
  reportCases("mpCompare", compares);
}

// The internal kernels of the fast paths, each against GMP on operands with
// long runs of zero and one bits: every result is checked as
// value + carry * 2^(32n) (value - borrow * 2^(32n)), and the digit above
// the count is never written.
TEST(DigitsBasic, InternalKernelsAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(105);
  const std::uint32_t rounds = kRounds / 4 * testing_support::testScale();
  std::uint64_t cases = 0;
  Mpz W, U, V, modulus, expected, got;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    mpz_set_ui(modulus.z, 0);
    mpz_setbit(modulus.z, 32 * n);
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits w = randomOperand(rng, n);
      const Digits u = randomOperand(rng, n);
      // The second operand may be shorter than the first, with m anywhere from 0 to n. The kernels
      // must then carry or borrow on through the n - m digits above it.
      const std::uint32_t m = rng() % (n + 1);
      const Digits v = randomOperand(rng, m);
      // Even rounds use 1, which exercises the plain carry run; odd rounds use a random digit.
      const Digit d = round % 2 == 0 ? 1 : testing_support::randomDigit(rng);
      toMpz(W.z, w);
      toMpz(U.z, u);
      toMpz(V.z, v);
      SCOPED_TRACE("n " + std::to_string(n) + " m " + std::to_string(m) + " d " +
                   std::to_string(d) + " w " + testing_support::mpzDecimal(W.z));
      // Each kernel on a copy of w with a guard digit above it; the result
      // is its value plus (or minus) what came out times 2^(32n).
      const char *names[] = {"mpAddDigitInto", "mpSubtractDigitFrom", "mpAddInto", "mpSubtractFrom",
                             "mpNegate",       "mpAddMultiple"};
      // The number selects both the name in the trace and the case in the switch, so the two
      // orders must agree. A new kernel also needs the 6 here and in the case count raised.
      for (int kernel = 0; kernel < 6; ++kernel) {
        SCOPED_TRACE(names[kernel]);
        Digits a = w;
        a.push_back(0x5a5a5a5au);
        Digit out = 0;
        // Starting from w matters for the last case, where mpz_addmul_ui adds to expected instead
        // of setting it.
        mpz_set(expected.z, W.z);
        switch (kernel) {
          case 0:
            out = mpAddDigitInto(a.data(), n, d);
            mpz_add_ui(expected.z, W.z, d);
            break;
          case 1:
            out = mpSubtractDigitFrom(a.data(), n, d);
            mpz_sub_ui(expected.z, W.z, d);
            break;
          case 2:
            out = mpAddInto(a.data(), n, v.data(), m);
            mpz_add(expected.z, W.z, V.z);
            EXPECT_LE(out, 1u);
            break;
          case 3:
            out = mpSubtractFrom(a.data(), n, v.data(), m);
            mpz_sub(expected.z, W.z, V.z);
            EXPECT_EQ(out, mpz_cmp(W.z, V.z) < 0 ? 1u : 0u);
            break;
          case 4:
            // -w is 2^(32n) - w, with a borrow out unless w is zero.
            mpNegate(a.data(), n);
            mpz_neg(expected.z, W.z);
            // The borrow is worked out here from w, not taken from the kernel. For w = 1 in one
            // digit the array holds kMax, and kMax - 2^32 = -1; for w = 0 it stays 0 and nothing
            // is borrowed.
            out = mpz_sgn(W.z) != 0 ? 1u : 0u;
            break;
          default:
            // Here a whole digit may come out, not just 0 or 1: w + u * d is below (d + 1) *
            // 2^(32n), so the carry can be as large as d.
            out = mpAddMultiple(a.data(), u.data(), d, n);
            mpz_addmul_ui(expected.z, U.z, d);
            break;
        }
        EXPECT_EQ(a[n], 0x5a5a5a5au) << "written past the count";
        // mpSubtractDigitFrom hands back d itself when there are no digits, unlike
        // mpSubtractDigit, which gives 1 for any d that is not 0. The two are not interchangeable
        // at a count of 0.
        if (n == 0 && kernel < 2) {
          EXPECT_EQ(out, d) << "with no digits, d itself comes out";
          continue;
        }
        toMpz(got.z, a.data(), n);
        // Kernels 1, 3 and 4 subtract, so what came out of them is a borrow and is taken off; for
        // the others it is a carry and is added.
        if (kernel == 1 || kernel == 3 || kernel == 4)
          mpz_submul_ui(got.z, modulus.z, out);
        else
          mpz_addmul_ui(got.z, modulus.z, out);
        EXPECT_EQ(mpz_cmp(got.z, expected.z), 0);
      }
      cases += 6;
      // The checks on the kernels use EXPECT, so all six are reported for a failing operand. The
      // test then ends here instead of repeating the failure through the remaining rounds.
      if (::testing::Test::HasFailure())
        return;
    }
  }
  reportCases("internal kernels", cases);
}

TEST(DigitsBasic, OverlapChecks) {
  Digit a[8] = {};
  EXPECT_TRUE(mpDisjoint(a, 4, a + 4, 4)) << "adjacent";
  // The ranges cover digits 0 to 4 and 4 to 7, so they meet in digit 4. With a count of 4 in the
  // line above they only touch, which is allowed.
  EXPECT_FALSE(mpDisjoint(a, 5, a + 4, 4)) << "one shared digit";
  EXPECT_FALSE(mpDisjoint(a + 4, 4, a, 5)) << "one shared digit, the other way";
  EXPECT_FALSE(mpDisjoint(a, 4, a, 4)) << "the same array overlaps itself";
  EXPECT_TRUE(mpDisjoint(a, 0, a, 4)) << "an empty array shares nothing";
  // This check is looser than mpDisjoint: two ranges that coincide exactly pass, as in-place work
  // needs, but a shift by one digit, sharing digits 1 to 3, is still refused.
  EXPECT_TRUE(mpSameOrDisjoint(a, 4, a, 4));
  EXPECT_FALSE(mpSameOrDisjoint(a, 4, a + 1, 4));
}

TEST(DigitsBasic, RandomLengthsAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(102);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t cases = 0;
  Mpz U;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits u = randomOperand(rng, n);
      toMpz(U.z, u);
      // mpz_sizeinbase returns 1 for zero, whereas mpBitLength must return 0, so zero is handled
      // apart.
      const std::uint32_t bits =
          mpz_sgn(U.z) == 0 ? 0 : static_cast<std::uint32_t>(mpz_sizeinbase(U.z, 2));
      ASSERT_EQ(mpBitLength(u.data(), n), bits) << testing_support::mpzDecimal(U.z);
      // The bit count is rounded up to whole digits: 32 bits need 1 digit, 33 bits need 2, and 0
      // bits give 63 / 32 rounded down only after the sum, that is 31 / 32 = 0.
      ASSERT_EQ(mpSignificantDigits(u.data(), n), (bits + 31) / 32)
          << testing_support::mpzDecimal(U.z);
      ++cases;
    }
  }
  reportCases("mpBitLength and mpSignificantDigits", cases);
}

TEST(DigitsBasic, RandomShiftsByEveryAmountAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(103);
  // Few operands are enough, since each one goes through up to 1321 shifts at 40 digits. The + 1
  // keeps at least one round even if kRounds is below 40.
  const std::uint32_t rounds = (kRounds / 40 + 1) * testing_support::testScale();
  std::uint64_t lefts = 0, rights = 0;
  Mpz B, shifted, expected, result;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits b = randomOperand(rng, n);
      toMpz(B.z, b);
      SCOPED_TRACE("n " + std::to_string(n) + " b " + testing_support::mpzDecimal(B.z));
      Digits a(n), inPlace(n);
      // The range runs more than a full digit past the width, so it also reaches shifts of 32n +
      // 32 and above, where even the digit handed back must be 0.
      for (std::uint32_t shift = 0; shift <= 32 * n + 40; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        // Left: a = b * 2^shift mod 2^(32n); the result is the next digit up.
        mpz_mul_2exp(shifted.z, B.z, shift);
        fillJunk(a.data(), n);
        Digit out = mpShiftLeft(a.data(), b.data(), shift, n);
        ASSERT_EQ(a, fromMpz(shifted.z, n));
        // Dropping the low 32n bits leaves what was pushed out, and its lowest digit is the
        // result: 3 << 31 in one digit is 0x180000000, so kTop stays and 1 comes out.
        mpz_fdiv_q_2exp(expected.z, shifted.z, 32 * n);
        ASSERT_EQ(out, fromMpz(expected.z, 1)[0]);
        inPlace = b;
        ASSERT_EQ(mpShiftLeft(inPlace.data(), inPlace.data(), shift, n), out);
        ASSERT_EQ(inPlace, a);

        // Right: a = floor(b / 2^shift); the result is floor(b * 2^(32 - shift))
        // mod 2^32, the digit just below the cut.
        mpz_fdiv_q_2exp(result.z, B.z, shift);
        fillJunk(a.data(), n);
        out = mpShiftRight(a.data(), b.data(), shift, n);
        ASSERT_EQ(a, fromMpz(result.z, n));
        // GMP takes unsigned shift counts, and 32 - shift would wrap for larger shifts, so past 32
        // the digit is reached by shifting right instead. For b = 3 and a shift of 1, 3 << 31 has
        // the low digit kTop, the bit that fell out.
        if (shift <= 32) {
          mpz_mul_2exp(expected.z, B.z, 32 - shift);
        } else {
          mpz_fdiv_q_2exp(expected.z, B.z, shift - 32);
        }
        ASSERT_EQ(out, fromMpz(expected.z, 1)[0]);
        inPlace = b;
        ASSERT_EQ(mpShiftRight(inPlace.data(), inPlace.data(), shift, n), out);
        ASSERT_EQ(inPlace, a);
        // Each shift counts twice, once into a separate array and once in place.
        lefts += 2;
        rights += 2;
      }
    }
  }
  reportCases("mpShiftLeft", lefts);
  reportCases("mpShiftRight", rights);
}

}  // namespace
