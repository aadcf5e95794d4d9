// Quindle object layer: integer objects that own and grow their storage.
//
// Representation
//   A QnInt holds a non-negative integer in the digit array `digits`
//   (least significant first, room for `maxdigits` digits). Its value is the
//   number held in digits 0 .. ndigits-1; ndigits = 0 means 0.
//   Invariants: ndigits <= maxdigits, maxdigits >= 1 for every live object.
//   High zero digits inside the count are allowed (some results keep them on
//   purpose) and accepted by every operation. Digits at and above ndigits
//   carry no part of the value and are not guaranteed to be zero.
//   Capacity grows to exactly the size asked for and never shrinks.
//
// Ownership and wiping
//   An object belongs to the code that made it with qnNew, which releases it
//   with qnFree before it returns. Operations borrow handles and keep none.
//   Every digit array is wiped over all its maxdigits digits, top digit
//   first, before it is released, in a way the optimiser cannot remove.
//
// Operands
//   Operations may widen their operands in place (qn_resize): the value and
//   count stay, the capacity may grow. Operands are therefore not const,
//   except for the functions that only read an object (qnCompare and the
//   writing of decimal text).
//
// Threads
//   The library keeps no state: a call writes nothing but the objects and
//   arrays it is given and scratch memory of its own, and nothing is kept
//   from one call to the next. Calls may run at once on any number of
//   threads as long as no object is used by two of them at the same time.
//   An operand counts as used, not only read, since the operations may widen
//   it in place (see Operands); only the functions that take const objects
//   (qnCompare, qnDecimalLengthBound, qnToDecimalText, qnToDecimalString,
//   qnPrintDecimal) may share an object with other such calls. Running out
//   of memory ends the whole process, whichever thread meets it. (In the
//   test and calibration builds the cutoffs are variables, changed only
//   while no other thread is in the library.)
//
// Failure
//   The arithmetic returns no error (carries and borrows are results, a zero
//   divisor gives zeros). A function given arguments outside its domain
//   returns a non-zero status and says what the result then holds
//   (qnFromDecimalText for text that is not a decimal number, qnBinomial and
//   qnPermutations for k > n). Running out of memory ends the process
//   through qnFatal with the failing routine's own message, as GMP aborts: a
//   program that must outlive it bounds the sizes of its operands itself.
//
// Using Quindle from another program
//   Installed, this header is <quindle/qn.h> (with mp.h beside it). Link
//   Quindle::quindle or pkg-config's quindle for the shared library
//   libquindle.so.1, Quindle::quindle_static for the static one; man 3
//   quindle is the overview of the manual pages. The interface meant for
//   programs is this header's objects and functions: the arithmetic, the
//   decimal text and the combinatorial functions. mp.h is the digit layer
//   beneath them, usable on arrays a program manages itself; its functions
//   of one algorithm (mpDivideRecursive and the like) are what the
//   size-chosen operations (mpProduct, and qnMultiply and qnDivide here)
//   pick from, and a program rarely needs them directly.
#ifndef PERMULEX_ARITH_OBJECT_QN_H
#define PERMULEX_ARITH_OBJECT_QN_H

#include <cstdint>

#include "../digits/mp.h"

// What this header declares is the interface of the shared library, and
// the library exports nothing else: it is built with hidden visibility.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

struct QnInt {
  Digit *digits;            // owned digit array, room for maxdigits digits
  std::uint32_t ndigits;    // digits in use; the value lives in digits[0 .. ndigits-1]
  std::uint32_t maxdigits;  // digits allocated
};

// ---------------------------------------------------------------------------
// The object (qn_object.cpp)
// ---------------------------------------------------------------------------

// A new object: value 0, ndigits 0, maxdigits 1, digit 0 = 0. Never null.
// Fatal: "qnNew: Failed to calloc memory." for the record,
//        "mpAlloc: Unable to allocate memory." for the digit array.
QnInt *qnNew();

// Wipes and releases *handle's digit array and record, then sets *handle to
// null. A null *handle only stays null.
void qnFree(QnInt **handle);

// Makes room for n digits. n < ndigits: truncates to the low n digits (the
// dropped digits are zeroed). n >= ndigits: value and count unchanged, digits
// ndigits .. n-1 zeroed; storage replaced by exactly n digits when
// maxdigits < n (old array copied whole, wiped, released).
// Fatal: "qn_resize: Failed to realloc memory." Returns 0.
int qn_resize(QnInt *b, std::uint32_t n);

// b = a with a's count, high zero digits included. b may be a.
void qnCopy(QnInt *b, QnInt *a);

// b = d, any 32-bit value (the way to set an object from one): count 1, or
// 0 when d = 0.
void qnSetDigit(QnInt *b, Digit d);

// b = 0: wipes all maxdigits digits, count 0; storage kept.
void qnSetZero(QnInt *b);

// Count = significant digits among digits 0 .. n-1. Only the count changes.
void qnTrim(QnInt *b, std::uint32_t n);

// Sign of a - b: 1, 0 or -1. The counts may differ and hold high zero
// digits. Only reads; a may be b.
int qnCompare(const QnInt *a, const QnInt *b);

// Reports `message` on standard error as one line, "Quindle Error: " and the
// message, and ends the process with exit status 1. Never returns.
[[noreturn]] void qnFatal(const char *message);

// ---------------------------------------------------------------------------
// Object arithmetic (qn_arith.cpp)
//
// Working length n and result counts:
//   qnAdd            n = max(counts)     w sized n+1  count n+1 with a carry, else trimmed over n
//   qnSubtract       n = max(counts)     w sized n    trimmed over n
//   qnMultiply       n = su + sv         w sized n    trimmed over n (su, sv: significant digits)
//   qnDivide         n = u's count       q, r sized n both trimmed over n
//   qnAddDigit       n = max(1, count)   w sized n+1  n+1 with a carry, else n (not trimmed)
//   qnSubtractDigit  n = max(1, count)   w sized n    n (not trimmed)
//   qnMultiplyDigit  n = u's count       w sized n+1  n+1 with a carry digit, else trimmed over n
//   qnDivideDigit    n = u's count       q sized n    q trimmed over n; r by qnSetDigit
// When v has count exactly 1, qnAdd, qnSubtract and qnMultiply return the
// single-digit operation with v's digit 0. qnMultiply does the same with u's
// digit 0 when u has count exactly 1 (w is then sized v's count + 1, or left
// alone for a zero product).
// ---------------------------------------------------------------------------

// w = u + v; returns the carry. w may be u, never v; u may be v.
Digit qnAdd(QnInt *w, QnInt *u, QnInt *v);

// w = u - v; returns the borrow (1 when u < v; w then holds u - v + 2^(32n),
// trimmed). w may be u, never v; u may be v.
Digit qnSubtract(QnInt *w, QnInt *u, QnInt *v);

// w = u * v; returns 0. w differs from u and v; u may be v.
int qnMultiply(QnInt *w, QnInt *u, QnInt *v);

// w = u * v through a temporary object; any of w, u, v may coincide. Returns 0.
int qnMultiplyAliasSafe(QnInt *w, QnInt *u, QnInt *v);

// q = u div v, r = u mod v; a zero v gives q = r = 0. Returns 0.
// q, r, u and v are four different objects.
int qnDivide(QnInt *q, QnInt *r, QnInt *u, QnInt *v);

// w = u + d; returns the carry. w may be u.
Digit qnAddDigit(QnInt *w, QnInt *u, Digit d);

// w = u - d; returns the borrow. w may be u.
Digit qnSubtractDigit(QnInt *w, QnInt *u, Digit d);

// w = u * d; returns 0. w may be u.
int qnMultiplyDigit(QnInt *w, QnInt *u, Digit d);

// q = u div d, r = u mod d; returns 0. q may be u; r differs from q.
// A zero d (outside the program's use) gives q = r = 0, as qnDivide does.
int qnDivideDigit(QnInt *q, QnInt *r, QnInt *u, Digit d);

// ---------------------------------------------------------------------------
// Decimal text (qn_text.cpp). Text is ASCII, most significant digit first;
// written text has no leading zeros ("0" for zero). The conversions choose
// their method by size (mp.h).
// ---------------------------------------------------------------------------

// b = the number written in `text`: one or more of the digits '0' .. '9'
// and nothing else up to the terminator (no sign, no blank before, inside
// or after the digits; leading zeros allowed); b's count trimmed. Returns
// 0; or -1 when text is null, empty or holds any other byte, and then b is
// left exactly as it was (value, count, storage): the whole text is checked
// before b is touched, and nothing is printed or allocated. A valid text
// is refused only if it is longer than 2^32 - 1 bytes; it is read in time
// about that of a product of its size.
int qnFromDecimalText(QnInt *b, const char *text);

// An upper bound of the number of decimal digits of a (terminator not
// counted), from its count alone: mpDecimalLengthBound(a->ndigits), as
// GMP's mpz_sizeinbase. A buffer of the bound + 1 bytes takes a's text.
// Fatal for counts above 429,496,728 (see mpDecimalLengthBound).
std::uint32_t qnDecimalLengthBound(const QnInt *a);

// Writes a's decimal digits to text, keeping the leading textmax-1 of them
// and a terminator (mpToDecimalText). text may be null and textmax 0 to
// measure only. Returns the full number of digits (1 for zero), whatever
// textmax is. The caller owns text.
std::uint32_t qnToDecimalText(const QnInt *a, char *text, std::uint32_t textmax);

// a's decimal text, terminated, in a buffer allocated for it; *length gets
// its number of digits when length is not null. Never null. The caller owns
// the buffer and releases it with qnFreeDecimalString (which wipes it), not
// with free(). Fatal: "ALLOC_BYTES: Unable to allocate memory."
char *qnToDecimalString(const QnInt *a, std::uint32_t *length);

// Wipes and releases a buffer from qnToDecimalString. A null text is
// ignored.
void qnFreeDecimalString(char *text);

// Writes prefix, a's decimal text and suffix to standard output (prefix and
// suffix may be null), a large value in one piece (mpPrintDecimal).
void qnPrintDecimal(const char *prefix, const QnInt *a, const char *suffix);

// ---------------------------------------------------------------------------
// Combinatorics (arith/combinatorics/). Exact values for any 32-bit
// arguments. result is overwritten whatever it held, its count trimmed (0
// for the value 0). The method is chosen by size: running products for the
// smallest arguments; above them the prime swing (factorials), products of
// prime powers (binomials, permutations of many factors) and balanced
// product trees, each packing small factors into single digits before the
// large products. Work memory is a small multiple of the result's size,
// and the sieve of the prime methods takes n/16 bytes. Nothing fails but
// running out of memory, which is fatal; the largest arguments give
// results of billions of digits ((2^32 - 1)! has about 4.1 * 10^9 digits,
// just below what a count can hold), where memory runs out first.
// ---------------------------------------------------------------------------

// result = n! = 1 * 2 * ... * n (1 for n = 0). Returns 0.
int qnFactorial(QnInt *result, std::uint32_t n);

// result = n choose k = n! / (k! (n-k)!). Returns 0; for k > n the value is
// 0 and the status 1 (a caller may take the 0 as the coefficient or treat
// the status as a range error).
int qnBinomial(QnInt *result, std::uint32_t n, std::uint32_t k);

// result = n! / (n-k)! = (n-k+1) * ... * n (1 for k = 0). Returns 0; for
// k > n the value is 0 and the status 1.
int qnPermutations(QnInt *result, std::uint32_t n, std::uint32_t k);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
