// Division by a Newton reciprocal: Barrett's division in blocks of quotient
// digits, each block's quotient from one product by the reciprocal of the
// divisor's top digits and settled by one product of the divisor that
// needs only the low digits (modulo B^N - 1 by the transform, B = 2^32).
//
// For a normalised divisor D of n digits and a block of b quotient digits,
// let t = b + 1 and Dt the top t digits of D (for t > n, D followed by
// t - n zero digits), and X within 2 units of B^(2t) / Dt
// (mpReciprocalNormalised). A window A below B^b * D (the remainder so far
// followed by the next b digits of the dividend) has the quotient digits
//   qhat = floor(floor(A / B^(n-1)) * X / B^(t+1)),
// one product of b + 1 by t + 1 digits. With A' = floor(A / B^(n-t)) for
// t <= n (A' = A * B^(t-n) above), A' < B^b (Dt + 1) and A' = a1 B^(t-1) +
// a0, the exact A' / Dt = A' R / B^(2t) with R = B^(2t) / Dt, and
//   a1 X / B^(t+1) - A' R / B^(2t) = A' (X - R) / B^(2t) - a0 X / B^(2t),
// where |A' (X - R)| / B^(2t) < 2 B^(b+t) (Dt + 1) / B^(3t) <= 2 and
// a0 X / B^(2t) < B^(t-1) (2 B^t + 2) / B^(2t) < 1: qhat lies in
// [floor(A'/Dt) - 3, floor(A'/Dt) + 2]. The true q = floor(A / D) is
// floor(A'/Dt) exactly for t > n (D = Dt / B^(t-n)); for t <= n, A / D lies
// between A' / (Dt + 1) and (A' + 1) / Dt, within A' / (Dt (Dt + 1)) <
// B^b / Dt <= 2 / B and 1 / Dt of A' / Dt, so q is floor(A'/Dt) or one off.
// Hence q - 4 <= qhat <= q + 3, and the remainder A - qhat * D lies in
// [-3 D, 5 D): its magnitude is below B^(n+1), so it is known from its
// residue modulo B^N - 1 (or B^N) for any N >= n + 2 -- a residue whose top
// digit is zero stands for a non-negative remainder, any other for a
// negative one -- and at most four additions or subtractions of D settle
// qhat and the remainder. The residue costs a product modulo B^N - 1, by
// the transform of N/2 points, about half the product qhat * D; where the
// transform is not the product of that size, the low N digits of the
// product qhat mod B^N by D.
//
// Blocks: a quotient of k digits is taken in the least number of blocks of
// at most max(n, kNewtonLeastBlock) digits, and in two at least where it
// is as long as half the divisor or more; the blocks share the reciprocal
// and, from three blocks on (two for divisors up to 2^15 digits), the
// transforms of the reciprocal and of D.
// The remainder is developed in r in place, block by block from the top.
//
// References: P. Barrett, "Implementing the Rivest Shamir and Adleman
// public key encryption algorithm on a standard digital signal processor",
// CRYPTO '86; R. Brent and P. Zimmermann, "Modern Computer Arithmetic"
// (2010), 2.4.1 and 3.4 (the reciprocal, the wrap-around trick).
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace {

// Blocks of at least this many quotient digits, where the quotient is that
// long, even for a shorter divisor (its reciprocal then padded): the
// product by the reciprocal costs about log b per quotient digit, where
// blocks of the divisor's length n would cost n. 2046 makes that product
// (2047 by 2048 digits) one of 2048 points; 2048 would take 3072.
const std::uint32_t kNewtonLeastBlock = 2046;

// From this many blocks on, the transforms of the reciprocal and of the
// divisor are made once for all blocks, and for two blocks of a divisor of
// at most kNewtonPreparedTwoDigits; above that, two transforms of 24 bytes
// a point held through the division cost more (caches, peak memory) than
// the two forward transforms they save. The figures of both choices:
// bench/results/2027-01-01-tuning-history.md.
const std::uint32_t kNewtonPreparedBlocks = 3;
const std::uint32_t kNewtonPreparedTwoDigits = 1u << 15;

bool takesTransform(std::uint32_t a, std::uint32_t b) {
  MpProductMethod method = a >= b ? mpChooseProduct(a, b, false) : mpChooseProduct(b, a, false);
  return method == mpProductNtt || method == mpProductNttWrapped;
}

struct NewtonDivisor {
  const Digit *d;  // the normalised divisor, n digits
  std::uint32_t n;
  std::uint32_t t;        // digits of the divisor's top that x inverts
  Digit *x;               // within 2 units of B^(2t) / Dt, t + 2 digits
  std::uint32_t xDigits;  // its significant digits (t or t + 1)
  std::uint32_t residue;  // N of the residues modulo B^N - 1; 0: modulo B^(n+2)
  const MpNttTables *tables;
  MpNttPrepared xPrepared;  // store null where not prepared
  MpNttPrepared dPrepared;
};

// w[0..m) -= a[0..adigits) modulo B^m - 1, for any adigits: a is taken in
// pieces of m digits, each borrow out of the top brought in at the bottom
// (B^m = 1). w stays in [0, B^m - 1], all ones standing for zero.
void subtractModulo(Digit *w, std::uint32_t m, const Digit *a, std::uint32_t adigits) {
  for (std::uint32_t at = 0; at < adigits; at += m) {
    std::uint32_t piece = adigits - at < m ? adigits - at : m;
    // After a borrow w - a + B^m is at least 1 (w >= 0, a piece is below
    // B^m), so taking one more off cannot borrow again.
    if (mpSubtractFrom(w, m, a + at, piece) != 0)
      mpSubtractDigitFrom(w, m, 1);
  }
}

// a[0..n) = the remainder and q[0..bi) the quotient of the window a[0..bi+n)
// (below B^bi * D) by D; bi <= t - 1. scratch: blockScratch digits.
void divideBlock(const NewtonDivisor *nd, Digit *q, Digit *a, std::uint32_t bi, Digit *scratch) {
  const std::uint32_t n = nd->n;
  const std::uint32_t t = nd->t;
  // qhat: the digits from t + 1 on of a1 * x, a1 = a[n-1 .. bi+n), bi + 1
  // digits; the product has at most bi + t + 2 digits.
  Digit *p = scratch;
  const std::uint32_t pDigits = bi + 1 + nd->xDigits;
  if (nd->xPrepared.store != nullptr)
    mpNttProductPrepared(p, a + n - 1, bi + 1, &nd->xPrepared);
  else
    mpProductWithTables(p, a + n - 1, bi + 1, nd->x, nd->xDigits, nd->tables);
  mpSetZero(p + pDigits, bi + t + 2 - pDigits);
  Digit *qhat = p + t + 1;
  const std::uint32_t qDigits = bi + 1;

  // res = (A - qhat * D) modulo B^m - 1 (residue form) or B^m, m >= n + 2.
  Digit *res = scratch + bi + t + 2;
  const std::uint32_t ad = bi + n;
  std::uint32_t m;
  bool cyclic = nd->residue != 0;
  if (cyclic) {
    m = nd->residue;
    // qhat * D modulo B^m - 1 into res (m + 4 digits), minus A there, and
    // the complement: ~(W - A) = B^m - 1 - (W - A) = A - W modulo B^m - 1.
    const Digit *factor = qhat;
    std::uint32_t factorDigits = qDigits;
    Digit *folded = res + m + 4;
    if (qDigits > m) {
      // qhat modulo B^m - 1 first (the transform takes at most m digits).
      mpSetZero(folded, m);
      for (std::uint32_t at = 0; at < qDigits; at += m) {
        std::uint32_t piece = qDigits - at < m ? qDigits - at : m;
        if (mpAddInto(folded, m, qhat + at, piece) != 0)
          mpAddDigitInto(folded, m, 1);
      }
      factor = folded;
      factorDigits = m;
    }
    if (nd->dPrepared.store != nullptr)
      mpNttCyclicProductPrepared(res, factor, factorDigits, &nd->dPrepared);
    else
      mpNttCyclicProduct(res, m, factor, factorDigits, nd->d, n, nd->tables);
    subtractModulo(res, m, a, ad);
    for (std::uint32_t i = 0; i < m; ++i)
      res[i] = ~res[i];
  } else {
    // The low m = n + 2 digits of (qhat mod B^m) * D: all that A - qhat * D
    // modulo B^m needs.
    m = n + 2;
    std::uint32_t low = qDigits < m ? qDigits : m;
    Digit *w = res + m;  // low + n digits
    mpProductWithTables(w, qhat, low, nd->d, n, nd->tables);
    if (low + n < m)
      mpSetZero(w + low + n, m - low - n);
    if (ad < m) {
      mpCopy(res, a, ad);
      mpSetZero(res + ad, m - ad);
    } else {
      mpCopy(res, a, m);
    }
    mpSubtract(res, res, w, m);
  }

  if (res[m - 1] != 0) {
    // A negative remainder -|r|: |r| is the complement (modulo B^m - 1,
    // where all ones is zero) or the two's complement (modulo B^m).
    if (cyclic) {
      for (std::uint32_t i = 0; i < m; ++i)
        res[i] = ~res[i];
    } else {
      mpNegate(res, m);
    }
    // Add D back (at most three times) until the remainder is in [0, D).
    while (mpSignificantDigits(res, m) != 0) {
      mpSubtractDigitFrom(qhat, qDigits, 1);
      if (mpCompareSignificant(res, m, nd->d, n) <= 0) {
        // The remainder D - |r|, in place: |r| - D is -(D - |r|) over n
        // digits, negated.
        mpSubtract(res, res, nd->d, n);
        mpNegate(res, n);
        break;
      }
      mpSubtractFrom(res, m, nd->d, n);
    }
  } else {
    while (mpCompareSignificant(res, m, nd->d, n) >= 0) {
      mpSubtractFrom(res, m, nd->d, n);
      mpAddDigitInto(qhat, qDigits, 1);
    }
  }
  // q < B^bi since A < B^bi * D.
  assert(qhat[bi] == 0);
  mpCopy(q, qhat, bi);
  mpCopy(a, res, n);
}

}  // namespace

int mpDivideNewton(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits) {
  const std::uint32_t outDigits = udigits != 0 ? udigits : 1;
  assert(mpDisjoint(q, outDigits, r, outDigits) && mpDisjoint(q, outDigits, u, udigits) &&
         mpDisjoint(q, outDigits, v, vdigits) && mpDisjoint(r, outDigits, u, udigits) &&
         mpDisjoint(r, outDigits, v, vdigits));
  mpSetZero(q, outDigits);
  mpSetZero(r, outDigits);
  const std::uint32_t n = mpSignificantDigits(v, vdigits);
  if (n == 0)
    return -1;
  const std::uint32_t used = mpSignificantDigits(u, udigits);
  if (used < n) {
    mpCopy(r, u, used);
    return 0;
  }

  // D = v * 2^s normalised; the dividend shifted alike is developed in r,
  // with the digit shifted out above it in `top`.
  const std::uint32_t s = 32 - mpBitLength(v + n - 1, 1);
  Digit *d = mpAlloc(n);
  mpShiftLeft(d, v, s, n);
  const Digit top = mpShiftLeft(r, u, s, used);
  // The top n digits of the shifted dividend (top, r[used-1], ...) are
  // below D, as top < 2^s and D's top digit is at least 2^31 (for s = 0,
  // top is 0): k = used + 1 - n quotient digits remain.
  const std::uint32_t k = used + 1 - n;
  const std::uint32_t most = n > kNewtonLeastBlock ? n : kNewtonLeastBlock;
  std::uint32_t blocks = (k + most - 1) / most;
  if (blocks < 2 && 2 * k >= n && k >= 2)
    blocks = 2;
  const std::uint32_t b = (k + blocks - 1) / blocks;
  blocks = (k + b - 1) / b;

  NewtonDivisor nd;
  nd.d = d;
  nd.n = n;
  nd.t = b + 1;
  const std::uint32_t t = nd.t;
  std::uint32_t residue = mpNttCyclicLength(n + 2);
  const std::uint32_t low = b + 1 < n + 2 ? b + 1 : n + 2;
  if (residue != 0 && !takesTransform(low, n))
    residue = 0;
  nd.residue = residue;
  // Every product: the reciprocal's (its tables for 2t + 8 digits), a1 * x
  // (below 2t + 2), the residue's (its cyclic length, or n + b + 3 digits
  // at most).
  std::uint32_t largest = 2 * t + 8;
  if (n + b + 3 > largest)
    largest = n + b + 3;
  if (residue + 4 > largest)
    largest = residue + 4;
  MpNttTables tables;
  mpNttTablesMake(&tables, largest);
  nd.tables = &tables;

  nd.x = mpAlloc(t + 2);
  if (t <= n) {
    mpReciprocalNormalised(nd.x, d + (n - t), t, &tables);
  } else {
    Digit *padded = mpAlloc(t);
    mpCopy(padded + (t - n), d, n);
    mpReciprocalNormalised(nd.x, padded, t, &tables);
    mpFree(padded, t);
  }
  nd.xDigits = mpSignificantDigits(nd.x, t + 2);
  nd.xPrepared.store = nullptr;
  nd.dPrepared.store = nullptr;
  if (blocks >= kNewtonPreparedBlocks || (blocks == 2 && n <= kNewtonPreparedTwoDigits)) {
    if (takesTransform(b + 1, nd.xDigits) && b + 1 + nd.xDigits <= mpCutoffs().mpNttSplitDigits)
      mpNttPrepare(&nd.xPrepared, mpNttProductPoints(b + 1, nd.xDigits), nd.x, nd.xDigits, &tables);
    if (residue != 0)
      mpNttPrepare(&nd.dPrepared, residue / 2, d, n, &tables);
  }

  // scratch: the product a1 * x (b + t + 2 digits), then the residue (m + 4,
  // m = residue or n + 2) and behind it qhat folded (residue digits) or the
  // low product (b + 1 + n at most).
  const std::uint32_t m = residue != 0 ? residue : n + 2;
  const std::uint32_t behind = residue != 0 ? residue : low + n;
  const std::uint32_t scratchDigits = (b + t + 2) + (m + 4) + behind;
  Digit *scratch = mpAlloc(scratchDigits);

  // Blocks from the top, the first the shortest. The first window reaches
  // one digit above r (top); it is divided in a copy.
  std::uint32_t position = k;
  std::uint32_t size = k - (blocks - 1) * b;
  {
    position -= size;
    const std::uint32_t windowDigits = size + n;
    Digit *window = mpAlloc(windowDigits);
    mpCopy(window, r + position, windowDigits - 1);
    window[windowDigits - 1] = top;
    divideBlock(&nd, q + position, window, size, scratch);
    mpCopy(r + position, window, n);
    mpFree(window, windowDigits);
  }
  while (position != 0) {
    position -= b;
    divideBlock(&nd, q + position, r + position, b, scratch);
  }
  mpShiftRight(r, r, s, n);
  mpSetZero(r + n, used - n);

  mpFree(scratch, scratchDigits);
  if (nd.dPrepared.store != nullptr)
    mpNttPreparedFree(&nd.dPrepared);
  if (nd.xPrepared.store != nullptr)
    mpNttPreparedFree(&nd.xPrepared);
  mpFree(nd.x, t + 2);
  mpNttTablesFree(&tables);
  mpFree(d, n);
  return 0;
}
