// The conversions by tables (arith/conv/mp_conv_tables.h): every table entry
// against the digit layer's own arithmetic, and the writer and reader of
// values below 10^2304 against GMP and the byte-string conversions, at every
// leaf level the tunables allow and on the values whose fractions sit next to
// an integer (runs of zeros and nines, powers of ten and their neighbours).
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "arith/conv/mp_conv_tables.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::fromMpz;
using testing_support::makeRng;
using testing_support::Mpz;
using testing_support::mpzDecimal;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::toMpz;

class TableConversion : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// P(k) as a plain digit array, from the table's T and zeros.
std::vector<Digit> tablePowerDigits(std::uint32_t k) {
  const conv::TableLevel &level = conv::kTableLevels[k];
  std::vector<Digit> p(level.length, 0);
  for (std::uint32_t i = 0; i < level.powerLength; ++i)
    p[level.zeros + i] = conv::tablePower(k)[i];
  return p;
}

TEST(ConversionTables, EveryEntry) {
  std::vector<Digit> previous = {1000000000u};
  for (std::uint32_t k = 0; k < conv::kTableLevelCount; ++k) {
    SCOPED_TRACE(k);
    const conv::TableLevel &level = conv::kTableLevels[k];
    std::vector<Digit> p = tablePowerDigits(k);
    // P(0) = 10^9 and P(k) = P(k-1)^2, with its significant length.
    if (k == 0) {
      EXPECT_EQ(p, previous);
    } else {
      std::vector<Digit> square(2 * previous.size());
      mpProduct(square.data(), previous.data(), static_cast<std::uint32_t>(previous.size()),
                previous.data(), static_cast<std::uint32_t>(previous.size()));
      square.resize(mpSignificantDigits(square.data(), static_cast<std::uint32_t>(square.size())));
      EXPECT_EQ(p, square);
    }
    ASSERT_NE(p.back(), 0u);
    EXPECT_EQ(level.zeros, (9u << k) / 32);
    // mu * P <= B^e < (mu + 1) * P for e = 2 length + 2 guard.
    const std::uint32_t e = 2 * level.length + 2 * conv::kTableGuard;
    std::vector<Digit> mu(conv::tableReciprocal(k), conv::tableReciprocal(k) + level.muLength);
    ASSERT_NE(mu.back(), 0u);
    std::vector<Digit> product(mu.size() + p.size() + 1, 0);
    mpProduct(product.data(), mu.data(), level.muLength, p.data(), level.length);
    const std::uint32_t n = static_cast<std::uint32_t>(product.size());
    EXPECT_LE(mpSignificantDigits(product.data(), n), e);  // mu * P < B^e
    mpAddInto(product.data(), n, p.data(), level.length);
    ASSERT_GT(n, e);
    EXPECT_NE(mpSignificantDigits(product.data() + e, n - e), 0u);  // (mu + 1) * P >= B^e
    previous = p;
  }
}

// Values of every length up to the tables' limit, of the shapes the
// leaves and splits must get right.
std::vector<std::vector<Digit>> tableValues(std::mt19937 &rng) {
  std::vector<std::vector<Digit>> out;
  Mpz z;
  auto add = [&out](const mpz_t v) {
    std::uint32_t n = static_cast<std::uint32_t>(mpz_sizeinbase(v, 2) / 32 + 1);
    std::vector<Digit> a = fromMpz(v, n);
    a.resize(mpSignificantDigits(a.data(), n));
    if (!a.empty())
      out.push_back(a);
  };
  for (std::uint32_t e = 1; e < 2304; e += e < 80 ? 1 : 37) {
    // 10^e - 1 (all nines), 10^e, 10^e + 1 (a run of zeros), 7 * 10^e.
    mpz_ui_pow_ui(z.z, 10, e);
    mpz_sub_ui(z.z, z.z, 1);
    add(z.z);
    mpz_add_ui(z.z, z.z, 1);
    add(z.z);
    mpz_add_ui(z.z, z.z, 1);
    add(z.z);
    mpz_sub_ui(z.z, z.z, 1);
    mpz_mul_ui(z.z, z.z, 7);
    add(z.z);
  }
  // Multiples of 10^9 and their neighbours: a remainder of 0, where the
  // division's estimate may fall one short and the step up must be taken.
  for (int i = 0; i < 300; ++i) {
    Mpz m;
    toMpz(m.z, randomDigits(rng, 1 + i % 3));
    mpz_mul_ui(z.z, m.z, 1000000000ul);
    for (int d = -1; d <= 1; ++d) {
      Mpz w;
      if (d < 0)
        mpz_sub_ui(w.z, z.z, 1);
      else
        mpz_add_ui(w.z, z.z, static_cast<unsigned long>(d));
      if (mpz_sgn(w.z) > 0)
        add(w.z);
    }
  }
  for (unsigned long n : {20ul, 21ul, 25ul, 100ul, 170ul, 449ul, 800ul})
    if (mpz_fac_ui(z.z, n), mpz_sizeinbase(z.z, 2) <= 32 * conv::kTableValueDigits)
      add(z.z);
  for (std::uint32_t n = 1; n <= conv::kTableValueDigits; n += n < 40 ? 1 : 7) {
    for (int i = 0; i < 3; ++i) {
      std::vector<Digit> a = randomDigits(rng, n);
      a.resize(mpSignificantDigits(a.data(), n));
      if (!a.empty())
        out.push_back(a);
    }
    out.push_back(std::vector<Digit>(n, 0xffffffffu));
  }
  return out;
}

std::string gmpText(const std::vector<Digit> &a) {
  Mpz z;
  toMpz(z.z, a);
  return mpzDecimal(z.z);
}

TEST_F(TableConversion, WritingMatchesGmpAtEveryLeafLevel) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(24);
  const std::vector<std::vector<Digit>> values = tableValues(rng);
  // Leaf level, top leaf level, and the values cut by repeated division.
  const std::uint32_t levels[][3] = {{0, 0, 0}, {1, 1, 32}, {2, 5, 1},
                                     {3, 4, 7}, {5, 2, 0},  {4, 0, 2}};
  for (const auto &set : levels) {
    mpCutoffs().mpToDecimalTableLeafLevel = set[0];
    mpCutoffs().mpToDecimalTopLeafLevel = set[1];
    mpCutoffs().mpToDecimalShortDigits = set[2];
    SCOPED_TRACE(testing::Message()
                 << "leaf " << set[0] << " top " << set[1] << " short " << set[2]);
    std::vector<Digit> scratch(conv::tableWriteScratch(conv::kTableValueDigits));
    for (const std::vector<Digit> &a : values) {
      const std::uint32_t n = static_cast<std::uint32_t>(a.size());
      const std::string expected = gmpText(a);
      std::vector<char> text(9 * n + 2 * n / 3 + 2, '#');
      testing_support::fillJunk(scratch.data(), static_cast<std::uint32_t>(scratch.size()));
      const std::uint32_t length = conv::writeTableValue(text.data(), a.data(), n, scratch.data());
      ASSERT_EQ(std::string(text.data(), length), expected);
    }
  }
}

// Fixed-width nodes of each level: zero, small values (all but the last
// chunk leading zeros), P(k) - 1, and random values below P(k).
TEST_F(TableConversion, FixedNodesKeepTheirLeadingZeros) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(241);
  for (std::uint32_t leaf : {0u, 2u, 3u, 5u}) {
    mpCutoffs().mpToDecimalTableLeafLevel = leaf;
    for (std::uint32_t k = 0; k < conv::kTableLevelCount; ++k) {
      SCOPED_TRACE(testing::Message() << "leaf " << leaf << " level " << k);
      const std::uint32_t chars = 9u << k;
      Mpz power, v;
      mpz_ui_pow_ui(power.z, 10, chars);
      std::vector<Mpz> cases(6);
      mpz_set_ui(cases[1].z, 1);
      mpz_sub_ui(cases[2].z, power.z, 1);
      mpz_ui_pow_ui(cases[3].z, 10, chars / 2);  // a 1 in the middle
      for (int i = 4; i < 6; ++i) {
        std::vector<Digit> r = randomDigits(rng, conv::kTableLevels[k].length);
        toMpz(cases[i].z, r);
        mpz_mod(cases[i].z, cases[i].z, power.z);
      }
      std::vector<Digit> scratch(conv::tableWriteScratch(conv::kTableLevels[k].length));
      for (const Mpz &c : cases) {
        std::string expected = mpzDecimal(c.z);
        expected = std::string(chars - expected.size(), '0') + expected;
        std::vector<Digit> a = fromMpz(c.z, conv::kTableLevels[k].length);
        const std::uint32_t used =
            mpSignificantDigits(a.data(), static_cast<std::uint32_t>(a.size()));
        std::string text(chars, '#');
        testing_support::fillJunk(scratch.data(), static_cast<std::uint32_t>(scratch.size()));
        conv::writeTableFixed(text.data(), a.data(), used, k, scratch.data());
        ASSERT_EQ(text, expected);
      }
    }
  }
}

// Runs of every length up to the tables' limit, through the public reader:
// random digits, runs of nines and zeros, leading zeros, and a value that
// does not fit the digits given (kept modulo 2^(32 ndigits)).
TEST_F(TableConversion, ReadingMatchesGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(242);
  std::vector<std::string> texts;
  for (std::uint32_t c = 1; c <= conv::kTableRunChars; c += c < 60 ? 1 : 41) {
    std::string s(c, '0');
    for (char &ch : s)
      ch = static_cast<char>('0' + rng() % 10);
    texts.push_back(s);
    texts.push_back(std::string(c, '9'));
    texts.push_back("1" + std::string(c - 1, '0'));
    texts.push_back("000" + s);
  }
  texts.push_back(std::string(conv::kTableRunChars, '9'));
  for (std::uint32_t chunked : {0u, 18u, 45u, 144u}) {
    mpCutoffs().mpFromDecimalChunkedChars = chunked;
    SCOPED_TRACE(testing::Message() << "chunked up to " << chunked);
    for (const std::string &s : texts) {
      Mpz z;
      mpz_set_str(z.z, s.c_str(), 10);
      for (std::uint32_t ndigits : {static_cast<std::uint32_t>(s.size() / 9 + 2), 2u}) {
        std::vector<Digit> a(ndigits + 1, 0xdeadbeefu);
        const char *end = nullptr;
        const std::uint32_t count = mpFromDecimalText(a.data(), ndigits, s.c_str(), &end);
        ASSERT_EQ(end, s.c_str() + s.size());
        std::vector<Digit> expected = fromMpz(z.z, ndigits);
        expected.push_back(0xdeadbeefu);  // the digit past the end stays
        ASSERT_EQ(a, expected) << s.size() << " characters into " << ndigits;
        std::vector<Digit> bytes(ndigits, 0);
        ASSERT_EQ(count, mpFromDecimalTextBytes(bytes.data(), ndigits, s.c_str(), nullptr));
      }
    }
  }
}

// The large reader takes the tables' runs as its leaves: lowered, every
// split down to them runs on a few thousand characters.
TEST_F(TableConversion, TableLeavesOfTheLargeReader) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(243);
  for (std::uint32_t leaf : {9u, 40u, 200u, 2304u}) {
    mpCutoffs().mpFromDecimalLeafChars = leaf;
    for (std::uint32_t c : {2305u, 4000u, 9217u}) {
      std::string s(c, '0');
      for (char &ch : s)
        ch = static_cast<char>('0' + rng() % 10);
      s[0] = '4';
      for (std::uint32_t i = c / 3; i < c / 3 + 500; ++i)
        s[i] = '9';
      Mpz z;
      mpz_set_str(z.z, s.c_str(), 10);
      const std::uint32_t ndigits = c / 9 + 2;
      std::vector<Digit> a(ndigits, 0xdeadbeefu);
      mpFromDecimalTextRecursive(a.data(), ndigits, s.c_str(), nullptr);
      ASSERT_EQ(a, fromMpz(z.z, ndigits)) << "leaf " << leaf << ", " << c << " characters";
    }
  }
}

}  // namespace
