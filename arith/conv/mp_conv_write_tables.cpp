// Writing values below P(8) = 10^2304 by the tables (mp_conv_tables.h),
// exactly and without allocation.
//
// x < P(k+1) = P(k)^2 is split exactly, x = q * P(k) + r, by Barrett's
// division with the table's reciprocal (two products and at most two
// corrections), and q and r are written the same way at level k - 1, down
// to the leaves of mpToDecimalTableLeafLevel; the top of the number is split
// by the largest P(k) not above it, or written as one leaf of at most
// mpToDecimalTopLeafLevel when it is that short. A leaf's chunks come from an
// upper bound of its fraction with no check (see writeLeaf). Every chunk is
// written with all nine of its characters but the leftmost of the number.
#include <cassert>
#include <cstdint>
#include <cstring>

#include "arith/conv/mp_conv_tables.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace conv {

namespace {

const Digit kChunkBase = 1000000000u;  // 10^9 = P(0)
const std::uint32_t kChunkChars = 9;

// The digits "00" to "99", two characters each.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void writePair(char *out, Digit pair) {
  std::memcpy(out, kPairs + 2 * pair, 2);
}

// The nine characters of chunk < 10^9, leading zeros included.
void writeChunk(char *out, Digit chunk) {
  Digit high = chunk / 100000u;  // below 10^4
  Digit low = chunk % 100000u;   // below 10^5
  out[0] = static_cast<char>('0' + high / 1000u);
  Digit highRest = high % 1000u;
  out[1] = static_cast<char>('0' + highRest / 100u);
  writePair(out + 2, highRest % 100u);
  out[4] = static_cast<char>('0' + low / 10000u);
  Digit lowRest = low % 10000u;
  writePair(out + 5, lowRest / 100u);
  writePair(out + 7, lowRest % 100u);
}

// The characters of 0 < chunk < 10^9 without leading zeros; returns their count.
std::uint32_t writeChunkTop(char *out, Digit chunk) {
  char all[kChunkChars];
  writeChunk(all, chunk);
  std::uint32_t skip = 0;
  while (skip < kChunkChars - 1 && all[skip] == '0')
    ++skip;
  std::memcpy(out, all + skip, kChunkChars - skip);
  return kChunkChars - skip;
}

// q (length[k] + 1 digits) and r (length[k] + 1 digits) = x / P(k) for
// x < P(k)^2 of `used` significant digits (used <= 2 length[k]), q and r
// zero above their values; returns q's significant digits. Barrett's
// division (Menezes, van Oorschot, Vanstone, "Handbook of Applied
// Cryptography", 14.42) with mu = floor(B^(2L) / P(k)), L = length[k], the
// table's reciprocal without its guard digits: the estimate
//   qhat = floor(floor(x / B^(L-1)) * mu / B^(L+1))
// lies in [q - 2, q], so r = x - qhat * P(k) lies in [0, 3 P(k)), below
// B^(L+1): it is formed modulo B^(L+1), and at most two subtractions of
// P(k) finish it. `scratch` has 2 length[k] + 4 digits.
std::uint32_t divideByPower(Digit *q, Digit *r, const Digit *x, std::uint32_t used, std::uint32_t k,
                            Digit *scratch) {
  const TableLevel &level = kTableLevels[k];
  const std::uint32_t n = level.length;
  assert(used <= 2 * n);
  mpSetZero(q, n + 1);
  mpSetZero(r, n + 1);
  if (used < n) {
    mpCopy(r, x, used);
    return 0;
  }
  const Digit *mu = tableReciprocal(k) + 2 * kTableGuard;
  const std::uint32_t muDigits = level.muLength - 2 * kTableGuard;
  const std::uint32_t topDigits = used - (n - 1);  // at most n + 1
  Digit *product = scratch;                        // topDigits + muDigits <= 2n + 3
  mpProduct(product, x + (n - 1), topDigits, mu, muDigits);
  const std::uint32_t productDigits = topDigits + muDigits;
  std::uint32_t qDigits =
      productDigits > n + 1 ? mpSignificantDigits(product + n + 1, productDigits - (n + 1)) : 0;
  mpCopy(q, product + n + 1, qDigits);  // qhat <= q < B^(n+1)

  // r = x - qhat * P(k) mod B^(n+1), with P(k) = T * B^zeros.
  const std::uint32_t z = level.zeros;
  mpCopy(r, x, used < n + 1 ? used : n + 1);
  if (qDigits != 0) {
    Digit *back = scratch;  // qDigits + powerLength <= 2n + 1
    mpProduct(back, q, qDigits, tablePower(k), level.powerLength);
    const std::uint32_t backDigits = qDigits + level.powerLength;
    const std::uint32_t keep = n + 1 - z;
    mpSubtractFrom(r + z, keep, back, backDigits < keep ? backDigits : keep);
  }
  std::uint32_t rDigits = mpSignificantDigits(r, n + 1);
  while (atLeastTablePower(r, rDigits, k)) {
    mpSubtractFrom(r + z, n + 1 - z, tablePower(k), level.powerLength);
    rDigits = mpSignificantDigits(r, n + 1);
    mpAddDigitInto(q, n + 1, 1);
  }
  return mpSignificantDigits(q, n + 1);
}

// ---------------------------------------------------------------------------
// Leaves: the chunks of an exact value from its fraction.
//
// For x < P(k) with c = 2^k chunks, Y = x / P(k) in [0, 1) and
// Y * 10^(9j) = x / 10^(9(c-j)), whose integer part ends in chunk j. Any F
// with Y <= F < Y + 10^(-9c) has the same integer parts for j = 1 .. c: the
// fraction of Y * 10^(9j) is b / 10^(9(c-j)) with b < 10^(9(c-j)), so
// F * 10^(9j) stays below that integer part plus (b + 1) / 10^(9(c-j)) <= 1.
// So an upper bound of Y, closer than 10^(-9c), gives every chunk exactly,
// with no check: the trailing zeros of an exact value read as zeros.
//
// F is X / 2^E (X an integer of about E bits): the reciprocal mu + 1 of the
// table gives F = floor(x (mu + 1) / B^(e - p)) + 1 over B^p, within 2 B^-p
// above Y (see leafFraction). Then each chunk is the integer part of
// F * 10^9 = X * 5^9 / 2^(E - 9): X is multiplied by 5^9 < 2^21 and the
// bits above E - 9 are the chunk, so the point moves and nothing is shifted.
// The error F - Y is multiplied by 10^9 with each chunk, and so is the bound
// it must stay under, 10^(-9r) for the r chunks left: the products are
// exact, so the margin is kept. Dropping X's low digit (X / B rounded up,
// E - 32) adds at most 2^-(E-32) to the error; it is done only while
// 2^(E-32) >= 2^7 * 10^(9r) (leafBits), so each drop takes at most 2^-7 of
// the margin, and with at most 48 drops and the start's 2 B^-p <= 1/4 of it
// (p chosen by leafBits(c) too) the error stays below 10^(-9r) throughout.

// At least 7 + log2(10^(9r)) = 7 + 29.897 r bits: 29898 r / 1000 + 8.
std::uint32_t leafBits(std::uint32_t chunks) {
  return 29898u * chunks / 1000u + 8u;
}

// The largest leaf: 32 chunks, fractions of 31 digits (leafBits(32)).
const std::uint32_t kLeafMaxLevel = 5;
const std::uint32_t kLeafMaxDigits = 31;

// X * 5^9 over the digits x[0..n): returns the digit above. The low half of
// each digit product is the Digit product mod 2^32; the high half, below
// 2^21, is the integer part of (double) x[i] * (5^9 / 2^32): x[i] * 5^9 <
// 2^53 is exact in a double, the scaling by 2^-32 is exact, and the
// conversion truncates. The column sum low + high of the digit below +
// carry wraps at most once, so the carry is 0 or 1.
Digit multiplyByFiveNine(Digit *x, std::uint32_t n) {
  const Digit five9 = 1953125u;
  const double scaled = 1953125.0 / 4294967296.0;
  Digit highBefore = 0;
  Digit carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Digit digit = x[i];
    const Digit low = digit * five9;
    const Digit high = static_cast<Digit>(static_cast<double>(digit) * scaled);
    Digit sum = low + highBefore;
    Digit next = sum < low ? 1u : 0u;
    sum += carry;
    next += sum < carry ? 1u : 0u;
    x[i] = sum;
    carry = next;
    highBefore = high;
  }
  return highBefore + carry;
}

// X (digits work[0..p)) = floor(x (m + 1) / B^L) + 1 for x < P(k) of
// `used` digits, L = length[k], m = floor(B^(L+p) / P(k)): the table's
// reciprocal without its low e - L - p digits (e = 2L + 2 kTableGuard, its
// scale), as floor(floor(a / b) / c) = floor(a / (b c)). m + 1 >= B^(L+p) /
// P(k), so x (m + 1) / B^(L+p) lies within x / B^(L+p) < B^-p of Y above
// it; the floor and the 1 add at most one more unit of B^-p. x (m + 1) /
// B^(L+p) < 1 keeps the digits from L + p on zero.
void leafFraction(Digit *work, std::uint32_t p, const Digit *x, std::uint32_t used, std::uint32_t k,
                  Digit *scratch) {
  const TableLevel &level = kTableLevels[k];
  const std::uint32_t n = level.length;
  const std::uint32_t drop = 2 * n + 2 * kTableGuard - n - p;
  assert(p <= n + 2 * kTableGuard);
  const std::uint32_t muDigits = level.muLength - drop;
  Digit *product = scratch;  // used + muDigits + 1 <= n + p + 2
  const std::uint32_t productDigits = used + muDigits;
  mpProduct(product, x, used, tableReciprocal(k) + drop, muDigits);
  product[productDigits] = mpAddInto(product, productDigits, x, used);
  for (std::uint32_t i = 0; i < p; ++i) {
    const std::uint32_t at = n + i;
    work[i] = at <= productDigits ? product[at] : 0;
  }
  mpAddDigitInto(work, p, 1);
  mpSetZero(product, productDigits + 1);
}

// Writes the c = 2^k chunks of x < P(k) (k <= kLeafMaxLevel) from its
// fraction; with `trim`, leading zeros are left out (x not zero) and the
// characters written are returned, else all 9c are.
std::uint32_t writeLeaf(char *out, const Digit *x, std::uint32_t used, std::uint32_t k, bool trim,
                        Digit *scratch) {
  const std::uint32_t chunks = 1u << k;
  std::uint32_t p = (leafBits(chunks) + 31) / 32;
  Digit work[kLeafMaxDigits + 2];
  leafFraction(work, p, x, used, k, scratch);
  Digit *digits = work;  // X = digits[0..n), below 2^bits
  std::uint32_t bits = 32 * p;
  std::uint32_t written = 0;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    const std::uint32_t n = (bits + 31) / 32;
    digits[n] = multiplyByFiveNine(digits, n);
    bits -= 9;
    // The chunk: bits `bits` .. bits + 29 of X * 5^9, at most two digits.
    const std::uint32_t at = bits / 32;
    const std::uint32_t shift = bits % 32;
    Digit chunk = digits[at] >> shift;
    if (shift != 0)
      chunk |= digits[at + 1] << (32 - shift);
    digits[at] &= shift != 0 ? (1u << shift) - 1u : 0u;
    digits[at + 1] = 0;
    if (!trim) {
      writeChunk(out + kChunkChars * c, chunk);
    } else if (written != 0) {
      writeChunk(out + written, chunk);
      written += kChunkChars;
    } else if (chunk != 0) {
      written = writeChunkTop(out, chunk);
    }
    // Drop low digits while the rest keeps the margin (see above).
    const std::uint32_t need = leafBits(chunks - c - 1);
    while (bits >= need + 32) {
      ++digits;
      bits -= 32;
      mpAddDigitInto(digits, (bits + 31) / 32, 1);
    }
  }
  mpSetZero(work, kLeafMaxDigits + 2);
  return trim ? written : kChunkChars * chunks;
}

// The largest value cut into chunks by repeated division by 10^9
// (divideChunk) rather than by leaves and splits: mpToDecimalShortDigits,
// at most this.
const std::uint32_t kShortValueDigits = 32;

// q = floor((high * 2^32 + low) / 10^9) and *r the remainder, for high <
// 10^9 (so q < 2^32). On doubles: the value, below 10^9 * 2^32 < 2^62, is
// rounded to 53 bits (an error below 2^9) and multiplied by the double
// nearest 10^-9 (two more roundings of 2^-53), so the estimate lies within
// 2^9 / 10^9 + 2^32 * 3 * 2^-53 < 2 * 10^-6 of the quotient and its integer
// part is q - 1, q or q + 1. The remainder of that estimate lies in
// [-10^9, 2 * 10^9), within int32 range, and is low - e * 10^9 modulo 2^32
// in Digit arithmetic; one step either way makes it exact.
Digit divideChunk(Digit *r, Digit high, Digit low) {
  const double value = static_cast<double>(high) * 4294967296.0 + static_cast<double>(low);
  Digit q = static_cast<Digit>(value * 1e-9);
  std::int32_t rest = static_cast<std::int32_t>(low - q * kChunkBase);
  if (rest < 0) {
    q -= 1;
    rest += static_cast<std::int32_t>(kChunkBase);
  } else if (rest >= static_cast<std::int32_t>(kChunkBase)) {
    q += 1;
    rest -= static_cast<std::int32_t>(kChunkBase);
  }
  *r = static_cast<Digit>(rest);
  return q;
}

// Writes the non-zero x of at most kShortValueDigits digits without
// leading zeros: chunks from the right by repeated division by 10^9, each
// pass a chain of divideChunk steps from the top digit down.
std::uint32_t writeShortValue(char *out, const Digit *x, std::uint32_t used) {
  Digit work[kShortValueDigits];
  Digit chunks[2 * kShortValueDigits];  // 10^9 > 2^29: at most 32 used / 29 + 1
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < used; ++i)
    work[i] = x[i];
  // Two passes at once while the value is longer than two digits: the
  // second divides each quotient digit of the first as soon as it is made
  // (both run from the top digit down), so the two chains of divideChunk
  // steps overlap. The second pass's remainder is a chunk only when the
  // first left a non-zero quotient. Shorter values take one pass at a time.
  while (used > 2) {
    Digit first = 0;
    Digit second = 0;
    Digit any = 0;
    for (std::uint32_t i = used; i-- > 0;) {
      const Digit quotient = divideChunk(&first, first, work[i]);
      any |= quotient;
      work[i] = divideChunk(&second, second, quotient);
    }
    chunks[count++] = first;
    if (any != 0)
      chunks[count++] = second;
    while (used != 0 && work[used - 1] == 0)
      --used;
  }
  while (used != 0) {
    Digit rest = 0;
    for (std::uint32_t i = used; i-- > 0;)
      work[i] = divideChunk(&rest, rest, work[i]);
    chunks[count++] = rest;
    while (used != 0 && work[used - 1] == 0)
      --used;
  }
  std::uint32_t written = writeChunkTop(out, chunks[count - 1]);
  for (std::uint32_t c = count - 1; c-- > 0;) {
    writeChunk(out + written, chunks[c]);
    written += kChunkChars;
  }
  mpSetZero(work, kShortValueDigits);
  mpSetZero(chunks, 2 * kShortValueDigits);
  return written;
}

// The leaf levels (mp_tune.h), within what the leaves handle.
std::uint32_t tableLeafLevel() {
  return mpCutoffs().mpToDecimalTableLeafLevel < kLeafMaxLevel
             ? mpCutoffs().mpToDecimalTableLeafLevel
             : kLeafMaxLevel;
}
std::uint32_t topLeafLevel() {
  return mpCutoffs().mpToDecimalTopLeafLevel < kLeafMaxLevel ? mpCutoffs().mpToDecimalTopLeafLevel
                                                             : kLeafMaxLevel;
}

// Writes x < P(k) (used significant digits) as exactly 9 * 2^k characters:
// leaves from their fractions, larger values by exact splits.
void writeFixed(char *out, const Digit *x, std::uint32_t used, std::uint32_t k, Digit *scratch) {
  if (used == 0) {
    std::memset(out, '0', kChunkChars << k);
    return;
  }
  if (k == 0) {
    writeChunk(out, x[0]);
    return;
  }
  if (k <= tableLeafLevel()) {
    writeLeaf(out, x, used, k, false, scratch);
    return;
  }
  const std::uint32_t n = kTableLevels[k - 1].length;
  Digit *q = scratch;
  Digit *r = scratch + n + 1;
  Digit *rest = r + n + 1;
  const std::uint32_t qDigits = divideByPower(q, r, x, used, k - 1, rest);
  writeFixed(out, q, qDigits, k - 1, rest);
  writeFixed(out + (kChunkChars << (k - 1)), r, mpSignificantDigits(r, n), k - 1, rest);
}

}  // namespace

std::uint32_t writeTableValue(char *out, const Digit *x, std::uint32_t used, Digit *scratch) {
  assert(used != 0 && used <= kTableValueDigits);
  if (used == 1 && x[0] < kChunkBase)
    return writeChunkTop(out, x[0]);
  if (used <= mpCutoffs().mpToDecimalShortDigits && used <= kShortValueDigits)
    return writeShortValue(out, x, used);
  // A value below P(k) for a k up to kTopLeafLevel is one leaf of 2^k
  // chunks (the least such k: fewer than half of them are leading zeros).
  for (std::uint32_t k = 1; k <= topLeafLevel(); ++k) {
    if (!atLeastTablePower(x, used, k))
      return writeLeaf(out, x, used, k, true, scratch);
  }
  // The largest P(k) at or below x: x < P(k+1) = P(k)^2 keeps the quotient
  // below P(k).
  std::uint32_t k = topLeafLevel();
  while (k + 1 < kTableLevelCount && atLeastTablePower(x, used, k + 1))
    ++k;
  const std::uint32_t n = kTableLevels[k].length;
  Digit *q = scratch;
  Digit *r = scratch + n + 1;
  Digit *rest = r + n + 1;
  const std::uint32_t qDigits = divideByPower(q, r, x, used, k, rest);
  const std::uint32_t written = writeTableValue(out, q, qDigits, rest);
  writeFixed(out + written, r, mpSignificantDigits(r, n), k, rest);
  return written + (kChunkChars << k);
}

void writeTableFixed(char *out, const Digit *x, std::uint32_t used, std::uint32_t level,
                     Digit *scratch) {
  assert(level < kTableLevelCount);
  writeFixed(out, x, used, level, scratch);
}

}  // namespace conv
