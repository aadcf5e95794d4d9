// Byte strings and decimal text: the edge cases of counts, end positions and
// short buffers, run through the public conversions and the byte-string
// algorithms behind them, and round trips against GMP from 0 to a few
// thousand decimal digits.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::decimalOf;
using testing_support::fillJunk;
using testing_support::makeRng;
using testing_support::mpzDecimal;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::toMpz;

// Placed in the digit just past the allowed count. A changed value there afterwards shows that the
// conversion wrote beyond ndigits.
const Digit kJunk = 0xdeadbeefu;

#ifdef PERMULEX_SANITIZED
const std::uint32_t kLargest = 160;  // digits; about 1500 decimal digits
#else
const std::uint32_t kLargest = 420;  // about 4000 decimal digits
#endif

// The public functions and the byte-string ones share these signatures, so one table of cases can
// drive both through the arrays below and hold them to identical results.
typedef std::uint32_t (*Reader)(Digit *, std::uint32_t, const char *, const char **);
typedef std::uint32_t (*Writer)(const Digit *, std::uint32_t, char *, std::uint32_t);

struct NamedReader {
  const char *name;
  Reader read;
};
struct NamedWriter {
  const char *name;
  Writer write;
};

const NamedReader kReaders[] = {{"mpFromDecimalText", mpFromDecimalText},
                                {"mpFromDecimalTextBytes", mpFromDecimalTextBytes}};
const NamedWriter kWriters[] = {{"mpToDecimalText", mpToDecimalText},
                                {"mpToDecimalTextBytes", mpToDecimalTextBytes}};

// ---------------------------------------------------------------------------
// Byte strings
// ---------------------------------------------------------------------------

TEST(Bytes, ToBytesKeepsTheLowBytesAndReturnsTheFullLength) {
  // Digits are stored least significant first, so this is 258 = 0x0102, two significant bytes. The
  // zero top digit must not add to the returned length.
  const Digit value[] = {258, 0};
  struct Case {
    std::uint32_t nbytes;
    std::vector<unsigned char> bytes;
  };
  // Bytes come out most significant first and right-aligned: 4 bytes pad on the left, 1 byte keeps
  // only 258 mod 256 = 2, and 9 bytes exceed the 8 that the two digits hold, so the padding has to
  // go beyond the array's own bytes.
  const Case cases[] = {{4, {0, 0, 1, 2}}, {1, {2}}, {0, {}}, {9, {0, 0, 0, 0, 0, 0, 0, 1, 2}}};
  for (const Case &c : cases) {
    // The extra byte catches an overrun and also keeps the vector non-empty when nbytes is 0.
    std::vector<unsigned char> out(c.nbytes + 1, 0xa5);
    EXPECT_EQ(mpToBytes(value, 2, out.data(), c.nbytes), 2u) << c.nbytes;
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + c.nbytes), c.bytes);
    EXPECT_EQ(out[c.nbytes], 0xa5) << "wrote past nbytes";
  }
  unsigned char sink[4];
  EXPECT_EQ(mpToBytes(value, 0, sink, 4), 0u);
  // With nbytes 0 the call only measures, so a null buffer is accepted and the full length still
  // comes back.
  EXPECT_EQ(mpToBytes(value, 2, nullptr, 0), 2u);
}

TEST(Bytes, FromBytesCountsFromTheByteLength) {
  const unsigned char five[] = {1, 2, 3, 4, 5};
  Digit a[4];
  fillJunk(a, 4);
  // Five bytes give ceil(5 / 4) = 2 as the count, although three digits are available. The third
  // digit is not counted but must still be cleared, so callers may read all ndigits.
  EXPECT_EQ(mpFromBytes(a, 3, five, 5), 2u);
  EXPECT_EQ(a[0], 0x02030405u);
  EXPECT_EQ(a[1], 1u);
  EXPECT_EQ(a[2], 0u);
  EXPECT_NE(a[3], 0u) << "wrote past ndigits";

  fillJunk(a, 4);
  EXPECT_EQ(mpFromBytes(a, 1, five, 5), 1u);  // the value mod 2^32
  EXPECT_EQ(a[0], 0x02030405u);

  const unsigned char zeros[] = {0, 0, 0, 0, 0, 7};
  fillJunk(a, 4);
  // Six bytes give ceil(6 / 4) = 2 even though the value 7 fits in one digit. The count is
  // therefore an upper limit on the significant digits, not their exact number.
  EXPECT_EQ(mpFromBytes(a, 4, zeros, 6), 2u);  // leading zero bytes count
  EXPECT_EQ(a[0], 7u);
  EXPECT_EQ(a[1], 0u);
  EXPECT_EQ(a[3], 0u);

  fillJunk(a, 4);
  // An empty byte string returns 0 but still clears the array; the junk in a[0] would show if it
  // returned early.
  EXPECT_EQ(mpFromBytes(a, 4, five, 0), 0u);
  EXPECT_EQ(a[0], 0u);
  EXPECT_EQ(mpFromBytes(a, 0, five, 5), 0u);
}

TEST(Bytes, RoundTripsAgainstGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(4401);
  mpz_t z, low;
  mpz_inits(z, low, nullptr);
  for (int i = 0; i < 600; ++i) {
    std::uint32_t n = rng() % 24;
    std::vector<Digit> a = randomDigits(rng, n);
    toMpz(z, a);
    // The range is 0 to 4n + 5, so some buffers cut the value and others exceed its 4n bytes and
    // need padding. The added 6 also keeps the modulus nonzero when n is 0.
    std::uint32_t nbytes = rng() % (4 * n + 6);
    SCOPED_TRACE(::testing::Message() << "digits " << n << " bytes " << nbytes);
    std::vector<unsigned char> bytes(nbytes + 1, 0xa5);
    std::uint32_t k = mpToBytes(a.data(), n, bytes.data(), nbytes);
    // mpz_sizeinbase returns 1 for zero, which would round up to one byte, so zero is handled
    // apart. The expected length does not depend on nbytes.
    EXPECT_EQ(k, mpz_sgn(z) == 0 ? 0u : (mpz_sizeinbase(z, 2) + 7) / 8);
    EXPECT_EQ(bytes[nbytes], 0xa5);
    // Keeping the low nbytes bytes is the same as reducing modulo 256^nbytes, which gives GMP's
    // version of the truncated output.
    mpz_fdiv_r_2exp(low, z, 8 * nbytes);
    std::vector<unsigned char> expect(nbytes, 0);
    std::size_t count = 0;
    std::vector<unsigned char> exported(nbytes + 8, 0);
    // mpz_export writes most significant byte first and drops leading zero bytes, and it reports a
    // count of 0 for zero. The result therefore has to be shifted to the right end of the
    // zero-filled expectation before comparing.
    mpz_export(exported.data(), &count, 1, 1, 1, 0, low);
    if (count != 0)
      std::memcpy(expect.data() + (nbytes - count), exported.data(), count);
    bytes.resize(nbytes);
    EXPECT_EQ(bytes, expect);

    // Back again, into a wider and a narrower array.
    std::uint32_t room = rng() % (n + 3);
    std::vector<Digit> back(room + 1, kJunk);
    // The smaller of ceil(nbytes / 4) and room: 5 bytes give 2 with room for 3 digits, but 1 with
    // room for 1.
    std::uint32_t want = (nbytes + 3) / 4 < room ? (nbytes + 3) / 4 : room;
    EXPECT_EQ(mpFromBytes(back.data(), room, bytes.data(), nbytes), want);
    EXPECT_EQ(back[room], kJunk);
    // low is already reduced to nbytes bytes; reducing it again to room digits gives what survives
    // both cuts, whichever is the narrower.
    mpz_fdiv_r_2exp(low, low, 32 * room);
    EXPECT_EQ(decimalOf(back.data(), room), mpzDecimal(low));
    // EXPECT failures do not stop the loop, so this ends it after the first bad round, while the
    // traces still describe that round, and goes on to release the GMP values.
    if (::testing::Test::HasFailure())
      break;
  }
  mpz_clears(z, low, nullptr);
}

// ---------------------------------------------------------------------------
// Reading decimal text
// ---------------------------------------------------------------------------

TEST(DecimalReading, Table) {
  // The count follows the length of the whole text, not of the number: ceil(20 / 8) = 3 for a
  // value of 5, capped at 2 when only two digits are offered. The cases keep a pointer into this
  // string, so it has to outlive them.
  const std::string twenty = "5 + 1234567890abcdef";  // 20 characters, one digit
  struct Case {
    const char *text;
    std::uint32_t ndigits;
    const char *value;  // decimal value of a afterwards
    std::uint32_t result;
    int end;  // offset of the end position; -1 for a null text
  };
  // Where no number is found the end position is the start of the text, not the place after the
  // blanks. Otherwise it is the offset just after the last decimal digit, so letters such as the f
  // in "9f" stop the reading.
  const Case cases[] = {
      {nullptr, 3, "0", 0, -1},
      {"", 3, "0", 0, 0},
      {"  \t ", 3, "0", 0, 0},
      {"-5", 3, "0", 0, 0},
      {"+5", 3, "0", 0, 0},
      {"  x12", 3, "0", 0, 0},
      {"\v9", 3, "0", 0, 0},  // only space, tab, CR and LF are blanks
      {"  42xyz", 4, "42", 1, 4},
      {"\r\n\t 9", 2, "9", 1, 5},
      {"007", 2, "7", 1, 3},
      {"0", 2, "0", 1, 1},
      {"12ab", 2, "12", 1, 2},
      {"12AB", 2, "12", 1, 2},
      {"9f", 2, "9", 1, 1},
      {"123", 0, "0", 0, 3},  // digits consumed, nothing written
      {twenty.c_str(), 5, "5", 3, 1},
      {twenty.c_str(), 2, "5", 2, 1},
      {"18446744073709551616", 2, "0", 2, 20},  // 2^64 mod 2^64
      {"18446744073709551616", 3, "18446744073709551616", 3, 20},
      {"4294967297)", 1, "1", 1, 10},
      {"99999999999999999999999999", 4, "99999999999999999999999999", 4, 26},
  };
  for (const NamedReader &reader : kReaders) {
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << reader.name << " on \"" << (c.text ? c.text : "(null)")
                                        << "\" into " << c.ndigits);
      std::vector<Digit> a(c.ndigits + 1);
      fillJunk(a.data(), c.ndigits + 1);
      Digit sentinel = a[c.ndigits];
      // Starts as an address that is neither null nor inside the text, so both the null case and
      // the ordinary ones prove that the reader stored an end position.
      const char *end = reinterpret_cast<const char *>(&a);  // must be overwritten
      EXPECT_EQ(reader.read(a.data(), c.ndigits, c.text, &end), c.result);
      // Reads all ndigits digits, not just the returned count, so junk left above the count would
      // change the value and fail here.
      EXPECT_EQ(decimalOf(a.data(), c.ndigits), c.value);
      EXPECT_EQ(a[c.ndigits], sentinel) << "wrote past ndigits";
      if (c.end < 0) {
        EXPECT_EQ(end, nullptr);
      } else {
        EXPECT_EQ(end, c.text + c.end);
      }
      // Without an end position the result is the same.
      EXPECT_EQ(reader.read(a.data(), c.ndigits, c.text, nullptr), c.result);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing decimal text
// ---------------------------------------------------------------------------

TEST(DecimalWriting, Table) {
  struct Case {
    std::vector<Digit> value;
    std::uint32_t textmax;
    const char *text;  // what the first textmax bytes read as
    std::uint32_t result;
  };
  // textmax includes the terminator, while the result is the full length even when the text is
  // cut: 987 with textmax 3 reads "98" but returns 3. High zero digits add no characters, and an
  // empty or all-zero value is "0".
  const Case cases[] = {
      {{}, 5, "0", 1},
      {{0, 0, 0}, 5, "0", 1},
      {{0}, 1, "", 1},
      {{0}, 2, "0", 1},
      {{987}, 3, "98", 3},
      {{987}, 1, "", 3},
      {{987}, 4, "987", 3},
      {{987, 0}, 10, "987", 3},
      {{0, 1}, 11, "4294967296", 10},
      {{0, 1}, 8, "4294967", 10},
      {{0xffffffffu, 0xffffffffu}, 21, "18446744073709551615", 20},
  };
  for (const NamedWriter &writer : kWriters) {
    for (const Case &c : cases) {
      std::uint32_t n = static_cast<std::uint32_t>(c.value.size());
      SCOPED_TRACE(::testing::Message() << writer.name << " of " << decimalOf(c.value.data(), n)
                                        << " with textmax " << c.textmax);
      std::vector<char> text(c.textmax + 2, '#');
      EXPECT_EQ(writer.write(c.value.data(), n, text.data(), c.textmax), c.result);
      EXPECT_STREQ(text.data(), c.text);
      // The rest of the buffer was filled with '0' first and ends in a
      // terminator; nothing is written past textmax.
      std::uint32_t written = static_cast<std::uint32_t>(std::strlen(c.text));
      // For 987 with textmax 10 the terminator sits at index 3, indices 4 to 8 must hold '0' and
      // index 9 a second terminator. When the text fills or overflows the buffer this loop has
      // nothing to check.
      for (std::uint32_t i = written + 1; i + 1 < c.textmax; ++i)
        EXPECT_EQ(text[i], '0') << i;
      // Valid because each case has a textmax of at least 1; the zero case is tested separately
      // below.
      EXPECT_EQ(text[c.textmax - 1], '\0');
      EXPECT_EQ(text[c.textmax], '#');

      // Measuring only: null text, or a textmax of 0, writes nothing.
      EXPECT_EQ(writer.write(c.value.data(), n, nullptr, 0), c.result);
      // A null text means measuring even with a nonzero textmax, so the size must not lead to a
      // write.
      EXPECT_EQ(writer.write(c.value.data(), n, nullptr, 7), c.result);
      std::vector<char> untouched(4, '#');
      EXPECT_EQ(writer.write(c.value.data(), n, untouched.data(), 0), c.result);
      EXPECT_EQ(untouched, std::vector<char>(4, '#'));
    }
  }
}

// Values at the edges of byte and decimal lengths: 2^(8k) - 1 needs every
// position the k-byte accumulator has, 10^m - 1 and 10^m the last and first
// of each decimal length.
TEST(DecimalWriting, LengthBoundariesAgainstGmp) {
  mpz_t z;
  mpz_init(z);
  std::vector<char> text;
  // Works on the current z, so callers set z before each call. A failed ASSERT returns only from
  // the lambda, which lets the outer loops finish and z be cleared.
  auto check = [&](const char *what, std::uint32_t index) {
    std::uint32_t n = static_cast<std::uint32_t>((mpz_sizeinbase(z, 2) + 31) / 32);
    std::vector<Digit> a = testing_support::fromMpz(z, n);
    std::string expect = mpzDecimal(z);
    for (const NamedWriter &writer : kWriters) {
      // Exactly the text and its terminator, the tightest buffer that loses nothing. A length
      // estimate that is one too small or too large would show at these boundary values.
      text.assign(expect.size() + 1, '#');
      std::uint32_t length =
          writer.write(a.data(), n, text.data(), static_cast<std::uint32_t>(text.size()));
      ASSERT_EQ(length, expect.size()) << writer.name << " " << what << " " << index;
      ASSERT_EQ(std::string(text.data()), expect) << writer.name << " " << what << " " << index;
    }
  };
#ifdef PERMULEX_SANITIZED
  const std::uint32_t maxBytes = 160;
#else
  const std::uint32_t maxBytes = 500;
#endif
  for (std::uint32_t k = 1; k <= maxBytes; ++k) {
    mpz_ui_pow_ui(z, 256, k);
    mpz_sub_ui(z, z, 1);
    check("256^k - 1, k =", k);
  }
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t m = 1; m <= 60; ++m)
    lengths.push_back(m);
  for (std::uint32_t m : {99u, 100u, 101u, 255u, 256u, 257u, 1000u, 2408u, 3000u})
    lengths.push_back(m);
  // Each m gives two neighbours of different length: for m = 1, 10 has two characters and 9 has
  // one.
  for (std::uint32_t m : lengths) {
    mpz_ui_pow_ui(z, 10, m);
    check("10^m, m =", m);
    mpz_sub_ui(z, z, 1);
    check("10^m - 1, m =", m);
  }
  mpz_clear(z);
}

// ---------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------

TEST(DecimalRoundTrip, AgainstGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(4402);
  std::vector<std::uint32_t> sizes = {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 29, 30, 31, 64, 150, kLargest};
  for (int i = 0; i < 150; ++i)
    sizes.push_back(rng() % 40);
  mpz_t z, back;
  mpz_inits(z, back, nullptr);
  static const char *const blanks[] = {"", " ", "\t", "  \r\n "};
  // Each non-empty trailer starts with a non-digit, so the number ends before it, and "e9" is not
  // taken as an exponent. The digits inside a trailer must not affect the value, though its length
  // does raise the count.
  static const char *const trailers[] = {"", ")", "*12", "+ 987654321 * (5 - 3)", "abc", "e9"};
  for (std::uint32_t n : sizes) {
    std::vector<Digit> a = randomDigits(rng, n);
    toMpz(z, a);
    std::string expect = mpzDecimal(z);
    SCOPED_TRACE(::testing::Message()
                 << "digits " << n << ": " << expect.size() << " decimal digits");

    for (const NamedWriter &writer : kWriters) {
      // Measures first, then sizes the buffer from the answer, the way a caller without a bound
      // would do it.
      std::uint32_t length = writer.write(a.data(), n, nullptr, 0);
      ASSERT_EQ(length, expect.size()) << writer.name;
      std::vector<char> text(length + 2, '#');
      ASSERT_EQ(writer.write(a.data(), n, text.data(), length + 1), length) << writer.name;
      ASSERT_EQ(std::string(text.data()), expect) << writer.name;
      EXPECT_EQ(text[length + 1], '#') << writer.name;
      // A short buffer keeps the leading digits.
      std::uint32_t keep = rng() % (length + 1);
      // The buffer still holds the full text from the previous call, so the comparison passes only
      // if a new terminator is written at index keep.
      ASSERT_EQ(writer.write(a.data(), n, text.data(), keep + 1), length) << writer.name;
      EXPECT_EQ(std::string(text.data()), expect.substr(0, keep)) << writer.name;
    }

    // Read back from decorated text into the evaluator's sizing of
    // floor(L / 8) + 1 digits, L the length of the whole text.
    std::string zeros(rng() % 3 == 0 ? rng() % 20 : 0, '0');
    // Leading zeros leave the value alone but lengthen the text, and so can raise the returned
    // count.
    std::string input = std::string(blanks[rng() % 4]) + zeros + expect;
    std::size_t digitsEnd = input.size();
    input += trailers[rng() % 6];
    std::uint32_t length = static_cast<std::uint32_t>(input.size());
    // Enough for any number in the text: 10^8 is below 2^32, so eight characters fit one digit. A
    // length of 16 gives room 3 and count 2, a length of 17 gives room 3 and count 3.
    std::uint32_t room = length / 8 + 1;
    std::uint32_t wantCount = (length + 7) / 8 < room ? (length + 7) / 8 : room;
    for (const NamedReader &reader : kReaders) {
      std::vector<Digit> digits(room + 1);
      fillJunk(digits.data(), room + 1);
      Digit sentinel = digits[room];
      const char *end = nullptr;
      EXPECT_EQ(reader.read(digits.data(), room, input.c_str(), &end), wantCount) << reader.name;
      EXPECT_EQ(end, input.c_str() + digitsEnd) << reader.name;
      EXPECT_EQ(digits[room], sentinel) << reader.name;
      // Converts all room digits, so any digit above the returned count must have been cleared for
      // the values to match.
      toMpz(back, digits.data(), room);
      EXPECT_EQ(mpz_cmp(back, z), 0) << reader.name;

      // Into too few digits: the value mod 2^(32 * ndigits).
      std::uint32_t small = n / 2;
      // For n of 0 or 1 small is 0, which tests reading with no room at all: the count is 0, yet
      // the end position must still be stored. The extra element keeps the array non-empty.
      std::vector<Digit> cut(small + 1, kJunk);
      std::uint32_t smallCount = (length + 7) / 8 < small ? (length + 7) / 8 : small;
      EXPECT_EQ(reader.read(cut.data(), small, input.c_str(), &end), smallCount) << reader.name;
      EXPECT_EQ(cut[small], kJunk) << reader.name;
      mpz_fdiv_r_2exp(back, z, 32 * small);
      EXPECT_EQ(decimalOf(cut.data(), small), mpzDecimal(back)) << reader.name;
    }
    if (::testing::Test::HasFailure())
      break;
  }
  mpz_clears(z, back, nullptr);
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

TEST(PrintDecimal, PrefixValueSuffix) {
  // Two zero digits must print as a single "0", and so must a count of 0 below.
  const Digit zero[] = {0, 0};
  ::testing::internal::CaptureStdout();
  mpPrintDecimal("", zero, 2, "\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0\n");

  ::testing::internal::CaptureStdout();
  mpPrintDecimal("", zero, 0, "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0");

  const Digit two32[] = {0, 1, 0};
  ::testing::internal::CaptureStdout();
  mpPrintDecimal("2^32=", two32, 3, " %d\n");  // printed as text, not as a format
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "2^32=4294967296 %d\n");

  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(4403);
  for (std::uint32_t n : {1u, 5u, 29u, 30u, 200u}) {
    std::vector<Digit> a = randomDigits(rng, n);
    ::testing::internal::CaptureStdout();
    mpPrintDecimal("[", a.data(), n, "]");
    // Fetching the output also ends the capture, so each print needs a capture of its own.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[" + decimalOf(a.data(), n) + "]") << n;
  }
}

// The bound holds for the longest value of each count (all digits 2^32 - 1)
// and is close for the shortest with a top bit set (2^(32n - 1)); at
// counts where the exact length 9.633 n + 1 comes nearest to it.
TEST(DecimalLengthBound, CoversTheLongestAndIsNearTheShortest) {
  // A count of 0 still prints as "0", and 2 covers that character and a terminator.
  EXPECT_EQ(mpDecimalLengthBound(0), 2u);
  for (std::uint32_t n : {1u, 2u, 3u, 10u, 29u, 30u, 100u, 1000u, 3000u, 20000u}) {
    std::vector<Digit> longest(n, 0xffffffffu);
    std::vector<Digit> shortest(n, 0);
    // Indexing the top digit needs n to be at least 1, which is why 0 is checked separately above.
    shortest[n - 1] = 0x80000000u;
    const std::uint32_t bound = mpDecimalLengthBound(n);
    const std::uint32_t most = mpToDecimalText(longest.data(), n, nullptr, 0);
    const std::uint32_t least = mpToDecimalText(shortest.data(), n, nullptr, 0);
    EXPECT_GE(bound, most) << n;
    // The slack grows by one character per 29 digits. At n = 29 both extremes have 280 characters,
    // so the bound must lie between 280 and 280 + 3 + 1 = 284.
    EXPECT_LE(bound, least + 3 + n / 29) << n;
  }
}

}  // namespace
