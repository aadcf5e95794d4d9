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
// The reciprocals and Barrett's division by them are in mp_reciprocal.cpp.
#include <cassert>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

// The cutoffs: arith/tune/mp_tune.h; how each was measured, with the
// figures: bench/results/2027-01-01-tuning-history.md.
namespace {

// mpDivideBaseCutoff, with values below 1 taken as 1.
std::uint32_t baseCutoff() {
  return mpCutoffs().mpDivideBaseCutoff != 0 ? mpCutoffs().mpDivideBaseCutoff : 1;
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
  while (mpCompareSignificant(product, productDigits, u, used) > 0) {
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

// mpDivideRecursive with the root tables of the whole division (every product
// of it has at most 3 udigits / 2 + 3 digits: see mpDivideRecursive).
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

int mpDivideRecursiveWithTables(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits,
                                const Digit *v, std::uint32_t vdigits, const MpNttTables *tables) {
  return divideWith(q, r, u, udigits, v, vdigits, tables);
}

// The products of a division: a short quotient's k + 1 <= used/2 digits of
// estimate times the divisor, below 3 used / 2 + 1 digits; the blocks'
// products of at most n digits (two halves of a block), n below twice the
// divisor's digits and so at most used + 2 where the blocks are taken
// (quotient and divisor of about one length).
int mpDivideRecursive(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                      std::uint32_t vdigits) {
  MpNttTables tables;
  mpNttTablesMake(&tables, udigits + udigits / 2 + 3);
  int status = divideWith(q, r, u, udigits, v, vdigits, &tables);
  mpNttTablesFree(&tables);
  return status;
}
