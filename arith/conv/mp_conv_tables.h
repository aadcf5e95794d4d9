// The conversions of values below P(8) = 10^2304 by tables: the powers
// P(k) = 10^(9 * 2^k) for k < 8 and their reciprocals, made once by
// make_conv_tables.py (mp_conv_tables.inc), so that such a conversion
// computes nothing but its own value and allocates nothing. Exact at every
// step: the writer splits by Barrett's division with the table's reciprocal
// and writes leaves from an upper bound of their fraction (no check, no
// recovery); the reader joins high * P(k) + low. The large conversions
// (mp_conv_write.cpp, mp_conv_read.cpp) use these for every node below
// P(8), and the table's reciprocals as the start of their own.
// Internal to arith/conv/.
#ifndef PERMULEX_ARITH_CONV_MP_CONV_TABLES_H
#define PERMULEX_ARITH_CONV_MP_CONV_TABLES_H

#include <cstdint>

#include "arith/digits/mp.h"

namespace conv {

// One level k of the tables. P(k) = T * B^zeros (B = 2^32): its low
// floor(9 * 2^k / 32) digits are zero, as 2^(9 * 2^k) divides it, and
// only T is stored.
struct TableLevel {
  std::uint32_t length;       // significant digits of P(k)
  std::uint32_t zeros;        // its low zero digits
  std::uint32_t power;        // offset of T in kTableDigits
  std::uint32_t powerLength;  // digits of T, length - zeros
  std::uint32_t mu;           // offset of the reciprocal in kTableDigits
  std::uint32_t muLength;     // its significant digits
};

const std::uint32_t kTableLevelCount = 8;
// The reciprocals are floor(B^(2 length + 2 kTableGuard) / P(k)): Barrett's
// division takes their digits from 2 kTableGuard on, the large writer's
// scaled reciprocals (up to kTableGuard guard digits) their top ones.
const std::uint32_t kTableGuard = 4;

extern const TableLevel kTableLevels[kTableLevelCount];
extern const Digit kTableDigits[];

// T = P(k) / B^zeros, powerLength digits.
inline const Digit *tablePower(std::uint32_t k) {
  return kTableDigits + kTableLevels[k].power;
}

// floor(B^(2 length + 2 kTableGuard) / P(k)), muLength digits.
inline const Digit *tableReciprocal(std::uint32_t k) {
  return kTableDigits + kTableLevels[k].mu;
}

// Values of at most this many digits are below P(8) (B^239 < 10^2304).
const std::uint32_t kTableValueDigits = 239;
// Runs of at most this many characters are read by the tables.
const std::uint32_t kTableRunChars = 2304;

// 1 if x (used significant digits) >= P(k), k < kTableLevelCount.
bool atLeastTablePower(const Digit *x, std::uint32_t used, std::uint32_t k);

// Scratch digits of writeTableValue for a value of `used` digits; they also
// serve writeTableFixed for any level of such a value.
inline std::uint32_t tableWriteScratch(std::uint32_t used) {
  return 6 * used + 128;
}

// Writes the non-zero x (used significant digits, at most kTableValueDigits)
// without leading zeros or terminator; returns the characters written, at
// most 9 * used + 2 * used / 3 + 2.
std::uint32_t writeTableValue(char *out, const Digit *x, std::uint32_t used, Digit *scratch);

// Writes x < P(level) (used significant digits, level < kTableLevelCount)
// as exactly 9 * 2^level characters, leading zeros included. scratch has
// tableWriteScratch(length of P(level)) digits.
void writeTableFixed(char *out, const Digit *x, std::uint32_t used, std::uint32_t level,
                     Digit *scratch);

// Digits that hold the value of `count` decimal characters with the room
// the reader's products need.
inline std::uint32_t tableReadRoom(std::uint32_t count) {
  return count / 9 + 4;
}

// Scratch digits of readTableRun for `count` characters: each split keeps
// both parts while the runs below it reuse what follows, at most three times
// the room of the run and 8 digits a level.
inline std::uint32_t tableReadScratch(std::uint32_t count) {
  return 3 * tableReadRoom(count) + 8 * kTableLevelCount;
}

// x (tableReadRoom(count) digits) = the value of the count decimal characters
// at text (digits only, count <= kTableRunChars), zero above it; returns
// its significant digits.
std::uint32_t readTableRun(Digit *x, const char *text, std::uint32_t count, Digit *scratch);

}  // namespace conv

#endif
