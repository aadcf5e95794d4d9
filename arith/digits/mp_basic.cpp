// Digit-array basics: set, copy, measure, compare, add, subtract and shift
// fixed-length arrays of base-2^32 digits, and the layer's scratch storage.
//
// The add and subtract loops are the classical carry and borrow propagation
// (Knuth, TAOCP vol. 2, 4.3.1, Algorithms A and S) in base 2^32, carries
// detected by unsigned wrap-around instead of a double-width sum. Departure:
// both read u[i] and v[i] before storing w[i], which costs nothing and keeps
// a digit of v intact until it is used; the contract still forbids w == v.
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"
#include "platform/platform.h"

namespace {

// Keeps the stores just made to the memory at p: the barrier tells the
// compiler that the memory behind p is read by something it cannot see,
// and the volatile read makes that true, so the stores cannot be dropped as
// dead even when free() follows at once. The one technique of both wipes.
void keepStores(const void *p) {
  __asm__ __volatile__("" : : "r"(p) : "memory");
  (void)*static_cast<const volatile unsigned char *>(p);
}

// The bit shifts proper, 1 <= bits <= 31; callers route shifts of 0 and of
// whole digits elsewhere, so no shift by 32 ever happens. The left shift runs
// upward and the right shift downward, reading b[i] before writing a[i], so
// both work in place.
Digit shiftLeftBits(Digit *a, const Digit *b, std::uint32_t bits, std::uint32_t ndigits) {
  const std::uint32_t back = 32 - bits;
  Digit carry = 0;
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    const Digit digit = b[i];
    a[i] = (digit << bits) | carry;
    carry = digit >> back;
  }
  return carry;
}

Digit shiftRightBits(Digit *a, const Digit *b, std::uint32_t bits, std::uint32_t ndigits) {
  const std::uint32_t back = 32 - bits;
  Digit carry = 0;
  for (std::uint32_t i = ndigits; i-- > 0;) {
    const Digit digit = b[i];
    a[i] = (digit >> bits) | carry;
    carry = digit << back;
  }
  return carry;
}

}  // namespace

void mpSetZero(Digit *a, std::uint32_t ndigits) {
  assert(ndigits == 0 || a != nullptr);
  if (ndigits == 0) {
    return;
  }
  for (std::uint32_t i = ndigits; i-- > 0;) {
    a[i] = 0;
  }
  keepStores(a);  // this is also the wipe before free
}

void mpCopy(Digit *a, const Digit *b, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(a, ndigits, b, ndigits));
  if (a == b) {
    return;
  }
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    a[i] = b[i];
  }
}

void mpSetDigit(Digit *a, Digit d, std::uint32_t ndigits) {
  assert(ndigits >= 1 && a != nullptr);
  for (std::uint32_t i = 1; i < ndigits; ++i) {
    a[i] = 0;
  }
  a[0] = d;
}

std::uint32_t mpSignificantDigits(const Digit *a, std::uint32_t ndigits) {
  std::uint32_t n = ndigits;
  while (n > 0 && a[n - 1] == 0) {
    --n;
  }
  return n;
}

std::uint32_t mpBitLength(const Digit *a, std::uint32_t ndigits) {
  if (a == nullptr || ndigits == 0) {
    return 0;
  }
  const std::uint32_t used = mpSignificantDigits(a, ndigits);
  if (used == 0) {
    return 0;
  }
  const Digit top = a[used - 1];
  std::uint32_t leadingZeros = 0;
  for (Digit mask = 0x80000000u; (top & mask) == 0; mask >>= 1) {
    ++leadingZeros;
  }
  return 32 * used - leadingZeros;
}

int mpCompare(const Digit *a, const Digit *b, std::uint32_t ndigits) {
  for (std::uint32_t i = ndigits; i-- > 0;) {
    if (a[i] != b[i]) {
      return a[i] > b[i] ? 1 : -1;
    }
  }
  return 0;
}

Digit mpAdd(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(w, ndigits, u, ndigits) && mpSameOrDisjoint(w, ndigits, v, ndigits));
  // The carry stays 0 or 1: u[i] + carry wraps only for u[i] = 2^32 - 1 and
  // carry 1, leaving 0, to which v[i] cannot add a second carry. u[i] and
  // v[i] are read before w[i] is written, so w may be u or v.
  Digit carry = 0;
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    const Digit addend = v[i];
    Digit sum = u[i] + carry;
    carry = sum < carry ? 1u : 0u;
    sum += addend;
    if (sum < addend) {
      carry += 1;
    }
    w[i] = sum;
  }
  return carry;
}

Digit mpSubtract(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(w, ndigits, u, ndigits) && mpSameOrDisjoint(w, ndigits, v, ndigits));
  // The borrow stays 0 or 1, by the mirror of mpAdd's argument; w may be u
  // or v, as there.
  Digit borrow = 0;
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    const Digit subtrahend = v[i];
    const Digit minuend = u[i];
    Digit difference = minuend - borrow;
    borrow = difference > minuend ? 1u : 0u;
    if (difference < subtrahend) {
      borrow += 1;
    }
    difference -= subtrahend;
    w[i] = difference;
  }
  return borrow;
}

Digit mpAddDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(w, ndigits, u, ndigits));
  Digit carry = d;
  std::uint32_t i = 0;
  for (; i < ndigits && carry != 0; ++i) {
    const Digit sum = u[i] + carry;
    carry = sum < carry ? 1u : 0u;
    w[i] = sum;
  }
  if (w != u) {
    for (; i < ndigits; ++i)
      w[i] = u[i];
  }
  return carry;
}

Digit mpSubtractDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(w, ndigits, u, ndigits));
  Digit borrow = d;
  std::uint32_t i = 0;
  for (; i < ndigits && borrow != 0; ++i) {
    const Digit digit = u[i];
    w[i] = digit - borrow;
    borrow = digit < borrow ? 1u : 0u;
  }
  if (w != u) {
    for (; i < ndigits; ++i)
      w[i] = u[i];
  }
  return ndigits == 0 ? (d != 0 ? 1u : 0u) : borrow;
}

Digit mpShiftLeft(Digit *a, const Digit *b, std::uint32_t shift, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(a, ndigits, b, ndigits));
  if (ndigits == 0) {
    return 0;
  }
  const std::uint32_t bits = shift % 32;
  if (shift < 32) {
    if (bits == 0) {
      mpCopy(a, b, ndigits);
      return 0;
    }
    return shiftLeftBits(a, b, bits, ndigits);
  }
  const std::uint32_t words = shift / 32;
  if (words > ndigits) {
    mpSetZero(a, ndigits);
    return 0;
  }
  // The source digit that lands just above the top, read before the move
  // can overwrite it when a is b.
  const Digit outgoing = b[ndigits - words];
  // Downward, so that in place every source digit is read before the store
  // at its own index.
  for (std::uint32_t i = ndigits; i-- > 0;) {
    a[i] = i >= words ? b[i - words] : 0;
  }
  if (bits == 0) {
    return outgoing;
  }
  const Digit carry = shiftLeftBits(a, a, bits, ndigits);
  return (outgoing << bits) | carry;
}

Digit mpShiftRight(Digit *a, const Digit *b, std::uint32_t shift, std::uint32_t ndigits) {
  assert(mpSameOrDisjoint(a, ndigits, b, ndigits));
  if (ndigits == 0) {
    return 0;
  }
  const std::uint32_t bits = shift % 32;
  if (shift < 32) {
    if (bits == 0) {
      mpCopy(a, b, ndigits);
      return 0;
    }
    return shiftRightBits(a, b, bits, ndigits);
  }
  const std::uint32_t words = shift / 32;
  if (words > ndigits) {
    mpSetZero(a, ndigits);
    return 0;
  }
  // The source digit just below bit `shift`, read before the move.
  const Digit outgoing = b[words - 1];
  // Upward, the mirror of the left shift's move.
  for (std::uint32_t i = 0; i < ndigits; ++i) {
    a[i] = i < ndigits - words ? b[i + words] : 0;
  }
  if (bits == 0) {
    return outgoing;
  }
  const Digit carry = shiftRightBits(a, a, bits, ndigits);
  return (outgoing >> bits) | carry;
}

namespace {
// 4 MB: two large pages of 2 MB.
const std::size_t largePagesDigits = std::size_t{1} << 20;
}  // namespace

Digit *mpAlloc(std::uint32_t ndigits) {
  const std::size_t count = ndigits == 0 ? 1 : ndigits;
  Digit *a = static_cast<Digit *>(std::calloc(count, sizeof(Digit)));
  if (a == nullptr) {
    qnFatal("mpAlloc: Unable to allocate memory.");
  }
  // Blocks of a few megabytes and more (a long transform's store) in large
  // pages where the system gives them: a fault per 4 KB page cost about a
  // fifth of a 10^7-digit product.
  if (count >= largePagesDigits) {
    platformAdviseLargePages(a, count * sizeof(Digit));
  }
  return a;
}

void mpFree(Digit *a, std::uint32_t ndigits) {
  if (a == nullptr) {
    return;
  }
  mpSetZero(a, ndigits);
  std::free(a);
}

void mpFreeConstants(Digit *a) {
  std::free(a);
}

void mpWipeBytes(void *p, std::uint32_t count) {
  assert(count == 0 || p != nullptr);
  if (count == 0) {
    return;
  }
  unsigned char *bytes = static_cast<unsigned char *>(p);
  for (std::uint32_t i = count; i-- > 0;) {
    bytes[i] = 0;
  }
  keepStores(bytes);
}

void mpFreeBytes(void *p, std::uint32_t count) {
  if (p == nullptr) {
    return;
  }
  mpWipeBytes(p, count);
  std::free(p);
}
