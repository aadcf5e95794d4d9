// Quindle digit layer, internals: what the library's own files and its tests
// use beyond the interface of arith/digits/mp.h. Not for the program: the
// evaluator and the front end see mp.h and arith/object/qn.h only.
//
//   - the choosers: one per operation (product, division, writing and
//     reading decimal), each the only place where that operation's method
//     is picked, over the cutoffs of mp_tune.h;
//   - the methods behind each choice, callable one by one for the tests;
//   - the internal steps of mpDivide and of the reciprocals;
//   - the inline kernels of the hot loops.
// The aliasing rules of mp.h hold here too.
#ifndef PERMULEX_ARITH_DIGITS_MP_INTERNAL_H
#define PERMULEX_ARITH_DIGITS_MP_INTERNAL_H

#include <cassert>
#include <cstdint>
#include <functional>

#include "arith/digits/mp.h"
#include "arith/tune/mp_tune.h"

// ---------------------------------------------------------------------------
// Choosers
// ---------------------------------------------------------------------------

// The methods of mpProduct, each named for what productWithScratch runs.
enum MpProductMethod {
  mpProductZero,              // vdigits = 0: w = 0
  mpProductSingleDigit,       // vdigits = 1: mpMultiplyDigit
  mpProductSchoolbook,        // mpMultiply
  mpProductRectangular,       // udigits > vdigits, schoolbook row by row
  mpProductUnbalanced,        // mpUnbalancedProduct
  mpProductKaratsuba,         // mpKaratsubaProduct
  mpProductToom3,             // mpToom3Product
  mpProductNtt,               // mpNttProduct
  mpProductNttWrapped,        // mpNttCyclicProduct and a short low product
  mpProductSquareSchoolbook,  // mpSchoolbookSquare
  mpProductSquareKaratsuba,   // mpKaratsubaProduct of u by u
  mpProductSquareToom3,       // mpToom3Product of u by u
  mpProductSquareNtt,         // mpNttProduct of u by u
  mpProductSquareNttWrapped,  // the same as mpProductNttWrapped, of u by u
  mpProductDoubleSchoolbook,  // mpDoubleProduct
  mpProductDoubleSquare,      // mpDoubleSquare
  mpProductDoubleRows,        // mpDoubleRowsProduct
  mpProductNttPieces,         // mpNttPiecesProduct
  mpProductTiny               // mpTinyProduct
};

// The method of a product of udigits by vdigits digits, udigits >= vdigits;
// `square` when u and v are one array of one count. Every recursive step
// of every method goes back through this choice.
MpProductMethod mpChooseProduct(std::uint32_t udigits, std::uint32_t vdigits, bool square);

// The registry of the product methods: for each MpProductMethod (by its
// value) the name of what runs it and the operands it takes, and one entry
// point that runs any of them at the top of a product (mpProductByMethod;
// the parts below as mpChooseProduct takes them). The tests, the fuzz target
// and the calibration program iterate it rather than write the methods out.
// A new method is a value of the enum, its case in the switches of
// mp_mul_ladder.cpp (runMethod, methodScratch) and a row of
// mpProductMethods; the division's methods keep a registry the same way
// (MpDivideMethod, its rows, an entry point by method).
struct MpProductMethodInfo {
  const char *name;           // what runs it
  bool square;                // u by u only: one array, one count
  bool balanced;              // udigits == vdigits only
  bool longer;                // udigits > vdigits only
  std::uint32_t leastDigits;  // vdigits at least
  std::uint32_t mostDigits;   // vdigits at most
  std::uint32_t mostUdigits;  // udigits at most
  std::uint32_t mostTotal;    // udigits + vdigits at most
};

const int mpProductMethodCount = mpProductNttPieces + 1;
extern const MpProductMethodInfo mpProductMethods[mpProductMethodCount];

// Whether `method` takes u by v of these counts, udigits >= vdigits;
// `square` when u and v are one array of one count.
inline bool mpProductMethodTakes(MpProductMethod method, std::uint32_t udigits,
                                 std::uint32_t vdigits, bool square) {
  const MpProductMethodInfo &m = mpProductMethods[method];
  return udigits >= vdigits && (!m.square || square) && (!m.balanced || udigits == vdigits) &&
         (!m.longer || udigits > vdigits) && vdigits >= m.leastDigits && vdigits <= m.mostDigits &&
         udigits <= m.mostUdigits && vdigits <= m.mostTotal && udigits <= m.mostTotal - vdigits;
}

// w = u * v (udigits + vdigits digits) by `method` at the top, for operands
// it takes (mpProductMethodTakes); w does not overlap u or v. Allocates the
// method's scratch (fatal on failure).
void mpProductByMethod(MpProductMethod method, Digit *w, const Digit *u, std::uint32_t udigits,
                       const Digit *v, std::uint32_t vdigits);

enum MpDivideMethod {
  mpDivisionKnuth,      // mpDivide
  mpDivisionRecursive,  // mpDivideRecursive
  mpDivisionNewton      // mpDivideNewton
};

// The method of mpQuotient for a dividend of dividendDigits significant
// digits by a divisor of divisorDigits (both counts of significant
// digits): Knuth's for a divisor or a quotient (dividendDigits -
// divisorDigits) below mpDivideRecursiveCutoff digits; above, Newton's
// from mpDivideNewtonCutoff digits of divisor on and the recursive
// division below it; and Newton's for a shorter quotient of at least
// 2 + 1024 / divisorDigits digits from mpDivideNewtonCutoff digits of
// divisor on (mp_division.cpp has the figures).
MpDivideMethod mpChooseDivision(std::uint32_t dividendDigits, std::uint32_t divisorDigits);

enum MpDecimalMethod {
  mpDecimalBytes,     // the byte-string conversions (mp_conv.cpp)
  mpDecimalRecursive  // the divide-and-conquer ones (arith/conv/mp_conv_write.cpp,
                      // mp_conv_read.cpp)
};

// The method of mpToDecimalText and mpPrintDecimal for a value of
// `significant` significant digits.
MpDecimalMethod mpChooseWriting(std::uint32_t significant);

// The method of mpFromDecimalText for a literal of `chars` decimal digits.
MpDecimalMethod mpChooseReading(std::uint32_t chars);

// ---------------------------------------------------------------------------
// Multiplication methods (mp_mul_ladder.cpp, mp_mul_doubles.cpp, arith/ntt/)
// ---------------------------------------------------------------------------

// Releases memory from mpAlloc that held only constants (the transform's
// root tables, which depend on the primes and the length alone) without
// the wipe mpFree gives: no number data was ever in it. Null does nothing.
void mpFreeConstants(Digit *a);

// The largest udigits + vdigits of the transform at two digits a point,
// and of its cyclic and prepared products: 2^22.
extern const std::uint32_t mpNttMaxDigits;

// The largest udigits + vdigits of mpNttProduct: 95,944,702 (about 9.2 *
// 10^8 decimal digits), at 61 bits a point.
extern const std::uint32_t mpNttLongMaxDigits;

// The lane builds (MpLanes, mpLanesAvailable, mpBestLanes):
// arith/lanes/mp_lanes_choice.h, through mp_tune.h.

// The largest udigits and vdigits of mpDoubleProduct.
const std::uint32_t mpDoubleProductMaxDigits = 256;

// Up to this many digits in both operands, mpDoubleProduct in the AVX2 build
// keeps its column sums in registers (mp_mul_doubles_short.inc).
const std::uint32_t mpSmallProductMaxDigits = 16;

// All udigits + vdigits digits of w = u * v by the schoolbook product on
// doubles (mp_mul.cpp): exact column sums of 16-bit by 32-bit pieces, in
// the build mpBestLanes offers (mpChooseProduct takes it where that is
// AVX2 or SSE2); the digits of mpMultiply in every build. udigits and vdigits at
// most mpDoubleProductMaxDigits (0 included). w must not overlap u or v;
// u may be v. Uses about 24 KB of stack.
void mpDoubleProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                     std::uint32_t vdigits);

// All 2*ndigits digits of w = u * u by the same method, each pair of
// digits once (half the products). ndigits at most
// mpDoubleProductMaxDigits; w must not overlap u.
void mpDoubleSquare(Digit *w, const Digit *u, std::uint32_t ndigits);

// mpDoubleProduct and mpDoubleSquare in the given build (one that
// mpLanesAvailable reports).
void mpDoubleSquareWithLanes(Digit *w, const Digit *u, std::uint32_t ndigits, MpLanes lanes);
void mpDoubleProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                              std::uint32_t vdigits, MpLanes lanes);

// The longest operands mpTinyProduct takes.
const std::uint32_t mpTinyProductMaxDigits = 4;

// All udigits + vdigits digits of w = u * v for 2 <= vdigits <= udigits <=
// mpTinyProductMaxDigits, in registers (mp_mul_tiny.cpp, with its proof).
// w must not overlap u or v.
void mpTinyProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits);

// The longest part of v one pass of mpDoubleRowsProduct takes.
const std::uint32_t mpRowsMaxDigits = 15;

// All udigits + vdigits digits of w = u * v for udigits >= vdigits >= 1 by
// rows on doubles (mp_mul_doubles_rows.inc, AVX2 only): one pass over u per
// part of v of up to mpRowsMaxDigits digits, each adding into what the
// passes before it left; the column sums of each block of eight positions
// stay in registers.
// For a long u by a short v, where the product on doubles would take pieces
// of u. Where AVX2 does not run, mpMultiply's rows (the same digits).
// w must not overlap u or v. Uses about 2.5 KB of stack.
void mpDoubleRowsProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits);

// mpDoubleRowsProduct in the given build (one that mpLanesAvailable
// reports; the rows on doubles in the AVX2 build, mpMultiply's in the
// others).
void mpDoubleRowsProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                                  std::uint32_t vdigits, MpLanes lanes);

// All udigits + vdigits digits of w = u * v for udigits >= vdigits >= 1 by
// the transform in pieces: v's transforms are made once (mpNttPrepare) for
// a length of mpNttPiecePoints(vdigits) points and u is cut into the
// pieces that length takes, each product added in at its place, so a long
// u by a short v costs two transforms of that length per piece instead of
// three of the whole product's length. vdigits at most mpNttMaxDigits / 4;
// the roots from `tables` (null: none) where they serve. w must not overlap
// u or v. Allocates the prepared v and one piece's product.
void mpNttPiecesProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                        std::uint32_t vdigits, const MpNttTables *tables);

// The points of mpNttPiecesProduct's transform for a v of vdigits digits,
// and the digits of u one piece holds with it.
std::uint32_t mpNttPiecePoints(std::uint32_t vdigits);
std::uint32_t mpNttPieceDigits(std::uint32_t vdigits);

// All 2*ndigits digits of w = u * u by schoolbook, each cross product formed
// once. w must not overlap u.
void mpSchoolbookSquare(Digit *w, const Digit *u, std::uint32_t ndigits);

// All 2*ndigits digits of w = u * v by one Karatsuba step (ndigits >= 2),
// the three half products through mpProduct's choice. w must not overlap u
// or v; u may be v (a square: the middle product is a square too).
void mpKaratsubaProduct(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits);

// All 2*ndigits digits of w = u * v by one Toom-3 step (ndigits >= 5), the
// five point products through mpProduct's choice. Same rules as
// mpKaratsubaProduct.
void mpToom3Product(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits);

// All udigits + vdigits digits of w = u * v for udigits > vdigits >= 1: u is
// cut into pieces of vdigits digits (the last one shorter), each product
// through mpProduct's choice. w must not overlap u or v.
void mpUnbalancedProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits);

// All udigits + vdigits digits of w = u * v by the transform, for
// udigits + vdigits <= mpNttLongMaxDigits (any shapes, 0 included). w must
// not overlap u or v; u may be v (a square: one forward transform per
// prime). Up to mpNttMaxDigits in all two digits make a point; the
// transform length N is the least 2^k (k >= 3) or 3*2^k (k >= 2) at or
// above the ceil(udigits/2) + ceil(vdigits/2) - 1 coefficients of the
// product. Above, points of 63, 62 or 61 bits (as few points as the bound
// of the coefficients allows), on at most 3 * 2^24 points. Allocates 32
// bytes (24 for a square, or where w has room for the points) per point and
// 12 bytes per point of its power-of-two part for a root table. Runs the
// lanes of mpBestLanes.
void mpNttProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                  std::uint32_t vdigits);

// mpNttProduct with points of `bits` bits (33 to 64) in the given build,
// for the tests of the long products at small sizes: ceil(32 udigits /
// bits) = pu and pv points with min(pu, pv) <= 2^(148 - 2 bits) and
// pu + pv - 1 <= 3 * 2^24.
void mpNttProductWithBits(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                          std::uint32_t vdigits, std::uint32_t bits, MpLanes lanes);

// mpNttProduct with the given build (one that mpLanesAvailable reports) and the roots of
// `tables` where they serve its length (null: none; see MpNttTables in
// mp.h). The tables are the same in every build.
void mpNttProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                           std::uint32_t vdigits, MpLanes lanes, const MpNttTables *tables);

// The least length n >= total of mpNttCyclicProduct (an even number of
// digits, n/2 a transform length); 0 above mpNttMaxDigits.
std::uint32_t mpNttCyclicLength(std::uint32_t total);

// w[0..n) = u * v modulo B^n - 1 (B = 2^32) for a cyclic length n (one with
// mpNttCyclicLength(n) == n),
// udigits and vdigits at most n and min(udigits, vdigits) at most
// mpNttMaxDigits / 2: one transform of n/2 points where the whole product
// would take (udigits + vdigits)/2, for callers that need only some digits
// of it (the digits of u * v from n on are added in at the bottom). The
// result is below B^n and may be B^n - 1 where the residue is 0. w has room
// for n + 4 digits (the four above are scratch); it must not overlap u or
// v; u may be v. The roots from `tables` (null: none) where they serve.
void mpNttCyclicProduct(Digit *w, std::uint32_t n, const Digit *u, std::uint32_t udigits,
                        const Digit *v, std::uint32_t vdigits, const MpNttTables *tables);

// One operand's transforms (and the roots) for many products by it with
// one transform length: `points` points (a length of mpNttProduct's, two
// digits a point), vdigits digits of v (at most 2 * points), in store
// (storeDigits digits from mpAlloc); the roots there too unless `tables`
// serves the length (then the tables must outlive the record). A plain
// record; mpNttPreparedFree releases it.
struct MpNttPrepared {
  std::uint32_t points;
  std::uint32_t vdigits;
  const MpNttTables *tables;
  Digit *store;
  std::uint32_t storeDigits;
};

// The points of mpNttProduct's transform for udigits by vdigits digits.
std::uint32_t mpNttProductPoints(std::uint32_t udigits, std::uint32_t vdigits);

// The points of the transform of a cyclic product modulo B^n - 1 of
// udigits by vdigits digits (both at most n), or 0 where n is no cyclic
// length for them: up to mpNttMaxDigits those of mpNttCyclicProduct (n/2);
// above, the long lengths n = bits * points / 32 of mpNttLongCyclicProduct
// (61 <= bits <= 64, points a transform length and a multiple of 32, the
// bound of the coefficients met by the shorter operand).
std::uint32_t mpNttCyclicPoints(std::uint32_t n, std::uint32_t udigits, std::uint32_t vdigits);

// The longest long cyclic length n (above mpNttMaxDigits) at most `most`
// for udigits by vdigits digits whose transform has at most `mostPoints`
// points; 0 for none.
std::uint32_t mpNttLongCyclicLength(std::uint32_t udigits, std::uint32_t vdigits,
                                    std::uint32_t most, std::uint32_t mostPoints);

// mpNttCyclicProduct for a long cyclic length n (mpNttCyclicPoints(n,
// udigits, vdigits) != 0, n > mpNttMaxDigits): points of fewer bits, as
// mpNttProduct's above mpNttMaxDigits. w has room for n + 4 digits; the
// same rules otherwise.
void mpNttLongCyclicProduct(Digit *w, std::uint32_t n, const Digit *u, std::uint32_t udigits,
                            const Digit *v, std::uint32_t vdigits, const MpNttTables *tables);

// Transforms v (vdigits digits, copied in, so v may change afterwards) for
// products of `points` points: 24 bytes a point, and 12 more per point of
// the power-of-two part for the roots unless `tables` (null: none) holds
// them. points <= mpNttMaxDigits / 2.
void mpNttPrepare(MpNttPrepared *prepared, std::uint32_t points, const Digit *v,
                  std::uint32_t vdigits, const MpNttTables *tables);

// Wipes and releases what mpNttPrepare allocated.
void mpNttPreparedFree(MpNttPrepared *prepared);

// mpNttCyclicProduct(w, 2 * points, u, udigits, v's digits, vdigits) by the
// prepared v: one forward and one backward transform per prime.
void mpNttCyclicProductPrepared(Digit *w, const Digit *u, std::uint32_t udigits,
                                const MpNttPrepared *v);

// All udigits + vdigits digits of u * v by the prepared v, for udigits with
// ceil(udigits/2) + ceil(vdigits/2) - 1 <= points (as mpNttProduct would
// take a transform of at most that length). Same digits as mpNttProduct.
void mpNttProductPrepared(Digit *w, const Digit *u, std::uint32_t udigits, const MpNttPrepared *v);

// ---------------------------------------------------------------------------
// Steps of the divisions (mp_div.cpp, mp_div_recursive.cpp,
// mp_reciprocal.cpp, mp_div_newton.cpp)
// ---------------------------------------------------------------------------

// Sign of a - b for a of adigits and b of bdigits digits (any lengths).
inline int mpCompareSignificant(const Digit *a, std::uint32_t adigits, const Digit *b,
                                std::uint32_t bdigits) {
  std::uint32_t aUsed = mpSignificantDigits(a, adigits);
  std::uint32_t bUsed = mpSignificantDigits(b, bdigits);
  if (aUsed != bUsed)
    return aUsed > bUsed ? 1 : -1;
  return mpCompare(a, b, aUsed);
}

// mpDivideRecursive whose products take their roots from `tables` (may be
// null; room for products of udigits + udigits / 2 + 3 digits).
int mpDivideRecursiveWithTables(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits,
                                const Digit *v, std::uint32_t vdigits, const MpNttTables *tables);

// Subtracts q * v from the (n+1)-digit value (top, w[n-1], ..., w[0]); w gets
// the low n digits, the top digit of the difference mod 2^32 is returned.
// With q = 0 returns top and leaves w alone. A step of mpDivide.
Digit mpMultiplySubtract(Digit top, Digit *w, const Digit *v, Digit q, std::uint32_t n);

// 1 if qhat * vnext > rhat * 2^32 + unext, else 0. A step of mpDivide.
int mpTrialQuotientTooLarge(Digit qhat, Digit rhat, Digit vnext, Digit unext);

// One Newton step for a reciprocal of v (n digits). s (sdigits digits)
// approximates 2^(32(n+h)) / v; with D = 2^(32(n+h)) - v * s, whose top
// digit within n + h + 1 digits is 0 or all ones (|D| is about 2^(32n)),
// x (room digits, zero on entry) receives
//   s * 2^(32 l) + sign(D) * floor(s * |D| / 2^(32 shift))   mod 2^(32 room).
// The callers choose l, h and shift so that this is the next, twice as
// precise, reciprocal. x does not overlap v or s. Allocates scratch (fatal
// on failure). The two products (n + sdigits and sdigits + n + h + 1
// digits) take their roots from `tables` (may be null).
void mpReciprocalNewtonStep(Digit *x, std::uint32_t room, std::uint32_t l, const Digit *v,
                            std::uint32_t n, const Digit *s, std::uint32_t sdigits, std::uint32_t h,
                            std::uint32_t shift, const MpNttTables *tables);

// x (n + 2 digits) within two units of B^(2n) / d (B = 2^32), for a
// normalised d (top bit set) of n >= 1 digits: |x - B^(2n) / d| < 2, so x
// is floor(B^(2n) / d) - 1 to floor(B^(2n) / d) + 2, at most 2 B^n + 1.
// Newton's iteration, its products taking their roots from `tables` (null:
// none; else made for products of 2n + 8 digits or more). x does not
// overlap d. Allocates scratch (fatal on failure).
void mpReciprocalNormalised(Digit *x, const Digit *d, std::uint32_t n, const MpNttTables *tables);

// mpDivideByReciprocal whose two products (at most 2 vdigits + 3 digits)
// take their roots from `tables` (may be null): for many divisions of one
// operation.
int mpDivideByReciprocalWithTables(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits,
                                   const Digit *v, const Digit *mu, std::uint32_t vdigits,
                                   const MpNttTables *tables);

// ---------------------------------------------------------------------------
// Decimal conversion methods (arith/conv/). Divide and
// conquer by the powers 10^(9*2^k), with base-10^9 leaves; same results and
// contracts as the byte-string conversions, which stay the path for small
// values and the reference of the tests.
// ---------------------------------------------------------------------------

// mpToDecimalText's contract: text filled with '0' and terminated at
// textmax-1 first, then the leading min(len, textmax-1) digits and a
// terminator after them; zero is "0". Returns len, the full number of
// decimal digits (1 for zero), whatever textmax is. text may be null.
std::uint32_t mpToDecimalTextRecursive(const Digit *a, std::uint32_t ndigits, char *text,
                                       std::uint32_t textmax);

// mpPrintDecimal's output (prefix, the decimal value, suffix, each through
// printf "%s"), converting once into a buffer sized from the digit count.
void mpPrintDecimalRecursive(const char *prefix, const Digit *a, std::uint32_t ndigits,
                             const char *suffix);

// mpFromDecimalText's contract: a = the value of the digits after the blanks,
// mod 2^(32*ndigits), digits above it zero; *end (if end is given) = first
// character after the digits, or text when none was read. Returns 0 when no
// digit was read, else mpDecimalTextCount(text, end of the digits, ndigits).
std::uint32_t mpFromDecimalTextRecursive(Digit *a, std::uint32_t ndigits, const char *text,
                                         const char **end);

// a = the value of the `length` decimal digits at digits (characters '0' to
// '9' only, leading zeros allowed) mod 2^(32*ndigits), digits above it zero:
// mpFromDecimalTextRecursive once the digits are found.
void mpFromDecimalDigits(Digit *a, std::uint32_t ndigits, const char *digits, std::uint32_t length);

// The byte-string conversions (mp_conv.cpp), with exactly the contracts of
// mpToDecimalText and mpFromDecimalText: the path for small values behind
// the dispatch of those two, and the reference the fast paths are tested
// against. Quadratic in the length of the number. mpFromDecimalTextBytes
// sizes its accumulator from the digits present, not from the whole text.
std::uint32_t mpToDecimalTextBytes(const Digit *a, std::uint32_t ndigits, char *text,
                                   std::uint32_t textmax);
std::uint32_t mpFromDecimalTextBytes(Digit *a, std::uint32_t ndigits, const char *text,
                                     const char **end);

// min(ndigits, ceil(strlen(text)/8)), the count the decimal readers return,
// where text .. scanned is already known to hold no terminator. Scans only
// as far as the count can still grow (8*(ndigits-1)+1 characters).
std::uint32_t mpDecimalTextCount(const char *text, const char *scanned, std::uint32_t ndigits);

// ---------------------------------------------------------------------------
// Inline kernels, for the hot loops of the layer's own files. Each is one
// pass over its digits; a count of 0 does nothing and returns 0. An add or
// subtract "at an offset" is the kernel called on w + offset.
// ---------------------------------------------------------------------------

// True when a[0..na) and b[0..nb) share no Digit; a count of 0 shares none.
// Compares through std::less, which orders any two pointers.
inline bool mpDisjoint(const Digit *a, std::uint32_t na, const Digit *b, std::uint32_t nb) {
  if (na == 0 || nb == 0)
    return true;
  const std::less<const Digit *> before;
  return !before(a, b + nb) || !before(b, a + na);
}

// True when a and b are the same array or share no Digit: the two relations
// the layer allows between the arrays of one call.
inline bool mpSameOrDisjoint(const Digit *a, std::uint32_t na, const Digit *b, std::uint32_t nb) {
  return a == b || mpDisjoint(a, na, b, nb);
}

// w[0..n) += d; returns the carry out of w[n-1]: 0 or 1, or d itself when
// n is 0. Stops at the first digit that does not wrap.
inline Digit mpAddDigitInto(Digit *w, std::uint32_t n, Digit d) {
  Digit carry = d;
  for (std::uint32_t i = 0; carry != 0 && i < n; ++i) {
    w[i] += carry;
    carry = w[i] < carry ? 1u : 0u;
  }
  return carry;
}

// w[0..n) -= d; returns the borrow out of w[n-1]: 0 or 1, or d itself when
// n is 0. Stops at the first digit that does not wrap.
inline Digit mpSubtractDigitFrom(Digit *w, std::uint32_t n, Digit d) {
  Digit borrow = d;
  for (std::uint32_t i = 0; borrow != 0 && i < n; ++i) {
    const Digit before = w[i];
    w[i] = before - borrow;
    borrow = before < borrow ? 1u : 0u;
  }
  return borrow;
}

// w[0..wdigits) += v[0..vdigits), wdigits >= vdigits; returns the carry out
// of w[wdigits-1]. w must not overlap v.
inline Digit mpAddInto(Digit *w, std::uint32_t wdigits, const Digit *v, std::uint32_t vdigits) {
  assert(vdigits <= wdigits && mpDisjoint(w, wdigits, v, vdigits));
  const Digit carry = mpAdd(w, w, v, vdigits);
  return mpAddDigitInto(w + vdigits, wdigits - vdigits, carry);
}

// w[0..wdigits) -= v[0..vdigits), wdigits >= vdigits; returns the borrow out
// of w[wdigits-1]. w must not overlap v.
inline Digit mpSubtractFrom(Digit *w, std::uint32_t wdigits, const Digit *v,
                            std::uint32_t vdigits) {
  assert(vdigits <= wdigits && mpDisjoint(w, wdigits, v, vdigits));
  const Digit borrow = mpSubtract(w, w, v, vdigits);
  return mpSubtractDigitFrom(w + vdigits, wdigits - vdigits, borrow);
}

// a = (2^(32n) - a) mod 2^(32n), the two's complement over n digits.
inline void mpNegate(Digit *a, std::uint32_t n) {
  Digit carry = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Digit d = ~a[i] + carry;
    carry = d < carry ? 1u : 0u;
    a[i] = d;
  }
}

// p[1] * 2^32 + p[0] = x * y, the body of mpDigitProduct. The four products
// of 16-bit halves each fit in a Digit; only the middle sum x0*y1 + x1*y0 can
// exceed 32 bits, and its carry is worth 2^16 in the high Digit. The high
// Digit never wraps: x*y <= (2^32-1)^2 leaves it at most 2^32 - 2.
inline void mpDigitProductInline(Digit p[2], Digit x, Digit y) {
  const Digit x0 = x & 0xffffu;
  const Digit x1 = x >> 16;
  const Digit y0 = y & 0xffffu;
  const Digit y1 = y >> 16;
  const Digit cross = x1 * y0;
  const Digit middle = x0 * y1 + cross;
  Digit carry = (middle < cross ? 0x10000u : 0u) + (middle >> 16);
  const Digit middleLow = middle << 16;
  const Digit low = x0 * y0 + middleLow;
  if (low < middleLow) {
    carry += 1;
  }
  p[0] = low;
  p[1] = x1 * y1 + carry;
}

// w[0..n) += u[0..n) * d; returns the digit above w[n-1] (the row's carry).
// w may not overlap u. The carry fits in a Digit: the high half of a digit
// product is at most 2^32 - 2 and the two additions add at most 1 each.
inline Digit mpAddMultiple(Digit *w, const Digit *u, Digit d, std::uint32_t n) {
  assert(mpDisjoint(w, n, u, n));
  Digit carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    Digit product[2];
    mpDigitProductInline(product, u[i], d);
    Digit low = product[0] + carry;
    Digit high = product[1] + (low < carry ? 1u : 0u);
    const Digit accumulated = w[i];
    low += accumulated;
    high += low < accumulated ? 1u : 0u;
    w[i] = low;
    carry = high;
  }
  return carry;
}

#endif
