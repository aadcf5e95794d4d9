// Digit multiplication: the Digit product from halves, the schoolbook
// product and the product by one Digit. Named rows for the carries that
// wrap, then random operands against 64-bit products and GMP.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "arith/digits/mp.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::fillJunk;
using testing_support::fromMpz;
using testing_support::Mpz;
using testing_support::randomOperand;
using testing_support::reportCases;
using testing_support::toMpz;
using Digits = std::vector<Digit>;

// kMax is the largest digit, whose products give the largest carries. kTop is the single bit 2^31;
// multiplying by it moves a digit's bits across the digit boundary.
constexpr Digit kMax = 0xffffffffu;
constexpr Digit kTop = 0x80000000u;
constexpr std::uint32_t kGuard = 2;  // junk digits past every output

#ifdef PERMULEX_SANITIZED
// Smaller limits for builds with PERMULEX_SANITIZED. kRounds applies to each operand length from 0
// to kMaxDigits, so the work grows with both; kProductCases is for the single-digit products
// alone.
constexpr std::uint32_t kMaxDigits = 24;
constexpr std::uint32_t kRounds = 200;
constexpr std::uint32_t kProductCases = 200000;
#else
constexpr std::uint32_t kMaxDigits = 40;
constexpr std::uint32_t kRounds = 400;
constexpr std::uint32_t kProductCases = 2000000;
#endif

// A multiplier digit: 0, 1, 2^31, 2^32 - 1 and the other edge digits
// often, uniform otherwise.
Digit multiplierDigit(std::mt19937 &rng) {
  static const Digit edge[] = {0u, 1u, kTop, kMax};
  // A quarter of the draws are forced to one of the four edges, which also makes the zero and one
  // multipliers frequent.
  if (rng() % 4 == 0)
    return edge[rng() % 4];
  return testing_support::randomDigit(rng);
}

TEST(DigitsMul, DigitProductRows) {
  struct Row {
    Digit x, y, high, low;
  };
  // First row in numbers: both cross products of halves are 0xffff * 0xffff = 0xfffe0001, and
  // their sum 0x1fffc0002 does not fit in 32 bits. The lost carry stands for 2^48 in the product,
  // so it has to be added to the high digit as 0x10000. Without it the high digit would not reach
  // kMax - 1.
  const Row rows[] = {
      {kMax, kMax, kMax - 1, 1},  // the middle sum wraps
      {0x10000u, 0x10000u, 1, 0},
      {0, kMax, 0, 0},
      {kMax, 0, 0, 0},
      {1, kMax, 0, kMax},
      {kTop, 2, 1, 0},
      {0xffffu, 0xffff0000u, 0xfffeu, 0x00010000u},
      {0x0001ffffu, 0xffff8000u, 0x1fffeu, 0x8000u},
  };
  for (const Row &row : rows) {
    // The product is stored low digit first. The starting values make a digit that is not written
    // visible, also in the rows with a zero factor.
    Digit p[2] = {0xdeadbeefu, 0xdeadbeefu};
    mpDigitProduct(p, row.x, row.y);
    EXPECT_EQ(p[1], row.high) << row.x << " * " << row.y;
    EXPECT_EQ(p[0], row.low) << row.x << " * " << row.y;
  }
}

TEST(DigitsMul, RandomDigitProductsAgainstWideProducts) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(201);
  const std::uint32_t cases = kProductCases * testing_support::testScale();
  for (std::uint32_t i = 0; i < cases; ++i) {
    const Digit x = testing_support::randomDigit(rng);
    // Halves drawn separately too, so that 0xffff and 0x8000 halves meet.
    const Digit y = (i % 2 == 0) ? testing_support::randomDigit(rng)
                                 : ((testing_support::randomDigit(rng) & 0xffff0000u) |
                                    (testing_support::randomDigit(rng) >> 16));
    Digit p[2];
    mpDigitProduct(p, x, y);
    const std::uint64_t wide = std::uint64_t{x} * y;
    ASSERT_EQ(p[1], static_cast<Digit>(wide >> 32)) << x << " * " << y;
    ASSERT_EQ(p[0], static_cast<Digit>(wide)) << x << " * " << y;
  }
  reportCases("mpDigitProduct", cases);
}

TEST(DigitsMul, MultiplyRows) {
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is the digits 1, 0, kMax - 1, kMax from the low end.
  // Two n-digit factors need 2n digits of room, here 4.
  const Digits full = {kMax, kMax};
  Digits w(4 + kGuard);
  fillJunk(w.data(), 4 + kGuard);
  const Digit guard = w[4];
  EXPECT_EQ(mpMultiply(w.data(), full.data(), full.data(), 2), 0);
  EXPECT_EQ(Digits(w.begin(), w.begin() + 4), (Digits{1, 0, kMax - 1, kMax}));
  EXPECT_EQ(w[4], guard);

  // A zero on either side must still overwrite all four digits, because the buffer holds junk on
  // entry. Both orders are tried, since the two factors play different parts in a digit-by-digit
  // product.
  const Digits zero = {0, 0}, some = {12345, kMax};
  fillJunk(w.data(), 4);
  EXPECT_EQ(mpMultiply(w.data(), some.data(), zero.data(), 2), 0);
  EXPECT_EQ(Digits(w.begin(), w.begin() + 4), (Digits{0, 0, 0, 0}));
  fillJunk(w.data(), 4);
  EXPECT_EQ(mpMultiply(w.data(), zero.data(), some.data(), 2), 0);
  EXPECT_EQ(Digits(w.begin(), w.begin() + 4), (Digits{0, 0, 0, 0}));

  // A zero digit of v between non-zero ones: the skipped row's top digit
  // must still come out right.
  const Digits u = {kMax, kMax, kMax}, v = {kMax, 0, kMax};
  Digits w6(6);
  fillJunk(w6.data(), 6);
  mpMultiply(w6.data(), u.data(), v.data(), 3);
  Mpz U, V, P;
  toMpz(U.z, u);
  toMpz(V.z, v);
  mpz_mul(P.z, U.z, V.z);
  EXPECT_EQ(w6, fromMpz(P.z, 6));

  Digits junk(2);
  fillJunk(junk.data(), 2);
  const Digits before = junk;
  EXPECT_EQ(mpMultiply(junk.data(), some.data(), some.data(), 0), 0);
  EXPECT_EQ(junk, before) << "a count of 0 writes nothing";
}

TEST(DigitsMul, MultiplyDigitRows) {
  struct Row {
    const char *name;
    Digits u;
    Digit d;
    Digits w;
    Digit carry;
  };
  // The digit that does not fit in w is the return value. For 2^31: 1 * 2^31 fills the low digit,
  // 2^31 * 2^31 = 2^62 leaves 0 in the next one, and 0x40000000 is carried out.
  const Row rows[] = {
      {"all ones by all ones", {kMax, kMax}, kMax, {1, kMax}, kMax - 1},
      {"by zero clears", {7, kMax}, 0, {0, 0}, 0},
      {"by one copies", {7, kMax}, 1, {7, kMax}, 0},
      {"by 2^31", {1, kTop}, kTop, {kTop, 0}, 0x40000000u},
      {"empty", {}, kMax, {}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t n = static_cast<std::uint32_t>(row.u.size());
    Digits w(n);
    fillJunk(w.data(), n);
    EXPECT_EQ(mpMultiplyDigit(w.data(), row.u.data(), row.d, n), row.carry);
    EXPECT_EQ(w, row.w);
    // The source may also be the destination, so each digit has to be read before its product is
    // stored.
    Digits inPlace = row.u;
    EXPECT_EQ(mpMultiplyDigit(inPlace.data(), inPlace.data(), row.d, n), row.carry);
    EXPECT_EQ(inPlace, row.w);
  }
}

TEST(DigitsMul, RandomMultiplyAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(202);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t products = 0, squares = 0;
  Mpz U, V, P;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits u = randomOperand(rng, n);
      Digits v = randomOperand(rng, n);
      // In a quarter of the rounds the same pointer is passed for both factors, so squares are
      // covered with the inputs overlapping. The destination stays a separate buffer.
      const bool square = round % 4 == 0;
      toMpz(U.z, u);
      toMpz(V.z, square ? u : v);
      mpz_mul(P.z, U.z, V.z);
      SCOPED_TRACE("n " + std::to_string(n) + " u " + testing_support::mpzDecimal(U.z) + " v " +
                   testing_support::mpzDecimal(V.z));
      Digits w(2 * n + kGuard);
      fillJunk(w.data(), 2 * n + kGuard);
      // For n = 0 the guards are the whole buffer, so this comparison also proves that an empty
      // product writes nothing.
      const Digits guards(w.begin() + 2 * n, w.end());
      ASSERT_EQ(mpMultiply(w.data(), u.data(), square ? u.data() : v.data(), n), 0);
      ASSERT_EQ(Digits(w.begin(), w.begin() + 2 * n), fromMpz(P.z, 2 * n));
      ASSERT_EQ(Digits(w.begin() + 2 * n, w.end()), guards) << "written past 2n digits";
      ++(square ? squares : products);
    }
  }
  reportCases("mpMultiply", products);
  reportCases("mpMultiply squares (u = v)", squares);
}

TEST(DigitsMul, RandomMultiplyDigitAgainstGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(203);
  const std::uint32_t rounds = kRounds * testing_support::testScale();
  std::uint64_t cases = 0;
  Mpz U, P;
  for (std::uint32_t n = 0; n <= kMaxDigits; ++n) {
    for (std::uint32_t round = 0; round < rounds; ++round) {
      const Digits u = randomOperand(rng, n);
      const Digit d = multiplierDigit(rng);
      toMpz(U.z, u);
      mpz_mul_ui(P.z, U.z, d);
      SCOPED_TRACE("n " + std::to_string(n) + " u " + testing_support::mpzDecimal(U.z) + " d " +
                   std::to_string(d));
      // The low n digits have to be taken before P is shifted. What the shift leaves fits in one
      // digit, because u is below 2^(32n) and d below 2^32; for n = 0 it is 0.
      const Digits low = fromMpz(P.z, n);
      mpz_fdiv_q_2exp(P.z, P.z, 32 * n);
      const Digit above = fromMpz(P.z, 1)[0];
      Digits w(n + kGuard);
      fillJunk(w.data(), n + kGuard);
      const Digits guards(w.begin() + n, w.end());
      ASSERT_EQ(mpMultiplyDigit(w.data(), u.data(), d, n), above);
      ASSERT_EQ(Digits(w.begin(), w.begin() + n), low);
      ASSERT_EQ(Digits(w.begin() + n, w.end()), guards);
      Digits inPlace = u;
      ASSERT_EQ(mpMultiplyDigit(inPlace.data(), inPlace.data(), d, n), above);
      ASSERT_EQ(inPlace, low);
      // Each round counts twice, once with a separate output and once in place.
      cases += 2;
    }
  }
  reportCases("mpMultiplyDigit", cases);
}

}  // namespace
