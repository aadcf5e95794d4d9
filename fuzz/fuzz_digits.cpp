// Differential fuzz target over the digit layer: the input chooses an
// operation and its operands, and every result (digits, carries, remainders,
// returned counts, untouched digits) is checked against GMP.
//
// Input layout: byte 0 selects the operation, byte 1 how the remaining bytes
// split into the operands u and v (little-endian Digits, the last one padded
// with zero bytes). Operations on equal lengths use n = max of the two
// counts, the shorter operand widened with zero digits.
//
// Any difference aborts with a message naming the operation. The target is
// built with libFuzzer (fuzz/CMakeLists.txt) and, for the corpus replay in
// the test suite, with an ordinary main (fuzz/replay_main.cpp).
#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"
#include "tests/support/ladder.h"
#include "tests/support/tunable_guard.h"

namespace {

// Judges digit-layer operations by running them beside GMP on the same operands.
// LLVMFuzzerTestOneInput cuts the input into two of these vectors, least significant digit first,
// and hands them to one group of checks. A check copies its operands into GMP with toMpz, runs the
// operation into a buffer that usually has one spare kJunk digit at the end, and compares the
// outcome through fromMpz and sameDigits, or through toMpz and mpz_cmp. The vectors may have zero
// digits at the top or be empty, so the checks also cover operands that are not trimmed.
typedef std::vector<Digit> Digits;

// Unwritten outputs show as this pattern.
const Digit kJunk = 0xdeadbeefu;

// Aborting, rather than returning an error, is what makes libFuzzer treat the input as a crash and
// keep it.
[[noreturn]] void fail(const char *operation, const char *what) {
  std::fprintf(stderr, "fuzz_digits: %s: %s\n", operation, what);
  std::abort();
}

// An ordinary function rather than assert, because many callers run the operation itself inside
// the condition, and with NDEBUG an assert would drop that call.
void check(bool ok, const char *operation, const char *what) {
  if (!ok)
    fail(operation, what);
}

void toMpz(mpz_t z, const Digit *a, std::uint32_t n) {
  // An empty vector's data() may be null, so zero digits are handled without passing the pointer
  // on to GMP. z must already be initialised by the caller.
  if (n == 0) {
    mpz_set_ui(z, 0);
    return;
  }
  // The order -1 puts the least significant digit first, and the endian argument 0 means the
  // host's own byte order within a digit.
  mpz_import(z, n, -1, sizeof(Digit), 0, 0, a);
}

// The low n digits of z, which must be non-negative.
Digits fromMpz(const mpz_t z, std::uint32_t n) {
  mpz_t low;
  mpz_init(low);
  // The floor remainder is never negative, so a negative z arrives as its value mod 2^(32n).
  // checkAddSubtract relies on this for u < v: with n = 1, a difference of -1 becomes the digit
  // 0xffffffff, the wrapped result that goes with a borrow.
  mpz_fdiv_r_2exp(low, z, 32ul * n);
  Digits a(n, 0);
  size_t count = 0;
  // mpz_export writes just the significant words, so the zeros from the constructor serve as the
  // high digits of a shorter value.
  if (mpz_sgn(low) != 0)
    mpz_export(a.data(), &count, -1, sizeof(Digit), 0, 0, low);
  mpz_clear(low);
  return a;
}

// Both sides must hold at least n digits. b may be longer, which lets a caller compare the low
// part of a wider expected value; with n = 0 the answer is true.
bool sameDigits(const Digit *a, const Digits &b, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i])
      return false;
  }
  return true;
}

// Assembles digits by shifting, so an input means the same operands on hosts of either byte order.
// Five bytes 01 02 03 04 05 give two digits, 0x04030201 and 0x00000005. Widening the byte to Digit
// before the shift keeps a byte of 0x80 or more from being shifted into the sign bit of an int.
Digits readDigits(const std::uint8_t *bytes, size_t count) {
  Digits a((count + 3) / 4, 0);
  for (size_t i = 0; i < count; ++i)
    a[i / 4] |= Digit{bytes[i]} << (8 * (i % 4));
  return a;
}

// Both u and v must have n digits, since the operations read that many from each. The caller
// passes the widened copies.
void checkAddSubtract(const Digits &u, const Digits &v, std::uint32_t n) {
  mpz_t zu, zv, expect;
  mpz_inits(zu, zv, expect, nullptr);
  toMpz(zu, u.data(), n);
  toMpz(zv, v.data(), n);

  Digits w(n + 1, kJunk);
  Digit carry = mpAdd(w.data(), u.data(), v.data(), n);
  mpz_add(expect, zu, zv);
  check(sameDigits(w.data(), fromMpz(expect, n), n), "mpAdd", "sum digits");
  // The carry is expected when the true sum needs more than 32n bits. mpz_sizeinbase reports 1 bit
  // for zero, so without the sign test the case n = 0 would expect a carry from an empty sum.
  check(carry == (mpz_sizeinbase(expect, 2) > 32ul * n && mpz_sgn(expect) != 0 ? 1u : 0u), "mpAdd",
        "carry");
  check(w[n] == kJunk, "mpAdd", "wrote past the sum");

  Digits inPlace(u);
  Digit carry2 = mpAdd(inPlace.data(), inPlace.data(), v.data(), n);
  // w still holds the sum here, and its spare digit is cut off for the comparison. This has to
  // come before mpSubtract reuses w.
  check(carry2 == carry && sameDigits(inPlace.data(), Digits(w.begin(), w.end() - 1), n), "mpAdd",
        "w = u in place");

  Digit borrow = mpSubtract(w.data(), u.data(), v.data(), n);
  int sign = mpz_cmp(zu, zv);
  mpz_sub(expect, zu, zv);
  check(sameDigits(w.data(), fromMpz(expect, n), n), "mpSubtract", "difference digits");
  check(borrow == (sign < 0 ? 1u : 0u), "mpSubtract", "borrow");

  Digits self(u);
  check(mpSubtract(self.data(), self.data(), u.data(), n) == 0 &&
            mpSignificantDigits(self.data(), n) == 0,
        "mpSubtract", "u - u with w = u");

  int compared = mpCompare(u.data(), v.data(), n);
  // mpz_cmp promises no more than the sign of its result, so the sign is reduced to -1, 0 or 1,
  // and mpCompare must return exactly that value.
  check(compared == (sign > 0) - (sign < 0), "mpCompare", "sign");
  mpz_clears(zu, zv, expect, nullptr);
}

// The result takes 2n digits whatever the operands, so high zeros of a small product must be
// written as well; a digit left at kJunk would fail the comparison.
void checkMultiply(const Digits &u, const Digits &v, std::uint32_t n) {
  mpz_t zu, zv, expect;
  mpz_inits(zu, zv, expect, nullptr);
  toMpz(zu, u.data(), n);
  toMpz(zv, v.data(), n);
  mpz_mul(expect, zu, zv);
  Digits w(2 * n + 1, kJunk);
  check(mpMultiply(w.data(), u.data(), v.data(), n) == 0, "mpMultiply", "return value");
  check(sameDigits(w.data(), fromMpz(expect, 2 * n), 2 * n), "mpMultiply", "product digits");
  check(w[2 * n] == kJunk, "mpMultiply", "wrote past the product");

  mpz_mul(expect, zu, zu);
  // Passing the same pointer twice gives the operation the chance to notice a square and take a
  // separate path, which equal values at different addresses might not trigger.
  mpMultiply(w.data(), u.data(), u.data(), n);
  check(sameDigits(w.data(), fromMpz(expect, 2 * n), 2 * n), "mpMultiply", "square (u = v)");
  mpz_clears(zu, zv, expect, nullptr);
}

// The object-level products and quotients pick the algorithm by size, so the
// faster paths get checked here once they exist.
void checkObjects(const Digits &u, const Digits &v) {
  mpz_t zu, zv, expect, expectRemainder;
  mpz_inits(zu, zv, expect, expectRemainder, nullptr);
  QnInt *a = qnNew(), *b = qnNew(), *w = qnNew(), *r = qnNew();
  std::uint32_t nu = static_cast<std::uint32_t>(u.size());
  std::uint32_t nv = static_cast<std::uint32_t>(v.size());
  if (nu > 0) {
    qn_resize(a, nu);
    mpCopy(a->digits, u.data(), nu);
  }
  // The count is set by hand and not trimmed, so a value with zero digits at the top reaches the
  // object layer as it is. A count of 0 stands for zero, in which case the resize and the copy are
  // skipped.
  a->ndigits = nu;
  if (nv > 0) {
    qn_resize(b, nv);
    mpCopy(b->digits, v.data(), nv);
  }
  b->ndigits = nv;
  toMpz(zu, u.data(), nu);
  toMpz(zv, v.data(), nv);

  qnMultiply(w, a, b);
  mpz_mul(expect, zu, zv);
  mpz_t got;
  mpz_init(got);
  toMpz(got, w->digits, w->ndigits);
  check(w->ndigits <= w->maxdigits, "qnMultiply", "count above capacity");
  check(mpz_cmp(got, expect) == 0, "qnMultiply", "product");

  // The result and both factors are one object, so this destroys a, which must be rebuilt from u
  // before the division below.
  qnMultiplyAliasSafe(a, a, a);
  mpz_mul(expect, zu, zu);
  toMpz(got, a->digits, a->ndigits);
  check(mpz_cmp(got, expect) == 0, "qnMultiplyAliasSafe", "square in place");

  // Restore a = u and divide (u*v + something) by v.
  qn_resize(a, nu > 0 ? nu : 1);
  if (nu > 0)
    mpCopy(a->digits, u.data(), nu);
  a->ndigits = nu;
  qnMultiply(w, a, b);
  qnAdd(w, w, a);
  // The dividend is u*v + u, so the quotient is u + floor(u / v) and the remainder u mod v. With u
  // = 7 and v = 5 the dividend is 42, giving 8 remainder 2. This keeps the quotient about as long
  // as u, where dividing u by v directly would often give a tiny one.
  mpz_mul(expect, zu, zv);
  mpz_add(expect, expect, zu);
  mpz_t dividend;
  mpz_init_set(dividend, expect);
  QnInt *q = qnNew();
  qnDivide(q, r, w, b);
  // GMP raises a division error on a zero divisor, so that case is kept away from it; qnDivide is
  // expected to give 0 for both quotient and remainder.
  if (mpz_sgn(zv) == 0) {
    mpz_set_ui(expect, 0);
    mpz_set_ui(expectRemainder, 0);
  } else {
    mpz_fdiv_qr(expect, expectRemainder, dividend, zv);
  }
  toMpz(got, q->digits, q->ndigits);
  check(mpz_cmp(got, expect) == 0, "qnDivide", "quotient");
  toMpz(got, r->digits, r->ndigits);
  check(mpz_cmp(got, expectRemainder) == 0, "qnDivide", "remainder");

  qnFree(&q);
  qnFree(&r);
  qnFree(&w);
  qnFree(&b);
  qnFree(&a);
  mpz_clears(zu, zv, expect, expectRemainder, got, dividend, nullptr);
}

void checkDigitOperations(const Digits &u, Digit d, std::uint32_t n) {
  mpz_t zu, expect, rem;
  mpz_inits(zu, expect, rem, nullptr);
  toMpz(zu, u.data(), n);

  Digits w(n + 1, kJunk);
  Digit top = mpMultiplyDigit(w.data(), u.data(), d, n);
  mpz_mul_ui(expect, zu, d);
  // One digit more than the operand is taken, so the low n digits check the product in w and the
  // digit at index n checks the returned one.
  Digits full = fromMpz(expect, n + 1);
  check(sameDigits(w.data(), full, n), "mpMultiplyDigit", "product digits");
  check(top == (n > 0 ? full[n] : 0u), "mpMultiplyDigit", "digit above the top");
  check(w[n] == kJunk, "mpMultiplyDigit", "wrote past the product");
  Digits inPlace(u);
  check(mpMultiplyDigit(inPlace.data(), inPlace.data(), d, n) == top &&
            sameDigits(inPlace.data(), full, n),
        "mpMultiplyDigit", "w = u in place");

  Digits q(n + 1, kJunk);
  Digit r = mpDivideDigit(q.data(), u.data(), d, n);
  // In these cases the operation must return 0 and leave q alone. q[0] exists even when n is 0,
  // because the buffer has n + 1 digits.
  if (d == 0 || n == 0) {
    check(r == 0, "mpDivideDigit", "zero divisor or count returns 0");
    check(q[0] == kJunk, "mpDivideDigit", "zero divisor or count wrote q");
  } else {
    mpz_fdiv_qr_ui(expect, rem, zu, d);
    check(sameDigits(q.data(), fromMpz(expect, n), n), "mpDivideDigit", "quotient");
    check(r == mpz_get_ui(rem), "mpDivideDigit", "remainder");
    check(q[n] == kJunk, "mpDivideDigit", "wrote past the quotient");
    Digits self(u);
    check(mpDivideDigit(self.data(), self.data(), d, n) == r &&
              sameDigits(self.data(), fromMpz(expect, n), n),
          "mpDivideDigit", "q = u in place");
  }

  // mpDivideDoubleDigit reads two digits of u, so shorter operands skip this block.
  if (n >= 2) {
    Digit pair[2];
    mpDigitProduct(pair, u[0], d);
    mpz_set_ui(expect, u[0]);
    mpz_mul_ui(expect, expect, d);
    Digits expectPair = fromMpz(expect, 2);
    check(pair[0] == expectPair[0] && pair[1] == expectPair[1], "mpDigitProduct", "product");

    Digit dq = kJunk, dr = kJunk;
    Digit high = mpDivideDoubleDigit(&dq, &dr, u.data(), d);
    // A divisor without its top bit set is refused: both outputs are set to zero and 0xffffffff is
    // returned. That value cannot be confused with a real result, as a normalised divisor is at
    // least 2^31 and the high quotient digit is then 0 or 1.
    if ((d & 0x80000000u) == 0) {
      check(dq == 0 && dr == 0 && high == 0xffffffffu, "mpDivideDoubleDigit",
            "divisor not normalised");
    } else {
      // The quotient can need a second digit because u[1] may be as large as d or larger. With u =
      // {0, 0x80000000} and d = 0x80000000 the quotient is 2^32, so dq is 0 and the returned high
      // digit is 1.
      toMpz(expect, u.data(), 2);
      mpz_fdiv_qr_ui(expect, rem, expect, d);
      Digits qq = fromMpz(expect, 2);
      check(dq == qq[0] && high == qq[1] && dr == mpz_get_ui(rem), "mpDivideDoubleDigit",
            "quotient and remainder");
    }
  }
  mpz_clears(zu, expect, rem, nullptr);
}

// The reciprocal of v (top digit made non-zero) exactly and as an estimate,
// and Barrett's division by each of u cut to at most 2n digits.
void checkReciprocal(const Digits &u, const Digits &vIn) {
  std::uint32_t n = static_cast<std::uint32_t>(vIn.size());
  if (n == 0)
    return;
  Digits v(vIn);
  // A non-zero top digit rules out a zero divisor and bounds the reciprocal by 2^(32(n + 1)),
  // which fits in n + 2 digits. For n = 1 and v = 1 it is 2^64, which takes all three digits.
  // Other top digits are kept, so divisors whose top bit is clear are covered too.
  if (v[n - 1] == 0)
    v[n - 1] = 1;
  std::uint32_t nu = static_cast<std::uint32_t>(u.size() < 2 * n ? u.size() : 2 * n);
  mpz_t zu, zv, exact, got, eq, er;
  mpz_inits(zu, zv, exact, got, eq, er, nullptr);
  toMpz(zu, u.data(), nu);
  toMpz(zv, v.data(), n);
  mpz_ui_pow_ui(exact, 2, 64ul * n);
  mpz_fdiv_q(exact, exact, zv);
  mpz_fdiv_qr(eq, er, zu, zv);

  Digits mu(n + 3, kJunk);
  mpReciprocal(mu.data(), v.data(), n);
  check(mu[n + 2] == kJunk, "mpReciprocal", "wrote past n + 2 digits");
  toMpz(got, mu.data(), n + 2);
  check(mpz_cmp(got, exact) == 0, "mpReciprocal", "floor(2^(64n) / v)");

  Digits estimate(n + 3, kJunk);
  mpReciprocalEstimate(estimate.data(), v.data(), n);
  check(estimate[n + 2] == kJunk, "mpReciprocalEstimate", "wrote past n + 2 digits");
  toMpz(got, estimate.data(), n + 2);
  mpz_sub(got, got, exact);
  // The bound is one-sided: an estimate below the reciprocal passes here, whatever the distance,
  // and is then judged by the division that uses it in the loop below.
  check(mpz_cmp_si(got, 2) <= 0, "mpReciprocalEstimate", "more than two above the reciprocal");

  // An empty dividend still gets one digit of room for q and r. Both are compared over all of
  // room, so the division must fill the digits above a short quotient or remainder with zeros.
  std::uint32_t room = nu > 0 ? nu : 1;
  for (int which = 0; which < 2; ++which) {
    const Digit *reciprocal = which == 0 ? mu.data() : estimate.data();
    const char *name =
        which == 0 ? "mpDivideByReciprocal (exact mu)" : "mpDivideByReciprocal (estimated mu)";
    Digits q(room + 1, kJunk), r(room + 1, kJunk);
    check(mpDivideByReciprocal(q.data(), r.data(), u.data(), nu, v.data(), reciprocal, n) == 0,
          name, "return value");
    check(sameDigits(q.data(), fromMpz(eq, room), room), name, "quotient");
    check(sameDigits(r.data(), fromMpz(er, room), room), name, "remainder");
    check(q[room] == kJunk && r[room] == kJunk, name, "wrote past q or r");
  }
  mpz_clears(zu, zv, exact, got, eq, er, nullptr);
}

void checkDivide(const Digits &u, const Digits &v, std::uint8_t cutoffMode) {
  std::uint32_t nu = static_cast<std::uint32_t>(u.size());
  std::uint32_t nv = static_cast<std::uint32_t>(v.size());
  if (nv == 0)
    return;
  mpz_t zu, zv, eq, er;
  mpz_inits(zu, zv, eq, er, nullptr);
  toMpz(zu, u.data(), nu);
  toMpz(zv, v.data(), nv);
  std::uint32_t room = nu > 0 ? nu : 1;
  // mpDivide may change its divisor while it works but must put it back. It therefore gets the
  // copy vw, and v stays as the reference for that comparison.
  Digits q(room + 1, kJunk), r(room + 1, kJunk), vw(v);
  int status = mpDivide(q.data(), r.data(), u.data(), nu, vw.data(), nv);
  check(vw == v, "mpDivide", "v not restored");
  // For a zero divisor the status must be -1, yet q and r must still be written, with zeros over
  // the whole room.
  if (mpz_sgn(zv) == 0) {
    check(status == -1, "mpDivide", "zero divisor status");
    mpz_set_ui(eq, 0);
    mpz_set_ui(er, 0);
  } else {
    check(status == 0, "mpDivide", "status");
    mpz_fdiv_qr(eq, er, zu, zv);
  }
  check(sameDigits(q.data(), fromMpz(eq, room), room), "mpDivide", "quotient");
  check(sameDigits(r.data(), fromMpz(er, room), room), "mpDivide", "remainder");
  check(q[room] == kJunk && r[room] == kJunk, "mpDivide", "wrote past q or r");

  // The recursive division, with its base-case cutoff as shipped or low
  // enough that the recursion runs on these operands.
  std::fill(q.begin(), q.end(), kJunk);
  // Both buffers still hold the right answers from mpDivide. Without the refill, a digit that the
  // recursive division failed to write would pass unnoticed.
  std::fill(r.begin(), r.end(), kJunk);
  {
    testing_support::TunableGuard guard;
    // Modes divisible by 3 leave the cutoffs alone; the others choose a cutoff from 1 to 7. Mode
    // 5, for example, gives 1 + 5 % 7 = 6. The guard's scope ends before the reciprocal checks.
    if (cutoffMode % 3 != 0)
      testing_support::setDivisionCutoffs(1 + cutoffMode % 7);
    status = mpDivideRecursive(q.data(), r.data(), u.data(), nu, v.data(), nv);
  }
  check(status == (mpz_sgn(zv) == 0 ? -1 : 0), "mpDivideRecursive", "status");
  check(sameDigits(q.data(), fromMpz(eq, room), room), "mpDivideRecursive", "quotient");
  check(sameDigits(r.data(), fromMpz(er, room), room), "mpDivideRecursive", "remainder");
  check(q[room] == kJunk && r[room] == kJunk, "mpDivideRecursive", "wrote past q or r");
  mpz_clears(zu, zv, eq, er, nullptr);
  checkReciprocal(u, v);
}

void checkShifts(const Digits &u, std::uint32_t shift, std::uint32_t n) {
  mpz_t zu, expect, out;
  mpz_inits(zu, expect, out, nullptr);
  toMpz(zu, u.data(), n);

  Digits w(n + 1, kJunk);
  Digit spill = mpShiftLeft(w.data(), u.data(), shift, n);
  mpz_mul_2exp(expect, zu, shift);
  check(sameDigits(w.data(), fromMpz(expect, n), n), "mpShiftLeft", "digits");
  // The returned digit is the one just above the n stored digits. With n = 1, u = 0x80000001 and a
  // shift of 4, the shifted value is 0x800000010: the stored digit is 0x00000010 and the returned
  // one 8.
  mpz_fdiv_q_2exp(out, expect, 32ul * n);
  check(spill == static_cast<Digit>(mpz_get_ui(out) & 0xffffffffu), "mpShiftLeft",
        "returned digit");
  check(w[n] == kJunk, "mpShiftLeft", "wrote past the result");
  Digits self(u);
  check(mpShiftLeft(self.data(), self.data(), shift, n) == spill &&
            sameDigits(self.data(), fromMpz(expect, n), n),
        "mpShiftLeft", "a = b in place");

  Digit below = mpShiftRight(w.data(), u.data(), shift, n);
  mpz_fdiv_q_2exp(expect, zu, shift);
  check(sameDigits(w.data(), fromMpz(expect, n), n), "mpShiftRight", "digits");
  // floor(b * 2^(32 - shift)) mod 2^32, for shifts of 32 or more too.
  if (shift <= 32) {
    // The bits shifted out come back at the top of a digit. With n = 1, u = 0x80000001 and a shift
    // of 4, the lost low bits 0001 are returned as 0x10000000.
    mpz_mul_2exp(out, zu, 32 - shift);
  } else {
    // Beyond 32 the exponent 32 - shift would be negative, and GMP takes an unsigned one, so the
    // power of two becomes a right shift: a shift of 40 expects bits 8 to 39 of u.
    mpz_fdiv_q_2exp(out, zu, shift - 32);
  }
  check(below == static_cast<Digit>(mpz_get_ui(out) & 0xffffffffu), "mpShiftRight",
        "returned bits");
  // The left shift in place has overwritten self, so it is loaded again from u.
  self = u;
  check(mpShiftRight(self.data(), self.data(), shift, n) == below &&
            sameDigits(self.data(), fromMpz(expect, n), n),
        "mpShiftRight", "a = b in place");
  mpz_clears(zu, expect, out, nullptr);
}

void checkBasics(const Digits &u, std::uint32_t n) {
  mpz_t zu;
  mpz_init(zu);
  toMpz(zu, u.data(), n);
  // mpz_sizeinbase gives 1 for zero, while mpBitLength must give 0.
  std::uint32_t bits = mpz_sgn(zu) == 0 ? 0 : static_cast<std::uint32_t>(mpz_sizeinbase(zu, 2));
  check(mpBitLength(u.data(), n) == bits, "mpBitLength", "bit count");
  check(mpSignificantDigits(u.data(), n) == (bits + 31) / 32, "mpSignificantDigits", "count");

  // Byte strings, big-endian, both ways.
  std::uint32_t nbytes = (bits + 7) / 8;
  // Room for two leading zero bytes, the significant bytes and one guard byte that must stay 0xa5.
  // The value 0x1234 has nbytes = 2 and must come out as 00 00 12 34 a5.
  std::vector<unsigned char> bytes(nbytes + 3, 0xa5);
  std::uint32_t reported = mpToBytes(u.data(), n, bytes.data(), nbytes + 2);
  check(reported == nbytes, "mpToBytes", "significant byte count");
  check(bytes[0] == 0 && bytes[1] == 0 && bytes[nbytes + 2] == 0xa5, "mpToBytes",
        "leading zero bytes or bytes past the buffer");
  Digits back(n + 1, kJunk);
  std::uint32_t written = mpFromBytes(back.data(), n, bytes.data(), nbytes + 2);
  // The count follows the length of the byte string, leading zeros included, and is capped at n. A
  // four-byte value with its two extra zeros makes 6 bytes, which is 2 digits, or 1 when n is 1.
  check(written == ((nbytes + 2 + 3) / 4 < n ? (nbytes + 2 + 3) / 4 : n), "mpFromBytes",
        "digits written");
  for (std::uint32_t i = 0; i < written; ++i)
    check(back[i] == u[i], "mpFromBytes", "round trip");
  mpz_clear(zu);
}

void checkDecimalWith(const Digits &u, std::uint32_t n, const std::uint8_t *raw, size_t rawSize);

// The decimal conversions twice: with the dispatch cutoffs as shipped, and
// with them so low that the divide-and-conquer paths run on small values;
// the fast entry points are also called directly.
void checkDecimal(const Digits &u, std::uint32_t n, const std::uint8_t *raw, size_t rawSize,
                  std::uint8_t mode) {
  // This run must come before the cutoffs are changed below.
  checkDecimalWith(u, n, raw, rawSize);
  testing_support::TunableGuard guard;
  // Two-bit fields of mode set the four values. Mode 22 gives a recursive cutoff of 2 and leaf
  // digits of 1 for writing, and a cutoff of 1 with leaves of 9 characters for reading.
  mpCutoffs().mpToDecimalRecursiveCutoff = mode % 4;
  mpCutoffs().mpToDecimalLeafDigits = (mode >> 2) % 4;
  mpCutoffs().mpFromDecimalRecursiveCutoff = (mode >> 4) % 4;
  mpCutoffs().mpFromDecimalLeafChars = 9 + (mode >> 6) * 7;
  checkDecimalWith(u, n, raw, rawSize);

  mpz_t zu;
  mpz_init(zu);
  toMpz(zu, u.data(), n);
  // With a null buffer GMP allocates the string itself, by default with malloc, which is why it is
  // released with free at the end.
  char *expected = mpz_get_str(nullptr, 10, zu);
  std::uint32_t length = static_cast<std::uint32_t>(std::strlen(expected));
  // The text, its terminating NUL and one guard character that must remain 'x'.
  std::vector<char> text(length + 2, 'x');
  check(mpToDecimalTextRecursive(u.data(), n, text.data(), length + 1) == length &&
            std::strcmp(text.data(), expected) == 0 && text[length + 1] == 'x',
        "mpToDecimalTextRecursive", "digits");
  check(mpToDecimalTextRecursive(u.data(), n, nullptr, 0) == length, "mpToDecimalTextRecursive",
        "measuring");
  // Eight characters count as one digit, since 10^8 < 2^32. A text of 16 characters has 3 digits
  // of room and a count of 2, a text of 17 has 3 and 3. Just the counted digits are read back into
  // GMP below.
  std::uint32_t room = length / 8 + 1;
  Digits a(room + 1, kJunk);
  const char *end = nullptr;
  std::uint32_t count = mpFromDecimalTextRecursive(a.data(), room, expected, &end);
  check(count == (length + 7) / 8 && end == expected + length, "mpFromDecimalTextRecursive",
        "count and end");
  mpz_t got;
  mpz_init(got);
  toMpz(got, a.data(), count);
  check(mpz_cmp(got, zu) == 0 && a[room] == kJunk, "mpFromDecimalTextRecursive", "value");
  mpz_clears(zu, got, nullptr);
  free(expected);
}

// Runs the dispatching entry points under whatever cutoffs are in force: measuring, writing in
// full, writing into a short buffer, reading the result back, and reading raw as arbitrary text.
void checkDecimalWith(const Digits &u, std::uint32_t n, const std::uint8_t *raw, size_t rawSize) {
  mpz_t zu, got;
  mpz_inits(zu, got, nullptr);
  toMpz(zu, u.data(), n);
  char *expected = mpz_get_str(nullptr, 10, zu);
  std::uint32_t length = static_cast<std::uint32_t>(std::strlen(expected));

  check(mpToDecimalText(u.data(), n, nullptr, 0) == length, "mpToDecimalText", "measuring");
  std::vector<char> text(length + 2, 'x');
  check(mpToDecimalText(u.data(), n, text.data(), length + 1) == length, "mpToDecimalText",
        "returned length");
  check(std::strcmp(text.data(), expected) == 0, "mpToDecimalText", "digits");
  check(text[length + 1] == 'x', "mpToDecimalText", "wrote past textmax");
  // A short buffer keeps the leading digits.
  std::uint32_t keep = length / 2;
  // For "12345" keep is 2, so a buffer of 3 must hold "12" and a NUL, with the guard 'x' after it,
  // while the full length 5 is still returned. A one-character number leaves room for the NUL
  // alone.
  std::vector<char> shortText(keep + 2, 'x');
  check(mpToDecimalText(u.data(), n, shortText.data(), keep + 1) == length, "mpToDecimalText",
        "returned length, short buffer");
  check(std::strncmp(shortText.data(), expected, keep) == 0 && shortText[keep] == '\0' &&
            shortText[keep + 1] == 'x',
        "mpToDecimalText", "truncated text");

  // Reading back, with blanks in front and a non-digit after.
  std::string input = " \t\r\n" + std::string(expected) + "+";
  std::uint32_t room = static_cast<std::uint32_t>(input.size() / 8 + 1);
  Digits a(room + 1, kJunk);
  const char *end = nullptr;
  std::uint32_t count = mpFromDecimalText(a.data(), room, input.c_str(), &end);
  // The expected count comes from the length of the whole text, including the four blanks and the
  // '+', not from the digits alone. For "12345" the input has 10 characters, so 2 digits are
  // counted though the value fits in one.
  std::uint32_t expectCount = static_cast<std::uint32_t>((input.size() + 7) / 8);
  if (expectCount > room)
    expectCount = room;
  check(count == expectCount, "mpFromDecimalText", "returned count");
  check(end == input.c_str() + input.size() - 1, "mpFromDecimalText", "end position");
  toMpz(got, a.data(), count);
  check(mpz_cmp(got, zu) == 0, "mpFromDecimalText", "value");
  check(a[room] == kJunk, "mpFromDecimalText", "wrote past ndigits");

  // Arbitrary bytes as text, reduced mod 2^(32*ndigits) for a small ndigits.
  std::string arbitrary(reinterpret_cast<const char *>(raw), rawSize);
  arbitrary = arbitrary.c_str();  // up to the first NUL, as C text
  std::uint32_t small = static_cast<std::uint32_t>(n % 5 + 1);
  Digits b(small + 1, kJunk);
  end = nullptr;
  count = mpFromDecimalText(b.data(), small, arbitrary.c_str(), &end);
  size_t at = 0;
  // strchr also finds the terminating NUL of its string, so a NUL character is excluded separately
  // and does not pass for a blank.
  while (at < arbitrary.size() && std::strchr(" \t\r\n", arbitrary[at]) != nullptr &&
         arbitrary[at] != '\0')
    ++at;
  size_t digitsStart = at;
  while (at < arbitrary.size() && arbitrary[at] >= '0' && arbitrary[at] <= '9')
    ++at;
  if (at == digitsStart) {
    check(count == 0, "mpFromDecimalText", "no digits: count");
    // Without any digit, end must be the start of the text, not the place after the blanks, so the
    // caller can tell that nothing was read.
    check(end == arbitrary.c_str(), "mpFromDecimalText", "no digits: end");
  } else {
    // Characters after the number count as well: "7 and more text" has 15 characters and gives 2
    // digits, of which the upper one must be zero. The cap at small then makes the result wrap.
    std::uint32_t want = static_cast<std::uint32_t>((arbitrary.size() + 7) / 8);
    if (want > small)
      want = small;
    check(count == want, "mpFromDecimalText", "arbitrary text: count");
    check(end == arbitrary.c_str() + at, "mpFromDecimalText", "arbitrary text: end");
    mpz_set_str(got, arbitrary.substr(digitsStart, at - digitsStart).c_str(), 10);
    mpz_fdiv_r_2exp(got, got, 32ul * count);
    mpz_t value;
    mpz_init(value);
    toMpz(value, b.data(), count);
    check(mpz_cmp(value, got) == 0, "mpFromDecimalText", "arbitrary text: value");
    mpz_clear(value);
  }
  check(b[small] == kJunk, "mpFromDecimalText", "arbitrary text: wrote past ndigits");

  free(expected);
  mpz_clears(zu, got, nullptr);
}

// The builds of the loops on doubles (those the processor runs are checked).
const MpLanes laneBuilds[] = {mpLanesPortable, mpLanesSse2, mpLanesAvx2};

// mpProduct and the methods it chooses from, with the cutoffs either as
// shipped or lowered (from the input) so that Karatsuba, Toom-3 and the
// transform all run on the small operands a fuzzer makes.
void checkFastProducts(const Digits &u, const Digits &v, std::uint8_t mode) {
  std::uint32_t nu = static_cast<std::uint32_t>(u.size());
  std::uint32_t nv = static_cast<std::uint32_t>(v.size());
  testing_support::TunableGuard guard;
  if (mode % 4 != 0) {
    // The three thresholds are built on one another, so karatsuba < toom3 <= ntt holds for every
    // mode. Mode 21 has scale 1 and gives karatsuba 2 + 5 % 4 = 3, toom3 3 + 3 + 1 = 7, ntt 7 + 2
    // = 9 and doubleBase 2.
    std::uint32_t scale = mode % 4;  // 1, 2, 3: from the lowest cutoffs up
    // Where lanes on doubles exist: the product on doubles from 2 or more
    // digits, with the same Karatsuba cutoffs over it.
    const std::uint32_t karatsuba = 2 + (mode >> 2) % (4 * scale);
    const std::uint32_t toom3 = karatsuba + 3 + (mode >> 4) % (12 * scale);
    const std::uint32_t ntt = toom3 + (mode >> 3) % (40 * scale);
    const std::uint32_t doubleBase = 2 + (mode >> 5) % 3;
    testing_support::setLadder(
        {"fuzz", karatsuba, toom3, ntt, karatsuba + 1, toom3 + 1, ntt + 1, doubleBase});
    mpCutoffs().mpDoublePiecesCutoff = doubleBase + (mode >> 7) % 5;
    // Wrapped products with low products of up to the whole cyclic length.
    mpCutoffs().mpNttWrapRatio = 1 + (mode >> 6) % 8;
  }
  mpz_t zu, zv, expect;
  mpz_inits(zu, zv, expect, nullptr);
  toMpz(zu, u.data(), nu);
  toMpz(zv, v.data(), nv);

  Digits w(nu + nv + 1, kJunk);
  mpz_mul(expect, zu, zv);
  mpProduct(w.data(), u.data(), nu, v.data(), nv);
  check(sameDigits(w.data(), fromMpz(expect, nu + nv), nu + nv), "mpProduct", "product");
  check(w[nu + nv] == kJunk, "mpProduct", "wrote past the product");

  Digits square(2 * nu + 1, kJunk);
  mpz_mul(expect, zu, zu);
  // Kept in a vector of its own, because expect is reused for other products while the method
  // table below still needs the square.
  Digits expectSquare = fromMpz(expect, 2 * nu);
  mpProduct(square.data(), u.data(), nu, u.data(), nu);
  check(sameDigits(square.data(), expectSquare, 2 * nu), "mpProduct", "square (u = v)");
  check(square[2 * nu] == kJunk, "mpProduct", "square wrote past the product");

  if (nu + nv <= 4096) {
    std::fill(w.begin(), w.end(), kJunk);
    // expect held the square, so u * v is computed again; the products on doubles further down
    // compare with it too.
    mpz_mul(expect, zu, zv);
    mpNttProduct(w.data(), u.data(), nu, v.data(), nv);
    check(sameDigits(w.data(), fromMpz(expect, nu + nv), nu + nv), "mpNttProduct", "product");
    check(w[nu + nv] == kJunk, "mpNttProduct", "wrote past the product");
    // Every build the processor runs, which it may not pick itself.
    for (MpLanes lanes : laneBuilds) {
      if (!mpLanesAvailable(lanes))
        continue;
      // Refilled for each build, so that digits left by the previous one cannot stand in for
      // digits this build did not write.
      std::fill(w.begin(), w.end(), kJunk);
      mpNttProductWithLanes(w.data(), u.data(), nu, v.data(), nv, lanes, nullptr);
      check(sameDigits(w.data(), fromMpz(expect, nu + nv), nu + nv), "mpNttProductWithLanes",
            "product in a forced build");
      check(w[nu + nv] == kJunk, "mpNttProductWithLanes", "wrote past the product");
    }
  }
  if (nu <= mpDoubleProductMaxDigits && nv <= mpDoubleProductMaxDigits) {
    for (MpLanes lanes : laneBuilds) {
      if (!mpLanesAvailable(lanes))
        continue;
      std::fill(w.begin(), w.end(), kJunk);
      mpDoubleProductWithLanes(w.data(), u.data(), nu, v.data(), nv, lanes);
      check(sameDigits(w.data(), fromMpz(expect, nu + nv), nu + nv), "mpDoubleProduct", "product");
      check(w[nu + nv] == kJunk, "mpDoubleProduct", "wrote past the product");
    }
  }

  // The single steps on equal lengths (v widened or cut to u's count).
  Digits vn(v);
  // Cutting drops high digits of v, so the balanced product generally differs from u * v and needs
  // its own expected value.
  vn.resize(nu, 0);
  mpz_t zvn;
  mpz_init(zvn);
  toMpz(zvn, vn.data(), nu);
  mpz_mul(expect, zu, zvn);
  Digits expectBalanced = fromMpz(expect, 2 * nu);
  // Every method of the registry on every shape it takes: u by v widened or
  // cut to u's count, u by u, and u by v as given.
  mpz_mul(expect, zu, zv);
  Digits expectProduct = fromMpz(expect, nu + nv);
  // One second operand for the method table. It borrows pointers into the vectors above, which
  // must not be resized while the loop runs, and expected must hold nu + bn digits.
  struct Shape {
    const Digit *b;
    std::uint32_t bn;
    bool square;
    const Digits *expected;
  };
  const Shape shapes[] = {{vn.data(), nu, false, &expectBalanced},
                          {u.data(), nu, true, &expectSquare},
                          {v.data(), nv, false, &expectProduct}};
  for (int m = 0; m < mpProductMethodCount; ++m) {
    const MpProductMethod method = static_cast<MpProductMethod>(m);
    for (const Shape &shape : shapes) {
      // A method is skipped for shapes it does not accept, such as unequal lengths or a product
      // that is not a square. The square flag is set just where u itself is both operands, not
      // where v happens to have the same value.
      if (!mpProductMethodTakes(method, nu, shape.bn, shape.square))
        continue;
      Digits out(nu + shape.bn + 1, kJunk);
      mpProductByMethod(method, out.data(), u.data(), nu, shape.b, shape.bn);
      check(sameDigits(out.data(), *shape.expected, nu + shape.bn), mpProductMethods[m].name,
            shape.square ? "square" : "product");
      check(out[nu + shape.bn] == kJunk, mpProductMethods[m].name, "wrote past the product");
    }
  }
  mpz_clears(zu, zv, zvn, expect, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
  // Two bytes are needed for the selector and the split. The upper bound keeps the time for one
  // input small, and -1 tells libFuzzer not to add the input to its corpus.
  if (size < 2 || size > 16384)
    return -1;
  std::uint8_t selector = data[0];
  size_t payload = size - 2;
  // The second byte is a fraction of 255: 0 leaves u empty, 255 leaves v empty, and 128 splits a
  // payload of 100 bytes at 50. The cut falls on any byte, so both operands may end inside a
  // digit.
  size_t split = payload * data[1] / 255;
  Digits u = readDigits(data + 2, split);
  Digits v = readDigits(data + 2 + split, payload - split);
  std::uint32_t n = static_cast<std::uint32_t>(u.size() > v.size() ? u.size() : v.size());
  Digits un(u), vn(v);
  un.resize(n, 0);
  vn.resize(n, 0);
  // An empty v gives 0, which also exercises the zero divisor of mpDivideDigit.
  Digit d = v.empty() ? 0 : v[0];

  // The remainder picks the operation, and the quotient selector / 11 is left over as a mode for
  // some of the checks.
  switch (selector % 11) {
    case 0:
      checkAddSubtract(un, vn, n);
      break;
    case 1:
      checkMultiply(un, vn, n);
      break;
    case 2:
      checkDigitOperations(un, d, n);
      break;
    case 3:
      checkDivide(u, v, data[1]);
      break;
    case 4:
      checkShifts(un, d % (32 * n + 70), n);
      // The shift runs from 0 to 32n + 69, so it also reaches counts that move every bit out of
      // the n digits and beyond.
      break;
    case 5:
      checkBasics(un, n);
      break;
    case 6:
      // The bytes behind v serve here as arbitrary text, while u is the number to convert.
      checkDecimal(u, static_cast<std::uint32_t>(u.size()), data + 2 + split, payload - split,
                   static_cast<std::uint8_t>(selector / 11));
      break;
    case 7:
      checkObjects(u, v);
      break;
    case 8:
    case 9:
      checkFastProducts(u, v, data[1] ^ static_cast<std::uint8_t>(selector / 11));
      break;
    default:
      // A divisor with a normalised top digit and a dividend just above a
      // multiple of it: the shapes where the trial quotient overshoots.
      if (!v.empty()) {
        Digits vv(v);
        vv.back() |= 0x80000000u;
        Digits uu(u);
        // Puts as many digits of 0xffffffff above u as v has. With one digit 5 in u and two digits
        // in v the dividend becomes {5, 0xffffffff, 0xffffffff}, whose leading part is at least as
        // large as the divisor.
        uu.resize(u.size() + v.size(), 0xffffffffu);
        checkDivide(uu, vv, static_cast<std::uint8_t>(selector / 11));
      }
      break;
  }
  return 0;
}
