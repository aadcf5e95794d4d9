// The size cutoffs of the library, each listed once, with one table of
// values per lane build (as GMP keeps one parameter file per processor).
//
// MpCutoffs lists every cutoff: its name, and above it what is compared,
// the unit, the calibration entry that measures it and the sizes it was
// measured over. Below the list, one table per lane build gives the values:
// mpCutoffsPortable in full, mpCutoffsSse2 and mpCutoffsAvx2 as the values
// where they differ from it. The choosers read the table of the build that
// runs (mpCutoffs(), that of mpBestLanes()). In the shipped program
// (PERMULEX_TUNABLE not defined) the tables are constants, so the library
// keeps no state; in the test, sanitizer, fuzz and calibration builds
// (PERMULEX_TUNABLE) they are variables (mp_tune.cpp) with the same values,
// which the tests lower (saved and put back by testing_support::
// TunableGuard) and the calibration program sweeps.
//
//   cmake --workflow --preset calibrate
//   taskset -c CORE build/calibrate/bench/calibrate <name>
// prints, for the sizes around a cutoff, the time of the method below it and
// of the method above it on random operands, and the crossover, in the
// table of the build that runs (preset calibrate-sse2: the SSE2 table on any
// x86 processor). How each value was
// found, with the figures: bench/results/2027-01-01-tuning-history.md.
//
// A new cutoff: a member of MpCutoffs with its comment, its value in
// mpCutoffsPortable (and in the other tables where it differs), and an
// entry in bench/calibrate.cpp (which checks that every member has one).
// GCC warns of a member missing from mpCutoffsPortable
// (-Wmissing-field-initializers, an error in CI). Code reads it as
// mpCutoffs().name.
#ifndef PERMULEX_ARITH_TUNE_MP_TUNE_H
#define PERMULEX_ARITH_TUNE_MP_TUNE_H

#include <cstdint>

#include "arith/lanes/mp_lanes_choice.h"

struct MpCutoffs {
  // -------------------------------------------------------------------------
  // Products (mpChooseProduct). Unit: digits of the shorter operand, of the
  // operand for squares. From each cutoff on the upper method is taken.
  // -------------------------------------------------------------------------

  // The product in registers (mpTinyProduct) below this many digits of the
  // longer operand, for operands of 2 to mpTinyProductMaxDigits (4) digits,
  // over every other method; 0 to 2 never. calibrate mpTinyProductCutoff,
  // 2 to 5 digits.
  std::uint32_t mpTinyProductCutoff;
  // The same for squares (over the product or the square on doubles, or
  // the schoolbook square). calibrate mpTinySquareCutoff, 2 to 5 digits.
  std::uint32_t mpTinySquareCutoff;
  // The schoolbook product on doubles over mpMultiply, for a longer operand
  // of at most mpDoubleProductMaxDigits (256) digits; never without lanes on
  // doubles. calibrate mpDoubleSchoolbookCutoff, 2 to 16 digits.
  std::uint32_t mpDoubleSchoolbookCutoff;
  // A longer operand by one of fewer than this many digits keeps
  // mpMultiply's rows rather than pieces of the shorter one's length on
  // doubles. calibrate mpDoublePiecesCutoff, 2 to 12 digits by 1000.
  std::uint32_t mpDoublePiecesCutoff;
  // Long by short products, with AVX2 only (never elsewhere): rows on
  // doubles (mpDoubleRowsProduct) for u of at least this many digits by a v
  // of 1 to mpRowsMaxDigits (15) digits, over the product on doubles and
  // mpMultiplyDigit. calibrate mpRowsCutoff, 6 to 64 digits of u by 6.
  std::uint32_t mpRowsCutoff;
  // u longer than mpDoubleProductMaxDigits by a v of fewer than this many
  // digits: rows on doubles in passes of up to 15 digits of v, over pieces
  // (0: never). calibrate mpRowsPassesCutoff, 16 to 224 digits of v by
  // 20000.
  std::uint32_t mpRowsPassesCutoff;
  // Unit: udigits / vdigits. u at least this many times v (and two pieces
  // long), v of mpRowsPassesCutoff digits or more, goes in pieces by v's
  // transform made once (mpNttPiecesProduct), over the transform of the
  // whole product. calibrate mpNttPiecesRatio, 4 to 64 at v = 300.
  std::uint32_t mpNttPiecesRatio;
  // Squares: the product on doubles over the schoolbook square.
  // calibrate mpSquareDoubleCutoff, 2 to 48 digits.
  std::uint32_t mpSquareDoubleCutoff;
  // Squares: the square on doubles (each pair once) over the product on
  // doubles. calibrate mpDoubleSquareCutoff, 16 to 256 digits.
  std::uint32_t mpDoubleSquareCutoff;
  // The base case (mpMultiply, or with lanes on doubles the product on
  // doubles, up to 256 digits) up to here, the rungs above from here
  // (Karatsuba, or whichever of Toom-3 and the transform their cutoffs
  // take). calibrate mpKaratsubaCutoff, 4 to 256 digits.
  std::uint32_t mpKaratsubaCutoff;
  // Toom-3 over Karatsuba (5 digits at the least). calibrate mpToom3Cutoff,
  // 20 to 400 digits.
  std::uint32_t mpToom3Cutoff;
  // The transform over the rung below it. calibrate mpNttCutoff, 30 to
  // 4000 digits.
  std::uint32_t mpNttCutoff;
  // Squares: as mpKaratsubaCutoff, over the schoolbook square or the square
  // on doubles. calibrate mpSquareKaratsubaCutoff, 8 to 256 digits.
  std::uint32_t mpSquareKaratsubaCutoff;
  // Squares: Toom-3 over Karatsuba. calibrate mpSquareToom3Cutoff, 40 to 500
  // digits.
  std::uint32_t mpSquareToom3Cutoff;
  // Squares: the transform over the rung below it. calibrate
  // mpSquareNttCutoff, 40 to 4000 digits.
  std::uint32_t mpSquareNttCutoff;
  // Unit: udigits + vdigits. Larger products are split (a Karatsuba step or
  // unbalanced pieces) before the transform; at most mpNttLongMaxDigits, the
  // longest transform, which it is (one transform at fewer bits a point
  // costs less than a split into three). Not a timing (calibrate prints how
  // it is measured).
  std::uint32_t mpNttSplitDigits;
  // Unit: n / k. A product of n + k digits in all (n a cyclic length) that
  // would take a transform longer than n/2 points is wrapped, u * v modulo
  // B^n - 1 and a low product of k by k digits, when k <= n / this (values
  // below 1 act as 1). calibrate mpNttWrapRatio, 2 to 64 at n = 4096.
  std::uint32_t mpNttWrapRatio;
  // Unit: points of a transform's power-of-two part. The root tables one
  // operation shares among its products (MpNttTables, 36 bytes a point)
  // hold at most this many; longer transforms build their own. A memory
  // bound: the peak of factorial(10^7)*0 (calibrate prints how).
  std::uint32_t mpNttSharedRootsPoints;

  // -------------------------------------------------------------------------
  // Division (mpChooseDivision)
  // -------------------------------------------------------------------------

  // Unit: significant digits of the divisor and of the quotient, both at
  // least this: recursive division over mpDivide. calibrate
  // mpDivideRecursiveCutoff, 6 to 200 digits.
  std::uint32_t mpDivideRecursiveCutoff;
  // Unit: significant digits of the divisor, with the quotient at least
  // mpDivideRecursiveCutoff: Newton's reciprocal and Barrett's division by
  // blocks (mpDivideNewton) over the recursive division. calibrate
  // mpDivideNewtonCutoff, 16 to 400 digits (2n by n).
  std::uint32_t mpDivideNewtonCutoff;
  // Unit: digits of a block of the recursive division; blocks of at most
  // this many (or of an odd count) are divided by mpDivide. Values below 1
  // act as 1. calibrate mpDivideBaseCutoff, 6 to 200 digits.
  std::uint32_t mpDivideBaseCutoff;
  // Unit: digits of the divisor; reciprocals of at most this many digits (or
  // fewer than 4) come from one division, longer ones from Newton's
  // iteration. Values below 3 act as 3. calibrate mpReciprocalBaseCutoff,
  // 6 to 400 digits.
  std::uint32_t mpReciprocalBaseCutoff;

  // -------------------------------------------------------------------------
  // Decimal conversions (mpChooseWriting, mpChooseReading)
  // -------------------------------------------------------------------------

  // Unit: significant digits of the value; divide and conquer over the
  // byte-string writer. calibrate mpToDecimalRecursiveCutoff, 1 to 40.
  std::uint32_t mpToDecimalRecursiveCutoff;
  // Unit: digits of P(k); the leaves of the scaled remainder tree are the
  // nodes of the largest level k whose power has at most this many.
  // calibrate mpToDecimalLeafDigits, 4 to 300.
  std::uint32_t mpToDecimalLeafDigits;
  // Unit: levels k (nodes of 2^k chunks of nine characters); the tables'
  // writer (values below 10^2304) writes nodes of at most this level from
  // their fractions, larger ones by exact splits (at most 5). calibrate
  // mpToDecimalTableLeafLevel.
  std::uint32_t mpToDecimalTableLeafLevel;
  // Unit: levels k; the top of a value below P(k) for k at most this is one
  // leaf (with fewer than half of it leading zeros), from the next level on
  // split. calibrate mpToDecimalTopLeafLevel.
  std::uint32_t mpToDecimalTopLeafLevel;
  // Unit: significant digits; values of at most this many (and at most 32)
  // are cut into chunks by repeated division by 10^9 on doubles rather than
  // by the tables' leaves: ahead up to 18 (0.46 of the leaves' time at 2,
  // 0.82 at 18), level at 20, behind from 22. calibrate
  // mpToDecimalShortDigits, 2 to 32.
  std::uint32_t mpToDecimalShortDigits;
  // Unit: significant digits of a node; the scaled remainder tree (products,
  // no divisions) over an exact split. calibrate mpToDecimalScaledCutoff,
  // 240 to 4000.
  std::uint32_t mpToDecimalScaledCutoff;
  // Unit: digits of P(k-1); a split of the tree takes its product by the
  // transform modulo B^t - 1 (about half the length of the whole product)
  // over mpProduct. calibrate mpToDecimalWrapCutoff, 4 to 200.
  std::uint32_t mpToDecimalWrapCutoff;
  // Unit: decimal characters of the literal; divide and conquer over the
  // byte-string reader. calibrate mpFromDecimalRecursiveCutoff, 4 to 200.
  std::uint32_t mpFromDecimalRecursiveCutoff;
  // Unit: characters of a run the tables' reader takes whole (at most 2304)
  // rather than a split by a power built for the conversion. calibrate
  // mpFromDecimalLeafChars.
  std::uint32_t mpFromDecimalLeafChars;
  // Unit: characters of a run; the tables' reader takes runs of at most
  // this many (and at most 144) chunk by chunk (x * 10^9 + chunk) over a
  // split by a power: ahead at every size measured, 0.51 of the split's time
  // at 20, 0.93 at 128. calibrate mpFromDecimalChunkedChars, 18 to 144.
  std::uint32_t mpFromDecimalChunkedChars;
  // Unit: digits of the high part of a join high * P(k) + low; for the
  // levels of four joins or more, the transforms of P(k) made once per
  // conversion over mpProduct. calibrate mpFromDecimalJoinCutoff, 8 to 400.
  std::uint32_t mpFromDecimalJoinCutoff;

  // -------------------------------------------------------------------------
  // Combinatorial functions (calcFactorial, calcBinomial, calcPermutations)
  // -------------------------------------------------------------------------

  // Unit: k. permutationsByTree over the running product. calibrate
  // permutationsTreeCutoff, 2 to 128 at n = 10^6.
  std::uint32_t permutationsTreeCutoff;
  // Unit: the smaller s of k and n - k, at n of 20 bits (other n scale it
  // by 20 / bits(n): the steps pack 32 / bits(n) factors to a Digit).
  // binomialByPrimes or binomialByQuotient over binomialBySteps. calibrate
  // binomialFastCutoff, 2 to 128 at n = 10^6.
  std::uint32_t binomialFastCutoff;
  // Unit: n. The largest n whose primes binomialByPrimes sieves (n/16 bytes
  // of sieve, 256 MB at most); a memory bound. Every n: above 2^27 the
  // quotient path took binomial(1.35*10^8, 6.75*10^7) from 2.9 s to over a
  // minute (a division of 63 by 58 million digits), and at n = 2147483647
  // the primes win down to n / s = 400 (bench/results/2027-01-01-huge.md).
  std::uint32_t binomialSieveLimit;
  // Unit: n / s. binomialByPrimes up to this ratio, binomialByQuotient
  // above it. calibrate binomialPrimesRatio, 20 to 20000 at s = 64.
  std::uint32_t binomialPrimesRatio;
  // Unit: n. The largest n whose primes permutationsByPrimes sieves; a
  // memory bound, as binomialSieveLimit.
  std::uint32_t permutationsSieveLimit;
  // Unit: k^2 / n. permutationsByPrimes where floor(n/k) * this <= k (0:
  // always; 2^16 and more: never), else permutationsByTree. calibrate
  // permutationsPrimesScale, 8 to 1024 at n = 32 k.
  std::uint32_t permutationsPrimesScale;
  // Unit: n. factorialBySwing (from the table's odd part of the first
  // n >> j of at most 100) over factorialByTable (the table and the running
  // product of packed factors below it). calibrate factorialSwingCutoff,
  // 2 to 2000.
  std::uint32_t factorialSwingCutoff;
  // Unit: digits of x * (x * s), a halving's product of factorialBySwing:
  // from this size it is made by mpProductLean. A peak-memory bound
  // (calibrate prints how).
  std::uint32_t factorialLeanDigits;
};

// ---------------------------------------------------------------------------
// The values, one table per lane build
// ---------------------------------------------------------------------------

// A size no operand reaches: the method above is never taken.
inline constexpr std::uint32_t mpCutoffNever = 0xffffffffu;

// The portable build (one double at a time; any processor), and the values
// every build shares.
inline constexpr MpCutoffs mpCutoffsPortable = {
    .mpTinyProductCutoff = 5,
    .mpTinySquareCutoff = 5,
    .mpDoubleSchoolbookCutoff = mpCutoffNever,
    .mpDoublePiecesCutoff = mpCutoffNever,
    .mpRowsCutoff = mpCutoffNever,
    .mpRowsPassesCutoff = 0,
    .mpNttPiecesRatio = mpCutoffNever,
    .mpSquareDoubleCutoff = mpCutoffNever,
    .mpDoubleSquareCutoff = mpCutoffNever,
    .mpKaratsubaCutoff = 16,
    .mpToom3Cutoff = 100,
    .mpNttCutoff = 110,
    .mpSquareKaratsubaCutoff = 40,
    .mpSquareToom3Cutoff = 125,
    .mpSquareNttCutoff = 125,
    .mpNttSplitDigits = 95944702,
    .mpNttWrapRatio = 8,
    .mpNttSharedRootsPoints = 1u << 14,
    .mpDivideRecursiveCutoff = 24,
    .mpDivideNewtonCutoff = 36,
    .mpDivideBaseCutoff = 24,
    .mpReciprocalBaseCutoff = 16,
    .mpToDecimalRecursiveCutoff = 1,
    .mpToDecimalLeafDigits = 32,
    .mpToDecimalTableLeafLevel = 5,
    .mpToDecimalTopLeafLevel = 3,
    .mpToDecimalShortDigits = 18,
    .mpToDecimalScaledCutoff = 64,
    .mpToDecimalWrapCutoff = 28,
    .mpFromDecimalRecursiveCutoff = 1,
    .mpFromDecimalLeafChars = 2304,
    .mpFromDecimalChunkedChars = 144,
    .mpFromDecimalJoinCutoff = 56,
    .permutationsTreeCutoff = 16,
    .binomialFastCutoff = 10,
    .binomialSieveLimit = 0xffffffffu,
    .binomialPrimesRatio = 400,
    .permutationsSieveLimit = 1u << 27,
    .permutationsPrimesScale = 128,
    .factorialSwingCutoff = 146,
    .factorialLeanDigits = 1u << 17,
};

// Two doubles in SSE2 registers (x86 without AVX2 and FMA; measured with the
// lanes limited to SSE2): the transform takes about four times as long as
// with AVX2.
inline constexpr MpCutoffs mpCutoffsSse2 = [] {
  MpCutoffs c = mpCutoffsPortable;
  c.mpDoubleSchoolbookCutoff = 8;
  c.mpDoublePiecesCutoff = 6;
  c.mpSquareDoubleCutoff = 14;
  c.mpDoubleSquareCutoff = 41;
  c.mpKaratsubaCutoff = 224;
  c.mpSquareKaratsubaCutoff = 256;
  c.mpNttCutoff = 826;
  c.mpSquareNttCutoff = 826;
  return c;
}();

// Four doubles with FMA (x86 with AVX2 and FMA).
inline constexpr MpCutoffs mpCutoffsAvx2 = [] {
  MpCutoffs c = mpCutoffsPortable;
  c.mpDoubleSchoolbookCutoff = 2;
  c.mpDoublePiecesCutoff = 6;
  c.mpRowsCutoff = 25;
  c.mpRowsPassesCutoff = 86;
  c.mpNttPiecesRatio = 14;
  c.mpSquareDoubleCutoff = 2;
  c.mpDoubleSquareCutoff = 41;
  c.mpKaratsubaCutoff = 224;
  c.mpSquareKaratsubaCutoff = 256;
  return c;
}();

// The tables by MpLanes, and the one of the build that runs. Every member
// is a std::uint32_t (the calibration program and the guards rely on it).
static_assert(sizeof(MpCutoffs) % sizeof(std::uint32_t) == 0 &&
              alignof(MpCutoffs) == alignof(std::uint32_t));
#ifdef PERMULEX_TUNABLE
typedef MpCutoffs MpCutoffTable;
extern MpCutoffTable mpCutoffTables[mpLanesCount];
#else
typedef const MpCutoffs MpCutoffTable;
inline constexpr MpCutoffTable mpCutoffTables[mpLanesCount] = {mpCutoffsPortable, mpCutoffsSse2,
                                                               mpCutoffsAvx2};
#endif
inline MpCutoffTable &mpCutoffsFor(MpLanes lanes) {
  return mpCutoffTables[lanes];
}
inline MpCutoffTable &mpCutoffs() {
  return mpCutoffTables[mpBestLanes()];
}

#endif
