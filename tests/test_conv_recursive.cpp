// Divide-and-conquer decimal conversion against the byte-string conversions
// (mpToDecimalTextBytes, mpFromDecimalTextBytes) and GMP, with the cutoffs
// forced low so that every level of the recursion runs at small sizes, and
// through the public dispatch (mpToDecimalText, mpFromDecimalText,
// mpPrintDecimal) on both sides of the measured cutoffs.
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::fillJunk;
using testing_support::fromMpz;
using testing_support::makeRng;
using testing_support::mpzDecimal;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::testScale;
using testing_support::toMpz;

// Every test may lower the cutoffs the conversions use; the guard puts the
// measured values back.
class RecursiveConversion : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// Leaf sizes and division cutoffs that make the recursion deep at small
// sizes (the measured ones are larger; MillionsOfDigitsMatchGmp and the
// dispatch test run those).
struct Tuning {
  std::uint32_t toLeaf, fromLeaf, divideCutoff;
};
const Tuning kTunings[] = {{1, 1, 1}, {2, 10, 2}, {3, 27, 3}, {7, 100, 5}};

std::vector<Digit> digitsOf(const std::string &decimal, std::uint32_t ndigits) {
  mpz_t z;
  mpz_init_set_str(z, decimal.c_str(), 10);
  std::vector<Digit> out = fromMpz(z, ndigits);
  mpz_clear(z);
  return out;
}

std::string gmpDecimal(const std::vector<Digit> &a) {
  mpz_t z;
  mpz_init(z);
  toMpz(z, a);
  std::string out = mpzDecimal(z);
  mpz_clear(z);
  return out;
}

std::uint32_t digitsFor(const std::string &decimal) {
  return static_cast<std::uint32_t>(decimal.size() / 9 + 2);
}

// Values whose decimal form has long runs of zeros or nines inside, which a
// chunk printed with fewer than nine characters would shorten.
std::vector<std::string> boundaryDecimals() {
  std::vector<std::string> out = {"0",
                                  "1",
                                  "9",
                                  "10",
                                  "999999999",
                                  "1000000000",
                                  "1000000001",
                                  "4294967295",
                                  "4294967296",
                                  "1000000000000000001",
                                  "18446744073709551616"};
  for (std::uint32_t k : {17u, 18u, 19u, 26u, 27u, 28u, 36u, 81u, 144u, 145u, 300u, 1000u}) {
    out.push_back("1" + std::string(k, '0'));            // 10^k
    out.push_back(std::string(k, '9'));                  // 10^k - 1
    out.push_back("1" + std::string(k - 1, '0') + "1");  // 10^k + 1
    out.push_back("5" + std::string(k / 2, '0') + "7" + std::string(k / 2, '0'));
  }
  mpz_t z;
  mpz_init(z);
  for (std::uint32_t bits : {29u, 30u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 997u, 4000u}) {
    mpz_ui_pow_ui(z, 2, bits);
    out.push_back(mpzDecimal(z));
    mpz_sub_ui(z, z, 1);
    out.push_back(mpzDecimal(z));
  }
  mpz_clear(z);
  return out;
}

// The whole output buffer of both writers, with a junk-filled buffer of
// textmax bytes (or a null text), must be byte for byte the same.
void expectSameText(const std::vector<Digit> &a, std::uint32_t textmax, bool nullText) {
  std::uint32_t n = static_cast<std::uint32_t>(a.size());
  std::vector<char> fast(textmax + 1, '#'), bytes(textmax + 1, '#');
  std::uint32_t fastLength =
      mpToDecimalTextRecursive(a.data(), n, nullText ? nullptr : fast.data(), textmax);
  std::uint32_t bytesLength =
      mpToDecimalTextBytes(a.data(), n, nullText ? nullptr : bytes.data(), textmax);
  EXPECT_EQ(fastLength, bytesLength);
  EXPECT_EQ(fast, bytes) << "textmax " << textmax;
}

TEST_F(RecursiveConversion, WritingMatchesBytePathAndGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(21);
  std::vector<std::vector<Digit>> values;
  for (const std::string &s : boundaryDecimals())
    values.push_back(digitsOf(s, digitsFor(s)));
  for (std::uint32_t n = 0; n < 70; ++n)
    values.push_back(randomDigits(rng, n));
  for (const Tuning &t : kTunings) {
    mpCutoffs().mpToDecimalLeafDigits = t.toLeaf;
    testing_support::setDivisionCutoffs(t.divideCutoff);
    for (const std::vector<Digit> &a : values) {
      std::string expected = gmpDecimal(a);
      std::uint32_t n = static_cast<std::uint32_t>(a.size());
      std::vector<char> text(expected.size() + 3, '#');
      ASSERT_EQ(mpToDecimalTextRecursive(a.data(), n, text.data(),
                                         static_cast<std::uint32_t>(text.size())),
                expected.size());
      ASSERT_STREQ(text.data(), expected.c_str()) << "leaf " << t.toLeaf;
      expectSameText(a, static_cast<std::uint32_t>(expected.size() + 3), false);
    }
  }
}

// Values that put the scaled remainder tree's fractions at or next to an
// integer at some split: right halves of zeros (factorials' trailing zeros,
// 10^k), runs of zeros and nines of every length around a node, and the
// neighbours of each power 10^(9 * 2^k) the tree splits by.
std::vector<std::string> scaledTreeDecimals(std::mt19937 &rng) {
  std::vector<std::string> out;
  mpz_t z;
  mpz_init(z);
  for (unsigned long n : {100ul, 250ul, 777ul, 1500ul}) {
    mpz_fac_ui(z, n);
    out.push_back(mpzDecimal(z));
  }
  for (std::uint32_t k = 1; k <= 9; ++k) {
    std::uint32_t chars = 9u << k;
    mpz_ui_pow_ui(z, 10, chars);
    for (int d : {-1, 0, 1}) {
      mpz_t w;
      mpz_init(w);
      if (d < 0)
        mpz_sub_ui(w, z, 1);
      else
        mpz_add_ui(w, z, static_cast<unsigned long>(d));
      out.push_back(mpzDecimal(w));
      mpz_mul_ui(w, w, 7);  // just below / at / above 7 * P(k)
      out.push_back(mpzDecimal(w));
      mpz_clear(w);
    }
  }
  for (int i = 0; i < 80; ++i) {
    std::string s(50 + rng() % 3000, '0');
    for (char &c : s)
      c = static_cast<char>('0' + rng() % 10);
    s[0] = static_cast<char>('1' + rng() % 9);
    std::uint32_t runs = 1 + rng() % 3;
    for (std::uint32_t r = 0; r < runs; ++r) {
      std::uint32_t at = rng() % s.size();
      // Run lengths up to a few nodes; a run to the end is a right half of
      // zeros (or nines) at every level it covers.
      std::uint32_t length = i % 4 == 0 ? static_cast<std::uint32_t>(s.size()) : 1 + rng() % 600;
      char fill = rng() % 2 != 0 ? '0' : '9';
      for (std::uint32_t j = at; j < s.size() && j < at + length; ++j)
        s[j] = fill;
    }
    if (s[0] == '0')
      s[0] = '3';
    out.push_back(s);
  }
  mpz_clear(z);
  return out;
}

TEST_F(RecursiveConversion, ScaledTreeMatchesGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(25);
  std::vector<std::string> decimals = scaledTreeDecimals(rng);
  const std::uint32_t shippedWrapCutoff = mpCutoffs().mpToDecimalWrapCutoff;
  const std::uint32_t shippedSharedPoints = mpCutoffs().mpNttSharedRootsPoints;
  for (const Tuning &t : kTunings) {
    mpCutoffs().mpToDecimalLeafDigits = t.toLeaf;
    testing_support::setDivisionCutoffs(t.divideCutoff);
    for (std::uint32_t scaled : {1u, 40u}) {
      mpCutoffs().mpToDecimalScaledCutoff = scaled;
      // The splits' products by the transform (wrapped, and by prepared
      // powers) from small nodes on, or by the shipped choice; with the
      // former, shared root tables of 64 points only (the longer
      // transforms and preparations hold their own roots).
      mpCutoffs().mpToDecimalWrapCutoff = scaled == 1 ? 4 : shippedWrapCutoff;
      mpCutoffs().mpNttSharedRootsPoints = scaled == 1 ? 64 : shippedSharedPoints;
      for (const std::string &expected : decimals) {
        std::vector<Digit> a = digitsOf(expected, digitsFor(expected));
        std::vector<char> text(expected.size() + 2, '#');
        ASSERT_EQ(mpToDecimalTextRecursive(a.data(), static_cast<std::uint32_t>(a.size()),
                                           text.data(), static_cast<std::uint32_t>(text.size())),
                  expected.size());
        ASSERT_TRUE(std::string(text.data()) == expected)
            << "leaf " << t.toLeaf << " scaled " << scaled << " value " << expected.substr(0, 60)
            << "... (" << expected.size() << " digits)";
      }
    }
  }
}

TEST_F(RecursiveConversion, ShortBuffersAndZeroMatchBytePath) {
  mpCutoffs().mpToDecimalLeafDigits = 1;
  testing_support::setDivisionCutoffs(1);
  std::vector<std::vector<Digit>> values = {{},
                                            {0},
                                            {0, 0, 0},
                                            {987},
                                            {0, 1},
                                            digitsOf("1000000000000000001", 3),
                                            digitsOf("1" + std::string(200, '0'), 24)};
  for (const std::vector<Digit> &a : values) {
    std::uint32_t length = static_cast<std::uint32_t>(gmpDecimal(a).size());
    for (std::uint32_t textmax : {0u, 1u, 2u, 3u, length - 1, length, length + 1, length + 7}) {
      expectSameText(a, textmax, false);
      expectSameText(a, textmax, true);
    }
  }
  char text[5];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(mpToDecimalTextRecursive(nullptr, 0, text, 5), 1u);
  EXPECT_STREQ(text, "0");
}

TEST_F(RecursiveConversion, ReadingMatchesBytePathAndGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(22);
  std::vector<std::string> decimals = boundaryDecimals();
  for (std::uint32_t i = 0; i < 60; ++i) {
    std::string s(1 + rng() % 700, '0');
    for (char &c : s)
      c = static_cast<char>('0' + rng() % 10);
    if (rng() % 3 == 0) {  // a run of zeros inside
      std::uint32_t at = rng() % s.size();
      for (std::uint32_t j = at; j < s.size() && j < at + 40; ++j)
        s[j] = '0';
    }
    decimals.push_back(s);
  }
  const char *prefixes[] = {"", "  ", "\t\r\n ", "000", " 0000000000"};
  const char *suffixes[] = {"", "x", "ab", "+1", " 2", ")*factorial(1000)......."};
  const std::uint32_t shippedJoinCutoff = mpCutoffs().mpFromDecimalJoinCutoff;
  for (const Tuning &t : kTunings) {
    mpCutoffs().mpFromDecimalLeafChars = t.fromLeaf;
    // Joins by prepared powers from small runs on with the shortest leaves.
    mpCutoffs().mpFromDecimalJoinCutoff = t.fromLeaf == 1 ? 4 : shippedJoinCutoff;
    for (std::uint32_t i = 0; i < decimals.size(); ++i) {
      const std::string text = std::string(prefixes[i % 5]) + decimals[i] + suffixes[i % 6];
      std::uint32_t exact = digitsFor(decimals[i]);
      for (std::uint32_t ndigits : {exact, exact + 5, 1u, 0u, exact / 2}) {
        std::vector<Digit> fast(ndigits + 1), bytes(ndigits + 1);
        fillJunk(fast.data(), ndigits + 1);
        fillJunk(bytes.data(), ndigits + 1);
        const char *fastEnd = nullptr;
        const char *bytesEnd = nullptr;
        std::uint32_t fastCount =
            mpFromDecimalTextRecursive(fast.data(), ndigits, text.c_str(), &fastEnd);
        std::uint32_t bytesCount =
            mpFromDecimalTextBytes(bytes.data(), ndigits, text.c_str(), &bytesEnd);
        ASSERT_EQ(fastCount, bytesCount) << text.substr(0, 40) << " ndigits " << ndigits;
        ASSERT_EQ(fastEnd, bytesEnd);
        ASSERT_EQ(fast, bytes) << "the digit above ndigits is left alone too";
        ASSERT_EQ(fastEnd - text.c_str(),
                  static_cast<long>(std::strlen(prefixes[i % 5]) + decimals[i].size()));
        if (ndigits >= exact) {
          fast.resize(ndigits);
          EXPECT_EQ(fast, digitsOf(decimals[i], ndigits));
        }
      }
    }
  }
}

TEST_F(RecursiveConversion, TextWithoutANumber) {
  mpCutoffs().mpFromDecimalLeafChars = 1;
  for (const char *text : {"", "   ", " \t", "+5", "-5", "x12", "a", " )"}) {
    Digit a[3];
    fillJunk(a, 3);
    const char *end = "sentinel";
    EXPECT_EQ(mpFromDecimalTextRecursive(a, 3, text, &end), 0u) << text;
    EXPECT_EQ(end, text);
    EXPECT_EQ(a[0] | a[1] | a[2], 0u);
  }
  Digit a[2];
  fillJunk(a, 2);
  const char *end = "sentinel";
  EXPECT_EQ(mpFromDecimalTextRecursive(a, 2, nullptr, &end), 0u);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(a[0] | a[1], 0u);
  // ndigits 0: the digits are consumed all the same.
  const char *digits = " 12345678901234567890z";
  EXPECT_EQ(mpFromDecimalTextRecursive(nullptr, 0, digits, &end), 0u);
  EXPECT_EQ(*end, 'z');
}

// The count depends on the length of the whole text, also far beyond the
// digits, and is capped by ndigits without reading the rest.
TEST_F(RecursiveConversion, CountComesFromTheWholeText) {
  std::string text = "7" + std::string(1000, '+');
  Digit a[200];
  fillJunk(a, 200);
  EXPECT_EQ(mpFromDecimalTextRecursive(a, 200, text.c_str(), nullptr), 126u);  // ceil(1001 / 8)
  EXPECT_EQ(a[0], 7u);
  EXPECT_EQ(mpFromDecimalTextRecursive(a, 3, text.c_str(), nullptr), 3u);
  EXPECT_EQ(mpDecimalTextCount(text.c_str(), text.c_str() + 1, 126), 126u);
  EXPECT_EQ(mpDecimalTextCount(text.c_str(), text.c_str() + 1, 127), 126u);
  EXPECT_EQ(mpDecimalTextCount(text.c_str(), text.c_str() + 1, 0), 0u);
  const char *eight = "12345678";
  EXPECT_EQ(mpDecimalTextCount(eight, eight + 8, 9), 1u);
  EXPECT_EQ(mpDecimalTextCount(eight, eight + 2, 9), 1u);
  // The byte-string reader returns the same counts.
  fillJunk(a, 200);
  EXPECT_EQ(mpFromDecimalTextBytes(a, 200, text.c_str(), nullptr), 126u);
  EXPECT_EQ(a[0], 7u);
  EXPECT_EQ(a[199], 0u);
}

// The public functions choose the path by size; the results must not show
// which one ran.
TEST_F(RecursiveConversion, DispatchOnBothSidesOfTheCutoffs) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(23);
  std::uint32_t toCutoff = mpCutoffs().mpToDecimalRecursiveCutoff;
  for (std::uint32_t n = toCutoff > 3 ? toCutoff - 3 : 1; n <= toCutoff + 3; ++n) {
    std::vector<Digit> a = randomDigits(rng, n);
    std::string expected = gmpDecimal(a);
    std::uint32_t textmax = static_cast<std::uint32_t>(expected.size() + 1);
    std::vector<char> text(textmax, '#'), reference(textmax, '#');
    EXPECT_EQ(mpToDecimalText(a.data(), n, text.data(), textmax), expected.size());
    mpToDecimalTextBytes(a.data(), n, reference.data(), textmax);
    EXPECT_EQ(text, reference);
    EXPECT_STREQ(text.data(), expected.c_str());
    std::uint32_t shortmax = textmax / 2;
    EXPECT_EQ(mpToDecimalText(a.data(), n, text.data(), shortmax), expected.size());
    EXPECT_EQ(std::string(text.data()), expected.substr(0, shortmax - 1));
  }
  std::uint32_t fromCutoff = mpCutoffs().mpFromDecimalRecursiveCutoff;
  for (std::uint32_t chars = fromCutoff - 3; chars <= fromCutoff + 3; ++chars) {
    std::string s(chars, '0');
    for (char &c : s)
      c = static_cast<char>('0' + rng() % 10);
    std::string text = " " + s + "*2";
    std::uint32_t ndigits = static_cast<std::uint32_t>(text.size() / 8 + 1);
    std::vector<Digit> a(ndigits), reference(ndigits);
    fillJunk(a.data(), ndigits);
    const char *end = nullptr;
    const char *referenceEnd = nullptr;
    EXPECT_EQ(mpFromDecimalText(a.data(), ndigits, text.c_str(), &end),
              mpFromDecimalTextBytes(reference.data(), ndigits, text.c_str(), &referenceEnd));
    EXPECT_EQ(end, referenceEnd);
    EXPECT_EQ(a, reference);
    EXPECT_EQ(a, digitsOf(s, ndigits));
  }
}

TEST_F(RecursiveConversion, PrintDecimalWritesPrefixValueSuffix) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(24);
  for (std::uint32_t n : {0u, 1u, 5u, mpCutoffs().mpToDecimalRecursiveCutoff,
                          mpCutoffs().mpToDecimalRecursiveCutoff + 1, 400u}) {
    std::vector<Digit> a = randomDigits(rng, n);
    std::string expected = "x = " + gmpDecimal(a) + "\n";
    ::testing::internal::CaptureStdout();
    mpPrintDecimal("x = ", a.data(), n, "\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
    ::testing::internal::CaptureStdout();
    mpPrintDecimalRecursive("x = ", a.data(), n, "\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
  }
}

// Round trips of millions of digits with the measured cutoffs, checked
// against GMP in both directions: the scaled remainder tree at full size
// with its exact recoveries (trailing zeros, inner runs).
TEST_F(RecursiveConversion, MillionsOfDigitsMatchGmp) {
#ifdef PERMULEX_SANITIZED
  const std::uint32_t bits = 200000;
#else
  const std::uint32_t bits = 7000000;  // 2,107,210 decimal digits
#endif
  mpz_t z;
  mpz_init(z);
  std::mt19937 rng = makeRng(26);
  for (int shape = 0; shape < 5; ++shape) {
    if (shape == 0)
      mpz_ui_pow_ui(z, 2, bits);  // a power of two
    if (shape == 1)
      mpz_ui_pow_ui(z, 10, bits / 4);  // 10^k: zeros to the end
    if (shape == 2)
      mpz_ui_pow_ui(z, 10, bits / 4), mpz_sub_ui(z, z, 1);  // all nines
    if (shape == 3)
      mpz_fac_ui(z, bits / 17);  // trailing zeros, a quarter of a million of them
    if (shape == 4) {
      // Random digits with a run of zeros and one of nines inside, each
      // longer than the nodes of several levels.
      std::string digits(bits / 4, '0');
      for (char &c : digits)
        c = static_cast<char>('0' + rng() % 10);
      digits[0] = '4';
      for (std::uint32_t i = 0; i < bits / 20; ++i) {
        digits[bits / 16 + i] = '0';
        digits[bits / 7 + i] = '9';
      }
      mpz_set_str(z, digits.c_str(), 10);
    }
    std::string expected = mpzDecimal(z);
    std::uint32_t n = static_cast<std::uint32_t>(mpz_sizeinbase(z, 2) / 32 + 1);
    std::vector<Digit> a = fromMpz(z, n);
    std::vector<char> text(expected.size() + 1);
    ASSERT_EQ(mpToDecimalText(a.data(), n, text.data(), static_cast<std::uint32_t>(text.size())),
              expected.size());
    EXPECT_TRUE(std::string(text.data()) == expected) << "shape " << shape;
    std::vector<Digit> back(n + 1);
    fillJunk(back.data(), n + 1);
    const char *end = nullptr;
    mpFromDecimalText(back.data(), n + 1, expected.c_str(), &end);
    EXPECT_EQ(end, expected.c_str() + expected.size());
    back.resize(n);
    EXPECT_TRUE(back == a) << "shape " << shape;
  }
  mpz_clear(z);
}

// A value whose decimal text would be longer than a 32-bit count can hold
// (0x1c000000 digits, 4.5 * 10^9 decimal characters): the calloc'd digits
// stay untouched but for the top one. The alarm ends a conversion that
// would otherwise set off on a buffer sized from a wrapped bit count.
void writeTooLongToCount() {
  const std::uint32_t n = 0x1c000000u;
  Digit *a = static_cast<Digit *>(std::calloc(n, sizeof(Digit)));
  if (a == nullptr)
    std::_Exit(3);
  a[n - 1] = 1;
  alarm(10);
  mpToDecimalText(a, n, nullptr, 0);
  std::_Exit(2);
}

TEST(DecimalWritingDeathTest, TextBeyondA32BitLengthIsFatal) {
  EXPECT_EXIT(writeTooLongToCount(), ::testing::ExitedWithCode(1),
              "Quindle Error: ALLOC_BYTES: Unable to allocate memory\\.\n$");
}

}  // namespace
