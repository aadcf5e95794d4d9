// The integer object: creation, resizing (exact growth, never shrinking,
// zeroing of the digits taken into use), copy, set, trim, release, and the
// fatal allocation path, run for real in child processes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "arith/object/qn.h"
#include "tests/support/test_support.h"

#ifdef PERMULEX_SANITIZED
// Under AddressSanitizer an address-space limit cannot be used (the shadow
// memory alone exceeds any sensible limit). Requests above 3 GiB fail there
// instead, returning null as a failed malloc does, which reaches the same
// fatal paths.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=3072";
}
#endif

namespace {

const Digit kJunk = 0xdeadbeefu;

// An object with `count` digits in use taken from `digits`, capacity
// `capacity`, and junk in every digit above the count.
QnInt *makeObject(const std::vector<Digit> &digits, std::uint32_t capacity) {
  QnInt *b = qnNew();
  qn_resize(b, capacity);
  for (std::uint32_t i = 0; i < capacity; ++i)
    b->digits[i] = kJunk;
  for (std::uint32_t i = 0; i < digits.size(); ++i)
    b->digits[i] = digits[i];
  b->ndigits = static_cast<std::uint32_t>(digits.size());
  return b;
}

std::vector<Digit> held(const QnInt *b, std::uint32_t count) {
  return std::vector<Digit>(b->digits, b->digits + count);
}

TEST(QnObject, NewObjectIsZeroWithOneDigit) {
  QnInt *b = qnNew();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->digits, nullptr);
  EXPECT_EQ(b->ndigits, 0u);
  EXPECT_EQ(b->maxdigits, 1u);
  EXPECT_EQ(b->digits[0], 0u);
  qnFree(&b);
  EXPECT_EQ(b, nullptr);
}

TEST(QnObject, FreeOfNullHandleOnlyClearsIt) {
  QnInt *b = nullptr;
  qnFree(&b);
  EXPECT_EQ(b, nullptr);
}

struct ResizeCase {
  const char *what;
  std::vector<Digit> digits;  // digits in use before
  std::uint32_t capacity;     // capacity before
  std::uint32_t n;            // qn_resize(b, n)
  std::uint32_t countAfter;
  std::uint32_t capacityAfter;
  std::vector<Digit> heldAfter;  // digits 0 .. max(n, count) - 1 afterwards
  bool sameStorage;
};

TEST(QnObject, ResizeTable) {
  const ResizeCase cases[] = {
      {"equal to the count", {1, 2, 3}, 5, 3, 3, 5, {1, 2, 3}, true},
      {"shrink zeroes the dropped digits", {1, 2, 3, 4}, 4, 2, 2, 4, {1, 2, 0, 0}, true},
      {"shrink to nothing", {9, 8}, 3, 0, 0, 3, {0, 0}, true},
      {"widen within the capacity", {7}, 5, 3, 1, 5, {7, 0, 0}, true},
      {"grow to exactly n", {5, 6}, 2, 6, 2, 6, {5, 6, 0, 0, 0, 0}, false},
      {"grow from count 0", {}, 1, 4, 0, 4, {0, 0, 0, 0}, false},
      {"n 0 on count 0", {}, 1, 0, 0, 1, {}, true},
  };
  for (const ResizeCase &c : cases) {
    SCOPED_TRACE(c.what);
    QnInt *b = makeObject(c.digits, c.capacity);
    Digit *before = b->digits;
    EXPECT_EQ(qn_resize(b, c.n), 0);
    EXPECT_EQ(b->ndigits, c.countAfter);
    EXPECT_EQ(b->maxdigits, c.capacityAfter);
    EXPECT_EQ(held(b, static_cast<std::uint32_t>(c.heldAfter.size())), c.heldAfter);
    EXPECT_EQ(b->digits == before, c.sameStorage);
    // Digits beyond both the old count and n are not touched by a
    // resize within the capacity.
    if (c.sameStorage) {
      std::uint32_t top = c.n > c.digits.size() ? c.n : static_cast<std::uint32_t>(c.digits.size());
      for (std::uint32_t i = top; i < c.capacity; ++i)
        EXPECT_EQ(b->digits[i], kJunk) << i;
    }
    qnFree(&b);
  }
}

TEST(QnObject, CapacityNeverShrinksAndGrowsExactly) {
  QnInt *b = qnNew();
  const std::uint32_t steps[] = {3, 1, 10, 2, 11, 0, 11, 40};
  std::uint32_t capacity = 1;
  for (std::uint32_t n : steps) {
    qn_resize(b, n);
    if (n > capacity)
      capacity = n;
    EXPECT_EQ(b->maxdigits, capacity) << "after qn_resize to " << n;
    b->ndigits = n;  // take the widened digits into use, as a caller would
    for (std::uint32_t i = 0; i < n; ++i)
      b->digits[i] = i + 1;
  }
  // The last growth copied the old digits; the new ones read as zero.
  qn_resize(b, 50);
  EXPECT_EQ(b->maxdigits, 50u);
  for (std::uint32_t i = 0; i < 40; ++i)
    EXPECT_EQ(b->digits[i], i + 1);
  for (std::uint32_t i = 40; i < 50; ++i)
    EXPECT_EQ(b->digits[i], 0u);
  qnFree(&b);
}

TEST(QnObject, SetDigit) {
  QnInt *b = makeObject({4, 5, 6, 7, 8}, 6);
  qnSetDigit(b, 7);
  EXPECT_EQ(b->ndigits, 1u);
  EXPECT_EQ(held(b, 5), (std::vector<Digit>{7, 0, 0, 0, 0}));
  EXPECT_EQ(b->maxdigits, 6u);
  qnSetDigit(b, 0);
  EXPECT_EQ(b->ndigits, 0u);
  EXPECT_EQ(b->digits[0], 0u);
  qnSetDigit(b, 0xffffffffu);
  EXPECT_EQ(b->ndigits, 1u);
  EXPECT_EQ(b->digits[0], 0xffffffffu);
  qnFree(&b);

  QnInt *fresh = qnNew();
  qnSetDigit(fresh, 42);
  EXPECT_EQ(fresh->ndigits, 1u);
  EXPECT_EQ(fresh->maxdigits, 1u);
  EXPECT_EQ(fresh->digits[0], 42u);
  qnFree(&fresh);
}

TEST(QnObject, SetZeroWipesTheWholeCapacity) {
  QnInt *b = makeObject({1, 2}, 7);  // digits 2 .. 6 hold junk
  qnSetZero(b);
  EXPECT_EQ(b->ndigits, 0u);
  EXPECT_EQ(b->maxdigits, 7u);
  EXPECT_EQ(held(b, 7), std::vector<Digit>(7, 0));
  qnFree(&b);
}

TEST(QnObject, CopyKeepsTheCountWithHighZeroDigits) {
  QnInt *b = makeObject({11, 12, 13, 14}, 4);

  QnInt *zero = makeObject({}, 3);
  qnCopy(b, zero);
  EXPECT_EQ(b->ndigits, 0u);
  EXPECT_EQ(held(b, 4), std::vector<Digit>(4, 0));  // truncation zeroed them
  EXPECT_EQ(b->maxdigits, 4u);

  QnInt *a = makeObject({9, 8, 0}, 5);
  qnCopy(b, a);
  EXPECT_EQ(b->ndigits, 3u);
  EXPECT_EQ(held(b, 3), (std::vector<Digit>{9, 8, 0}));
  EXPECT_EQ(a->ndigits, 3u);

  QnInt *small = qnNew();  // capacity 1: grows to exactly a's count
  qnCopy(small, a);
  EXPECT_EQ(small->maxdigits, 3u);
  EXPECT_EQ(small->ndigits, 3u);
  EXPECT_EQ(held(small, 3), (std::vector<Digit>{9, 8, 0}));

  qnCopy(a, a);
  EXPECT_EQ(a->ndigits, 3u);
  EXPECT_EQ(held(a, 3), (std::vector<Digit>{9, 8, 0}));
  EXPECT_EQ(a->maxdigits, 5u);

  qnFree(&b);
  qnFree(&zero);
  qnFree(&a);
  qnFree(&small);
}

TEST(QnObject, TrimTable) {
  struct Case {
    std::vector<Digit> digits;
    std::uint32_t n;
    std::uint32_t count;
  };
  const Case cases[] = {
      {{5, 0, 9, 0}, 4, 3}, {{0, 0, 0, 0}, 4, 0},
      {{5, 0, 9, 0}, 0, 0}, {{5, 0, 9, 7}, 2, 1},  // only digits below n count
      {{0, 0, 0, 1}, 4, 4},
  };
  for (const Case &c : cases) {
    QnInt *b = makeObject(c.digits, static_cast<std::uint32_t>(c.digits.size()));
    qnTrim(b, c.n);
    EXPECT_EQ(b->ndigits, c.count) << "n " << c.n;
    EXPECT_EQ(held(b, static_cast<std::uint32_t>(c.digits.size())), c.digits);
    qnFree(&b);
  }
}

// ---------------------------------------------------------------------------
// The fatal path. Each statement runs in a forked child whose address space
// is limited, so that a large request really fails; the parent checks exit
// status 1 and the exact single line on standard error.
// ---------------------------------------------------------------------------

// The address space in use now plus some room, so that the child still runs
// but no request of gigabytes can be granted.
void limitAddressSpace(std::size_t room) {
#ifdef PERMULEX_SANITIZED
  (void)room;  // the allocator options above make large requests fail
#else
  unsigned long pages = 0;
  std::FILE *statm = std::fopen("/proc/self/statm", "r");
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  struct rlimit rl = {limit, limit};
  if (setrlimit(RLIMIT_AS, &rl) != 0)
    std::_Exit(3);
#endif
}

const std::size_t kRoom = std::size_t{256} << 20;

// The message must be a whole line and the last output. Under the sanitizer
// the allocator first prints a warning line of its own about the refused
// request, so there the line need not be the first.
#ifdef PERMULEX_SANITIZED
#define LINE_START "(^|\n)"
#else
#define LINE_START "^"
#endif

void growBeyondMemory() {
  QnInt *b = qnNew();
  qnSetDigit(b, 123);
  limitAddressSpace(kRoom);
  qn_resize(b, 0xffffffffu);  // 16 GiB
  std::_Exit(2);              // not reached when the request fails
}

TEST(QnObjectDeathTest, FatalLineAndStatus) {
  EXPECT_EXIT(qnFatal("qn_resize: Failed to realloc memory."), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: qn_resize: Failed to realloc memory\\.\n$");
  EXPECT_EXIT(qnFatal("anything"), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: anything\n$");
}

TEST(QnObjectDeathTest, ResizeFailureIsFatal) {
  EXPECT_EXIT(growBeyondMemory(), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: qn_resize: Failed to realloc memory\\.\n$");
}

// Asks for 2^32 - 1 digits, or bytes with `bytes`: beyond the limit either way.
void allocateBeyondMemory(bool bytes) {
  limitAddressSpace(kRoom);
  if (bytes) {
    ALLOC_BYTES(0xffffffffu);
  } else {
    mpAlloc(0xffffffffu);
  }
  std::_Exit(2);  // not reached when the request fails
}

TEST(QnObjectDeathTest, DigitArrayAllocationFailureIsFatal) {
  EXPECT_EXIT(allocateBeyondMemory(false), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: mpAlloc: Unable to allocate memory\\.\n$");
}

TEST(QnObjectDeathTest, ByteBufferAllocationFailureIsFatal) {
  EXPECT_EXIT(allocateBeyondMemory(true), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: ALLOC_BYTES: Unable to allocate memory\\.\n$");
}

#ifndef PERMULEX_SANITIZED
// Uses up the heap below a tight limit, so that even the small record of
// qnNew cannot be had.
void newWithoutMemory() {
  limitAddressSpace(std::size_t{16} << 20);
  for (std::size_t size = std::size_t{1} << 30; size != 0; size /= 2) {
    // Through a volatile pointer, so the compiler keeps every request.
    void *volatile held = nullptr;
    do {
      held = std::malloc(size);
    } while (held != nullptr);
  }
  qnNew();
  std::_Exit(2);
}

TEST(QnObjectDeathTest, RecordAllocationFailureIsFatal) {
  EXPECT_EXIT(newWithoutMemory(), ::testing::ExitedWithCode(1),
              LINE_START "Quindle Error: qnNew: Failed to calloc memory\\.\n$");
}
#endif

}  // namespace
