// The powers of ten of the decimal conversions: P(k) = 10^(9 * 2^k),
// computed once per conversion by repeated squaring (P(0) = 10^9,
// P(k+1) = P(k)^2), their scaled reciprocals, and the division by a power
// through its reciprocal and Barrett's two products (mpDivideByReciprocal).
// Shared by writing (mp_conv_write.cpp) and reading (mp_conv_read.cpp),
// which build what they need (mp_conv_powers.cpp); internal to arith/conv/.
#ifndef PERMULEX_ARITH_CONV_MP_CONV_POWERS_H
#define PERMULEX_ARITH_CONV_MP_CONV_POWERS_H

#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace conv {

const Digit kChunkBase = 1000000000u;  // 10^9, the largest power of ten in a Digit
const std::uint32_t kChunkChars = 9;
const std::uint32_t kMaxLevels = 32;
// The least number of guard digits of the scaled reciprocals: enough that
// the square of one is a good enough start for the next (see
// scaledReciprocal). The scaled remainder tree may ask for more (planTree).
const std::uint32_t kMinGuard = 3;

// P(0) .. P(levels - 1), each trimmed to its significant digits, and the
// scaled reciprocals of those needed so far.
struct PowerTable {
  // Only the odd parts are kept: odd[k] = 5^(9 * 2^k), so that P(k) =
  // odd[k] * 2^(9 * 2^k). The products by a power multiply by its odd part,
  // about 30% shorter, and shift; a division by P(k) forms it for the
  // moment (makePower).
  std::uint32_t length[kMaxLevels];  // significant digits of P(k)
  Digit *odd[kMaxLevels];
  std::uint32_t oddLength[kMaxLevels];     // significant digits of odd[k]
  std::uint32_t oddAllocated[kMaxLevels];  // digits allocated for odd[k]
  // scaled[k]: within three units of floor(2^(32(2 length[k] + 2 guard)) / P(k)),
  // length[k] + 2 guard + 2 digits, or null while not yet needed.
  Digit *scaled[kMaxLevels];
  std::uint32_t guard;
  std::uint32_t levels;
  // The scaled remainder tree (writing only; see planTree): its leaves are
  // the nodes of level leafLevel; a fraction of a node of level k has
  // precision[k] digits, and the split of such a node by P(k-1) drops
  // shift[k] of them.
  std::uint32_t leafLevel;
  std::uint32_t precision[kMaxLevels];
  std::uint32_t shift[kMaxLevels];
  // prepared[k]: writing, the transforms of P(k-1) for the splits of level
  // k; reading, those of P(k) for the joins high * P(k) + low. Made on the
  // first product that uses them (store null until then).
  MpNttPrepared prepared[kMaxLevels];
  std::uint32_t readChars;  // reading: the length of the whole run
  // The transform's roots for every product of the conversion once the
  // powers are built (shareRoots); the prepared transforms take theirs
  // from here too.
  MpNttTables ntt;
  // Scratch of the tables' conversions (mp_conv_tables.h) for the nodes
  // below P(8): made by the writer or reader that uses them, released
  // with the powers (null: none).
  Digit *tableScratch;
  std::uint32_t tableScratchDigits;
};

// P(k) = odd[k] * 2^(9 * 2^k) in a fresh array of length[k] digits, for
// the divisions by it (release with mpFree(.., length[k])).
Digit *makePower(const PowerTable *table, std::uint32_t k);

// Makes scaled[k], and every scaled[j] below it that is missing down to the
// tables' levels: within three units of 2^(32(2n + 2g)) / P(k), n =
// length[k], g = guard; for k < 8 (and g at most kTableGuard) exactly, from
// the tables (mp_conv_tables.h), else from scaled[k-1] by a square and one
// Newton step (the bound is proved at the definition).
void scaledReciprocal(PowerTable *table, std::uint32_t k);

// q, r (ndigits each) = x / P(k), x < P(k) * 2^(32 * length[k]), by
// Barrett's division with the top digits of the scaled reciprocal. Timing
// showed this cheaper than a recursive division even for a power that
// divides only once.
void divideByPower(Digit *q, Digit *r, const Digit *x, std::uint32_t ndigits, std::uint32_t k,
                   PowerTable *table);

// Builds P(0), P(1), ... for writing a value of maxDigits digits: every
// power that may be at or below such a value.
void buildPowersUpToDigits(PowerTable *table, std::uint32_t maxDigits);

// Builds P(0), P(1), ... for reading a run of `chars` digits: every P(k)
// with 9 * 2^k below the run length.
void buildPowersForChars(PowerTable *table, std::uint32_t chars);

// Releases every power, reciprocal, prepared transform and root table.
void freePowers(PowerTable *table);

// The root tables for the products of a conversion, none longer than
// `digits` in all.
void shareRoots(PowerTable *table, std::uint32_t digits);

}  // namespace conv

#endif
