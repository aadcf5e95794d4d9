// The schoolbook product on doubles (mpDoubleProduct, mpDoubleSquare): the
// rows of mpMultiply as sums of exact products of doubles, written once
// over a lane type (mp_mul_doubles.inc, built per lane build by
// arith/lanes/mp_lanes_build.h) and, for short operands in the AVX2 build,
// with the column sums held in registers (mp_mul_doubles_short.inc). The
// proof of exactness follows; the loops refer to it.
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/lanes/mp_lanes.h"

// The product. Each digit of u is cut into 16-bit
// halves, lows[i] and highs[i]; v's digits are doubles vd[j]. The digit
// position k of the product collects
//   even[k] = sum_{i+j=k} lows[i] vd[j]    at 2^(32k),
//   odd[k]  = sum_{i+j=k} highs[i] vd[j]   at 2^(32k + 16).
// Every term is an integer below (2^16 - 1)(2^32 - 1) < 2^48, exact in a
// double (an FMA or a product and a sum give the same double). The digits
// of v are taken 32 at a time, so a partial sum has at most 32 terms and
// stays below 2^53: exact. Each partial sum is split at 2^32 (floor of a
// product by 2^-32, exact) into a low part below 2^32 and a high part below
// 2^21, and these are added up over the runs of v: with vdigits <= 256 (8
// runs) the low parts stay below 2^35 and the high parts below 2^24.
// With oddLow[k] = lh 2^16 + ll (ll < 2^16), the value of the product is
// sum_k Z[k] 2^(32k) with
//   Z[k] = evenLow[k] + ll[k] 2^16 + evenHigh[k-1] + lh[k-1]
//          + oddHigh[k-1] 2^16 < 2^35 + 2^32 + 2^24 + 2^19 + 2^40 < 2^41,
// exact. Z[k] = carry 2^32 + d with carry < 2^9; a pass in 32-bit
// arithmetic makes digit k = d[k] + carry[k-1] + c, where c, the carry out
// of that sum (below 2^32 + 2^9 + 1), is 0 or 1.
//
// Squares take each unordered pair i < j once, lows[i] u[j] and highs[i]
// u[j] (terms below 2^48, in runs of 32 digits as for products), and double
// every sum once all runs are in: u[i] u[j] + u[j] u[i] = 2 (lows[i] u[j] +
// 2^16 highs[i] u[j]). The doubled low parts are below 2^36 and the high
// ones below 2^25; the diagonal terms lows[i] u[i] and highs[i] u[i] (below
// 2^48) go into the low sums at 2i after that. Then the low sums are below
// 2^36 + 2^48 < 2^49 and the high ones below 2^25, Z[k] < 2^49 + 2^32 +
// 2^25 + 2^33 + 2^41 < 2^50 and its carry below 2^18: the same steps stay
// exact.
//
// Short operands (both at most mpSmallProductMaxDigits = 16 digits, AVX2
// only: mp_mul_doubles_short.inc) keep each block of four positions in registers
// and form its digits at once. A column k has t[k] <= min(udigits, vdigits)
// <= 16 terms below M = (2^16 - 1)(2^32 - 1), so even[k], odd[k] <= t[k] M
// < 2^52, and even[k] is summed from 2^52 on (every partial sum an integer
// in [2^52, 2^53): exact). odd[k] = oh 2^16 + ol (ol < 2^16), and oh[k]
// belongs to position k + 1:
//   Z[k] = even[k] + ol[k] 2^16 + oh[k-1] <= t[k] M + 2^32 + t[k-1] M 2^-16.
// With t[k] <= 15 that is below 15 * 2^48 + 2^32 + 2^36 < 2^52; t[k] = 16
// happens only for 16 by 16 digits at k = 15, where t[14] = 15 and
// 16 M + (2^32 - 2^16) + 15 M 2^-16 < 2^52 - 2^20. So 2^52 + Z[k] is exact,
// in [2^52, 2^53), and its 52 bits of mantissa are Z[k] itself: as 32-bit
// lanes, the low half is d[k] = Z[k] mod 2^32 and the low 20 bits of the
// high half are c[k] = floor(Z[k] / 2^32). Then
//   s[k] = d[k] + c[k-1] mod 2^32, with the wrap bit b[k] = (s[k] < c[k-1]),
// and the digit is s[k] + b[k-1]: sum_k Z[k] 2^(32k) = sum_k (s[k] + b[k-1])
// 2^(32k) exactly, and each s[k] + b[k-1] is a digit unless s[k] = 2^32 - 1
// with b[k-1] = 1. Such a sum would carry further; where one occurs the
// general product above is taken instead (rare on random operands, common on
// runs of ones). Squares there take each pair i < j once, lows[i] (2 u[j])
// and highs[i] (2 u[j]) (below 2 M), and the diagonal lows[i] u[i] and
// highs[i] u[i] (below M) at 2i: each column sum is again at most t[k] M
// (a pair stands for two of the product's t[k] ordered terms, the diagonal
// for one), and every step above holds.
//
// Rows of a long u by a short v (mp_mul_doubles_rows.inc, AVX2 only) form
// the digits the same way, a block of eight positions at a time, over all
// of u, one pass per part of v of at most mpRowsMaxDigits = 15 digits. A
// column has t[k] <= 15 terms, and each pass after the first adds w's digit
// from the passes before it (below 2^32) into even[k]:
//   Z[k] <= 15 M + 2^32 + 15 M 2^-16 + 2^32 < 15 * 2^48 + 17 * 2^32 < 2^52,
// so the steps above hold, and the digits of a pass are those of the
// partial product so far, which never has more than its digits. (Parts of
// 16 digits would not do: 16 M + 2^32 + 16 M 2^-16 exceeds 2^52 where
// neighbouring columns both have 16 terms, which only the 16 by 16 square
// of the short kernel avoids.) Where s[k] = 2^32 - 1 meets b[k-1] = 1 the
// rows do not fall back: the digit is 0 and the bit goes on to position
// k + 1 (s[k] never wraps then, as a wrapped s[k] is below c[k-1] < 2^20),
// within the block and into the next, so each position's digit is s[k]
// plus the true carry into it.
#define PERMULEX_LANES_FILE "arith/digits/mp_mul_doubles.inc"
#include "arith/lanes/mp_lanes_build.h"

#if PERMULEX_LANES_X86
PERMULEX_AVX2_BEGIN
namespace {
namespace avx2 {
#include "arith/digits/mp_mul_doubles_short.inc"

// The rows take the short kernel's loads.
#include "arith/digits/mp_mul_doubles_rows.inc"
}  // namespace avx2
}  // namespace
PERMULEX_AVX2_END
#endif

namespace {

void doubleProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits, MpLanes lanes) {
#if PERMULEX_LANES_X86
  if (lanes == mpLanesAvx2 && udigits <= mpSmallProductMaxDigits &&
      vdigits <= mpSmallProductMaxDigits && avx2::smallProduct(w, u, udigits, v, vdigits))
    return;
#endif
  PERMULEX_LANES_RUN(lanes, product(w, u, udigits, v, vdigits));
}

}  // namespace

void mpDoubleProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                     std::uint32_t vdigits) {
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  assert(udigits <= mpDoubleProductMaxDigits && vdigits <= mpDoubleProductMaxDigits);
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, udigits + vdigits);
    return;
  }
  doubleProduct(w, u, udigits, v, vdigits, mpBestLanes());
}

void mpDoubleSquare(Digit *w, const Digit *u, std::uint32_t ndigits) {
  assert(mpDisjoint(w, 2 * ndigits, u, ndigits));
  assert(ndigits <= mpDoubleProductMaxDigits);
  mpDoubleSquareWithLanes(w, u, ndigits, mpBestLanes());
}

void mpDoubleSquareWithLanes(Digit *w, const Digit *u, std::uint32_t ndigits, MpLanes lanes) {
  if (ndigits == 0)
    return;
#if PERMULEX_LANES_X86
  if (lanes == mpLanesAvx2 && ndigits <= mpSmallProductMaxDigits &&
      avx2::smallProduct(w, u, ndigits, u, ndigits))
    return;
#endif
  PERMULEX_LANES_RUN(lanes, square(w, u, ndigits));
}

void mpDoubleProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                              std::uint32_t vdigits, MpLanes lanes) {
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, udigits + vdigits);
    return;
  }
  doubleProduct(w, u, udigits, v, vdigits, lanes);
}

void mpDoubleRowsProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits) {
  mpDoubleRowsProductWithLanes(w, u, udigits, v, vdigits, mpBestLanes());
}

void mpDoubleRowsProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                                  std::uint32_t vdigits, MpLanes lanes) {
  assert(udigits >= vdigits && vdigits >= 1);
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
#if PERMULEX_LANES_X86
  if (lanes == mpLanesAvx2) {
    avx2::rowsPasses(w, u, udigits, v, vdigits);
    return;
  }
#else
  (void)lanes;
#endif
  w[udigits] = mpMultiplyDigit(w, u, v[0], udigits);
  for (std::uint32_t j = 1; j < vdigits; ++j)
    w[udigits + j] = mpAddMultiple(w + j, u, v[j], udigits);
}
