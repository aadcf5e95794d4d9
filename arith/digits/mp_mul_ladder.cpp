// Subquadratic multiplication: the ladder above the schoolbook product.
//
//   schoolbook (mpMultiply, and a dedicated basecase square)
//     -> Karatsuba (Karatsuba and Ofman 1962, the subtractive form: the
//        middle term comes from |u1 - u0| * |v1 - v0| and a sign, so no
//        operand grows by a carry digit)
//     -> Toom-Cook 3-way (evaluation at 0, 1, -1, 2 and infinity; the
//        interpolation sequence of Bodrato, "Towards optimal Toom-Cook
//        multiplication", WAIFI 2007)
//     -> a number-theoretic transform over three primes (mp_ntt.cpp).
//   Unbalanced operands are cut into pieces of the shorter length.
//
// All methods share one choice of method (mpChooseProduct), over the
// cutoffs of mp_tune.h; every recursive step goes back through it, so a
// half of a Karatsuba product may itself be a Toom product and so on.
//
// Scratch: one allocation per top-level product. productScratch mirrors the
// choice of method to size it exactly; every method takes its own part from
// the front of the scratch it is given and hands the rest down. The
// transform's root tables of the caller's operation (MpNttTables, or null)
// are handed down beside it to every transform of the product.
#include <cassert>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"

// The cutoffs: arith/tune/mp_tune.h; how each was measured, with the
// figures: bench/results/2027-01-01-tuning-history.md.
namespace {

// The cyclic length n (mpNttCyclicLength(n) == n) for a wrapped product of
// udigits by vdigits digits (udigits >= vdigits), or 0 where wrapping does
// not pay: n is the longest cyclic length at most total - 4 (so that k =
// total - n >= 4, as wrappedProduct needs), taken when its n/2 points are
// fewer than the transform of the whole product takes and the low product
// has k <= vdigits and k <= n / mpNttWrapRatio digits. Products just above
// a transform length thus take a transform of that length instead of the
// next one (a third or a quarter fewer points) and one short product more.
// Above mpNttMaxDigits the same with the long cyclic lengths (points of
// fewer bits, mpNttLongCyclicLength).
std::uint32_t wrapLength(std::uint32_t udigits, std::uint32_t vdigits) {
  const std::uint32_t total = udigits + vdigits;
  const std::uint32_t ratio = mpCutoffs().mpNttWrapRatio;
  const std::uint32_t most = ratio > 0 ? ratio : 1;
  if (total > mpNttMaxDigits) {
    const std::uint32_t n = mpNttLongCyclicLength(udigits, vdigits, total - 4,
                                                  mpNttProductPoints(udigits, vdigits) - 1);
    const std::uint32_t k = total - n;
    if (n == 0 || k > vdigits || k > n / most)
      return 0;
    return n;
  }
  // The cyclic lengths: 2 * 2^j (j >= 3) and 2 * 3 * 2^j (j >= 2).
  std::uint32_t n = 0;
  for (std::uint32_t m = 16; m + 4 <= total; m *= 2) {
    n = m;
    if (m / 2 * 3 + 4 <= total)
      n = m / 2 * 3;
  }
  const std::uint32_t k = total - n;
  if (n == 0 || n / 2 >= mpNttProductPoints(udigits, vdigits) || k > vdigits || k > n / most)
    return 0;
  assert(mpNttCyclicLength(n) == n);
  return n;
}

// Whether u (udigits) by v (vdigits) pays in pieces with v's transform made
// once: u at least mpNttPiecesRatio times v and longer than two pieces.
bool nttPiecesPay(std::uint32_t udigits, std::uint32_t vdigits, const MpCutoffs &c) {
  return vdigits <= mpNttMaxDigits / 8 && udigits / vdigits >= c.mpNttPiecesRatio &&
         udigits / 2 >= mpNttPieceDigits(vdigits);
}

}  // namespace

MpProductMethod mpChooseProduct(std::uint32_t udigits, std::uint32_t vdigits, bool square) {
  if (vdigits == 0)
    return mpProductZero;
  // The cutoffs of the lane build that runs. With lanes on doubles (AVX2 or
  // SSE2) the schoolbook product on doubles is the base case, and the next
  // rung takes over from it at its own cutoffs; without, the double cutoffs
  // are never reached. With AVX2 a long u by a short v goes by rows on
  // doubles over the whole of u, and by a longer v in pieces with v's
  // transform made once (the other builds' tables never take them).
  const MpCutoffs &c = mpCutoffs();
  if (vdigits == 1)
    return !square && udigits >= c.mpRowsCutoff ? mpProductDoubleRows : mpProductSingleDigit;
  if (udigits < (square ? c.mpTinySquareCutoff : c.mpTinyProductCutoff) &&
      udigits <= mpTinyProductMaxDigits)
    return mpProductTiny;
  if (!square) {
    if (vdigits <= mpRowsMaxDigits && udigits >= c.mpRowsCutoff)
      return mpProductDoubleRows;
    if (udigits > mpDoubleProductMaxDigits && vdigits < c.mpRowsPassesCutoff)
      return mpProductDoubleRows;
    if (udigits > mpDoubleProductMaxDigits && nttPiecesPay(udigits, vdigits, c))
      return mpProductNttPieces;
  }
  const bool onDoubles = vdigits >= c.mpDoubleSchoolbookCutoff;
  // Squares climb the same ladder in the same order as products: the
  // transform is tested before Toom-3, so that each cutoff alone decides
  // where its method starts.
  if (square) {
    if (udigits < c.mpSquareKaratsubaCutoff) {
      if (!onDoubles || udigits > mpDoubleProductMaxDigits || udigits < c.mpSquareDoubleCutoff)
        return mpProductSquareSchoolbook;
      return udigits >= c.mpDoubleSquareCutoff ? mpProductDoubleSquare : mpProductDoubleSchoolbook;
    }
    if (udigits >= c.mpSquareNttCutoff && udigits <= c.mpNttSplitDigits / 2)
      return wrapLength(udigits, udigits) != 0 ? mpProductSquareNttWrapped : mpProductSquareNtt;
    if (udigits < c.mpSquareToom3Cutoff || udigits < 5)
      return mpProductSquareKaratsuba;
    if (udigits < c.mpSquareNttCutoff)
      return mpProductSquareToom3;
    return mpProductSquareKaratsuba;  // beyond mpNttSplitDigits: halve until it fits
  }
  if (vdigits < c.mpKaratsubaCutoff) {
    // A longer u is cut into pieces of v's length on doubles, except by
    // a v so short that mpMultiply's rows over the whole of u win.
    if (onDoubles && udigits <= mpDoubleProductMaxDigits)
      return mpProductDoubleSchoolbook;
    if (onDoubles && vdigits >= c.mpDoublePiecesCutoff)
      return mpProductUnbalanced;
    return udigits == vdigits ? mpProductSchoolbook : mpProductRectangular;
  }
  if (vdigits >= c.mpNttCutoff && vdigits <= c.mpNttSplitDigits &&
      udigits <= c.mpNttSplitDigits - vdigits) {
    return wrapLength(udigits, vdigits) != 0 ? mpProductNttWrapped : mpProductNtt;
  }
  if (udigits > vdigits)
    return mpProductUnbalanced;
  if (udigits < c.mpToom3Cutoff || udigits < 5)
    return mpProductKaratsuba;
  if (udigits < c.mpNttCutoff)
    return mpProductToom3;
  return mpProductKaratsuba;  // beyond mpNttSplitDigits: halve until it fits
}

namespace {

// d = |a - b| over adigits digits, where b has bdigits <= adigits digits
// (read as zero above). Returns 1 when a < b, else 0.
int absoluteDifference(Digit *d, const Digit *a, std::uint32_t adigits, const Digit *b,
                       std::uint32_t bdigits) {
  bool aHighNonZero = mpSignificantDigits(a + bdigits, adigits - bdigits) != 0;
  if (aHighNonZero || mpCompare(a, b, bdigits) >= 0) {
    const Digit borrow = mpSubtract(d, a, b, bdigits);
    mpCopy(d + bdigits, a + bdigits, adigits - bdigits);
    mpSubtractDigitFrom(d + bdigits, adigits - bdigits, borrow);
    return 0;
  }
  mpSubtract(d, b, a, bdigits);
  for (std::uint32_t i = bdigits; i < adigits; ++i)
    d[i] = 0;
  return 1;
}

// Scratch counts saturate at 2^32 - 1: operands of about 7 * 10^8 digits
// and more would need more scratch than a 32-bit count holds, and a wrapped
// count would allocate too little. allocateScratch refuses the saturated one.
const std::uint32_t countLimit = 0xffffffffu;

std::uint32_t addCounts(std::uint32_t a, std::uint32_t b) {
  return a > countLimit - b ? countLimit : a + b;
}

std::uint32_t scaleCount(std::uint32_t factor, std::uint32_t a) {
  return a > countLimit / factor ? countLimit : factor * a;
}

Digit *allocateScratch(std::uint32_t ndigits) {
  if (ndigits == countLimit)
    qnFatal("mpAlloc: Unable to allocate memory.");
  return mpAlloc(ndigits);
}

void productWithScratch(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                        std::uint32_t vdigits, Digit *scratch, const MpNttTables *tables);

bool wrappedProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                    std::uint32_t vdigits, std::uint32_t n, const MpNttTables *tables,
                    bool leanLow);

std::uint32_t productScratch(std::uint32_t udigits, std::uint32_t vdigits, bool square);

// Karatsuba: u = u1*B^h + u0, v = v1*B^h + v0 with h = n/2 low digits and
// m = n - h high digits;
//   u*v = z2*B^2h + (z0 + z2 - (u1 - u0)(v1 - v0))*B^h + z0,
// z0 = u0*v0, z2 = u1*v1. The middle term is u0*v1 + u1*v0 >= 0 and fits
// in 2m + 1 digits.
std::uint32_t karatsubaScratch(std::uint32_t n, bool square) {
  std::uint32_t m = n - n / 2;
  // The h-digit low product may take a method with more scratch than the
  // m-digit ones when a cutoff lies between h and m.
  std::uint32_t child = productScratch(m, m, square);
  std::uint32_t low = productScratch(n / 2, n / 2, square);
  return addCounts(scaleCount(6, m), addCounts(1, low > child ? low : child));
}

void karatsuba(Digit *w, const Digit *u, const Digit *v, std::uint32_t n, Digit *scratch,
               const MpNttTables *tables) {
  assert(n >= 2);
  bool square = (u == v);
  std::uint32_t h = n / 2;
  std::uint32_t m = n - h;
  Digit *du = scratch;
  Digit *dv = du + m;
  Digit *middle = dv + m;       // 2m digits
  Digit *sum = middle + 2 * m;  // 2m + 1 digits
  Digit *child = sum + 2 * m + 1;

  productWithScratch(w, u, h, v, h, child, tables);
  productWithScratch(w + 2 * h, u + h, m, v + h, m, child, tables);
  int uNegative = absoluteDifference(du, u + h, m, u, h);
  int vNegative = uNegative;
  if (square) {
    productWithScratch(middle, du, m, du, m, child, tables);
  } else {
    vNegative = absoluteDifference(dv, v + h, m, v, h);
    productWithScratch(middle, du, m, dv, m, child, tables);
  }

  mpCopy(sum, w + 2 * h, 2 * m);
  sum[2 * m] = 0;
  mpAddInto(sum, 2 * m + 1, w, 2 * h);
  // (u1 - u0)(v1 - v0) is non-negative exactly when the two signs agree.
  if (uNegative == vNegative) {
    mpSubtractFrom(sum, 2 * m + 1, middle, 2 * m);
  } else {
    mpAddInto(sum, 2 * m + 1, middle, 2 * m);
  }
  mpAddInto(w + h, 2 * n - h, sum, 2 * m + 1);
}

// Exact division by 3 in place: a is a multiple of 3. Works from the low
// digit up with the inverse of 3 modulo 2^32 (0xAAAAAAAB): each quotient
// digit q satisfies 3q = t + c*2^32 with t the digit being divided, and c,
// the digit 3q spills into the next position, is 0, 1 or 2 according to
// where q lies against 2^32/3 and 2*2^32/3.
void divideExactlyBy3(Digit *a, std::uint32_t n) {
  Digit carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    Digit t = a[i] - carry;
    Digit borrow = (a[i] < carry) ? 1u : 0u;
    Digit q = t * 0xAAAAAAABu;
    a[i] = q;
    carry = borrow + (q >= 0x55555556u ? 1u : 0u) + (q >= 0xAAAAAAABu ? 1u : 0u);
  }
}

// U(1), |U(-1)| and U(2) of u = u2*B^2k + u1*B^k + u0 (u2 has r digits),
// each in k + 1 digits. Returns 1 when U(-1) < 0.
int toom3Evaluate(Digit *at1, Digit *atMinus1, Digit *at2, const Digit *u, std::uint32_t k,
                  std::uint32_t r) {
  const Digit *u0 = u;
  const Digit *u1 = u + k;
  const Digit *u2 = u + 2 * k;
  mpCopy(at1, u0, k);
  at1[k] = mpAddInto(at1, k, u2, r);  // u0 + u2
  int negative = absoluteDifference(atMinus1, at1, k + 1, u1, k);
  mpAddInto(at1, k + 1, u1, k);  // < 3*B^k: no carry out
  mpCopy(at2, u2, r);
  for (std::uint32_t i = r; i <= k; ++i)
    at2[i] = 0;
  mpShiftLeft(at2, at2, 1, k + 1);
  mpAddInto(at2, k + 1, u1, k);
  mpShiftLeft(at2, at2, 1, k + 1);
  mpAddInto(at2, k + 1, u0, k);  // u0 + 2u1 + 4u2 < 7*B^k
  return negative;
}

// Toom-3 over n >= 5 digits, k = ceil(n/3), r = n - 2k >= 1. With the point
// products r0 = c0, r1, r(-1), r2, r(inf) = c4 of the degree-4 product
// c0 + c1 x + ... + c4 x^4, Bodrato's sequence
//   r2 = (r2 - r(-1))/3   = c1 + c2 + 3c3 + 5c4
//   rm = (r1 - r(-1))/2   = c1 + c3
//   r1 = r1 - c0          = c1 + c2 + c3 + c4
//   r2 = (r2 - r1)/2      = c3 + 2c4
//   r1 = r1 - rm          = c2 + c4
//   r2 = r2 - 2c4         = c3
//   r1 = r1 - c4          = c2
//   rm = rm - r2          = c1
// keeps every value after the first two steps non-negative, so only r(-1)
// carries a sign. Each value is below 49*B^2k and fits in 2k + 2 digits.
std::uint32_t toom3ScratchDigits(std::uint32_t n, bool square) {
  std::uint32_t k = (n + 2) / 3;
  // c0 (k digits) and c4 (n - 2k digits) are products of other sizes than
  // the point products and may need more scratch across a cutoff.
  std::uint32_t child = productScratch(k + 1, k + 1, square);
  std::uint32_t sizes[2] = {k, n - 2 * k};
  for (std::uint32_t size : sizes) {
    std::uint32_t other = productScratch(size, size, square);
    if (other > child)
      child = other;
  }
  return addCounts(scaleCount(12, k + 1), child);
}

void toom3(Digit *w, const Digit *u, const Digit *v, std::uint32_t n, Digit *scratch,
           const MpNttTables *tables) {
  assert(n >= 5);
  bool square = (u == v);
  std::uint32_t k = (n + 2) / 3;
  std::uint32_t r = n - 2 * k;
  std::uint32_t l = k + 1;  // digits of an evaluation
  std::uint32_t p = 2 * l;  // digits of a point product
  Digit *u1 = scratch;
  Digit *uMinus1 = u1 + l;
  Digit *u2 = uMinus1 + l;
  Digit *v1 = u2 + l;
  Digit *vMinus1 = v1 + l;
  Digit *v2 = vMinus1 + l;
  Digit *r1 = v2 + l;
  Digit *rMinus1 = r1 + p;
  Digit *r2 = rMinus1 + p;
  Digit *child = r2 + p;

  int negative = toom3Evaluate(u1, uMinus1, u2, u, k, r);
  if (square) {
    productWithScratch(r1, u1, l, u1, l, child, tables);
    productWithScratch(rMinus1, uMinus1, l, uMinus1, l, child, tables);
    productWithScratch(r2, u2, l, u2, l, child, tables);
    negative = 0;
  } else {
    negative ^= toom3Evaluate(v1, vMinus1, v2, v, k, r);
    productWithScratch(r1, u1, l, v1, l, child, tables);
    productWithScratch(rMinus1, uMinus1, l, vMinus1, l, child, tables);
    productWithScratch(r2, u2, l, v2, l, child, tables);
  }
  productWithScratch(w, u, k, v, k, child, tables);                          // c0
  productWithScratch(w + 4 * k, u + 2 * k, r, v + 2 * k, r, child, tables);  // c4
  const Digit *c0 = w;
  const Digit *c4 = w + 4 * k;

  if (negative) {
    mpAddInto(r2, p, rMinus1, p);
    mpAddInto(rMinus1, p, r1, p);
  } else {
    mpSubtractFrom(r2, p, rMinus1, p);
    mpSubtractFrom(rMinus1, p, r1, p);  // r(-1) - r1 <= 0 ...
    mpNegate(rMinus1, p);               // ... turned into r1 - r(-1)
  }
  divideExactlyBy3(r2, p);
  mpShiftRight(rMinus1, rMinus1, 1, p);
  mpSubtractFrom(r1, p, c0, 2 * k);
  mpSubtractFrom(r2, p, r1, p);
  mpShiftRight(r2, r2, 1, p);
  mpSubtractFrom(r1, p, rMinus1, p);
  mpSubtractFrom(r2, p, c4, 2 * r);
  mpSubtractFrom(r2, p, c4, 2 * r);
  mpSubtractFrom(r1, p, c4, 2 * r);
  mpSubtractFrom(rMinus1, p, r2, p);

  // w = c0 + c1 B^k + c2 B^2k + c3 B^3k + c4 B^4k; c3 < 2*B^(k+r) fits
  // below w's top, and the high digits of each coefficient past w's end
  // are zero.
  mpSetZero(w + 2 * k, 2 * k);
  std::uint32_t total = 2 * n;
  mpAddInto(w + k, total - k, rMinus1, p);
  mpAddInto(w + 2 * k, total - 2 * k, r1, p);
  mpAddInto(w + 3 * k, total - 3 * k, r2, total - 3 * k < p ? total - 3 * k : p);
}

// Square by schoolbook: the products u[i]*u[j] with i < j once, doubled,
// then the squares u[i]^2 on the diagonal; about half the digit products
// of mpMultiply.
void squareSchoolbook(Digit *w, const Digit *u, std::uint32_t n) {
  mpSetZero(w, 2 * n);
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    w[i + n] = mpAddMultiple(w + 2 * i + 1, u + i + 1, u[i], n - i - 1);
  }
  mpShiftLeft(w, w, 1, 2 * n);
  Digit carry = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    Digit p[2];
    mpDigitProductInline(p, u[i], u[i]);
    // Adding (p + carry) to the two digits at 2i; the carry out is at most 1.
    Digit lo = w[2 * i] + carry;
    Digit c = (lo < carry) ? 1u : 0u;
    lo += p[0];
    c += (lo < p[0]) ? 1u : 0u;
    w[2 * i] = lo;
    Digit hi = w[2 * i + 1] + c;
    Digit c2 = (hi < c) ? 1u : 0u;
    hi += p[1];
    c2 += (hi < p[1]) ? 1u : 0u;
    w[2 * i + 1] = hi;
    carry = c2;
  }
}

// u (udigits) times v (vdigits < the Karatsuba cutoff), row by row.
void rectangularSchoolbook(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                           std::uint32_t vdigits) {
  w[udigits] = mpMultiplyDigit(w, u, v[0], udigits);
  for (std::uint32_t j = 1; j < vdigits; ++j) {
    w[udigits + j] = mpAddMultiple(w + j, u, v[j], udigits);
  }
}

// u longer than v: u is cut into pieces of vdigits digits, each multiplied by
// v through the dispatch and added in at its place. The first piece goes
// straight into w; the others through a temporary of vdigits + piece digits.
std::uint32_t unbalancedScratch(std::uint32_t udigits, std::uint32_t vdigits) {
  std::uint32_t child = productScratch(vdigits, vdigits, false);
  std::uint32_t last = udigits % vdigits;
  if (last != 0) {
    std::uint32_t lastChild = productScratch(vdigits, last, false);
    if (lastChild > child)
      child = lastChild;
  }
  return addCounts(scaleCount(2, vdigits), child);
}

// Adds the product of a piece of u at `offset` (length digits) by v, in
// piece (vdigits + length digits), into w, which holds the digits up to
// offset + vdigits of the pieces below it: their sum with this one is below
// B^(offset + length + vdigits), so no carry leaves.
void addPiece(Digit *w, std::uint32_t offset, const Digit *piece, std::uint32_t length,
              std::uint32_t vdigits) {
  const Digit carry = mpAddInto(w + offset, vdigits, piece, vdigits);
  mpAddDigit(w + offset + vdigits, piece + vdigits, carry, length);
}

void unbalanced(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                std::uint32_t vdigits, Digit *scratch, const MpNttTables *tables) {
  assert(udigits > vdigits && vdigits >= 1);
  Digit *piece = scratch;
  Digit *child = scratch + 2 * vdigits;
  productWithScratch(w, u, vdigits, v, vdigits, child, tables);
  for (std::uint32_t offset = vdigits; offset < udigits; offset += vdigits) {
    std::uint32_t length = udigits - offset < vdigits ? udigits - offset : vdigits;
    productWithScratch(piece, u + offset, length, v, vdigits, child, tables);
    addPiece(w, offset, piece, length, vdigits);
  }
}

// u in pieces of mpNttPieceDigits(vdigits) digits (the last one shorter),
// each by the transforms of v made once; the first straight into w, the
// others through `piece` (length + vdigits digits of scratch).
void nttPieces(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits, Digit *piece, const MpNttTables *tables) {
  const std::uint32_t length = mpNttPieceDigits(vdigits);
  const std::uint32_t points = mpNttPiecePoints(vdigits);
  // Tables made for a product shorter than one piece do not reach its
  // length.
  if (tables != nullptr && tables->points < points)
    tables = nullptr;
  MpNttPrepared prepared;
  mpNttPrepare(&prepared, points, v, vdigits, tables);
  mpNttProductPrepared(w, u, udigits < length ? udigits : length, &prepared);
  for (std::uint32_t offset = length; offset < udigits; offset += length) {
    const std::uint32_t part = udigits - offset < length ? udigits - offset : length;
    mpNttProductPrepared(piece, u + offset, part, &prepared);
    addPiece(w, offset, piece, part, vdigits);
  }
  mpNttPreparedFree(&prepared);
}

// The scratch of `method` at the top of a product of udigits >= vdigits
// digits; `square` when u and v are one array (Karatsuba and Toom-3 then
// take the square's steps, whose parts may need more).
std::uint32_t methodScratch(MpProductMethod method, std::uint32_t udigits, std::uint32_t vdigits,
                            bool square) {
  switch (method) {
    case mpProductUnbalanced:
      return unbalancedScratch(udigits, vdigits);
    case mpProductNttPieces:
      return mpNttPieceDigits(vdigits) + vdigits;
    case mpProductKaratsuba:
      return karatsubaScratch(udigits, square);
    case mpProductSquareKaratsuba:
      return karatsubaScratch(udigits, true);
    case mpProductToom3:
      return toom3ScratchDigits(udigits, square);
    case mpProductSquareToom3:
      return toom3ScratchDigits(udigits, true);
    case mpProductZero:
    case mpProductSingleDigit:
    case mpProductSchoolbook:
    case mpProductRectangular:
    case mpProductNtt:  // the transform allocates its own store
    case mpProductNttWrapped:
    case mpProductSquareSchoolbook:
    case mpProductSquareNtt:
    case mpProductSquareNttWrapped:
    case mpProductDoubleSchoolbook:
    case mpProductDoubleSquare:
    case mpProductDoubleRows:
    case mpProductTiny:
      return 0;
  }
  return 0;
}

std::uint32_t productScratch(std::uint32_t udigits, std::uint32_t vdigits, bool square) {
  if (udigits < vdigits) {
    std::uint32_t t = udigits;
    udigits = vdigits;
    vdigits = t;
  }
  return methodScratch(mpChooseProduct(udigits, vdigits, square), udigits, vdigits, square);
}

// Runs `method` at the top of u * v, udigits >= vdigits, with its scratch.
void runMethod(MpProductMethod method, Digit *w, const Digit *u, std::uint32_t udigits,
               const Digit *v, std::uint32_t vdigits, Digit *scratch, const MpNttTables *tables) {
  switch (method) {
    case mpProductZero:
      mpSetZero(w, udigits);
      break;
    case mpProductSingleDigit:
      w[udigits] = mpMultiplyDigit(w, u, v[0], udigits);
      break;
    case mpProductSchoolbook:
      mpMultiply(w, u, v, udigits);
      break;
    case mpProductRectangular:
      rectangularSchoolbook(w, u, udigits, v, vdigits);
      break;
    case mpProductUnbalanced:
      unbalanced(w, u, udigits, v, vdigits, scratch, tables);
      break;
    case mpProductKaratsuba:
    case mpProductSquareKaratsuba:
      karatsuba(w, u, v, udigits, scratch, tables);
      break;
    case mpProductToom3:
    case mpProductSquareToom3:
      toom3(w, u, v, udigits, scratch, tables);
      break;
    case mpProductNtt:
    case mpProductSquareNtt:
      mpNttProductWithLanes(w, u, udigits, v, vdigits, mpBestLanes(), tables);
      break;
    case mpProductNttWrapped:
    case mpProductSquareNttWrapped:
      if (!wrappedProduct(w, u, udigits, v, vdigits, wrapLength(udigits, vdigits), tables, false))
        mpNttProductWithLanes(w, u, udigits, v, vdigits, mpBestLanes(), tables);
      break;
    case mpProductSquareSchoolbook:
      squareSchoolbook(w, u, udigits);
      break;
    case mpProductDoubleSchoolbook:
      mpDoubleProduct(w, u, udigits, v, vdigits);
      break;
    case mpProductDoubleSquare:
      mpDoubleSquare(w, u, udigits);
      break;
    case mpProductDoubleRows:
      mpDoubleRowsProduct(w, u, udigits, v, vdigits);
      break;
    case mpProductTiny:
      mpTinyProduct(w, u, udigits, v, vdigits);
      break;
    case mpProductNttPieces:
      nttPieces(w, u, udigits, v, vdigits, scratch, tables);
      break;
  }
}

void productWithScratch(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                        std::uint32_t vdigits, Digit *scratch, const MpNttTables *tables) {
  if (udigits < vdigits) {
    const Digit *t = u;
    u = v;
    v = t;
    std::uint32_t tn = udigits;
    udigits = vdigits;
    vdigits = tn;
  }
  bool square = (u == v && udigits == vdigits);
  runMethod(mpChooseProduct(udigits, vdigits, square), w, u, udigits, v, vdigits, scratch, tables);
}

}  // namespace

// The rows by MpProductMethod value (see mp_internal.h).
namespace {
const std::uint32_t kAny = 0xffffffffu;
}  // namespace
const MpProductMethodInfo mpProductMethods[mpProductMethodCount] = {
    // name, square, balanced, longer, v at least, v at most, u at most, total at most
    {"mpSetZero", false, false, false, 0, 0, kAny, kAny},
    {"mpMultiplyDigit", false, false, false, 1, 1, kAny, kAny},
    {"mpMultiply", false, true, false, 1, kAny, kAny, kAny},
    {"rectangularSchoolbook", false, false, true, 1, kAny, kAny, kAny},
    {"mpUnbalancedProduct", false, false, true, 1, kAny, kAny, kAny},
    {"mpKaratsubaProduct", false, true, false, 2, kAny, kAny, kAny},
    {"mpToom3Product", false, true, false, 5, kAny, kAny, kAny},
    {"mpNttProduct", false, false, false, 1, kAny, kAny, mpNttLongMaxDigits},
    {"wrappedProduct", false, false, false, 1, kAny, kAny, mpNttLongMaxDigits},
    {"mpSchoolbookSquare", true, true, false, 1, kAny, kAny, kAny},
    {"mpKaratsubaProduct (square)", true, true, false, 2, kAny, kAny, kAny},
    {"mpToom3Product (square)", true, true, false, 5, kAny, kAny, kAny},
    {"mpNttProduct (square)", true, true, false, 1, kAny, kAny, mpNttLongMaxDigits},
    {"wrappedProduct (square)", true, true, false, 1, kAny, kAny, mpNttLongMaxDigits},
    {"mpDoubleProduct", false, false, false, 1, mpDoubleProductMaxDigits, mpDoubleProductMaxDigits,
     kAny},
    {"mpDoubleSquare", true, true, false, 1, mpDoubleProductMaxDigits, mpDoubleProductMaxDigits,
     kAny},
    {"mpDoubleRowsProduct", false, false, false, 1, kAny, kAny, kAny},
    {"mpNttPiecesProduct", false, false, false, 1, mpNttMaxDigits / 4, kAny, kAny},
};

void mpProductByMethod(MpProductMethod method, Digit *w, const Digit *u, std::uint32_t udigits,
                       const Digit *v, std::uint32_t vdigits) {
  const bool square = u == v && udigits == vdigits;
  assert(mpProductMethodTakes(method, udigits, vdigits, square));
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  const std::uint32_t scratchDigits = methodScratch(method, udigits, vdigits, square);
  Digit *scratch = scratchDigits != 0 ? allocateScratch(scratchDigits) : nullptr;
  runMethod(method, w, u, udigits, v, vdigits, scratch, nullptr);
  mpFree(scratch, scratchDigits);
}

void mpProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits) {
  mpProductWithTables(w, u, udigits, v, vdigits, nullptr);
}

void mpProductWithTables(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits, const MpNttTables *tables) {
  assert(tables == nullptr || udigits + vdigits <= tables->digits);
  bool square = (u == v && udigits == vdigits);
  // The product on doubles, the commonest small method, needs no scratch:
  // taken at once, without a second pass through the choice.
  if (udigits >= vdigits) {
    MpProductMethod method = mpChooseProduct(udigits, vdigits, square);
    if (method == mpProductTiny) {
      mpTinyProduct(w, u, udigits, v, vdigits);
      return;
    }
    if (method == mpProductDoubleRows) {
      mpDoubleRowsProduct(w, u, udigits, v, vdigits);
      return;
    }
    if (method == mpProductDoubleSchoolbook || method == mpProductDoubleSquare) {
      assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
             mpDisjoint(w, udigits + vdigits, v, vdigits));
      if (method == mpProductDoubleSquare) {
        mpDoubleSquareWithLanes(w, u, udigits, mpBestLanes());
      } else {
        mpDoubleProductWithLanes(w, u, udigits, v, vdigits, mpBestLanes());
      }
      return;
    }
  }
  std::uint32_t scratchDigits = productScratch(udigits, vdigits, square);
  // A count too large for the scratch is fatal before anything else.
  Digit *scratch = scratchDigits != 0 ? allocateScratch(scratchDigits) : nullptr;
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  productWithScratch(w, u, udigits, v, vdigits, scratch, tables);
  mpFree(scratch, scratchDigits);
}

namespace {

// u * v (udigits + vdigits = n + k digits) from W = u * v modulo B^n - 1
// (mpNttCyclicProduct, n a cyclic length) and the low k digits
// of u * v from a product of k by k digits; false, with w untouched, where
// that does not apply: 4 <= k <= min(udigits, vdigits, n) and both top
// digits nonzero (P >= B^n below).
//
// With P = u * v = H B^n + L (L < B^n, H < B^k), W = P mod (B^n - 1) from
// the cyclic product (0 <= W <= B^n - 1) and Lo = P mod B^k = L mod B^k:
// S = H + L <= (B^k - 1) + (B^n - 1) < 2 (B^n - 1) for k <= n, and S is
// congruent to W, so S = W + j (B^n - 1) with j in {0, 1} (j = -1 would
// need S = 0, but P >= B^(udigits + vdigits - 2) >= B^n > 0 by the top
// digits). Modulo B^k, S = H + Lo = W - j, so H = (W - Lo - j) mod B^k and
// L = S - H = (W - H - j) mod B^n. With H0 = (W - Lo) mod B^k: j = 0 makes
// H = H0, which is at least 1 (P >= B^n) and at most W (L = W - H0 >= 0);
// j = 1 makes H = H0 - 1 mod B^k, and L = W + B^n - 1 - H < B^n needs
// W <= H, so H0 >= 1 with W >= H0 rules j = 1 out. Hence j = 0 exactly when
// H0 != 0 and W >= H0.
bool wrappedProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                    std::uint32_t vdigits, std::uint32_t n, const MpNttTables *tables,
                    bool leanLow) {
  const std::uint32_t total = udigits + vdigits;
  const std::uint32_t shorter = udigits < vdigits ? udigits : vdigits;
  if (n == 0 || n + 4 > total || total - n > shorter || total - n > n || u[udigits - 1] == 0 ||
      v[vdigits - 1] == 0 || mpNttCyclicPoints(n, udigits, vdigits) == 0)
    return false;
  const std::uint32_t k = total - n;
  assert(mpDisjoint(w, total, u, udigits) && mpDisjoint(w, total, v, vdigits));
  // The low product goes where w's digits will go, and its low k digits
  // (Lo) where H will: four in `bottom`, since the cyclic product takes
  // w[0..n+4), the rest at w[n+4..n+k), apart from w[4..k) as k <= n.
  // A long low product lean too (k < shorter: a shorter product each time).
  if (leanLow && 2 * k > mpNttMaxDigits && k < shorter)
    mpProductLean(w, u, k, v, k, tables);
  else
    mpProductWithTables(w, u, k, v, k, tables);
  Digit bottom[4];
  mpCopy(bottom, w, 4);
  Digit *high = w + n;
  mpCopy(high + 4, w + 4, k - 4);
  if (n > mpNttMaxDigits)
    mpNttLongCyclicProduct(w, n, u, udigits, v, vdigits, tables);
  else
    mpNttCyclicProduct(w, n, u, udigits, v, vdigits, tables);
  mpCopy(high, bottom, 4);
  // H0 = (W - Lo) mod B^k in place of Lo.
  mpSubtract(high, w, high, k);
  const bool wrapped = mpSignificantDigits(high, k) == 0 ||
                       (mpSignificantDigits(w + k, n - k) == 0 && mpCompare(w, high, k) < 0);
  if (wrapped)
    mpSubtractDigitFrom(high, k, 1);
  mpSubtractFrom(w, n, high, k);
  if (wrapped)
    mpSubtractDigitFrom(w, n, 1);
  return true;
}

}  // namespace

// The lean product wraps at n = 6 * 2^j, the longest such at most total -
// 4: n/2 = 3 * 2^j points, about half those of the whole product's
// transform, whatever the chooser's wrapping would take. Above
// mpNttMaxDigits in all, at the longest long cyclic length with at most
// half the points of the whole product's transform (or, where there is
// none, fewer). The low product is lean in turn.
void mpProductLean(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits, const MpNttTables *tables) {
  const std::uint32_t total = udigits + vdigits;
  std::uint32_t n = 0;
  if (total >= 10) {
    n = 6;
    while (2 * n <= total - 4 && 2 * n <= mpNttMaxDigits)
      n *= 2;
  }
  if (total > mpNttMaxDigits && udigits != 0 && vdigits != 0) {
    // Just above 2^22 no long length has half the points: then the longest
    // with fewer points than the whole product's transform.
    const std::uint32_t points = mpNttProductPoints(udigits, vdigits);
    std::uint32_t longer = mpNttLongCyclicLength(udigits, vdigits, total - 4, points / 2);
    if (longer == 0)
      longer = mpNttLongCyclicLength(udigits, vdigits, total - 4, points - 1);
    n = longer > n ? longer : n;
  }
  const std::uint32_t shorter = udigits < vdigits ? udigits : vdigits;
  const std::uint32_t longer = total - shorter;
  const bool square = u == v && udigits == vdigits;
  const MpProductMethod method = mpChooseProduct(longer, shorter, square);
  const bool transform = method == mpProductNtt || method == mpProductNttWrapped ||
                         method == mpProductSquareNtt || method == mpProductSquareNttWrapped;
  if (!transform || !wrappedProduct(w, u, udigits, v, vdigits, n, tables, true))
    mpProductWithTables(w, u, udigits, v, vdigits, tables);
}

void mpSchoolbookSquare(Digit *w, const Digit *u, std::uint32_t ndigits) {
  assert(mpDisjoint(w, 2 * ndigits, u, ndigits));
  if (ndigits == 0)
    return;
  squareSchoolbook(w, u, ndigits);
}

void mpKaratsubaProduct(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits) {
  assert(ndigits >= 2);
  assert(mpDisjoint(w, 2 * ndigits, u, ndigits) && mpDisjoint(w, 2 * ndigits, v, ndigits));
  std::uint32_t scratchDigits = karatsubaScratch(ndigits, u == v);
  Digit *scratch = allocateScratch(scratchDigits);
  karatsuba(w, u, v, ndigits, scratch, nullptr);
  mpFree(scratch, scratchDigits);
}

void mpToom3Product(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits) {
  assert(ndigits >= 5);
  assert(mpDisjoint(w, 2 * ndigits, u, ndigits) && mpDisjoint(w, 2 * ndigits, v, ndigits));
  std::uint32_t scratchDigits = toom3ScratchDigits(ndigits, u == v);
  Digit *scratch = allocateScratch(scratchDigits);
  toom3(w, u, v, ndigits, scratch, nullptr);
  mpFree(scratch, scratchDigits);
}

void mpUnbalancedProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits) {
  assert(udigits > vdigits && vdigits >= 1);
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  std::uint32_t scratchDigits = unbalancedScratch(udigits, vdigits);
  Digit *scratch = allocateScratch(scratchDigits);
  unbalanced(w, u, udigits, v, vdigits, scratch, nullptr);
  mpFree(scratch, scratchDigits);
}

// The piece's transform: mpNttPiecePoints points, at least 1024 and
// otherwise the largest power of two up to 4 vdigits. Measured for u of
// 20,763 digits (taskset -c 5, AMD EPYC, g++ 12 -O3): v of 64 to 312
// digits took 349-404 us with 1024 points, 5-20 % more with 512, 1536 or
// 2048; v of 520 fastest at 2048 (439 us), of 1040 at 4096 (481 us). Each
// piece holds L digits of u with ceil(L/2) + ceil(v/2) - 1 = points.
std::uint32_t mpNttPiecePoints(std::uint32_t vdigits) {
  std::uint32_t points = 1024;
  while (points <= 2 * vdigits && points < mpNttMaxDigits / 4)
    points *= 2;
  return points;
}

std::uint32_t mpNttPieceDigits(std::uint32_t vdigits) {
  return 2 * (mpNttPiecePoints(vdigits) + 1 - (vdigits + 1) / 2);
}

void mpNttPiecesProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                        std::uint32_t vdigits, const MpNttTables *tables) {
  assert(udigits >= vdigits && vdigits >= 1 && vdigits <= mpNttMaxDigits / 4);
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  const std::uint32_t scratchDigits = mpNttPieceDigits(vdigits) + vdigits;
  Digit *piece = allocateScratch(scratchDigits);
  nttPieces(w, u, udigits, v, vdigits, piece, tables);
  mpFree(piece, scratchDigits);
}
