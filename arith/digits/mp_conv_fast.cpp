// Divide-and-conquer conversion between digit arrays and decimal text.
//
// Both directions work with the powers P(k) = 10^(9 * 2^k), computed once per
// conversion by repeated squaring (P(0) = 10^9, P(k+1) = P(k)^2).
//
// Writing (the classic subquadratic radix conversion, see e.g. Knuth, TAOCP
// vol. 2, 4.4, and Brent and Zimmermann, "Modern Computer Arithmetic", 1.7):
// a value x < P(k) is exactly 9 * 2^k decimal characters, leading zeros
// included; splitting x = q * P(k-1) + r gives two halves of 9 * 2^(k-1)
// characters each, q on the left. Small nodes are written by repeated
// mpDivideDigit by 10^9, one base-10^9 chunk at a time from the right. Every
// chunk is written with all nine of its characters; only the leftmost chunk
// of the whole number drops its leading zeros (forgetting that is what prints
// 10^9 as "1" followed by too few zeros). The top of the number is split by
// the largest P(k) not above it, so only the leftmost part has variable
// length.
//
// Reading is the mirror image: a run of c digits is split into a high part
// and a low part of 9 * 2^k digits (the largest such length below c), and
// the value is high * P(k) + low; short runs are read nine characters at a
// time as high * 10^9 + chunk.
//
// Every division is by a power, through its reciprocal (computed once per
// power and conversion, each from the one before by a square and a Newton
// step) and Barrett's two products (mpDivideByReciprocal); the products are mpProduct, so with a
// subquadratic product both directions are subquadratic. The contracts are
// those of the byte-string conversions in mp_conv.cpp, which stay the path
// for small values and the reference the tests compare with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"

// The cutoffs (mp_tune.h), measured on this kind of machine with a timing
// program that converts random values of each size by both paths (-O3,
// one core; taskset -c 1 build/calibrate/bench/calibrate <name> measures
// each again, after cmake --workflow --preset calibrate):
//  - writing: the byte-string path takes 0.21, 0.46, 0.83, 1.37 us for 1 to
//    4 digits, this one 0.49, 0.57, 0.75, 0.82 us; from 3 digits on this
//    one is faster, and 5 times faster at 16 digits.
//  - leaves: writing values of 47,000 and 300,000 digits with leaves of
//    4 to 64 digits; 32 (nodes below P(6), about 30 digits) was at or near
//    the best for both. The costs are flat within 15% over the range.
//  - reading: the byte-string path wins up to about 30 characters (0.24
//    against 0.42 us at 20, even at 30), loses from there on.
//  - reading leaves of 45 to 1440 characters differ by less than 20% at
//    456,000 and 3,000,000 characters; 360 was among the best at both.
namespace {

const Digit kChunkBase = 1000000000u;  // 10^9, the largest power of ten in a Digit
const std::uint32_t kChunkChars = 9;
const std::uint32_t kMaxLevels = 32;
// Guard digits of the scaled reciprocals: enough that the square of one is a
// good enough start for the next (see scaledReciprocal).
const std::uint32_t kGuard = 3;

// P(0) .. P(levels - 1), each trimmed to its significant digits, and the
// scaled reciprocals of those needed so far.
struct PowerTable {
  Digit *power[kMaxLevels];
  std::uint32_t length[kMaxLevels];     // significant digits of power[k]
  std::uint32_t allocated[kMaxLevels];  // digits allocated for power[k]
  // scaled[k]: within a few units of floor(2^(32(2 length[k] + 2 kGuard)) / power[k]),
  // length[k] + 2 kGuard + 2 digits, or null while not yet needed.
  Digit *scaled[kMaxLevels];
  std::uint32_t levels;
};

void startPowers(PowerTable *table) {
  for (std::uint32_t k = 0; k < kMaxLevels; ++k) {
    table->power[k] = nullptr;
    table->scaled[k] = nullptr;
  }
  table->power[0] = mpAlloc(1);
  table->power[0][0] = kChunkBase;
  table->length[0] = 1;
  table->allocated[0] = 1;
  table->levels = 1;
}

// Makes scaled[k], and every scaled[j] below it that is missing. With
// n = length[k], g = kGuard and e = 2n + 2g, scaled[k] estimates
// nu = 2^(32e) / P(k), a number of n + 2g + 1 digits.
//
// P(k) = P(k-1)^2 gives nu(k) ~ nu(k-1)^2 (scaled by whole digits), correct
// to a relative 2^(-32(m+2g)) or so (m = length[k-1]), about half of what is
// needed, so one step of Newton's iteration finishes it (Brent and
// Zimmermann, "Modern Computer Arithmetic", 3.4.1): with S the top h + 1
// digits of that estimate of 2^(32(e-l)) / P(k), h = (n + 2g)/2 + 2,
// l = n + 2g - h,
//   D = 2^(32(n+h)) - P(k) * S   (small, either sign),
//   nu = S * 2^(32l) + S * D / 2^(32(2h-2g)).
// S is off by a relative (1 + 2c) * 2^(-32h) at most when nu(k-1) is off by
// c units (h <= m + 2g as g >= 2), so the step leaves an error of
// nu * ((1 + 2c) * 2^(-32h))^2 < 2^(-56) units plus two of rounding,
// whatever c was: the estimates do not drift from level to level. This
// costs a square of m digits and two products of n by h digits, against
// about twice that for a reciprocal by Newton's iteration from scratch.
// Barrett's division then takes floor(nu / 2^(64g)), the top n + 2 digits,
// as its reciprocal; the estimate's few units vanish in that floor but for
// one.
void scaledReciprocal(PowerTable *table, std::uint32_t k) {
  if (table->scaled[k] != nullptr)
    return;
  if (k > 0)
    scaledReciprocal(table, k - 1);
  std::uint32_t n = table->length[k];
  std::uint32_t e = 2 * n + 2 * kGuard;
  std::uint32_t room = n + 2 * kGuard + 2;
  Digit *nu = mpAlloc(room);
  table->scaled[k] = nu;
  if (k == 0) {
    Digit *power = mpAlloc(e + 1);
    Digit *quotient = mpAlloc(e + 1);
    Digit *remainder = mpAlloc(e + 1);
    power[e] = 1;
    mpDivideFast(quotient, remainder, power, e + 1, table->power[0], 1);
    mpCopy(nu, quotient, room);
    mpFree(remainder, e + 1);
    mpFree(quotient, e + 1);
    mpFree(power, e + 1);
    return;
  }

  std::uint32_t m = table->length[k - 1];
  std::uint32_t previousDigits = mpSignificantDigits(table->scaled[k - 1], m + 2 * kGuard + 2);
  std::uint32_t squareDigits = 2 * previousDigits;
  Digit *square = mpAlloc(squareDigits);  // ~ 2^(32(4m + 4g)) / P(k)
  mpProduct(square, table->scaled[k - 1], previousDigits, table->scaled[k - 1], previousDigits);

  std::uint32_t h = (n + 2 * kGuard) / 2 + 2;
  std::uint32_t l = n + 2 * kGuard - h;
  // S ~ 2^(32(n+h)) / P(k): drop the low 4m + 4g - (n + h) digits of the
  // square (at least m + 3g - 2, as n <= 2m).
  std::uint32_t drop = 4 * m + 4 * kGuard - (n + h);
  const Digit *estimate = square + drop;
  std::uint32_t estimateDigits = mpSignificantDigits(estimate, squareDigits - drop);

  // One Newton step from S with D = 2^(32(n+h)) - P(k) * S; the product
  // S * D is scaled down by 2h - 2g digits into nu's precision.
  mpReciprocalNewtonStep(nu, room, l, table->power[k], n, estimate, estimateDigits, h,
                         2 * h - 2 * kGuard);
  mpFree(square, squareDigits);
}

// q, r (ndigits each) = x / P(k), x < P(k) * 2^(32 * length[k]), by
// Barrett's division with the top digits of the scaled reciprocal. Timing
// showed this cheaper than a recursive division even for a power that
// divides only once.
void divideByPower(Digit *q, Digit *r, const Digit *x, std::uint32_t ndigits, std::uint32_t k,
                   PowerTable *table) {
  scaledReciprocal(table, k);
  std::uint32_t n = table->length[k];
  mpDivideByReciprocal(q, r, x, ndigits, table->power[k], table->scaled[k] + 2 * kGuard, n);
}

// Appends P(levels) = P(levels-1)^2 to the table.
void appendSquaredPower(PowerTable *table) {
  std::uint32_t last = table->levels - 1;
  std::uint32_t length = table->length[last];
  Digit *square = mpAlloc(2 * length);
  mpProduct(square, table->power[last], length, table->power[last], length);
  table->power[last + 1] = square;
  table->allocated[last + 1] = 2 * length;
  table->length[last + 1] = mpSignificantDigits(square, 2 * length);
  table->levels = last + 2;
}

// Builds P(0), P(1), ... for writing a value of maxDigits digits: every
// power that may be at or below such a value.
void buildPowersUpToDigits(PowerTable *table, std::uint32_t maxDigits) {
  startPowers(table);
  // P(k+1) has at least 2 * length - 1 digits; stop once that exceeds the
  // value, since no larger power can then be at or below it.
  while (table->levels < kMaxLevels) {
    std::uint32_t last = table->levels - 1;
    std::uint32_t length = table->length[last];
    if (2 * length - 1 > maxDigits)
      break;
    appendSquaredPower(table);
  }
}

// Builds P(0), P(1), ... for reading a run of `chars` digits: every P(k)
// with 9 * 2^k below the run length.
void buildPowersForChars(PowerTable *table, std::uint32_t chars) {
  startPowers(table);
  // 9 * 2^28 already exceeds any run a 32-bit length can count, and
  // stopping there keeps the shift from overflowing.
  while (table->levels < 28 && (kChunkChars << table->levels) < chars)
    appendSquaredPower(table);
}

void freePowers(PowerTable *table) {
  for (std::uint32_t k = table->levels; k-- > 0;) {
    if (table->scaled[k] != nullptr) {
      mpFree(table->scaled[k], table->length[k] + 2 * kGuard + 2);
    }
    mpFree(table->power[k], table->allocated[k]);
  }
  table->levels = 0;
}

void writeChunk(char *out, Digit chunk) {
  for (std::uint32_t i = kChunkChars; i-- > 0;) {
    out[i] = static_cast<char>('0' + chunk % 10);
    chunk /= 10;
  }
}

// Writes x (< 10^(9 * chunks)) as exactly 9 * chunks characters.
void writeLeafFixed(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t chunks) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  std::uint32_t workDigits = used != 0 ? used : 1;
  Digit *work = mpAlloc(workDigits);
  mpCopy(work, x, used);
  for (std::uint32_t c = chunks; c-- > 0;) {
    if (used == 0) {
      for (std::uint32_t i = 0; i < kChunkChars * (c + 1); ++i)
        out[i] = '0';
      break;
    }
    Digit chunk = mpDivideDigit(work, work, kChunkBase, used);
    used = mpSignificantDigits(work, used);
    writeChunk(out + kChunkChars * c, chunk);
  }
  mpFree(work, workDigits);
}

// Writes the non-zero x without leading zeros; returns the characters
// written.
std::uint32_t writeLeafTop(char *out, const Digit *x, std::uint32_t ndigits) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  // 10^9 > 2^29, so 32 * used bits make at most 32 * used / 29 + 1 chunks.
  std::uint32_t maxChunks = 2 * used + 1;
  Digit *chunks = mpAlloc(maxChunks);
  Digit *work = mpAlloc(used);
  std::uint32_t workDigits = used;
  mpCopy(work, x, used);
  std::uint32_t nchunks = 0;
  while (used != 0) {
    chunks[nchunks++] = mpDivideDigit(work, work, kChunkBase, used);
    used = mpSignificantDigits(work, used);
  }
  std::uint32_t written = 0;
  char first[kChunkChars];
  writeChunk(first, chunks[nchunks - 1]);
  std::uint32_t skip = 0;
  while (skip < kChunkChars - 1 && first[skip] == '0')
    ++skip;
  for (std::uint32_t i = skip; i < kChunkChars; ++i)
    out[written++] = first[i];
  for (std::uint32_t c = nchunks - 1; c-- > 0;) {
    writeChunk(out + written, chunks[c]);
    written += kChunkChars;
  }
  for (std::uint32_t i = 0; i < kChunkChars; ++i)
    first[i] = 0;
  mpFree(work, workDigits);
  mpFree(chunks, maxChunks);
  return written;
}

// Writes x (< P(level)) as exactly 9 * 2^level characters.
void writeFixed(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t level,
                PowerTable *table) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  if (level == 0 || used <= mpToDecimalLeafDigits) {
    writeLeafFixed(out, x, used, 1u << level);
    return;
  }
  Digit *quotient = mpAlloc(used);
  Digit *remainder = mpAlloc(used);
  divideByPower(quotient, remainder, x, used, level - 1, table);
  writeFixed(out, quotient, used, level - 1, table);
  writeFixed(out + (kChunkChars << (level - 1)), remainder, used, level - 1, table);
  mpFree(remainder, used);
  mpFree(quotient, used);
}

// Writes the non-zero x without leading zeros; returns the characters
// written.
std::uint32_t writeTop(char *out, const Digit *x, std::uint32_t ndigits, PowerTable *table) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  if (used <= mpToDecimalLeafDigits || used < 2)
    return writeLeafTop(out, x, used);
  // The largest P(k) <= x; x < P(k+1) = P(k)^2 then keeps the quotient
  // below P(k), so the left part needs smaller powers only. A two-digit
  // value is above P(0) = 10^9, so k exists.
  std::uint32_t k = table->levels - 1;
  while (table->length[k] > used ||
         (table->length[k] == used && mpCompare(table->power[k], x, used) > 0)) {
    --k;
  }
  Digit *quotient = mpAlloc(used);
  Digit *remainder = mpAlloc(used);
  // The top power can be nearly as long as x, its quotient short; then
  // the reciprocal of that power, used only here, would cost more than a
  // division whose cost follows the quotient's length (mpDivideFast). A
  // value of 10^7 decimal digits (1,038,000 Digits), for one, has the top
  // power 10^9437184 (980,000 Digits) and a quotient of 58,000 Digits;
  // this choice took its conversion from 4.0 to 3.8 s.
  std::uint32_t quotientDigits = used - table->length[k] + 1;
  if (4 * quotientDigits <= table->length[k]) {
    mpDivideFast(quotient, remainder, x, used, table->power[k], table->length[k]);
  } else {
    divideByPower(quotient, remainder, x, used, k, table);
  }
  std::uint32_t written = writeTop(out, quotient, used, table);
  writeFixed(out + written, remainder, used, k, table);
  mpFree(remainder, used);
  mpFree(quotient, used);
  return written + (kChunkChars << k);
}

// An upper bound of the decimal length of a value of `used` digits:
// 32 * used * log10(2) + 1 < 9 * used + 2 * used / 3 + 2. Taken from the
// digit count because the bit count of 2^27 digits or more wraps. A text
// longer than a 32-bit count can hold cannot be allocated, so that is fatal.
std::uint32_t decimalLengthBound(std::uint32_t used) {
  if (used > 0xfffffff0u / 10)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  return 9 * used + 2 * used / 3 + 2;
}

// The decimal text of the non-zero a (used significant digits) into a fresh
// buffer of *size bytes, terminated; returns its length.
std::uint32_t decimalString(char **text, std::uint32_t *size, const Digit *a, std::uint32_t used) {
  *size = decimalLengthBound(used) + 1;
  *text = reinterpret_cast<char *>(ALLOC_BYTES(*size));
  PowerTable table;
  buildPowersUpToDigits(&table, used);
  std::uint32_t length = writeTop(*text, a, used, &table);
  freePowers(&table);
  (*text)[length] = '\0';
  return length;
}

// Adds d to the `used`-digit x; returns the new length (x has room above).
std::uint32_t addDigitInPlace(Digit *x, std::uint32_t used, Digit d) {
  const Digit carry = mpAddDigitInto(x, used, d);
  if (carry != 0)
    x[used++] = carry;
  return used;
}

Digit chunkValue(const char *text, std::uint32_t count) {
  Digit value = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    value = value * 10 + static_cast<Digit>(text[i] - '0');
  return value;
}

// Digits allocated for the value of `count` decimal characters: such a value
// has at most count * log2(10) / 32 + 1 < count / 9 + 2 digits; the margin
// covers the product lengths below, which may exceed the value's own.
std::uint32_t readRoom(std::uint32_t count) {
  return count / 9 + 4;
}

// x (readRoom(count) digits, zero) = the value of the `count` decimal
// characters at text; returns its significant digits.
std::uint32_t readLeaf(Digit *x, const char *text, std::uint32_t count) {
  std::uint32_t first = count % kChunkChars;
  if (first == 0)
    first = kChunkChars;
  std::uint32_t used = addDigitInPlace(x, 0, chunkValue(text, first));
  for (std::uint32_t pos = first; pos < count; pos += kChunkChars) {
    Digit carry = mpMultiplyDigit(x, x, kChunkBase, used);
    if (carry != 0)
      x[used++] = carry;
    used = addDigitInPlace(x, used, chunkValue(text + pos, kChunkChars));
  }
  return mpSignificantDigits(x, used);
}

// As readLeaf, for runs of any length: high * P(k) + low, where low is the
// last 9 * 2^k characters, the largest such part shorter than the run.
std::uint32_t readNode(Digit *x, const char *text, std::uint32_t count, const PowerTable *table) {
  if (count <= mpFromDecimalLeafChars || count <= kChunkChars)
    return readLeaf(x, text, count);
  std::uint32_t k = 0;
  while (k + 1 < table->levels && (kChunkChars << (k + 1)) < count)
    ++k;
  std::uint32_t lowCount = kChunkChars << k;
  std::uint32_t highCount = count - lowCount;

  std::uint32_t highRoom = readRoom(highCount);
  Digit *high = mpAlloc(highRoom);
  std::uint32_t highUsed = readNode(high, text, highCount, table);
  std::uint32_t lowRoom = readRoom(lowCount);
  Digit *low = mpAlloc(lowRoom);
  std::uint32_t lowUsed = readNode(low, text + highCount, lowCount, table);

  std::uint32_t used = 0;
  if (highUsed != 0) {
    used = highUsed + table->length[k];
    mpProduct(x, high, highUsed, table->power[k], table->length[k]);
  }
  if (lowUsed > used)
    used = lowUsed;
  // x = high * P(k) + low: add low and carry on through the product; a
  // carry out of its top lands in x[used], still zero.
  if (mpAddInto(x, used, low, lowUsed) != 0)
    x[used++] = 1;

  mpFree(low, lowRoom);
  mpFree(high, highRoom);
  return mpSignificantDigits(x, used);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::uint32_t mpDecimalTextCount(const char *text, const char *scanned, std::uint32_t ndigits) {
  if (ndigits == 0)
    return 0;
  // ceil(len / 8) >= ndigits as soon as len > 8 * (ndigits - 1).
  std::uint32_t enough = ndigits - 1 > 0x1fffffffu ? 0xffffffffu : 8 * (ndigits - 1) + 1;
  std::uint32_t length = static_cast<std::uint32_t>(scanned - text);
  if (length < enough) {
    // memchr stops at the first match, so it reads nothing past the
    // terminator; it is many times faster than a loop over the text,
    // which matters because every literal of a long expression scans
    // the rest of it.
    const void *terminator = std::memchr(scanned, '\0', enough - length);
    length = terminator != nullptr
                 ? static_cast<std::uint32_t>(static_cast<const char *>(terminator) - text)
                 : enough;
  }
  std::uint32_t count = length / 8 + (length % 8 != 0 ? 1 : 0);
  return count < ndigits ? count : ndigits;
}

std::uint32_t mpToDecimalTextFast(const Digit *a, std::uint32_t ndigits, char *text,
                                  std::uint32_t textmax) {
  bool writing = text != nullptr && textmax != 0;
  if (writing) {
    for (std::uint32_t i = 0; i + 1 < textmax; ++i)
      text[i] = '0';
    text[textmax - 1] = '\0';
  }
  std::uint32_t used = mpSignificantDigits(a, ndigits);
  if (used == 0) {
    if (writing && textmax >= 2)
      text[1] = '\0';
    return 1;
  }
  char *decimal = nullptr;
  std::uint32_t size = 0;
  std::uint32_t length = decimalString(&decimal, &size, a, used);
  if (writing) {
    std::uint32_t keep = length < textmax - 1 ? length : textmax - 1;
    for (std::uint32_t i = 0; i < keep; ++i)
      text[i] = decimal[i];
    text[keep] = '\0';
  }
  mpFreeBytes(decimal, size);
  return length;
}

void mpPrintDecimalFast(const char *prefix, const Digit *a, std::uint32_t ndigits,
                        const char *suffix) {
  std::uint32_t used = mpSignificantDigits(a, ndigits);
  char *decimal = nullptr;
  std::uint32_t size = 0;
  if (used == 0) {
    size = 2;
    decimal = reinterpret_cast<char *>(ALLOC_BYTES(size));
    decimal[0] = '0';
  } else {
    decimalString(&decimal, &size, a, used);
  }
  std::printf("%s", prefix != nullptr ? prefix : "");
  std::printf("%s", decimal);
  std::printf("%s", suffix != nullptr ? suffix : "");
  mpFreeBytes(decimal, size);
}

std::uint32_t mpFromDecimalTextFast(Digit *a, std::uint32_t ndigits, const char *text,
                                    const char **end) {
  mpSetZero(a, ndigits);
  if (end != nullptr)
    *end = text;
  if (text == nullptr)
    return 0;
  const char *cursor = text;
  while (isBlank(*cursor))
    ++cursor;
  const char *digitsStart = cursor;
  while (isDecimalDigit(*cursor))
    ++cursor;
  if (cursor == digitsStart)
    return 0;

  // Leading zeros add nothing to the value.
  const char *valueStart = digitsStart;
  while (valueStart < cursor && *valueStart == '0')
    ++valueStart;
  std::uint32_t count = static_cast<std::uint32_t>(cursor - valueStart);
  if (count != 0 && ndigits != 0) {
    std::uint32_t room = readRoom(count);
    Digit *value = mpAlloc(room);
    PowerTable table;
    buildPowersForChars(&table, count);
    std::uint32_t used = readNode(value, valueStart, count, &table);
    freePowers(&table);
    mpCopy(a, value, used < ndigits ? used : ndigits);
    mpFree(value, room);
  }
  if (end != nullptr)
    *end = cursor;
  return mpDecimalTextCount(text, cursor, ndigits);
}
