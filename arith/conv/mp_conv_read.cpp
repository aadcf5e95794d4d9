// Divide-and-conquer reading of decimal text into digit arrays, by the
// powers P(k) = 10^(9 * 2^k) (mp_conv_powers.h): the mirror image of
// writing (mp_conv_write.cpp). A run of c digits is split into a high part
// and a low part of 9 * 2^k digits (the largest such length below c), and
// the value is high * P(k) + low; runs of at most mpFromDecimalLeafChars
// (and at most 2304) characters are read by the tables (readTableRun below,
// the same splits by the tables' powers, chunks parsed four characters at a
// time within a Digit). The products are mpProduct, so with a
// subquadratic product the reading is subquadratic. The contracts are those
// of the byte-string conversions in mp_conv.cpp, which stay the path for
// small values and the reference the tests compare with.
#include <cassert>
#include <cstring>

#include "arith/conv/mp_conv_powers.h"
#include "arith/conv/mp_conv_tables.h"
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
namespace conv {

namespace {

// The longest run read chunk by chunk: mpFromDecimalChunkedChars, at most
// this (16 chunks).
const std::uint32_t kHornerChars = 16 * kChunkChars;

// The value of the four decimal characters at text, within one Digit: with
// the digits d0 .. d3 in bytes 0 .. 3, v * 10 + (v >> 8) puts 10 d0 + d1 in
// byte 0 and 10 d2 + d3 in byte 2 (no byte passes 99, so none carries into
// the next), and the same step on those two pairs with 100 leaves
// 100 (10 d0 + d1) + 10 d2 + d3 < 2^16 in the low half.
Digit fourValue(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  Digit v = static_cast<Digit>(p[0]) | static_cast<Digit>(p[1]) << 8 |
            static_cast<Digit>(p[2]) << 16 | static_cast<Digit>(p[3]) << 24;
  v -= 0x30303030u;
  v = (v * 10u + (v >> 8)) & 0x00ff00ffu;
  return (v * 100u + (v >> 16)) & 0xffffu;
}

// The value of 1 to 9 decimal characters.
Digit tableChunkValue(const char *text, std::uint32_t count) {
  if (count == kChunkChars)
    return (fourValue(text) * 10000u + fourValue(text + 4)) * 10u +
           static_cast<Digit>(text[8] - '0');
  Digit value = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    value = value * 10u + static_cast<Digit>(text[i] - '0');
  return value;
}

// x = x * 10^9 + chunk over the digits x[0..n) (chunk < 10^9); returns the
// digit above. The high half of x[i] * 10^9 is the integer part of (double)
// x[i] * (5^9 / 2^23): x[i] * 5^9 < 2^53 is exact in a double, 10^9 / 2^32 =
// 5^9 / 2^23 and the scaling by a power of two are exact, and the conversion
// truncates; the low half is the Digit product mod 2^32. Each digit is
// low + the carry, below 2^32 + 2^30 + 1: it wraps at most once, and the
// next carry is the high half (below 2^30) plus that wrap.
Digit timesChunkBasePlus(Digit *x, std::uint32_t n, Digit chunk) {
  const double scaled = 1953125.0 / 8388608.0;
  Digit carry = chunk;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Digit digit = x[i];
    const Digit low = digit * kChunkBase + carry;
    const Digit high = static_cast<Digit>(static_cast<double>(digit) * scaled);
    carry = high + (low < carry ? 1u : 0u);
    x[i] = low;
  }
  return carry;
}

}  // namespace

std::uint32_t readTableRun(Digit *x, const char *text, std::uint32_t count, Digit *scratch) {
  assert(count <= kTableRunChars);
  const std::uint32_t room = tableReadRoom(count);
  mpSetZero(x, room);
  if (count <= kChunkChars) {
    x[0] = tableChunkValue(text, count);
    return x[0] != 0 ? 1 : 0;
  }
  const std::uint32_t chunked = mpCutoffs().mpFromDecimalChunkedChars;
  if (count <= 2 * kChunkChars || (count <= chunked && count <= kHornerChars)) {
    // Chunk by chunk, x * 10^9 + chunk: a pass over the value for each
    // chunk, cheaper than the splits' products at this size.
    std::uint32_t first = count % kChunkChars != 0 ? count % kChunkChars : kChunkChars;
    x[0] = tableChunkValue(text, first);
    std::uint32_t used = 1;
    for (std::uint32_t at = first; at < count; at += kChunkChars) {
      x[used] = timesChunkBasePlus(x, used, tableChunkValue(text + at, kChunkChars));
      ++used;
    }
    return mpSignificantDigits(x, used);
  }
  // The last 9 * 2^k characters, the longest such part shorter than the
  // run (k >= 1, as the run is longer than 18).
  std::uint32_t k = 1;
  while (k + 1 < kTableLevelCount && (kChunkChars << (k + 1)) < count)
    ++k;
  const std::uint32_t lowCount = kChunkChars << k;
  const std::uint32_t highCount = count - lowCount;
  Digit *high = scratch;
  Digit *low = high + tableReadRoom(highCount);
  Digit *rest = low + tableReadRoom(lowCount);
  const std::uint32_t highDigits = readTableRun(high, text, highCount, rest);
  const std::uint32_t lowDigits = readTableRun(low, text + highCount, lowCount, rest);
  // x = high * P(k) + low with P(k) = T * B^zeros: the product by T lands
  // `zeros` digits up. Its highDigits + length[k] digits and a carry fit
  // the room: highDigits <= highCount / 9.63 + 1 and length[k] <= lowCount
  // / 9.63 + 1.1, so they and the carry stay below count / 9 + 4.
  const TableLevel &level = kTableLevels[k];
  std::uint32_t used = 0;
  if (highDigits != 0) {
    mpProduct(x + level.zeros, high, highDigits, tablePower(k), level.powerLength);
    used = level.zeros + highDigits + level.powerLength;
  }
  if (lowDigits > used)
    used = lowDigits;
  assert(used < room);
  x[used] = mpAddInto(x, used, low, lowDigits);
  mpSetZero(high, static_cast<std::uint32_t>(rest - high));
  return mpSignificantDigits(x, used + 1);
}

}  // namespace conv

using namespace conv;

namespace {

// Runs whose value and scratch fit this many digits are read on the stack.
const std::uint32_t kShortRunDigits = 256;

// The longest leaf of the large reader: mpFromDecimalLeafChars, within what
// the tables read.
std::uint32_t leafChars() {
  return mpCutoffs().mpFromDecimalLeafChars < kTableRunChars ? mpCutoffs().mpFromDecimalLeafChars
                                                             : kTableRunChars;
}

// Digits allocated for the value of `count` decimal characters: such a value
// has at most count * log2(10) / 32 + 1 < count / 9 + 2 digits; the margin
// covers the product lengths below, which may exceed the value's own.
std::uint32_t readRoom(std::uint32_t count) {
  return count / 9 + 4;
}

// As readTableRun, for runs of any length: high * P(k) + low, where low is the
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
  if (!often || highUsed > n || highUsed < mpCutoffs().mpFromDecimalJoinCutoff ||
      n + mo > mpCutoffs().mpNttSplitDigits || n + mo > mpNttMaxDigits) {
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
  if (count <= leafChars() || count <= kChunkChars)
    return readTableRun(x, text, count, table->tableScratch);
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

void mpFromDecimalDigits(Digit *a, std::uint32_t ndigits, const char *digits,
                         std::uint32_t length) {
  mpSetZero(a, ndigits);
  // Leading zeros add nothing to the value.
  std::uint32_t skip = 0;
  while (skip < length && digits[skip] == '0')
    ++skip;
  const char *valueStart = digits + skip;
  const std::uint32_t count = length - skip;
  if (count == 0 || ndigits == 0)
    return;
  if (count <= kTableRunChars) {
    // A run the tables read: on the stack when it is short, as a literal
    // of an expression usually is.
    const std::uint32_t room = tableReadRoom(count);
    const std::uint32_t need = room + tableReadScratch(count);
    Digit stack[kShortRunDigits];
    Digit *work = need <= kShortRunDigits ? stack : mpAlloc(need);
    std::uint32_t used = readTableRun(work, valueStart, count, work + room);
    mpCopy(a, work, used < ndigits ? used : ndigits);
    mpSetZero(work, room);
    if (work != stack)
      mpFree(work, need);
    return;
  }
  std::uint32_t room = readRoom(count);
  Digit *value = mpAlloc(room);
  PowerTable table;
  buildPowersForChars(&table, count);
  // Every product is part of the value: high * O below readRoom(count).
  shareRoots(&table, readRoom(count) + 4);
  table.tableScratchDigits =
      tableReadScratch(leafChars() > kChunkChars ? leafChars() : kChunkChars);
  table.tableScratch = mpAlloc(table.tableScratchDigits);
  std::uint32_t used = readNode(value, valueStart, count, &table);
  freePowers(&table);
  mpCopy(a, value, used < ndigits ? used : ndigits);
  mpFree(value, room);
}

std::uint32_t mpFromDecimalTextRecursive(Digit *a, std::uint32_t ndigits, const char *text,
                                         const char **end) {
  mpSetZero(a, ndigits);
  if (end != nullptr)
    *end = text;
  if (text == nullptr)
    return 0;
  const char *cursor = text;
  while (mpIsBlank(*cursor))
    ++cursor;
  const char *digitsStart = cursor;
  while (isDecimalDigit(*cursor))
    ++cursor;
  if (cursor == digitsStart)
    return 0;
  mpFromDecimalDigits(a, ndigits, digitsStart, static_cast<std::uint32_t>(cursor - digitsStart));
  if (end != nullptr)
    *end = cursor;
  return mpDecimalTextCount(text, cursor, ndigits);
}
