// The powers of ten of the decimal conversions and the division by them
// (mp_conv_powers.h).
#include "arith/conv/mp_conv_powers.h"

#include <cassert>

#include "arith/conv/mp_conv_tables.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace conv {

namespace {

void startPowers(PowerTable *table) {
  for (std::uint32_t k = 0; k < kMaxLevels; ++k) {
    table->odd[k] = nullptr;
    table->scaled[k] = nullptr;
    table->prepared[k].store = nullptr;
  }
  table->ntt = {0, 0, 0, nullptr, 0};
  table->tableScratch = nullptr;
  table->tableScratchDigits = 0;
  table->length[0] = 1;
  table->odd[0] = mpAlloc(1);
  table->odd[0][0] = 1953125u;  // 5^9
  table->oddLength[0] = 1;
  table->oddAllocated[0] = 1;
  table->guard = kMinGuard;
  table->levels = 1;
  table->leafLevel = 0;
}

// Appends level `levels`: odd[k+1] = odd[k]^2, and the length of P(k+1),
// whose bits are those of the odd part and 9 * 2^(k+1) more.
void appendSquaredPower(PowerTable *table) {
  std::uint32_t last = table->levels - 1;
  std::uint32_t next = last + 1;
  std::uint32_t oddLength = table->oddLength[last];
  Digit *square = mpAlloc(2 * oddLength);
  mpProduct(square, table->odd[last], oddLength, table->odd[last], oddLength);
  table->odd[next] = square;
  table->oddAllocated[next] = 2 * oddLength;
  table->oddLength[next] = mpSignificantDigits(square, 2 * oddLength);
  std::uint32_t bits = mpBitLength(square, table->oddLength[next]) + (kChunkChars << next);
  table->length[next] = (bits + 31) / 32;
  table->levels = next + 1;
}

}  // namespace

Digit *makePower(const PowerTable *table, std::uint32_t k) {
  std::uint32_t n = table->length[k];
  std::uint32_t zeros = (kChunkChars << k) / 32;
  Digit *power = mpAlloc(n);
  std::uint32_t copied = n - zeros < table->oddLength[k] ? n - zeros : table->oddLength[k];
  mpCopy(power + zeros, table->odd[k], copied);
  mpShiftLeft(power + zeros, power + zeros, (kChunkChars << k) % 32, n - zeros);
  return power;
}

// scaled[k] (mp_conv_powers.h). With
// n = length[k], g = guard and e = 2n + 2g, scaled[k] estimates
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
  std::uint32_t n = table->length[k];
  std::uint32_t e = 2 * n + 2 * table->guard;
  std::uint32_t room = n + 2 * table->guard + 2;
  if (k < kTableLevelCount && table->guard <= kTableGuard) {
    assert(n == kTableLevels[k].length);
    // The table's floor(B^(2n + 2 kTableGuard) / P(k)) without its low
    // 2 (kTableGuard - guard) digits is floor(B^e / P(k)) exactly (a floor
    // of a floor): no Newton step and nothing below it to make.
    Digit *nu = mpAlloc(room);
    const std::uint32_t drop = 2 * (kTableGuard - table->guard);
    mpCopy(nu, tableReciprocal(k) + drop, kTableLevels[k].muLength - drop);
    table->scaled[k] = nu;
    return;
  }
  if (k > 0)
    scaledReciprocal(table, k - 1);
  Digit *nu = mpAlloc(room);
  table->scaled[k] = nu;
  if (k == 0) {
    Digit *power = mpAlloc(e + 1);
    Digit *quotient = mpAlloc(e + 1);
    Digit *remainder = mpAlloc(e + 1);
    power[e] = 1;
    const Digit chunkBase = kChunkBase;
    mpDivideRecursive(quotient, remainder, power, e + 1, &chunkBase, 1);
    mpCopy(nu, quotient, room);
    mpFree(remainder, e + 1);
    mpFree(quotient, e + 1);
    mpFree(power, e + 1);
    return;
  }

  std::uint32_t m = table->length[k - 1];
  std::uint32_t previousDigits =
      mpSignificantDigits(table->scaled[k - 1], m + 2 * table->guard + 2);
  std::uint32_t squareDigits = 2 * previousDigits;
  Digit *square = mpAlloc(squareDigits);  // ~ 2^(32(4m + 4g)) / P(k)
  mpProductWithTables(square, table->scaled[k - 1], previousDigits, table->scaled[k - 1],
                      previousDigits, &table->ntt);

  std::uint32_t h = (n + 2 * table->guard) / 2 + 2;
  std::uint32_t l = n + 2 * table->guard - h;
  // S ~ 2^(32(n+h)) / P(k): drop the low 4m + 4g - (n + h) digits of the
  // square (at least m + 3g - 2, as n <= 2m).
  std::uint32_t drop = 4 * m + 4 * table->guard - (n + h);
  const Digit *estimate = square + drop;
  std::uint32_t estimateDigits = mpSignificantDigits(estimate, squareDigits - drop);

  // One Newton step from S with D = 2^(32(n+h)) - P(k) * S; the product
  // S * D is scaled down by 2h - 2g digits into nu's precision.
  Digit *power = makePower(table, k);
  mpReciprocalNewtonStep(nu, room, l, power, n, estimate, estimateDigits, h,
                         2 * h - 2 * table->guard, &table->ntt);
  mpFree(power, n);
  mpFree(square, squareDigits);
}

void divideByPower(Digit *q, Digit *r, const Digit *x, std::uint32_t ndigits, std::uint32_t k,
                   PowerTable *table) {
  scaledReciprocal(table, k);
  std::uint32_t n = table->length[k];
  Digit *power = makePower(table, k);
  mpDivideByReciprocalWithTables(q, r, x, ndigits, power, table->scaled[k] + 2 * table->guard, n,
                                 &table->ntt);
  mpFree(power, n);
}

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

void buildPowersForChars(PowerTable *table, std::uint32_t chars) {
  startPowers(table);
  table->readChars = chars;
  // 9 * 2^28 already exceeds any run a 32-bit length can count, and
  // stopping there keeps the shift from overflowing.
  while (table->levels < 28 && (kChunkChars << table->levels) < chars)
    appendSquaredPower(table);
}

void freePowers(PowerTable *table) {
  for (std::uint32_t k = table->levels; k-- > 0;) {
    if (table->prepared[k].store != nullptr)
      mpNttPreparedFree(&table->prepared[k]);
    if (table->scaled[k] != nullptr) {
      mpFree(table->scaled[k], table->length[k] + 2 * table->guard + 2);
    }
    mpFree(table->odd[k], table->oddAllocated[k]);
  }
  table->levels = 0;
  mpNttTablesFree(&table->ntt);
  mpFree(table->tableScratch, table->tableScratchDigits);
  table->tableScratch = nullptr;
}

void shareRoots(PowerTable *table, std::uint32_t digits) {
  mpNttTablesMake(&table->ntt, digits);
}

}  // namespace conv
