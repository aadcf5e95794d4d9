// The division chooser and the size-chosen division, mpQuotient: the one
// place where a division's method is picked (as mpChooseProduct is for
// the products). The methods stand beside each other and give the same
// digits: Knuth's Algorithm D (mpDivide, the reference and base case), the
// recursive division (mpDivideRecursive) and the division by a Newton
// reciprocal (mpDivideNewton).
#include <cassert>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

// The cutoffs (mp_tune.h; calibrate mpDivideRecursiveCutoff,
// mpDivideNewtonCutoff): a divisor or a quotient shorter than
// mpDivideRecursiveCutoff digits is Knuth's, whose cost is their product;
// above it, the recursive division and from mpDivideNewtonCutoff digits of
// divisor on Newton's. A short quotient of a long divisor is Newton's too
// from q = dividendDigits - divisorDigits >= 2 + kShortQuotientScale /
// divisorDigits: Knuth's costs about 3.3 ns a digit of divisor a quotient
// digit, Newton's about 3 us and 6 ns a digit of divisor (the residue's
// product of the short quotient by the divisor and a few passes over it):
// at 103,801 digits of divisor q = 1, 2, 4, 8 took 404, 1,326, 2,084 and
// 3,620 us by Knuth's, 500, 671, 740 and 579 by Newton's; at 1,001 digits
// q = 2, 4, 8, 16 took 12.9, 13.5, 33.0, 55.9 and 8.1, 6.9, 10.0, 10.9 us;
// at 101 digits q = 7 and 15 took 2.9 and 5.4 against 5.1 and 4.5 us.
namespace {

const std::uint32_t kShortQuotientScale = 1024;

}  // namespace

MpDivideMethod mpChooseDivision(std::uint32_t dividendDigits, std::uint32_t divisorDigits) {
  const MpCutoffs &c = mpCutoffs();
  if (divisorDigits < c.mpDivideRecursiveCutoff || dividendDigits < divisorDigits)
    return mpDivisionKnuth;
  const std::uint32_t quotient = dividendDigits - divisorDigits;
  if (quotient < c.mpDivideRecursiveCutoff) {
    if (divisorDigits >= c.mpDivideNewtonCutoff &&
        quotient >= 2 + kShortQuotientScale / divisorDigits) {
      return mpDivisionNewton;
    }
    return mpDivisionKnuth;
  }
  if (divisorDigits >= c.mpDivideNewtonCutoff)
    return mpDivisionNewton;
  return mpDivisionRecursive;
}

namespace {

// Knuth's division normalises its divisor in place: a copy of a short one
// on the stack, of a longer one from mpAlloc.
const std::uint32_t kStackDivisorDigits = 64;

}  // namespace

int mpQuotient(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits) {
  const std::uint32_t divisorDigits = mpSignificantDigits(v, vdigits);
  const std::uint32_t dividendDigits = mpSignificantDigits(u, udigits);
  switch (mpChooseDivision(dividendDigits, divisorDigits)) {
    case mpDivisionRecursive:
      return mpDivideRecursive(q, r, u, udigits, v, vdigits);
    case mpDivisionNewton:
      return mpDivideNewton(q, r, u, udigits, v, vdigits);
    case mpDivisionKnuth:
      break;
  }
  // mpDivide on the divisor's significant digits (a zero divisor has none:
  // mpDivide clears q and r and reports it).
  Digit onStack[kStackDivisorDigits];
  Digit *divisor = divisorDigits <= kStackDivisorDigits ? onStack : mpAlloc(divisorDigits);
  mpCopy(divisor, v, divisorDigits);
  int status = mpDivide(q, r, u, udigits, divisor, divisorDigits);
  if (divisor == onStack)
    mpSetZero(onStack, divisorDigits);
  else
    mpFree(divisor, divisorDigits);
  return status;
}
