// The platform services: the 32-bit integer reading (value, end, range flag)
// against a table of the limits and against GMP on random texts, and the
// bounded case-insensitive comparison, and the stack limit (below the caller,
// within the stack's size, and usable down to a few pages above it).
#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#ifndef _WIN32
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

struct ReadCase {
  const char *text;
  int value;
  std::size_t consumed;  // 0: no number read
  bool outOfRange;
};

void expectRead(const std::string &text, int value, std::size_t consumed, bool outOfRange) {
  SCOPED_TRACE("text [" + text + "]");
  const char *end = nullptr;
  bool flag = !outOfRange;
  int got = platformReadInt32(text.c_str(), &end, &flag);
  EXPECT_EQ(got, value);
  EXPECT_EQ(static_cast<std::size_t>(end - text.c_str()), consumed);
  EXPECT_EQ(flag, outOfRange);
}

TEST(ReadInt32, LimitsSignsAndWhiteSpace) {
  const ReadCase cases[] = {
      {"0", 0, 1, false},
      {"12abc", 12, 2, false},
      {"+7)", 7, 2, false},
      {"-0", 0, 2, false},
      {" \t\n\v\f\r5", 5, 7, false},
      {"2147483647", INT_MAX, 10, false},
      {"-2147483648", INT_MIN, 11, false},
      {"00000000000000000000002147483647", INT_MAX, 32, false},
      // Just outside the 32-bit range, outside a 64-bit long's, and far out:
      // saturated, flagged, and every digit consumed.
      {"2147483648", INT_MAX, 10, true},
      {"-2147483649", INT_MIN, 11, true},
      {"4294967296", INT_MAX, 10, true},
      {"9223372036854775807", INT_MAX, 19, true},
      {"9223372036854775808", INT_MAX, 19, true},
      {"-9223372036854775809", INT_MIN, 20, true},
      {"99999999999999999999999999999,1", INT_MAX, 29, true},
      // No number: the end stays at the text, the flag clear.
      {"", 0, 0, false},
      {"x", 0, 0, false},
      {"-", 0, 0, false},
      {"+ 5", 0, 0, false},
      {"  )", 0, 0, false},
      {"--5", 0, 0, false},
  };
  for (const ReadCase &c : cases)
    expectRead(c.text, c.value, c.consumed, c.outOfRange);
}

TEST(ReadInt32, RandomTextsAgainstGmp) {
  std::mt19937 rng = testing_support::makeRng(0x9a7f);
  SCOPED_TRACE(testing_support::seedNote());
  mpz_t z;
  mpz_init(z);
  const std::uint32_t count = 4000 * testing_support::testScale();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string digits = std::to_string(1 + rng() % 9);
    std::uint32_t length = rng() % 24;
    // Near the limits more often: ten digits starting 214748364.
    if (rng() % 3 == 0) {
      digits = "214748364" + std::to_string(rng() % 10);
      length = 0;
    }
    for (std::uint32_t k = 0; k < length; ++k)
      digits += static_cast<char>('0' + rng() % 10);
    bool negative = rng() % 2 == 0;
    std::string text = (negative ? "-" : "") + digits + ")";
    mpz_set_str(z, digits.c_str(), 10);
    if (negative)
      mpz_neg(z, z);
    bool outOfRange = mpz_cmp_si(z, INT_MAX) > 0 || mpz_cmp_si(z, INT_MIN) < 0;
    int value = mpz_sgn(z) > 0 ? INT_MAX : INT_MIN;
    if (!outOfRange)
      value = static_cast<int>(mpz_get_si(z));
    expectRead(text, value, text.size() - 1, outOfRange);
    if (testing::Test::HasFailure())
      break;
  }
  mpz_clear(z);
}

TEST(CompareIgnoringCase, AsciiLettersOnlyWithinTheBound) {
  struct Case {
    const char *a;
    const char *b;
    std::size_t length;
    bool equal;
  };
  const Case cases[] = {
      {"FaCtOrIaL(", "factorial", 9, true},
      {"factorial", "factoriam", 9, false},
      {"factoriaM", "factorial", 8, true},  // the bound
      {"anything", "else", 0, true},
      {"ab\0x", "AB\0y", 4, true},  // a NUL in both ends it
      {"ab", "abc", 3, false},      // a NUL in one only
      // Bytes 0x20 apart that are not letters, and bytes beyond ASCII.
      {"[", "{", 1, false},
      {"@", "`", 1, false},
      {"\xc9", "\xe9", 1, false},
      {"Z", "z", 1, true},
      {"A", "a", 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.length));
    EXPECT_EQ(platformCompareIgnoringCase(c.a, c.b, c.length) == 0, c.equal);
  }
}

std::uintptr_t framePosition() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Descends in frames of about a kilobyte until one lies within `margin`
// bytes of limit, writing every frame; returns the levels descended. A
// limit above the stack's real end would crash here.
[[gnu::noinline]] unsigned descendTo(std::uintptr_t limit, std::uintptr_t margin) {
  volatile char frame[1000];
  for (std::size_t i = 0; i < sizeof frame; i += 64)
    frame[i] = static_cast<char>(i);
  if (framePosition() - limit < margin)
    return 0;
  unsigned below = descendTo(limit, margin);
  return below + 1 + static_cast<unsigned>(frame[0]);  // keeps the frame in use
}

// What the limit must satisfy in a thread whose stack is `size` bytes
// (0: unknown): above it lies the caller, within `size`, and all of it down
// to 32 KB above the limit can be used.
void expectUsableStack(std::uintptr_t size) {
  std::uintptr_t limit = platformStackLimit();
  ASSERT_NE(limit, 0u);
  std::uintptr_t here = framePosition();
  ASSERT_LT(limit, here);
  if (size != 0) {
    EXPECT_LE(here - limit, size);
    EXPECT_GE(here - limit, size / 2);
  }
  EXPECT_GT(descendTo(limit, 32 * 1024), 0u);
}

TEST(StackLimit, TheMainThreadsStackIsUsableDownToIt) {
  std::uintptr_t size = 0;
#ifndef _WIN32
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY)
    size = static_cast<std::uintptr_t>(limit.rlim_cur);
#endif
  expectUsableStack(size);
}

// The estimate from the strings at the stack's top is the true limit or a
// little above it (never below, which would promise stack that is not
// there). gtest's main keeps argv to itself; the environment's strings lie
// above the arguments', so they alone give the top when there are any.
TEST(StackLimit, TheFirstThreadsEstimateIsAtOrJustAboveTheLimit) {
  std::uintptr_t limit = platformStackLimit();
  std::uintptr_t estimate = platformFirstThreadStackLimit(0, nullptr);
#ifndef _WIN32
  struct rlimit rlimit;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &rlimit), 0);
  if (rlimit.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(estimate, 0u);
    return;
  }
  if (environ == nullptr || environ[0] == nullptr)
    GTEST_SKIP() << "no environment strings to find the stack's top by";
  EXPECT_GE(estimate, limit);
  EXPECT_LE(estimate - limit, 3u * 4096);
#else
  EXPECT_EQ(estimate, limit);
#endif
}

#ifndef _WIN32
void *checkThreadStack(void *size) {
  expectUsableStack(*static_cast<std::uintptr_t *>(size));
  return nullptr;
}

TEST(StackLimit, AThreadsOwnStackOfAnySize) {
  for (std::uintptr_t size : {std::uintptr_t{256} << 10, std::uintptr_t{1} << 20}) {
    SCOPED_TRACE("stack of " + std::to_string(size) + " bytes");
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(size)), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, checkThreadStack, &size), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
  }
}
#endif

}  // namespace
