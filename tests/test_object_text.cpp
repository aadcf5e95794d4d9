// The object conveniences a program calls instead of the digit layer:
// comparison, reading a whole decimal text (and refusing any other text
// without touching the object), writing and printing, with GMP as the
// oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arith/object/qn.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Mpz;

// An object holding `digits` as its count, with junk above the count.
QnInt *objectOf(const std::vector<Digit> &digits, std::uint32_t extra = 2) {
  QnInt *b = qnNew();
  const std::uint32_t count = static_cast<std::uint32_t>(digits.size());
  qn_resize(b, count + extra);
  testing_support::fillJunk(b->digits, count + extra);
  for (std::uint32_t i = 0; i < count; ++i)
    b->digits[i] = digits[i];
  b->ndigits = count;
  return b;
}

int sign(int x) {
  return (x > 0) - (x < 0);
}

TEST(QnCompare, CountsAndHighZeroDigitsDoNotMatter) {
  struct Row {
    std::vector<Digit> a, b;
    int expected;
  };
  const Row rows[] = {
      {{}, {}, 0},
      {{}, {0, 0, 0}, 0},   // zero by count 0 and by zero digits
      {{5, 0, 0}, {5}, 0},  // high zero digits inside the count
      {{5, 0, 0}, {6}, -1},
      {{0, 1}, {0xffffffffu}, 1},      // longer significant count wins
      {{0xffffffffu, 7}, {0, 8}, -1},  // top digits decide
      {{1, 2, 3}, {1, 2, 3, 0}, 0},
      {{2, 2, 3}, {1, 2, 3, 0}, 1},  // lowest digit decides
      {{}, {1}, -1},
  };
  for (const Row &row : rows) {
    QnInt *a = objectOf(row.a);
    QnInt *b = objectOf(row.b);
    EXPECT_EQ(qnCompare(a, b), row.expected);
    EXPECT_EQ(qnCompare(b, a), -row.expected);
    EXPECT_EQ(qnCompare(a, a), 0);
    qnFree(&a);
    qnFree(&b);
  }
}

TEST(QnCompare, AgreesWithGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(221);
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t n = 1 + rng() % 6;
    std::vector<Digit> x = testing_support::randomOperand(rng, n);
    // Half the time the same digits with one changed, so long equal prefixes.
    std::vector<Digit> y = x;
    if (rng() % 2 == 0)
      y = testing_support::randomOperand(rng, 1 + rng() % 6);
    else
      y[rng() % n] ^= Digit{1} << (rng() % 32);
    QnInt *a = objectOf(x);
    QnInt *b = objectOf(y);
    Mpz ga, gb;
    testing_support::toMpz(ga.z, x);
    testing_support::toMpz(gb.z, y);
    ASSERT_EQ(qnCompare(a, b), sign(mpz_cmp(ga.z, gb.z)));
    qnFree(&a);
    qnFree(&b);
  }
}

// The object's whole state, to show that a refused text changed nothing.
struct State {
  Digit *digits;
  std::uint32_t ndigits, maxdigits;
  std::vector<Digit> held;
};

State stateOf(const QnInt *b) {
  return {b->digits, b->ndigits, b->maxdigits,
          std::vector<Digit>(b->digits, b->digits + b->maxdigits)};
}

TEST(QnFromDecimalText, RefusedTextLeavesTheObjectAndPrintsNothing) {
  std::string longBad(10000000, '7');
  longBad.back() = 'x';
  std::string longBlank(10000000, '3');
  longBlank[5000000] = ' ';
  const std::string rows[] = {"",    "+1",           "-1",    "+",      "-",  "12 34", " 12",
                              "12 ", "12a",          "a12",   "1\n",    "\t", "0x10",  "1.5",
                              "1e5", "\xef\xbc\x91", longBad, longBlank};
  for (const std::string &text : rows) {
    QnInt *b = objectOf({0x12345678u, 9}, 3);
    const State before = stateOf(b);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = qnFromDecimalText(b, text.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    SCOPED_TRACE(text.size() < 20
                     ? text
                     : text.substr(0, 10) + "... (" + std::to_string(text.size()) + " bytes)");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    const State after = stateOf(b);
    EXPECT_EQ(after.digits, before.digits);
    EXPECT_EQ(after.ndigits, before.ndigits);
    EXPECT_EQ(after.maxdigits, before.maxdigits);
    EXPECT_EQ(after.held, before.held);
    qnFree(&b);
  }
  QnInt *b = objectOf({7});
  EXPECT_EQ(qnFromDecimalText(b, nullptr), -1);
  EXPECT_EQ(b->ndigits, 1u);
  EXPECT_EQ(b->digits[0], 7u);
  qnFree(&b);
}

// Random digit strings of many lengths, leading zeros now and then, against
// GMP's reading; the count is trimmed to the significant digits.
TEST(QnFromDecimalText, AgreesWithGmp) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(222);
  std::vector<std::size_t> lengths = {1, 2, 8, 9, 10, 17, 19, 20, 100, 1000, 4000, 30000};
#ifndef PERMULEX_SANITIZED
  lengths.push_back(400000);
#endif
  for (std::size_t length : lengths) {
    for (int round = 0; round < 4; ++round) {
      std::string text(length, '0');
      for (char &c : text)
        c = static_cast<char>('0' + rng() % 10);
      if (round == 1)
        text.replace(0, length / 2, length / 2, '0');  // leading zeros
      if (round == 2)
        text = std::string(length, '0');
      if (round == 3)
        text = std::string(length, '9');
      QnInt *b = objectOf({0xdeadbeefu, 0xdeadbeefu}, 5);
      ASSERT_EQ(qnFromDecimalText(b, text.c_str()), 0) << length;
      Mpz expected, got;
      mpz_set_str(expected.z, text.c_str(), 10);
      testing_support::toMpz(got.z, b->digits, b->ndigits);
      ASSERT_EQ(mpz_cmp(got.z, expected.z), 0) << length << " round " << round;
      ASSERT_EQ(b->ndigits, mpSignificantDigits(b->digits, b->ndigits));
      ASSERT_TRUE(b->ndigits == 0 || b->digits[b->ndigits - 1] != 0);
      qnFree(&b);
    }
  }
}

// Values of many sizes written three ways (into a buffer, into an allocated
// string, printed) against GMP's text, with the length bound checked on each.
TEST(QnDecimalText, WritesAgreeWithGmpWithinTheBound) {
  SCOPED_TRACE(testing_support::seedNote());
  std::mt19937 rng = testing_support::makeRng(223);
  std::vector<std::uint32_t> sizes = {0, 1, 2, 3, 10, 33, 100, 500, 2000, 9000};
#ifndef PERMULEX_SANITIZED
  sizes.push_back(60000);
#endif
  for (std::uint32_t n : sizes) {
    for (int round = 0; round < 3; ++round) {
      std::vector<Digit> digits = testing_support::randomOperand(rng, n);
      if (round == 1)
        digits.assign(n, 0xffffffffu);
      QnInt *a = objectOf(digits);
      Mpz z;
      testing_support::toMpz(z.z, digits);
      const std::string expected = testing_support::mpzDecimal(z.z);
      const std::uint32_t bound = qnDecimalLengthBound(a);
      EXPECT_GE(bound, expected.size()) << n;
      EXPECT_GE(bound, mpz_sizeinbase(z.z, 10)) << n;

      std::vector<char> buffer(bound + 1, '#');
      ASSERT_EQ(qnToDecimalText(a, buffer.data(), bound + 1), expected.size());
      EXPECT_EQ(std::string(buffer.data()), expected);

      std::uint32_t length = 12345;
      char *text = qnToDecimalString(a, &length);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(length, expected.size());
      EXPECT_EQ(std::string(text), expected);
      qnFreeDecimalString(text);
      text = qnToDecimalString(a, nullptr);
      EXPECT_EQ(std::string(text), expected);
      qnFreeDecimalString(text);

      // A short buffer keeps the leading digits; the full length comes back.
      std::vector<char> shortBuffer(4, '#');
      EXPECT_EQ(qnToDecimalText(a, shortBuffer.data(), 4), expected.size());
      EXPECT_EQ(std::string(shortBuffer.data()), expected.substr(0, 3));
      EXPECT_EQ(qnToDecimalText(a, nullptr, 0), expected.size());

      testing::internal::CaptureStdout();
      qnPrintDecimal("<", a, ">\n");
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "<" + expected + ">\n");

      // What is written reads back as the same value.
      QnInt *back = qnNew();
      ASSERT_EQ(qnFromDecimalText(back, expected.c_str()), 0);
      EXPECT_EQ(qnCompare(back, a), 0);
      qnFree(&back);
      qnFree(&a);
    }
  }
  qnFreeDecimalString(nullptr);
}

TEST(QnSetDigit, AnyThirtyTwoBitValue) {
  for (Digit d : {0u, 1u, 9u, 0x80000000u, 0xffffffffu}) {
    QnInt *b = objectOf({1, 2, 3});
    qnSetDigit(b, d);
    char *text = qnToDecimalString(b, nullptr);
    EXPECT_EQ(std::string(text), std::to_string(d));
    qnFreeDecimalString(text);
    qnFree(&b);
  }
}

}  // namespace
