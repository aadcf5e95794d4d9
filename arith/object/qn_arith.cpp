// Arithmetic on integer objects.
//
// Each operation chooses a working length n, widens its operands to n digits
// in place with qn_resize (value and count stay, the digits above the count
// become zero), sizes the result, and only then takes the digit arrays: a
// resize may replace any of them, and taking them afterwards is also what
// lets the result be the first operand. The digit-layer operation runs over
// n digits and the result's count is set as qn.h's table says.
//
// qnMultiply is the exception: it reads its operands' significant digits
// as they are, and sizes w to their sum alone.
//
// qnAdd, qnSubtract and qnMultiply hand a v of count exactly 1 to the
// single-digit forms, which cost one pass over u. A v that carries high zero
// digits in its count takes the general path. qnMultiply also hands over a
// u of count 1 (same result and count). Products and divisions take the
// digit layer's choice of method (mpProduct, mpQuotient); nothing
// here chooses again.
#include <cassert>
#include <cstdint>

#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"

namespace {

std::uint32_t largerCount(const QnInt *u, const QnInt *v) {
  return u->ndigits > v->ndigits ? u->ndigits : v->ndigits;
}

}  // namespace

Digit qnAdd(QnInt *w, QnInt *u, QnInt *v) {
  assert(w != v);
  if (v->ndigits == 1)
    return qnAddDigit(w, u, v->digits[0]);
  std::uint32_t n = largerCount(u, v);
  qn_resize(v, n);
  qn_resize(u, n);
  qn_resize(w, n + 1);
  Digit carry = mpAdd(w->digits, u->digits, v->digits, n);
  if (carry != 0) {
    w->digits[n] = carry;
    w->ndigits = n + 1;
    return carry;
  }
  qnTrim(w, n);
  return 0;
}

Digit qnSubtract(QnInt *w, QnInt *u, QnInt *v) {
  assert(w != v);
  if (v->ndigits == 1)
    return qnSubtractDigit(w, u, v->digits[0]);
  std::uint32_t n = largerCount(u, v);
  qn_resize(v, n);
  qn_resize(u, n);
  qn_resize(w, n);
  Digit borrow = mpSubtract(w->digits, u->digits, v->digits, n);
  qnTrim(w, n);
  return borrow;
}

int qnMultiply(QnInt *w, QnInt *u, QnInt *v) {
  assert(w != u && w != v);
  if (v->ndigits == 1)
    return qnMultiplyDigit(w, u, v->digits[0]);
  // A one-digit u is as cheap: the single-digit form trims its product (or
  // keeps a non-zero carry digit on top), so value and count are those of
  // the general path.
  if (u->ndigits == 1)
    return qnMultiplyDigit(w, v, u->digits[0]);
  // The product of the significant digits only, so high zero digits cost
  // nothing and unbalanced operands are cut to size; the operands are
  // neither widened nor zeroed, and w, whose old digits go, is sized to the
  // product (its digits written by the product alone, none zeroed unless
  // w grows).
  // The counts together must be a count; a larger product could not be
  // sized.
  if (u->ndigits > 0xffffffffu - v->ndigits)
    qnFatal("qn_resize: Failed to realloc memory.");
  const std::uint32_t udigits = mpSignificantDigits(u->digits, u->ndigits);
  const std::uint32_t vdigits = mpSignificantDigits(v->digits, v->ndigits);
  const std::uint32_t total = udigits + vdigits;
  w->ndigits = 0;
  if (w->maxdigits < total)
    qn_resize(w, total);
  mpProduct(w->digits, u->digits, udigits, v->digits, vdigits);
  qnTrim(w, total);
  return 0;
}

int qnMultiplyAliasSafe(QnInt *w, QnInt *u, QnInt *v) {
  QnInt *product = qnNew();
  qnMultiply(product, u, v);
  qnCopy(w, product);
  qnFree(&product);
  return 0;
}

int qnDivide(QnInt *q, QnInt *r, QnInt *u, QnInt *v) {
  assert(q != r && q != u && q != v && r != u && r != v && u != v);
  std::uint32_t n = u->ndigits;
  qn_resize(q, n);
  qn_resize(r, n);
  // A zero divisor gives both arrays cleared (mpQuotient reports it); that
  // zero quotient and zero remainder are the result here.
  mpQuotient(q->digits, r->digits, u->digits, n, v->digits, v->ndigits);
  qnTrim(q, n);
  qnTrim(r, n);
  return 0;
}

Digit qnAddDigit(QnInt *w, QnInt *u, Digit d) {
  std::uint32_t n = u->ndigits > 1 ? u->ndigits : 1;
  qn_resize(w, n + 1);
  // A u of count 0 may hold anything in its digit 0.
  Digit low = u->ndigits != 0 ? u->digits[0] : 0;
  Digit sum = low + d;
  w->digits[0] = sum;
  const Digit carry = mpAddDigit(w->digits + 1, u->digits + 1, sum < d ? 1 : 0, n - 1);
  if (carry != 0) {
    w->digits[n] = 1;
    w->ndigits = n + 1;
  } else {
    w->ndigits = n;
  }
  return carry;
}

Digit qnSubtractDigit(QnInt *w, QnInt *u, Digit d) {
  std::uint32_t n = u->ndigits > 1 ? u->ndigits : 1;
  qn_resize(w, n);
  Digit low = u->ndigits != 0 ? u->digits[0] : 0;
  w->digits[0] = low - d;
  const Digit borrow = mpSubtractDigit(w->digits + 1, u->digits + 1, low < d ? 1 : 0, n - 1);
  w->ndigits = n;
  return borrow;
}

int qnMultiplyDigit(QnInt *w, QnInt *u, Digit d) {
  std::uint32_t n = u->ndigits;
  if (n == 0 || d == 0) {
    qn_resize(w, 0);
    return 0;
  }
  qn_resize(w, n + 1);
  Digit carry = mpMultiplyDigit(w->digits, u->digits, d, n);
  if (carry != 0) {
    w->digits[n] = carry;
    w->ndigits = n + 1;
  } else {
    qnTrim(w, n);
  }
  return 0;
}

int qnDivideDigit(QnInt *q, QnInt *r, QnInt *u, Digit d) {
  assert(r != q);
  std::uint32_t n = u->ndigits;
  if (d == 0) {
    // mpDivideDigit leaves q unwritten for d = 0, which would pass q's old
    // value off as a quotient; give the zero results of qnDivide instead.
    qn_resize(q, 0);
    qnSetDigit(r, 0);
    return 0;
  }
  qn_resize(q, n);
  Digit remainder = mpDivideDigit(q->digits, u->digits, d, n);
  qnSetDigit(r, remainder);
  qnTrim(q, n);
  return 0;
}
