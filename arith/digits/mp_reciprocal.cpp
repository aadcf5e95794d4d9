// Reciprocals of digit arrays and division by them, for dividing many
// numbers by one divisor (the decimal conversion divides by each power of
// ten many times): the reciprocal floor(2^(64n) / v) by Newton's iteration
// (mpReciprocal), and Barrett's division by it with two products and at
// most two corrections (mpDivideByReciprocal).
#include <cassert>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

// The cutoffs: arith/tune/mp_tune.h; how each was measured, with the
// figures: bench/results/2027-01-01-tuning-history.md.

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

// x (n + 2 digits) within 2 units of R = B^(2n) / d (B = 2^32) for a
// normalised d of n digits, by Newton's iteration for 1/d (Brent and
// Zimmermann, "Modern Computer Arithmetic", 3.4.1), one step per halving
// of the precision. With h = ceil(n/2) + 1 (2h >= n + 2), l = n - h, dh the
// top h digits of d and xh within eh <= 2 units of Rh = B^(2h) / dh:
//   E = B^(n+h) - d * xh,  x = xh * B^l + xh * E / B^(2h)  (rounded down).
// Bound of E: d = dh B^l + dl and dh xh = B^(2h) - dh (Rh - xh), so
// d xh = B^(n+h) - dh (Rh - xh) B^l + dl xh and |E| <= eh B^n + B^l (2 B^h
// + eh) < 5 B^n: below B^(n+1), so E is known from d * xh modulo B^m - 1
// for any m >= n + 2 (a product by the transform of m/2 points, about half
// the length of the whole d * xh; its top digit tells the sign), B^(n+h)
// being B^(n+h-m) there.
// Error: with e = E / B^(n+h) (|e| < 5 / B^h), R = xh B^l / (1 - e), and
// xh B^l (1 + e) falls short of it by xh B^l e^2 / (1 - e) < 51 B^(n-2h) <
// 51 / B^2. The correction xh * |E| / B^(2h) is formed from the top of |E|
// (its low h - 1 digits dropped: under (2 B^h + 2) B^(h-1) / B^(2h) < 3 / B
// of a unit) and rounded down (under one unit more). So for E >= 0, x is
// within 1 + 3/B below R (and not above it), and for E < 0 (the correction
// subtracted) within 1 + 3/B above R and 51 / B^2 below it: |x - R| < 2 in
// both cases, whatever eh <= 2 was. x <= 2 B^n + 2 fits in n + 1 digits.
// The base case is one exact division, x = floor(R).
void newtonReciprocal(Digit *x, const Digit *d, std::uint32_t n, const MpNttTables *tables) {
  mpSetZero(x, n + 2);
  if (n <= mpCutoffs().mpReciprocalBaseCutoff || n < 4) {
    Digit *power = mpAlloc(2 * n + 1);
    Digit *quotient = mpAlloc(2 * n + 1);
    Digit *remainder = mpAlloc(2 * n + 1);
    power[2 * n] = 1;
    mpDivideRecursiveWithTables(quotient, remainder, power, 2 * n + 1, d, n, tables);
    // d >= 2^(32n-1) keeps the quotient at or below 2^(32n+1).
    mpCopy(x, quotient, n + 2);
    mpFree(remainder, 2 * n + 1);
    mpFree(quotient, 2 * n + 1);
    mpFree(power, 2 * n + 1);
    return;
  }
  const std::uint32_t h = (n + 1) / 2 + 1;  // < n for n >= 4
  const std::uint32_t l = n - h;
  Digit *xh = mpAlloc(h + 2);
  newtonReciprocal(xh, d + l, h, tables);
  // xh >= floor(Rh) - 1 >= B^h - 1: h or h + 1 digits.
  const std::uint32_t xhDigits = mpSignificantDigits(xh, h + 2);

  // e = E modulo B^m - 1, or as n + h + 2 digits in two's complement where
  // the transform is not the product of d * xh (or its cyclic length would
  // not be shorter than the product).
  std::uint32_t m = mpNttCyclicLength(n + 2);
  MpProductMethod method = mpChooseProduct(n, xhDigits, false);
  const bool cyclic =
      m != 0 && m <= n + h && (method == mpProductNtt || method == mpProductNttWrapped);
  if (!cyclic)
    m = n + h + 2;
  Digit *e = mpAlloc(2 * m + 4);
  Digit *w = e + m;  // m + 4 digits
  bool negative;
  if (cyclic) {
    mpNttCyclicProduct(w, m, d, n, xh, xhDigits, tables);
    e[n + h - m] = 1;
    // e - w + B^m >= 1 after a borrow (w <= B^m - 1), so one more off
    // cannot borrow: the residue stays in [0, B^m - 1].
    if (mpSubtract(e, e, w, m) != 0)
      mpSubtractDigitFrom(e, m, 1);
    negative = e[m - 1] != 0;
    if (negative) {
      // |E| = B^m - 1 - e, the complement (all ones stood for zero).
      for (std::uint32_t i = 0; i < m; ++i)
        e[i] = ~e[i];
    }
  } else {
    mpProductWithTables(w, d, n, xh, xhDigits, tables);
    e[n + h] = 1;
    mpSubtractFrom(e, m, w, n + xhDigits);
    negative = e[m - 1] != 0;
    if (negative)
      mpNegate(e, m);
  }

  for (std::uint32_t i = 0; i < xhDigits; ++i)
    x[l + i] = xh[i];
  const std::uint32_t dropped = h - 1;
  const std::uint32_t eUsed = mpSignificantDigits(e, m);
  if (eUsed > dropped) {
    // xh * floor(|E| / B^(h-1)), of which the digits from h + 1 on are the
    // correction: at most l + 3 digits, as |E| < 5 B^n.
    const std::uint32_t top = eUsed - dropped;
    const std::uint32_t cDigits = xhDigits + top;
    Digit *c = mpAlloc(cDigits);
    mpProductWithTables(c, xh, xhDigits, e + dropped, top, tables);
    if (cDigits > h + 1) {
      if (negative)
        mpSubtractFrom(x, n + 2, c + h + 1, cDigits - (h + 1));
      else
        mpAddInto(x, n + 2, c + h + 1, cDigits - (h + 1));
    }
    mpFree(c, cDigits);
  }
  mpFree(e, 2 * m + 4);
  mpFree(xh, h + 2);
}

}  // namespace

void mpReciprocalNormalised(Digit *x, const Digit *d, std::uint32_t n, const MpNttTables *tables) {
  assert(n != 0 && (d[n - 1] & 0x80000000u) != 0 && mpDisjoint(x, n + 2, d, n));
  newtonReciprocal(x, d, n, tables);
}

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
  while (mpCompareSignificant(back, backDigits, u, used) > 0) {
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
