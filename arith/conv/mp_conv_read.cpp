// Divide-and-conquer reading of decimal text into digit arrays, by the
// powers P(k) = 10^(9 * 2^k) (mp_conv_powers.h): the mirror image of
// writing (mp_conv_write.cpp). A run of c digits is split into a high part
// and a low part of 9 * 2^k digits (the largest such length below c), and
// the value is high * P(k) + low; short runs are read nine characters at a
// time as high * 10^9 + chunk. The products are mpProduct, so with a
// subquadratic product the reading is subquadratic. The contracts are those
// of the byte-string conversions in mp_conv.cpp, which stay the path for
// small values and the reference the tests compare with.
#include <cstring>

#include "arith/conv/mp_conv_powers.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

// The cutoffs (mp_tune.h), measured on this kind of machine with a timing
// program that reads random values of each size by both paths (-O3, one
// core; taskset -c 1 build/calibrate/bench/calibrate <name> measures each
// again, after cmake --workflow --preset calibrate):
//  - reading: the byte-string path wins up to about 30 characters (0.24
//    against 0.42 us at 20, even at 30), loses from there on.
//  - reading leaves of 45 to 1440 characters differ by less than 20% at
//    456,000 and 3,000,000 characters; 360 was among the best at both.
using namespace conv;

namespace {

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
// x = high * P(k) as (high * O) * 2^E, O = odd[k] and E = 9 * 2^k: the
// product of high by O lands E/32 digits up (x is zero below) and is
// shifted by E mod 32 bits in place. Returns the digits written,
// highUsed + oddLength[k] + E/32 + 1, at most highUsed + length[k] + 2. From
// mpFromDecimalJoinCutoff digits of high on, where the run makes four or
// more joins of this level, the product is by the transforms of O made
// once (any high below P(k) fits their length); else by mpProduct.
std::uint32_t productByPower(Digit *x, const Digit *high, std::uint32_t highUsed, std::uint32_t k,
                             PowerTable *table) {
  std::uint32_t n = table->length[k];
  std::uint32_t mo = table->oddLength[k];
  std::uint32_t e = kChunkChars << k;
  Digit *at = x + e / 32;
  bool often = (kChunkChars << (k + 3)) <= table->readChars;
  if (!often || highUsed > n || highUsed < mpFromDecimalJoinCutoff || n + mo > mpNttSplitDigits) {
    mpProductWithTables(at, high, highUsed, table->odd[k], mo, &table->ntt);
  } else {
    MpNttPrepared *prepared = &table->prepared[k];
    if (prepared->store == nullptr)
      mpNttPrepare(prepared, mpNttProductPoints(n, mo), table->odd[k], mo, &table->ntt);
    mpNttProductPrepared(at, high, highUsed, prepared);
  }
  mpShiftLeft(at, at, e % 32, highUsed + mo + 1);
  return e / 32 + highUsed + mo + 1;
}

std::uint32_t readNode(Digit *x, const char *text, std::uint32_t count, PowerTable *table) {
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
  if (highUsed != 0)
    used = productByPower(x, high, highUsed, k, table);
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

std::uint32_t mpFromDecimalTextRecursive(Digit *a, std::uint32_t ndigits, const char *text,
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
    // Every product is part of the value: high * O below readRoom(count).
    shareRoots(&table, readRoom(count) + 4);
    std::uint32_t used = readNode(value, valueStart, count, &table);
    freePowers(&table);
    mpCopy(a, value, used < ndigits ? used : ndigits);
    mpFree(value, room);
  }
  if (end != nullptr)
    *end = cursor;
  return mpDecimalTextCount(text, cursor, ndigits);
}
