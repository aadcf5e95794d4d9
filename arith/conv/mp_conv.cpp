// Conversions between digit arrays, big-endian byte strings and decimal text.
//
// Decimal text goes through a byte string both ways, so no digit-array
// multiplication or division is needed:
//   reading  accumulates the decimal digits into a big-endian base-256
//            accumulator (times 10 plus the digit, over all its bytes) and
//            packs the bytes into digits;
//   writing  unpacks the digits into bytes and accumulates the bytes, most
//            significant first, into a base-10 accumulator of one decimal
//            digit per byte (times 256 plus the byte, over all positions).
// Both are quadratic in the length of the number. Every scratch buffer is
// sized once from the input and never grows; each is wiped, last byte first,
// before it is freed. These are the paths for small values and the
// reference for the divide-and-conquer conversions (mp_conv_write.cpp,
// mp_conv_read.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"

bool mpIsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

namespace {

// ceil(k * 2.40824) exactly, in 32-bit arithmetic. 2.40824 = log10(256)
// rounded up at the fifth decimal, so the result is never below the number
// of decimal digits of a k-byte value. With k = 100000 h + l the product is
// 240824 h + 2 l + 40824 l / 100000, and 40824 l stays below 2^32.
std::uint32_t decimalPositions(std::uint32_t k) {
  std::uint32_t high = k / 100000u;
  std::uint32_t low = k % 100000u;
  return high * 240824u + 2u * low + (low * 40824u + 99999u) / 100000u;
}

}  // namespace

unsigned char *ALLOC_BYTES(std::uint32_t count) {
  // calloc(0, 1) may legitimately return null; ask for one byte instead so
  // that null always means failure.
  void *p = std::calloc(count != 0 ? count : 1, 1);
  if (p == nullptr)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  return static_cast<unsigned char *>(p);
}

// 32 * ndigits * log10(2) + 1 < 9.64 * ndigits + 1 <= 9 * ndigits +
// 2 * ndigits / 3 + 2, from the count because the bit count of 2^27 digits
// or more wraps. Above the limit 10 * ndigits + 16 would not fit 32 bits.
std::uint32_t mpDecimalLengthBound(std::uint32_t ndigits) {
  if (ndigits > 0xfffffff0u / 10)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  return 9 * ndigits + 2 * ndigits / 3 + 2;
}

std::uint32_t mpFromBytes(Digit *a, std::uint32_t ndigits, const unsigned char *bytes,
                          std::uint32_t nbytes) {
  mpSetZero(a, ndigits);
  std::uint32_t left = nbytes;
  std::uint32_t stored = 0;
  while (left != 0 && stored < ndigits) {
    Digit digit = 0;
    for (std::uint32_t shift = 0; shift < 32 && left != 0; shift += 8) {
      digit |= static_cast<Digit>(bytes[--left]) << shift;
    }
    a[stored++] = digit;
  }
  return stored;
}

std::uint32_t mpToBytes(const Digit *a, std::uint32_t ndigits, unsigned char *bytes,
                        std::uint32_t nbytes) {
  std::uint32_t bits = mpBitLength(a, ndigits);
  std::uint32_t significant = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  std::uint32_t left = nbytes;
  for (std::uint32_t i = 0; i < ndigits && left != 0; ++i) {
    for (std::uint32_t shift = 0; shift < 32 && left != 0; shift += 8) {
      bytes[--left] = static_cast<unsigned char>(a[i] >> shift);
    }
  }
  while (left != 0)
    bytes[--left] = 0;
  return significant;
}

std::uint32_t mpFromDecimalTextBytes(Digit *a, std::uint32_t ndigits, const char *text,
                                     const char **end) {
  mpSetZero(a, ndigits);
  if (end != nullptr)
    *end = text;
  if (text == nullptr || *text == '\0')
    return 0;

  const char *cursor = text;
  while (mpIsBlank(*cursor))
    ++cursor;
  const char *digitsStart = cursor;
  while (*cursor >= '0' && *cursor <= '9')
    ++cursor;
  if (cursor == digitsStart)
    return 0;
  std::uint32_t digits = static_cast<std::uint32_t>(cursor - digitsStart);

  // The accumulator is sized from the digits present, not from the whole
  // rest of the text: a literal early in a long expression would otherwise
  // cost the length of the expression for every one of its digits.
  // ceil(digits / 2) bytes hold any number of `digits` decimal digits
  // (10^digits <= 256^ceil(digits/2), as 100 <= 256), so the carry out of
  // the top byte is always zero. Only the `used` low bytes can be non-zero,
  // so each step multiplies those and extends them by the carry.
  std::uint32_t nbytes = digits / 2 + (digits % 2);
  unsigned char *accumulator = ALLOC_BYTES(nbytes);
  std::uint32_t used = 0;
  for (const char *p = digitsStart; p != cursor; ++p) {
    std::uint32_t carry = static_cast<std::uint32_t>(*p - '0');
    std::uint32_t i = nbytes;
    for (; i-- > nbytes - used;) {
      std::uint32_t t = accumulator[i] * 10u + carry;
      accumulator[i] = static_cast<unsigned char>(t & 0xffu);
      carry = t >> 8;
    }
    if (carry != 0) {
      accumulator[nbytes - 1 - used] = static_cast<unsigned char>(carry);
      ++used;
    }
  }

  mpFromBytes(a, ndigits, accumulator, nbytes);
  if (end != nullptr)
    *end = cursor;
  mpFreeBytes(accumulator, nbytes);
  // The count still comes from the length of the whole text.
  return mpDecimalTextCount(text, cursor, ndigits);
}

std::uint32_t mpToDecimalTextBytes(const Digit *a, std::uint32_t ndigits, char *text,
                                   std::uint32_t textmax) {
  bool writing = text != nullptr && textmax != 0;
  if (writing) {
    std::memset(text, '0', textmax - 1);
    text[textmax - 1] = '\0';
  }
  if (mpSignificantDigits(a, ndigits) == 0) {
    if (writing && textmax >= 2)
      text[1] = '\0';
    return 1;
  }

  std::uint32_t nbytes = 4 * ndigits;
  unsigned char *bytes = ALLOC_BYTES(nbytes);
  std::uint32_t significant = mpToBytes(a, ndigits, bytes, nbytes);

  std::uint32_t positions = decimalPositions(significant);
  unsigned char *decimal = ALLOC_BYTES(positions);
  // All nbytes bytes go in, the leading zero bytes too. The carry stays
  // below 256 (t <= 255 + 9 * 256), and what is left after position 0 is
  // zero because `positions` decimal digits hold any k-byte value.
  for (std::uint32_t b = 0; b < nbytes; ++b) {
    std::uint32_t t = bytes[b];
    for (std::uint32_t p = positions; p-- > 0;) {
      t += decimal[p] * 256u;
      decimal[p] = static_cast<unsigned char>(t % 10u);
      t /= 10u;
    }
  }

  std::uint32_t first = 0;
  while (decimal[first] == 0)
    ++first;
  std::uint32_t length = positions - first;

  if (writing) {
    std::uint32_t keep = length < textmax - 1 ? length : textmax - 1;
    for (std::uint32_t i = 0; i < keep; ++i) {
      text[i] = static_cast<char>('0' + decimal[first + i]);
    }
    text[keep] = '\0';
  }
  mpFreeBytes(bytes, nbytes);
  mpFreeBytes(decimal, positions);
  return length;
}

// The choice of method for each conversion, by the size of the number:
// the byte-string algorithms above below the cutoffs (mp_tune.h), divide
// and conquer (mp_conv_write.cpp, mp_conv_read.cpp) from them on. Both give the same text,
// counts and end positions.

MpDecimalMethod mpChooseWriting(std::uint32_t significant) {
  return significant >= mpCutoffs().mpToDecimalRecursiveCutoff ? mpDecimalRecursive
                                                               : mpDecimalBytes;
}

MpDecimalMethod mpChooseReading(std::uint32_t chars) {
  return chars >= mpCutoffs().mpFromDecimalRecursiveCutoff ? mpDecimalRecursive : mpDecimalBytes;
}

std::uint32_t mpFromDecimalText(Digit *a, std::uint32_t ndigits, const char *text,
                                const char **end) {
  const char *digitsStart = text;
  std::uint32_t digits = 0;
  if (text != nullptr) {
    while (mpIsBlank(*digitsStart))
      ++digitsStart;
    while (digitsStart[digits] >= '0' && digitsStart[digits] <= '9')
      ++digits;
  }
  std::uint32_t count = 0;
  switch (mpChooseReading(digits)) {
    case mpDecimalBytes:
      count = mpFromDecimalTextBytes(a, ndigits, text, end);
      break;
    case mpDecimalRecursive:
      // The digits are found already; no digit is read twice.
      mpFromDecimalDigits(a, ndigits, digitsStart, digits);
      if (end != nullptr)
        *end = digits != 0 ? digitsStart + digits : text;
      count = digits != 0 ? mpDecimalTextCount(text, digitsStart + digits, ndigits) : 0;
      break;
  }
  return count;
}

std::uint32_t mpToDecimalText(const Digit *a, std::uint32_t ndigits, char *text,
                              std::uint32_t textmax) {
  std::uint32_t length = 0;
  switch (mpChooseWriting(mpSignificantDigits(a, ndigits))) {
    case mpDecimalBytes:
      length = mpToDecimalTextBytes(a, ndigits, text, textmax);
      break;
    case mpDecimalRecursive:
      length = mpToDecimalTextRecursive(a, ndigits, text, textmax);
      break;
  }
  return length;
}

void mpPrintDecimal(const char *prefix, const Digit *a, std::uint32_t ndigits, const char *suffix) {
  switch (mpChooseWriting(mpSignificantDigits(a, ndigits))) {
    case mpDecimalBytes:
      break;
    case mpDecimalRecursive:
      // A large value is converted once, into a buffer sized from its
      // digit count; the output is the same.
      mpPrintDecimalRecursive(prefix, a, ndigits, suffix);
      return;
  }
  // Measuring first and converting a second time into a buffer of the
  // exact size costs a second conversion but never grows a buffer.
  std::uint32_t length = mpToDecimalText(a, ndigits, nullptr, 0);
  unsigned char *buffer = ALLOC_BYTES(length + 1);
  mpToDecimalText(a, ndigits, reinterpret_cast<char *>(buffer), length + 1);
  std::printf("%s", prefix != nullptr ? prefix : "");
  std::printf("%s", reinterpret_cast<char *>(buffer));
  std::printf("%s", suffix != nullptr ? suffix : "");
  mpFreeBytes(buffer, length + 1);
}
