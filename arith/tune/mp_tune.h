// The size cutoffs of the digit layer, each listed once.
//
// Every entry is X(name, value): the name the code uses and the value the
// shipped program is built with. In the shipped program (PERMULEX_TUNABLE
// not defined) each is an `inline constexpr std::uint32_t`, so the choices
// of method fold into the code and the library keeps no state at all. The
// test, sanitizer, fuzz and calibration builds compile the same sources
// with PERMULEX_TUNABLE defined; there each is an `extern std::uint32_t`
// (defined in mp_tune.cpp with the same value), which the tests lower
// through testing_support::TunableGuard and the calibration program sweeps.
//
// Each entry's comment gives its unit and the command that measures it:
//   cmake --workflow --preset calibrate
//   taskset -c 1 build/calibrate/bench/calibrate <name>
// prints, for the sizes around the cutoff, the time of the method below it
// and of the method above it on random operands, and the crossover.
#ifndef PERMULEX_ARITH_TUNE_MP_TUNE_H
#define PERMULEX_ARITH_TUNE_MP_TUNE_H

#include <cstdint>

// clang-format off
#define PERMULEX_MP_TUNABLES(X)                                                                    \
  /* Products (mpChooseProduct). Unit: digits of the shorter operand; of the  */                   \
  /* operand for squares. From each cutoff on the upper method is taken.      */                   \
  /* Karatsuba over schoolbook.     calibrate mpKaratsubaCutoff               */                   \
  X(mpKaratsubaCutoff, 16)                                                                         \
  /* Toom-3 over Karatsuba (5 digits at the least). calibrate mpToom3Cutoff   */                   \
  X(mpToom3Cutoff, 100)                                                                            \
  /* The transform over Toom-3 (with the AVX2 lanes, and off x86).             */                  \
  /* calibrate mpNttCutoff                                                     */                  \
  X(mpNttCutoff, 110)                                                                              \
  /* The same where SSE2 is the best build (mpBestLanes), whose                */                  \
  /* transform takes about four times as long: measured in the calibrate-sse2  */                  \
  /* build (lanes limited to SSE2): 13 % behind at 723, level at 826, ahead    */                  \
  /* from 944 (4 % behind on the step at 1232). calibrate mpSse2NttCutoff      */                  \
  X(mpSse2NttCutoff, 826)                                                                          \
  /* With lanes on doubles (four FMA lanes or two SSE2 lanes,                  */                  \
  /* mpBestLanes): the schoolbook product on doubles over mpMultiply        */                  \
  /* from this many digits of the shorter operand, for a longer one of at      */                  \
  /* most mpDoubleProductMaxDigits (256) digits. With AVX2 ahead from 2 for    */                  \
  /* every u of 2 to 256 digits measured (0.27-0.92 of mpMultiply's rows).     */                  \
  /* calibrate mpDoubleSchoolbookCutoff                                        */                  \
  X(mpDoubleSchoolbookCutoff, 2)                                                                   \
  /* Longer operands by a v of fewer than this many digits keep mpMultiply's   */                  \
  /* rows rather than pieces of v's length on doubles: with AVX2 the pieces    */                  \
  /* took 5.2, 2.6, 1.6 and 1.1 times as long at v = 2, 3, 4, 5 (u of 257 to   */                  \
  /* 4000 digits). calibrate mpDoublePiecesCutoff                              */                  \
  X(mpDoublePiecesCutoff, 6)                                                                       \
  /* With AVX2: rows on doubles (mpDoubleRowsProduct) for u of at least     */                    \
  /* this many digits by a v of 1 to mpRowsMaxDigits (15) digits, over the  */                    \
  /* product on doubles and mpMultiplyDigit: level at 25 and 28 digits of  */                    \
  /* u by 6 of v, ahead from 32 (0.77-0.90 to 59). calibrate mpRowsCutoff  */                     \
  X(mpRowsCutoff, 25)                                                                              \
  /* With AVX2, u longer than mpDoubleProductMaxDigits by a v of fewer     */                     \
  /* than this many digits: rows on doubles in passes of up to 15 digits   */                     \
  /* of v, over pieces: the rows 0.25-0.82 of the pieces' time up to 76    */                     \
  /* digits, the pieces ahead from 86. calibrate mpRowsPassesCutoff        */                     \
  X(mpRowsPassesCutoff, 86)                                                                        \
  /* Unit: udigits / vdigits. With AVX2, u at least this many times v (and */                     \
  /* two pieces long) by v of mpRowsPassesCutoff digits or more goes in    */                     \
  /* pieces by v's transform made once (mpNttPiecesProduct), over the      */                     \
  /* transform of the whole product: for v of 300 digits 7-13 % behind at */                     \
  /* 12 and 13 (the least ratios with two pieces), ahead from 14 (0.66-0.94 */                    \
  /* to 59). calibrate mpNttPiecesRatio                                     */                    \
  X(mpNttPiecesRatio, 14)                                                                          \
  /* The same where SSE2 is the best build (with the lanes forced to           */                  \
  /* SSE2: level at 8, ahead from 9). calibrate mpSse2DoubleSchoolbookCutoff   */                  \
  X(mpSse2DoubleSchoolbookCutoff, 8)                                                               \
  /* Where SSE2 is the best build, squares: the product on doubles over        */                  \
  /* the schoolbook square from this many digits (level at 13 and 14,          */                  \
  /* ahead from 16; with AVX2 from mpDoubleSchoolbookCutoff).                  */                  \
  /* calibrate mpSse2DoubleSquareBaseCutoff                                    */                  \
  X(mpSse2DoubleSquareBaseCutoff, 14)                                                              \
  /* With lanes on doubles: the product on doubles up to this many digits      */                  \
  /* (at most 256), the next rung above (with AVX2 the transform, with         */                  \
  /* SSE2 Toom-3: SSE2 lanes from 205, level to 20 % there).                   */                  \
  /* calibrate mpDoubleKaratsubaCutoff                                         */                  \
  X(mpDoubleKaratsubaCutoff, 224)                                                                  \
  /* With lanes on doubles, squares: the square on doubles (each pair          */                  \
  /* once) over the product on doubles from this many digits (AVX2             */                  \
  /* ahead from 28, by 7 % at 41; SSE2 lanes from 52, 3 % behind at 41).       */                  \
  /* calibrate mpDoubleSquareCutoff                                            */                  \
  X(mpDoubleSquareCutoff, 41)                                                                      \
  /* With lanes on doubles, squares: the same, over the next rung (it          */                  \
  /* goes up to 255): AVX2 ahead at every size measured, by 5 % at 234;        */                  \
  /* SSE2 lanes ahead but at 205, 3 % behind there.                            */                  \
  /* calibrate mpDoubleSquareKaratsubaCutoff                                   */                  \
  X(mpDoubleSquareKaratsubaCutoff, 256)                                                            \
  /* Squares: Karatsuba over the schoolbook square. calibrate mpSquareKaratsubaCutoff */           \
  X(mpSquareKaratsubaCutoff, 40)                                                                   \
  /* Squares: Toom-3 over Karatsuba. calibrate mpSquareToom3Cutoff            */                   \
  X(mpSquareToom3Cutoff, 125)                                                                      \
  /* Squares: the transform over Toom-3. calibrate mpSquareNttCutoff           */                  \
  X(mpSquareNttCutoff, 125)                                                                        \
  /* The same where SSE2 is the best build (calibrate-sse2 build: 12 %        */                  \
  /* behind at 723, ahead from 826 by 14 to 50 %, 7 % on the step at 1232).    */                  \
  /* calibrate mpSse2SquareNttCutoff                                           */                  \
  X(mpSse2SquareNttCutoff, 826)                                                                    \
  /* Unit: udigits + vdigits. Larger products are split (a Karatsuba step or  */                   \
  /* unbalanced pieces) before the transform; at most mpNttLongMaxDigits,     */                   \
  /* the longest transform, which it is: one transform at fewer bits a point  */                   \
  /* costs less than a split into three (bench/results huge products).        */                   \
  X(mpNttSplitDigits, 95944702)                                                                    \
  /* Unit: n / k. A product of n + k digits in all that would take a        */                   \
  /* transform longer than n/2 points (n a cyclic length) is wrapped: u * v */                   \
  /* modulo B^n - 1 on n/2 points and its low k digits from a product of k  */                   \
  /* by k digits, when k is at most n / this (values below 1 act as 1).    */                   \
  /* Wrapping won from 5 at n = 4096 (2048 points for 3072: 0.72-0.88 of  */                     \
  /* the time from 8 on), from about 11 at 6144 and 8 at 98304 (3 * 2^j   */                     \
  /* points for 2^(j+2): 0.85-0.95). calibrate mpNttWrapRatio              */                    \
  X(mpNttWrapRatio, 8)                                                                             \
  /* Unit: points of a transform's power-of-two part. The root tables one  */                    \
  /* operation shares among its products (MpNttTables, 36 bytes a point)   */                    \
  /* hold at most this many; longer transforms build their own, one prime */                     \
  /* at a time. A memory bound, measured with /usr/bin/time -f %M on      */                     \
  /* build/release/permulex -q 'factorial(10000000)*0' and the like.      */                     \
  X(mpNttSharedRootsPoints, 1u << 14)                                                              \
  /* Division (mpChooseDivision). Unit: significant digits of the divisor and */                   \
  /* of the quotient, both at least this: recursive division over mpDivide.   */                   \
  /* calibrate mpDivideRecursiveCutoff                                        */                   \
  X(mpDivideRecursiveCutoff, 24)                                                                   \
  /* Unit: significant digits of the divisor, with the quotient at least     */                    \
  /* mpDivideRecursiveCutoff: Newton's reciprocal and Barrett's division by  */                    \
  /* blocks (mpDivideNewton) over the recursive division.                    */                    \
  /* calibrate mpDivideNewtonCutoff                                          */                    \
  X(mpDivideNewtonCutoff, 32)                                                                      \
  /* Unit: digits of a block of the recursive division; blocks of at most     */                   \
  /* this many (or of an odd count) are divided by mpDivide. Values below 1   */                   \
  /* act as 1. calibrate mpDivideBaseCutoff                                   */                   \
  X(mpDivideBaseCutoff, 24)                                                                        \
  /* Unit: digits of the divisor; reciprocals of at most this many digits    */                    \
  /* (or fewer than 4) come from one division, longer ones from Newton's     */                    \
  /* iteration. Values below 3 act as 3. calibrate mpReciprocalBaseCutoff    */                    \
  X(mpReciprocalBaseCutoff, 48)                                                                    \
  /* Writing decimal (mpChooseWriting). Unit: significant digits of the value */                   \
  /* from which divide and conquer is taken (it won from 1: 0.16 against    */                   \
  /* 0.20 us at 1). calibrate mpToDecimalRecursiveCutoff                      */                   \
  X(mpToDecimalRecursiveCutoff, 1)                                                                      \
  /* Unit: digits of P(k); the leaves of the scaled remainder tree are the  */                    \
  /* nodes of the largest level k whose power has at most this many.        */                    \
  /* calibrate mpToDecimalLeafDigits                                          */                   \
  X(mpToDecimalLeafDigits, 32)                                                                     \
  /* Unit: significant digits; values of at most this many (and at most   */                    \
  /* 32) are cut into chunks by repeated division by 10^9 on doubles rather */                    \
  /* than by the tables' leaves: ahead up to 12 (0.53 of the leaves at 2,   */                    \
  /* 0.86 at 12), level from 13 to 16, behind from 18.                      */                    \
  /* calibrate mpToDecimalShortDigits                                       */                    \
  X(mpToDecimalShortDigits, 13)                                                                    \
  /* Unit: levels k (nodes of 2^k chunks of nine characters); the tables'    */                   \
  /* writer (values below 10^2304) writes nodes of at most this level from  */                   \
  /* their fractions, larger ones by exact splits (at most 5): the leaves   */                   \
  /* won at every level, by 34 % at 2 and 3 % at 5.                         */                   \
  /* calibrate mpToDecimalTableLeafLevel                                    */                    \
  X(mpToDecimalTableLeafLevel, 5)                                                                  \
  /* Unit: levels k; the top of a value below P(k) for k at most this is   */                    \
  /* one leaf (with fewer than half of it leading zeros), from 4 on split:  */                    \
  /* level at 4, split 16 % ahead at 5. calibrate mpToDecimalTopLeafLevel   */                    \
  X(mpToDecimalTopLeafLevel, 3)                                                                    \
  /* Unit: significant digits of a node from which it is written by the     */                    \
  /* scaled remainder tree (products, no divisions) rather than by an exact */                    \
  /* split. calibrate mpToDecimalScaledCutoff                               */                    \
  X(mpToDecimalScaledCutoff, 64)                                                                   \
  /* Unit: digits of P(k-1); from this size on a split of the tree takes its */                   \
  /* product by the transform modulo B^t - 1 (about half the length of the */                    \
  /* whole product) instead of mpProduct. calibrate mpToDecimalWrapCutoff  */                    \
  X(mpToDecimalWrapCutoff, 28)                                                                     \
  /* Reading decimal (mpChooseReading). Unit: decimal characters of the       */                   \
  /* literal from which divide and conquer is taken (it won at every size   */                   \
  /* from 4, 0.66 of the byte path there). calibrate mpFromDecimalRecursiveCutoff */               \
  X(mpFromDecimalRecursiveCutoff, 1)                                                                   \
  /* Unit: characters of a run the tables' reader takes whole (at most     */                    \
  /* 2304) rather than a split by a power built for the conversion.         */                    \
  /* calibrate mpFromDecimalLeafChars                                         */                   \
  X(mpFromDecimalLeafChars, 2304)                                                                  \
  /* Unit: digits of the high part of a join high * P(k) + low; from this   */                    \
  /* size on (for the levels of four joins or more) it is multiplied by the */                    \
  /* transforms of P(k) made once per conversion instead of by mpProduct.   */                    \
  /* calibrate mpFromDecimalJoinCutoff                                      */                    \
  X(mpFromDecimalJoinCutoff, 56)
// clang-format on

// The two forms of a tunable, for this list and for the evaluator's
// (arith/tune/qn_combinatorics_tune.h).
#ifdef PERMULEX_TUNABLE
#define PERMULEX_DECLARE_TUNABLE(name, value) extern std::uint32_t name;
#define PERMULEX_DEFINE_TUNABLE(name, value) std::uint32_t name = value;
#else
#define PERMULEX_DECLARE_TUNABLE(name, value) inline constexpr std::uint32_t name = value;
#define PERMULEX_DEFINE_TUNABLE(name, value)
#endif

PERMULEX_MP_TUNABLES(PERMULEX_DECLARE_TUNABLE)

#endif
