// Recursive division of large digit arrays.
//
// Algorithm: C. Burnikel and J. Ziegler, "Fast Recursive Division",
// Max-Planck-Institut fuer Informatik, research report MPI-I-98-1-022 (1998),
// algorithms 1 and 2 (the 2n-by-n and 3n-by-2n steps) and the blockwise
// long division of section 3. Everything a step needs beyond additions comes
// from one product of two halves (mpProduct), so a division costs a small
// multiple of a multiplication of the divisor's size instead of the
// udigits * vdigits digit steps of mpDivide.
//
// Departures from the report:
//  - A quotient shorter than the divisor is estimated from the top digits
//    of both and settled with one product (divideShortQuotient), so that its
//    cost follows the quotient's length, not the divisor's.
//  - The base case is mpDivide itself (Knuth's Algorithm D) on a 2n-digit
//    dividend and an n-digit divisor, used whenever n is at or below
//    mpDivideBaseCutoff or odd.
//  - The divisor is padded to a block size n = m * 2^k with m at or below the
//    cutoff, so that every recursive halving is exact; padding is a shift of
//    whole digits plus the normalising bit shift, applied to both operands,
//    which leaves the quotient unchanged and scales the remainder.
//  - Remainders of the 3n/2n step can be negative before their correction.
//    They are held as 2h digits plus one top Digit taken modulo 2^32: the
//    value is at least -2B and below B (the estimate is never too small), so
//    the top Digit is 0 or 2^32 - 1 and tells the sign.
//
// Also here, for dividing many numbers by one divisor (the decimal
// conversion divides by each power of ten many times): the reciprocal
// floor(2^(64n) / v) by Newton's iteration (mpReciprocal), and Barrett's
// division by it with two products and at most two corrections
// (mpDivideByReciprocal).
#include <cassert>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

// The cutoffs (mp_tune.h). Measured with a timing program on this kind of
// machine (-O3, one core), dividing random 2n-digit by n-digit values with
// base cutoffs of 16 to 96: with 24 the recursive division takes 0.99,
// 0.86, 0.83, 0.58, 0.41 and 0.20 of mpDivide's time at n = 40, 60, 100,
// 200, 500 and 2000, at or near the best of all cutoffs tried at every size
// (mpDivideBaseCutoff; calibrate mpDivideBaseCutoff). mpChooseDivision
// takes this division from the same size on (divisor and quotient of 24
// digits or more), where both cost about the same
// (mpDivideRecursiveCutoff). Newton's iteration for a reciprocal starts
// from one division of up to twice that (mpReciprocalBaseCutoff).
MpDivideMethod mpChooseDivision(std::uint32_t dividendDigits, std::uint32_t divisorDigits) {
  if (divisorDigits >= mpDivideRecursiveCutoff && dividendDigits >= divisorDigits &&
      dividendDigits - divisorDigits >= mpDivideRecursiveCutoff) {
    return mpDivideRecursive;
  }
  return mpDivideKnuth;
}

namespace {

// mpDivideBaseCutoff, with values below 1 taken as 1.
std::uint32_t baseCutoff() {
  return mpDivideBaseCutoff != 0 ? mpDivideBaseCutoff : 1;
}

void divideTwoByOne(Digit *q, Digit *r, const Digit *a, Digit *b, std::uint32_t n, Digit *scratch,
                    const MpNttTables *tables);

// Scratch digits used by divideTwoByOne for block size n. The recursion
// takes 3n digits per level (two levels per halving), the base case 4n.
std::uint32_t twoByOneScratch(std::uint32_t n) {
  if (n <= baseCutoff() || n % 2 != 0)
    return 4 * n;
  return 3 * n + twoByOneScratch(n / 2);
}

// q (h digits) = floor(A / B) and r (2h digits) = A mod B, where A is the
// 3h-digit a and B the 2h-digit b, B normalised and A < B * 2^(32h).
void divideThreeByTwo(Digit *q, Digit *r, const Digit *a, Digit *b, std::uint32_t h, Digit *scratch,
                      const MpNttTables *tables) {
  const Digit *aHigh = a + 2 * h;
  Digit *bHigh = b + h;
  Digit *partialRemainder = scratch;  // h digits, plus partialTop above them
  Digit *correction = scratch + h;    // 2h digits
  Digit partialTop = 0;

  // The quotient estimate comes from the top 2h digits of A and the top h
  // of B. A < B * 2^(32h) forces aHigh <= bHigh; when they are equal the
  // estimate saturates at 2^(32h) - 1 and the partial remainder is
  // (aHigh, aMid) - (2^(32h) - 1) * bHigh = aMid + bHigh.
  if (mpCompare(aHigh, bHigh, h) < 0) {
    divideTwoByOne(q, partialRemainder, a + h, bHigh, h, scratch + 3 * h, tables);
  } else {
    for (std::uint32_t i = 0; i < h; ++i)
      q[i] = 0xffffffffu;
    partialTop = mpAdd(partialRemainder, a + h, bHigh, h);
  }

  mpProductWithTables(correction, q, h, b, h, tables);
  mpCopy(r, a, h);
  mpCopy(r + h, partialRemainder, h);
  Digit top = partialTop - mpSubtract(r, r, correction, 2 * h);

  // The estimate exceeds the true quotient by at most 2 for a normalised B.
  while (top != 0) {
    top += mpAdd(r, r, b, 2 * h);
    mpSubtractDigitFrom(q, h, 1);
  }
}

// q (n digits) = floor(A / B) and r (n digits) = A mod B, where A is the
// 2n-digit a and B the n-digit b, B normalised and A < B * 2^(32n).
// b is only written by mpDivide in the base case, which restores it.
void divideTwoByOne(Digit *q, Digit *r, const Digit *a, Digit *b, std::uint32_t n, Digit *scratch,
                    const MpNttTables *tables) {
  if (n <= baseCutoff() || n % 2 != 0) {
    Digit *fullQuotient = scratch;
    Digit *fullRemainder = scratch + 2 * n;
    mpDivide(fullQuotient, fullRemainder, a, 2 * n, b, n);
    // A < B * 2^(32n) keeps the quotient within n digits.
    mpCopy(q, fullQuotient, n);
    mpCopy(r, fullRemainder, n);
    return;
  }
  std::uint32_t h = n / 2;
  // The second step divides (remainder of the first, low quarter of A);
  // the first step writes its remainder straight into place above it.
  Digit *secondDividend = scratch;  // 3h digits
  divideThreeByTwo(q + h, secondDividend + h, a + h, b, h, scratch + 3 * h, tables);
  mpCopy(secondDividend, a, h);
  divideThreeByTwo(q, r, secondDividend, b, h, scratch + 3 * h, tables);
}

// Sign of a - b for a of adigits and b of bdigits digits.
int compareValues(const Digit *a, std::uint32_t adigits, const Digit *b, std::uint32_t bdigits) {
  std::uint32_t aUsed = mpSignificantDigits(a, adigits);
  std::uint32_t bUsed = mpSignificantDigits(b, bdigits);
  if (aUsed != bUsed)
    return aUsed > bUsed ? 1 : -1;
  return mpCompare(a, b, aUsed);
}

// q = floor(u / v), r = u mod v (q and r zero on entry, room for used
// digits each) for a quotient of k digits shorter than the divisor by two
// or more, u and v given by their significant digits. The long division
// by blocks would cost a whole divisor-sized step; instead the top k + 1
// digits of v and the matching top 2k digits of u give the estimate
//   qhat = floor(uTop / vTop),  q <= qhat <= q + 2
// (dropping the same s low digits of both can only raise the quotient, and
// by at most uTop / (vTop (vTop + 1)) + 1 < 3 since vTop >= 2^(32k)), and
// one product qhat * v settles it.
int divideWith(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits, const MpNttTables *tables);

void divideShortQuotient(Digit *q, Digit *r, const Digit *u, std::uint32_t used, const Digit *v,
                         std::uint32_t vused, const MpNttTables *tables) {
  std::uint32_t k = used - vused + 1;
  std::uint32_t dropped = vused - (k + 1);
  std::uint32_t topDigits = used - dropped;
  Digit *estimate = mpAlloc(topDigits);
  Digit *topRemainder = mpAlloc(topDigits);
  divideWith(estimate, topRemainder, u + dropped, topDigits, v + dropped, k + 1, tables);
  std::uint32_t estimateDigits = mpSignificantDigits(estimate, topDigits);

  std::uint32_t productDigits = estimateDigits + vused;
  Digit *product = mpAlloc(productDigits > used ? productDigits : used);
  if (estimateDigits != 0)
    mpProductWithTables(product, estimate, estimateDigits, v, vused, tables);
  while (compareValues(product, productDigits, u, used) > 0) {
    mpSubtractFrom(product, productDigits, v, vused);
    mpSubtractDigitFrom(estimate, topDigits, 1);
  }
  // product <= u now, so its digits from `used` on are zero.
  mpSubtract(r, u, product, used);
  mpCopy(q, estimate, k < topDigits ? k : topDigits);
  mpFree(product, productDigits > used ? productDigits : used);
  mpFree(topRemainder, topDigits);
  mpFree(estimate, topDigits);
}

// mpDivideFast with the root tables of the whole division (every product
// of it has at most 3 udigits / 2 + 3 digits: see mpDivideFast).
int divideWith(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits, const MpNttTables *tables) {
  std::uint32_t outDigits = udigits != 0 ? udigits : 1;
  assert(mpDisjoint(q, outDigits, r, outDigits) && mpDisjoint(q, outDigits, u, udigits) &&
         mpDisjoint(q, outDigits, v, vdigits) && mpDisjoint(r, outDigits, u, udigits) &&
         mpDisjoint(r, outDigits, v, vdigits));
  mpSetZero(q, outDigits);
  mpSetZero(r, outDigits);
  std::uint32_t divisorDigits = mpSignificantDigits(v, vdigits);
  if (divisorDigits == 0)
    return -1;
  std::uint32_t dividendDigits = mpSignificantDigits(u, udigits);
  if (dividendDigits < divisorDigits) {
    mpCopy(r, u, dividendDigits);
    return 0;
  }

  std::uint32_t quotientDigits = dividendDigits - divisorDigits + 1;
  if (quotientDigits + 1 < divisorDigits) {
    divideShortQuotient(q, r, u, dividendDigits, v, divisorDigits, tables);
    return 0;
  }

  // Block size n = m * 2^k >= divisorDigits with m <= cutoff.
  std::uint32_t cutoff = baseCutoff();
  std::uint32_t levels = 0;
  while ((divisorDigits >> levels) > cutoff)
    ++levels;
  std::uint32_t n = (((divisorDigits - 1) >> levels) + 1) << levels;
  std::uint32_t topBits = mpBitLength(v + divisorDigits - 1, 1);
  std::uint32_t shift = 32 * (n - divisorDigits) + (32 - topBits);

  Digit *divisor = mpAlloc(n);
  mpCopy(divisor, v, divisorDigits);
  mpShiftLeft(divisor, divisor, shift, n);

  // The shifted dividend fits in dividendDigits + (n - divisorDigits) + 1
  // digits, and its top digit is below 2^31, so a whole number of blocks
  // covering it has a top block below the divisor.
  std::uint32_t shiftedDigits = dividendDigits + (n - divisorDigits) + 1;
  std::uint32_t blocks = (shiftedDigits + n - 1) / n;
  Digit *dividend = mpAlloc(blocks * n);
  mpCopy(dividend, u, dividendDigits);
  mpShiftLeft(dividend, dividend, shift, blocks * n);
  // Drop top blocks that are not needed; the top one kept stays below
  // the divisor, as the long division requires.
  while (blocks > 1) {
    std::uint32_t used = mpSignificantDigits(dividend, blocks * n);
    if (used > (blocks - 1) * n)
      break;
    if (mpCompare(dividend + (blocks - 2) * n, divisor, n) >= 0)
      break;
    --blocks;
  }

  Digit *quotient = mpAlloc(blocks * n);
  Digit *window = mpAlloc(2 * n);
  Digit *remainder = mpAlloc(n);
  std::uint32_t scratchDigits = twoByOneScratch(n);
  Digit *scratch = mpAlloc(scratchDigits);

  mpCopy(window + n, dividend + (blocks - 1) * n, n);
  for (std::uint32_t block = blocks - 1; block-- > 0;) {
    mpCopy(window, dividend + block * n, n);
    divideTwoByOne(quotient + block * n, remainder, window, divisor, n, scratch, tables);
    mpCopy(window + n, remainder, n);
  }
  mpShiftRight(remainder, window + n, shift, n);

  std::uint32_t copied = blocks * n < udigits ? blocks * n : udigits;
  mpCopy(q, quotient, copied);
  mpCopy(r, remainder, divisorDigits);

  mpFree(scratch, scratchDigits);
  mpFree(remainder, n);
  mpFree(window, 2 * n);
  mpFree(quotient, blocks * n);
  mpFree(dividend, (shiftedDigits + n - 1) / n * n);
  mpFree(divisor, n);
  return 0;
}

}  // namespace

// The products of a division: a short quotient's k + 1 <= used/2 digits of
// estimate times the divisor, below 3 used / 2 + 1 digits; the blocks'
// products of at most n digits (two halves of a block), n below twice the
// divisor's digits and so at most used + 2 where the blocks are taken
// (quotient and divisor of about one length).
int mpDivideFast(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                 std::uint32_t vdigits) {
  MpNttTables tables;
  mpNttTablesMake(&tables, udigits + udigits / 2 + 3);
  int status = divideWith(q, r, u, udigits, v, vdigits, &tables);
  mpNttTablesFree(&tables);
  return status;
}

namespace {

// Makes x (n + 2 digits) exactly floor(2^(64n) / v) when it is already within
// a few units of it (v has n digits, v[n-1] != 0): with t = 2^(64n) - x * v,
// steps x down while t < 0 and up while t >= v. t is held modulo
// 2^(32(2n+2)); it is far smaller than that, so its top digit tells the sign.
void fixReciprocal(Digit *x, const Digit *v, std::uint32_t n, const MpNttTables *tables) {
  std::uint32_t tDigits = 2 * n + 2;
  Digit *t = mpAlloc(tDigits);
  Digit *product = mpAlloc(tDigits);
  Digit *vLong = mpAlloc(tDigits);
  mpCopy(vLong, v, n);
  mpProductWithTables(product, x, n + 2, v, n, tables);
  t[2 * n] = 1;
  mpSubtract(t, t, product, tDigits);
  while (t[tDigits - 1] != 0) {  // negative: x too large
    mpAdd(t, t, vLong, tDigits);
    mpSubtractDigitFrom(x, n + 2, 1);
  }
  while (mpSignificantDigits(t, tDigits) > n ||
         (mpSignificantDigits(t, tDigits) == n && mpCompare(t, v, n) >= 0)) {
    mpSubtract(t, t, vLong, tDigits);
    mpAddDigitInto(x, n + 2, 1);
  }
  mpFree(vLong, tDigits);
  mpFree(product, tDigits);
  mpFree(t, tDigits);
}

// x (n + 2 digits) = floor(2^(64n) / v) for a normalised v of n digits, by
// Newton's iteration for 1/v (Brent and Zimmermann, "Modern Computer
// Arithmetic", 3.4.1), one step per halving of the precision:
//   with vHigh the top h digits of v, muHigh its reciprocal (h digits),
//   X0 = muHigh shifted up by the l = n - h low digits,
//   D = 2^(32(n+h)) - v * muHigh, and
//   X1 = X0 + X0 * D / 2^(64n) = X0 + floor(muHigh * D / 2^(64h)).
// h = n/2 + 1 makes 2h >= n + 1. If muHigh is within e units of its exact
// value, X0 is off by a relative (3 + e) * 2^(-32h) at most and X1 by
// 2^(32n+1) times the square of that, below one unit for e up to a few
// hundred, plus two units of rounding. So no step need be exact: the result
// is within a few units (mpReciprocalEstimate's bound), and mpReciprocal
// settles it with fixReciprocal, which then makes at most a few steps.
void newtonReciprocal(Digit *x, const Digit *v, std::uint32_t n, const MpNttTables *tables) {
  mpSetZero(x, n + 2);
  if (n <= mpReciprocalBaseCutoff || n < 4) {
    Digit *power = mpAlloc(2 * n + 1);
    Digit *quotient = mpAlloc(2 * n + 1);
    Digit *remainder = mpAlloc(2 * n + 1);
    power[2 * n] = 1;
    divideWith(quotient, remainder, power, 2 * n + 1, v, n, tables);
    // v >= 2^(32n-1) keeps the quotient at or below 2^(32n+1).
    mpCopy(x, quotient, n + 2);
    mpFree(remainder, 2 * n + 1);
    mpFree(quotient, 2 * n + 1);
    mpFree(power, 2 * n + 1);
    return;
  }
  std::uint32_t h = n / 2 + 1;
  std::uint32_t l = n - h;
  Digit *muHigh = mpAlloc(h + 2);
  newtonReciprocal(muHigh, v + l, h, tables);
  std::uint32_t muDigits = mpSignificantDigits(muHigh, h + 2);

  mpReciprocalNewtonStep(x, n + 2, l, v, n, muHigh, muDigits, h, 2 * h, tables);
  mpFree(muHigh, h + 2);
}

}  // namespace

void mpReciprocalNewtonStep(Digit *x, std::uint32_t room, std::uint32_t l, const Digit *v,
                            std::uint32_t n, const Digit *s, std::uint32_t sdigits, std::uint32_t h,
                            std::uint32_t shift, const MpNttTables *tables) {
  std::uint32_t dDigits = n + h + 1;
  std::uint32_t productDigits = n + sdigits > dDigits ? n + sdigits : dDigits;
  Digit *product = mpAlloc(productDigits);
  mpProductWithTables(product, v, n, s, sdigits, tables);
  Digit *d = mpAlloc(dDigits);
  d[n + h] = 1;
  mpSubtract(d, d, product, dDigits);  // v * s has n + h + 1 digits at most
  bool negative = d[dDigits - 1] != 0;
  if (negative) {
    mpNegate(d, dDigits);
  }
  std::uint32_t dUsed = mpSignificantDigits(d, dDigits);

  for (std::uint32_t i = 0; i < sdigits && l + i < room; ++i)
    x[l + i] = s[i];
  if (dUsed != 0) {
    std::uint32_t cDigits = sdigits + dUsed;
    Digit *correction = mpAlloc(cDigits);
    mpProductWithTables(correction, s, sdigits, d, dUsed, tables);
    if (cDigits > shift) {
      std::uint32_t termDigits = cDigits - shift < room ? cDigits - shift : room;
      Digit *term = mpAlloc(room);
      mpCopy(term, correction + shift, termDigits);
      if (negative) {
        mpSubtract(x, x, term, room);
      } else {
        mpAdd(x, x, term, room);
      }
      mpFree(term, room);
    }
    mpFree(correction, cDigits);
  }
  mpFree(d, dDigits);
  mpFree(product, productDigits);
}

namespace {

// mpReciprocalEstimate with the tables of the caller's operation: its
// products have at most 2 vdigits + 8 digits (v * s and s * D of a step
// for n + 1 digits).
void reciprocalEstimate(Digit *mu, const Digit *v, std::uint32_t vdigits,
                        const MpNttTables *tables) {
  assert(vdigits != 0 && v[vdigits - 1] != 0);
  assert(mpDisjoint(mu, vdigits + 2, v, vdigits));
  std::uint32_t n = vdigits;
  std::uint32_t shift = 32 - mpBitLength(v + n - 1, 1);
  if (shift == 0) {
    newtonReciprocal(mu, v, n, tables);
    return;
  }
  // With w = v * 2^shift * 2^32 (n + 1 digits, normalised),
  // floor(2^(64(n+1)) / w) * 2^shift / 2^32 is within one unit below
  // 2^(64n) / v; the estimate of the former adds its own few units.
  Digit *w = mpAlloc(n + 1);
  mpCopy(w + 1, v, n);
  mpShiftLeft(w + 1, w + 1, shift, n);
  Digit *y = mpAlloc(n + 3);
  newtonReciprocal(y, w, n + 1, tables);
  mpShiftLeft(y, y, shift, n + 3);
  mpSetZero(mu, n + 2);
  mpCopy(mu, y + 1, n + 2);
  mpFree(y, n + 3);
  mpFree(w, n + 1);
}

}  // namespace

void mpReciprocalEstimate(Digit *mu, const Digit *v, std::uint32_t vdigits) {
  MpNttTables tables;
  mpNttTablesMake(&tables, 2 * vdigits + 8);
  reciprocalEstimate(mu, v, vdigits, &tables);
  mpNttTablesFree(&tables);
}

void mpReciprocal(Digit *mu, const Digit *v, std::uint32_t vdigits) {
  assert(mpDisjoint(mu, vdigits + 2, v, vdigits));
  MpNttTables tables;
  mpNttTablesMake(&tables, 2 * vdigits + 8);
  reciprocalEstimate(mu, v, vdigits, &tables);
  fixReciprocal(mu, v, vdigits, &tables);
  mpNttTablesFree(&tables);
}

int mpDivideByReciprocal(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                         const Digit *mu, std::uint32_t vdigits) {
  // Its two products: the top of u (n + 1 digits) by mu (n + 2) and the
  // estimate (n + 2) by v.
  MpNttTables tables;
  mpNttTablesMake(&tables, 2 * vdigits + 3);
  int status = mpDivideByReciprocalWithTables(q, r, u, udigits, v, mu, vdigits, &tables);
  mpNttTablesFree(&tables);
  return status;
}

int mpDivideByReciprocalWithTables(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits,
                                   const Digit *v, const Digit *mu, std::uint32_t vdigits,
                                   const MpNttTables *tables) {
  assert(vdigits != 0 && v[vdigits - 1] != 0);
  std::uint32_t n = vdigits;
  std::uint32_t outDigits = udigits != 0 ? udigits : 1;
  assert(mpDisjoint(q, outDigits, r, outDigits) && mpDisjoint(q, outDigits, u, udigits) &&
         mpDisjoint(q, outDigits, v, vdigits) && mpDisjoint(r, outDigits, u, udigits) &&
         mpDisjoint(r, outDigits, v, vdigits) && mpDisjoint(q, outDigits, mu, vdigits + 2) &&
         mpDisjoint(r, outDigits, mu, vdigits + 2));
  mpSetZero(q, outDigits);
  mpSetZero(r, outDigits);
  std::uint32_t used = mpSignificantDigits(u, udigits);
  if (used < n) {
    mpCopy(r, u, used);
    return 0;
  }
  assert(used <= 2 * n);

  // Barrett's estimate (Menezes, van Oorschot, Vanstone, "Handbook of
  // Applied Cryptography", 14.42): with u < 2^(64n) and the exact mu,
  //   qhat = floor(floor(u / 2^(32(n-1))) * mu / 2^(32(n+1)))
  // is at most the quotient and at least the quotient minus 2. A mu off
  // by e units moves qhat by at most e, since the top of u is below
  // 2^(32(n+1)): qhat lies in [q - 2 - e, q + e].
  std::uint32_t topDigits = used - (n - 1);
  std::uint32_t muDigits = mpSignificantDigits(mu, n + 2);
  std::uint32_t productDigits = topDigits + muDigits;
  Digit *product = mpAlloc(productDigits);
  mpProductWithTables(product, u + (n - 1), topDigits, mu, muDigits, tables);
  std::uint32_t estimateDigits =
      productDigits > n + 1 ? mpSignificantDigits(product + n + 1, productDigits - (n + 1)) : 0;

  // With a reciprocal e units too large, qhat may exceed the quotient by
  // as many; step it down until qhat * v <= u, at most e steps.
  Digit *estimate = product + n + 1;
  std::uint32_t backDigits = estimateDigits + n;
  Digit *back = mpAlloc(backDigits > used ? backDigits : used);
  if (estimateDigits != 0)
    mpProductWithTables(back, estimate, estimateDigits, v, n, tables);
  [[maybe_unused]] std::uint32_t steps = 0;
  while (compareValues(back, backDigits, u, used) > 0) {
    mpSubtractFrom(back, backDigits, v, n);
    mpSubtractDigitFrom(estimate, estimateDigits, 1);
    assert(++steps <= mpReciprocalMaxError && "mu further above than the contract allows");
  }
  estimateDigits = mpSignificantDigits(estimate, estimateDigits);
  // qhat <= u / v now, so it fits in q.
  mpCopy(q, estimate, estimateDigits);
  // r = u - qhat * v, which lies in [0, 3v) for the exact reciprocal and
  // below (3 + e) v for one e units off: at most 2 + e corrections.
  mpSubtract(r, u, back, used);
  steps = 0;
  while (mpSignificantDigits(r, used) > n ||
         (mpSignificantDigits(r, used) == n && mpCompare(r, v, n) >= 0)) {
    mpSubtractFrom(r, used, v, n);
    mpAddDigitInto(q, outDigits, 1);
    assert(++steps <= 2 + mpReciprocalMaxError && "mu further below than the contract allows");
  }
  mpFree(back, backDigits > used ? backDigits : used);
  mpFree(product, productDigits);
  return 0;
}
