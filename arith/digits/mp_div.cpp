// Digit division: Knuth's Algorithm D (TAOCP vol. 2, 4.3.1) in base 2^32 for
// long division, and the same algorithm in base 2^16 for dividing a double
// Digit by a Digit with nothing wider than 32-bit arithmetic.
//
// Departures from Algorithm D:
// - The running remainder is developed in r itself. The digit above the
//   window is kept in a variable (windowTop), so r needs no extra digit and
//   the digit r[j + n] above a finished window is never brought up to date;
//   the leftovers are cleared once at the end.
// - The divisor is normalised in place and shifted back before returning,
//   so no scratch copy of it is needed.
// - When the top of the window equals the divisor's top digit, the trial
//   quotient is set to 2^32 - 1 directly (its remainder is then
//   r[j + n - 1] + v[n - 1]) instead of dividing, as Knuth's step D3 allows.
// - In the half-digit division the quotient bit above the 32-bit quotient is
//   settled by one comparison, u[1] >= d, before the two half-digit steps;
//   each half-digit estimate may exceed the base by one and is then brought
//   down by the same two corrections as D3.
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace {

constexpr Digit kHalfBase = 0x10000u;
constexpr Digit kTopBit = 0x80000000u;

// Leading zero bits of a non-zero Digit; 32 is never reached for one.
std::uint32_t normalisingShift(Digit d) {
  std::uint32_t count = 0;
  for (Digit mask = kTopBit; count < 32 && (d & mask) == 0; mask >>= 1) {
    ++count;
  }
  return count;
}

// One half-digit step: brings the half uHalf down into rem (rem < d on entry
// and on exit) and returns the quotient half-digit. The estimate rem / d1 can
// be B + 1 (rem < d1*B + d0 and d1 >= 2^15), never more; the test
// qhat*d0 > rhat*B + uHalf is exact for a two-half divisor, and after one
// correction a second one is needed only while rhat < B, so the result is
// the exact quotient half, below B. Every product fits in 32 bits: qhat <=
// B + 1, d0 < B, and rhat*B + uHalf is formed only while rhat < B. The final
// subtraction is done mod 2^32: its exact value lies in [0, d).
inline Digit divideHalfStep(Digit *rem, Digit uHalf, Digit d, Digit d1, Digit d0) {
  Digit qhat = *rem / d1;
  Digit rhat = *rem - qhat * d1;
  if (qhat == kHalfBase || qhat * d0 > (rhat << 16) + uHalf) {
    qhat -= 1;
    rhat += d1;
    if (rhat < kHalfBase && qhat * d0 > (rhat << 16) + uHalf) {
      qhat -= 1;
    }
  }
  *rem = (*rem << 16) + uHalf - qhat * d;
  return qhat;
}

// (high*2^32 + low) / d for a normalised d: *q the quotient mod 2^32, *r the
// remainder; returns the quotient bit above *q.
inline Digit divideNormalised(Digit *q, Digit *r, Digit high, Digit low, Digit d) {
  const Digit d1 = d >> 16;
  const Digit d0 = d & 0xffffu;
  const Digit quotientBit = high >= d ? 1u : 0u;
  Digit rem = high - (quotientBit != 0 ? d : 0u);
  const Digit quotientHigh = divideHalfStep(&rem, low >> 16, d, d1, d0);
  const Digit quotientLow = divideHalfStep(&rem, low & 0xffffu, d, d1, d0);
  *q = (quotientHigh << 16) + quotientLow;
  *r = rem;
  return quotientBit;
}

}  // namespace

Digit mpDivideDoubleDigit(Digit *q, Digit *r, const Digit u[2], Digit d) {
  if ((d & kTopBit) == 0) {
    *q = 0;
    *r = 0;
    return 0xffffffffu;
  }
  return divideNormalised(q, r, u[1], u[0], d);
}

Digit mpDivideDigit(Digit *q, const Digit *u, Digit d, std::uint32_t ndigits) {
  assert(q == u || mpDisjoint(q, ndigits, u, ndigits));
  if (ndigits == 0 || d == 0) {
    return 0;
  }
  const std::uint32_t shift = normalisingShift(d);
  const Digit divisor = d << shift;
  // remainder < 2^shift <= divisor, and stays below divisor, so no quotient
  // bit above a Digit ever appears. In place, each digit is read before its
  // quotient digit replaces it.
  Digit remainder = mpShiftLeft(q, u, shift, ndigits);
  for (std::uint32_t j = ndigits; j-- > 0;) {
    divideNormalised(&q[j], &remainder, remainder, q[j], divisor);
  }
  return remainder >> shift;
}

int mpTrialQuotientTooLarge(Digit qhat, Digit rhat, Digit vnext, Digit unext) {
  Digit product[2];
  mpDigitProductInline(product, qhat, vnext);
  if (product[1] != rhat) {
    return product[1] > rhat ? 1 : 0;
  }
  return product[0] > unext ? 1 : 0;
}

Digit mpMultiplySubtract(Digit top, Digit *w, const Digit *v, Digit q, std::uint32_t n) {
  if (q == 0) {
    return top;
  }
  // borrow = ceil((borrow + q*v[i] - w[i]) / 2^32) <= 2^32 - 1 by induction,
  // since borrow + q*v[i] <= (2^32 - 1) + (2^32 - 1)^2.
  Digit borrow = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    Digit product[2];
    mpDigitProductInline(product, q, v[i]);
    Digit digit = w[i];
    Digit next = digit < borrow ? 1u : 0u;
    digit -= borrow;
    next += digit < product[0] ? 1u : 0u;
    digit -= product[0];
    w[i] = digit;
    borrow = next + product[1];
  }
  return top - borrow;
}

int mpDivide(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, Digit *v,
             std::uint32_t vdigits) {
  const std::uint32_t room = udigits == 0 ? 1 : udigits;
  assert(mpDisjoint(q, room, r, room) && mpDisjoint(q, room, u, udigits) &&
         mpDisjoint(q, room, v, vdigits) && mpDisjoint(r, room, u, udigits) &&
         mpDisjoint(r, room, v, vdigits) && mpDisjoint(u, udigits, v, vdigits));
  // Clearing the whole room (not only udigits digits) leaves defined results
  // even for an empty dividend.
  mpSetZero(q, room);
  mpSetZero(r, room);
  const std::uint32_t n = mpSignificantDigits(v, vdigits);
  const std::uint32_t ulen = mpSignificantDigits(u, udigits);
  if (n == 0) {
    return -1;
  }
  if (n == 1) {
    r[0] = mpDivideDigit(q, u, v[0], udigits);
    return 0;
  }
  if (ulen < n) {
    mpCopy(r, u, udigits);
    return 0;
  }
  if (ulen == n) {
    const int order = mpCompare(u, v, n);
    if (order < 0) {
      mpCopy(r, u, udigits);
      return 0;
    }
    if (order == 0) {
      mpSetDigit(q, 1, udigits);
      return 0;
    }
  }

  const std::uint32_t m = ulen - n;
  const std::uint32_t shift = normalisingShift(v[n - 1]);
  mpShiftLeft(v, v, shift, n);
  Digit windowTop = mpShiftLeft(r, u, shift, ulen);
  const Digit divisorTop = v[n - 1];
  const Digit divisorNext = v[n - 2];

  // Invariant: the window (windowTop, r[j + n - 1], ..., r[j]) is below
  // v * 2^32, so windowTop <= divisorTop and the true quotient digit fits.
  for (std::uint32_t j = m + 1; j-- > 0;) {
    Digit *window = r + j;
    const Digit windowHigh = window[n - 1];
    Digit qhat = 0;
    Digit rhat = 0;
    bool refine;
    if (divideNormalised(&qhat, &rhat, windowTop, windowHigh, divisorTop) != 0) {
      // windowTop == divisorTop: the estimate 2^32 is one too large for sure.
      qhat = 0xffffffffu;
      rhat = windowHigh + divisorTop;
      refine = rhat >= divisorTop;  // a wrapped rhat >= 2^32 passes the test
    } else {
      refine = qhat != 0;
    }
    if (refine && mpTrialQuotientTooLarge(qhat, rhat, divisorNext, window[n - 2]) != 0) {
      qhat -= 1;
      rhat += divisorTop;
      if (rhat >= divisorTop &&
          mpTrialQuotientTooLarge(qhat, rhat, divisorNext, window[n - 2]) != 0) {
        qhat -= 1;
      }
    }
    // After the trial test qhat is the true digit or one too large; a
    // non-zero top of the difference means the latter.
    const Digit differenceTop = mpMultiplySubtract(windowTop, window, v, qhat, n);
    q[j] = qhat;
    if (differenceTop != 0) {
      q[j] = qhat - 1;
      // The carry out of the top cancels the borrow held in differenceTop.
      mpAdd(window, window, v, n);
    }
    windowTop = window[n - 1];
  }

  for (std::uint32_t i = n; i < ulen; ++i) {
    r[i] = 0;
  }
  mpShiftRight(r, r, shift, n);
  mpShiftRight(v, v, shift, n);
  return 0;
}
