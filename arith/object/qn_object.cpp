// The integer object: creation, release, storage growth and the value-setting
// operations every caller shares.
//
// Storage only grows, and only to exactly the size asked for: the object
// operations ask once per call for the largest length they need, so a growth
// factor would buy little and would keep more number data alive than needed.
// Every array is wiped (mpSetZero, top digit first, kept by the compiler)
// before it goes back to the heap, including the old array of a growth.
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "arith/object/qn.h"
#include "platform/platform.h"

QnInt *qnNew() {
  QnInt *b = static_cast<QnInt *>(std::calloc(1, sizeof(QnInt)));
  if (b == nullptr)
    qnFatal("qnNew: Failed to calloc memory.");
  b->digits = mpAlloc(1);
  b->digits[0] = 0;
  b->ndigits = 0;
  b->maxdigits = 1;
  return b;
}

void qnFree(QnInt **handle) {
  QnInt *b = *handle;
  if (b != nullptr) {
    if (b->digits != nullptr)
      mpFree(b->digits, b->maxdigits);
    // The record is cleared by the byte wipe, whose stores the compiler
    // keeps although free() follows (plain stores to it would be dead).
    mpFreeBytes(b, sizeof *b);
  }
  *handle = nullptr;
}

int qn_resize(QnInt *b, std::uint32_t n) {
  assert(b->ndigits <= b->maxdigits);
  if (n < b->ndigits) {
    mpSetZero(b->digits + n, b->ndigits - n);
    b->ndigits = n;
    return 0;
  }
  if (b->maxdigits < n) {
    // A byte size that does not fit the size type becomes the largest
    // size, which no allocator grants: the request then fails like any
    // other instead of wrapping round to a small array.
    std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Digit);
    if (bytes / sizeof(Digit) != n)
      bytes = SIZE_MAX;
    Digit *grown = static_cast<Digit *>(std::malloc(bytes));
    if (grown == nullptr) {
      mpFree(b->digits, b->maxdigits);
      b->digits = nullptr;
      b->ndigits = 0;
      b->maxdigits = 0;
      qnFatal("qn_resize: Failed to realloc memory.");
    }
    mpCopy(grown, b->digits, b->maxdigits);
    mpFree(b->digits, b->maxdigits);
    b->digits = grown;
    b->maxdigits = n;
  }
  // The digits the caller is about to treat as part of an n-digit operand
  // may hold anything (a fresh malloc, or stale digits above the count).
  for (std::uint32_t i = b->ndigits; i < n; ++i)
    b->digits[i] = 0;
  return 0;
}

void qnCopy(QnInt *b, QnInt *a) {
  if (b == a)
    return;
  qn_resize(b, a->ndigits);
  mpCopy(b->digits, a->digits, a->ndigits);
  b->ndigits = a->ndigits;
}

void qnSetDigit(QnInt *b, Digit d) {
  qn_resize(b, 1);
  b->digits[0] = d;
  b->ndigits = d != 0 ? 1 : 0;
}

void qnSetZero(QnInt *b) {
  mpSetZero(b->digits, b->maxdigits);
  b->ndigits = 0;
}

void qnTrim(QnInt *b, std::uint32_t n) {
  assert(n <= b->maxdigits);
  b->ndigits = mpSignificantDigits(b->digits, n);
}

// The platform shows the message (a message box on Windows, a line on
// standard error elsewhere); the exit is a normal one, so the output written
// so far is flushed.
void qnFatal(const char *message) {
  platformShowFatalMessage(message);
  std::exit(1);
}

int qnCompare(const QnInt *a, const QnInt *b) {
  // The significant counts decide first; equal ones leave the digits.
  const std::uint32_t adigits = mpSignificantDigits(a->digits, a->ndigits);
  const std::uint32_t bdigits = mpSignificantDigits(b->digits, b->ndigits);
  if (adigits != bdigits)
    return adigits > bdigits ? 1 : -1;
  return mpCompare(a->digits, b->digits, adigits);
}
