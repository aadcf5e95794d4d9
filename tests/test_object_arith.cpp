// Object arithmetic: the edge cases of each operation's working length,
// result count and capacity, the single-digit shortcuts, aliasing, and
// random operands (high zero digits inside their counts, junk above them)
// checked against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "arith/object/qn.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::makeRng;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::toMpz;

const Digit kJunk = 0xdeadbeefu;
const Digit kMax = 0xffffffffu;

// An object holding `digits` as its count, with `extra` junk digits of
// capacity above it: operations must neither read nor trust them.
QnInt *makeObject(const std::vector<Digit> &digits, std::uint32_t extra = 0) {
  QnInt *b = qnNew();
  std::uint32_t count = static_cast<std::uint32_t>(digits.size());
  qn_resize(b, count + extra);
  for (std::uint32_t i = 0; i < count + extra; ++i)
    b->digits[i] = i < count ? digits[i] : kJunk;
  b->ndigits = count;
  return b;
}

std::vector<Digit> held(const QnInt *b) {
  return std::vector<Digit>(b->digits, b->digits + b->ndigits);
}

void valueOf(mpz_t z, const QnInt *b) {
  toMpz(z, b->digits, b->ndigits);
}

// Significant base-2^32 digits of z (mpz_size counts GMP's 64-bit limbs).
std::uint32_t digitCount(const mpz_t z) {
  return mpz_sgn(z) == 0 ? 0 : static_cast<std::uint32_t>((mpz_sizeinbase(z, 2) + 31) / 32);
}

std::uint32_t significant(const std::vector<Digit> &a) {
  std::uint32_t n = static_cast<std::uint32_t>(a.size());
  while (n > 0 && a[n - 1] == 0)
    --n;
  return n;
}

// ---------------------------------------------------------------------------
// Edge cases
// ---------------------------------------------------------------------------

TEST(QnArith, AddEdges) {
  QnInt *w = makeObject({kJunk, kJunk}, 0);
  QnInt *u = makeObject({});
  QnInt *v = makeObject({});
  EXPECT_EQ(qnAdd(w, u, v), 0u);
  EXPECT_EQ(w->ndigits, 0u);
  qnFree(&u);
  qnFree(&v);

  u = makeObject({kMax});
  v = makeObject({1});
  EXPECT_EQ(qnAdd(w, u, v), 1u);
  EXPECT_EQ(held(w), (std::vector<Digit>{0, 1}));
  qnFree(&u);
  qnFree(&v);

  // u is widened in place to v's count: same value and count, the digits
  // taken into use are zero, the capacity exactly the working length.
  u = makeObject({5});
  v = makeObject({1, 2, 3});
  EXPECT_EQ(qnAdd(w, u, v), 0u);
  EXPECT_EQ(held(w), (std::vector<Digit>{6, 2, 3}));
  EXPECT_EQ(w->maxdigits, 4u);
  EXPECT_EQ(u->ndigits, 1u);
  EXPECT_EQ(u->digits[0], 5u);
  EXPECT_EQ(u->maxdigits, 3u);
  EXPECT_EQ(u->digits[1], 0u);
  EXPECT_EQ(u->digits[2], 0u);
  EXPECT_EQ(held(v), (std::vector<Digit>{1, 2, 3}));
  qnFree(&u);
  qnFree(&v);

  // A general sum is trimmed; a carry gives count n + 1.
  u = makeObject({kMax, 7});
  v = makeObject({1, 0xfffffff8u});
  EXPECT_EQ(qnAdd(w, u, v), 1u);
  EXPECT_EQ(held(w), (std::vector<Digit>{0, 0, 1}));
  qnFree(&u);
  qnFree(&v);
  v = makeObject({1, 0, 0});
  u = makeObject({2, 0, 0, 0});
  EXPECT_EQ(qnAdd(w, u, v), 0u);
  EXPECT_EQ(held(w), (std::vector<Digit>{3}));
  qnFree(&u);
  qnFree(&v);
  qnFree(&w);
}

TEST(QnArith, SingleDigitShortcutsKeepTheirCounts) {
  struct Case {
    const char *what;
    int op;  // 0 add, 1 subtract, 2 multiply
    std::vector<Digit> u;
    Digit v;
    Digit returned;
    std::vector<Digit> result;  // digits and count of w
  };
  const Case cases[] = {
      {"2^32 - 1 keeps the high zero digit", 1, {0, 1}, 1, 0, {kMax, 0}},
      {"sum not trimmed", 0, {3, 0, 0}, 4, 0, {7, 0, 0}},
      {"sum with carry", 0, {kMax, kMax}, 1, 1, {0, 0, 1}},
      {"zero plus one", 0, {}, 1, 0, {1}},
      {"zero minus one", 1, {}, 1, 1, {kMax}},
      {"5 - 5 keeps count 1", 1, {5}, 5, 0, {0}},
      {"3 - 5 borrows", 1, {3}, 5, 1, {0xfffffffeu}},
      {"product trimmed", 2, {6, 0, 0}, 7, 0, {42}},
      {"product carry digit", 2, {kMax, kMax}, kMax, 0, {1, kMax, 0xfffffffeu}},
      {"product by zero", 2, {6, 7}, 0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QnInt *w = makeObject({kJunk}, 3);
    QnInt *u = makeObject(c.u, 2);
    QnInt *v = makeObject({c.v}, 2);
    Digit returned = c.op == 0   ? qnAdd(w, u, v)
                     : c.op == 1 ? qnSubtract(w, u, v)
                                 : static_cast<Digit>(qnMultiply(w, u, v));
    EXPECT_EQ(returned, c.returned);
    EXPECT_EQ(held(w), c.result);
    EXPECT_EQ(held(u), c.u);
    qnFree(&w);
    qnFree(&u);
    qnFree(&v);
  }
}

TEST(QnArith, SubtractEdges) {
  QnInt *w = makeObject({kJunk, kJunk, kJunk});
  QnInt *u = makeObject({0, 1});
  QnInt *v = makeObject({0, 1});
  EXPECT_EQ(qnSubtract(w, u, v), 0u);
  EXPECT_EQ(w->ndigits, 0u);
  qnFree(&u);

  u = makeObject({1});
  EXPECT_EQ(qnSubtract(w, u, v), 1u);  // 1 - 2^32 + 2^64
  EXPECT_EQ(held(w), (std::vector<Digit>{1, kMax}));
  qnFree(&u);
  qnFree(&v);

  // A v with a high zero digit in its count takes the general path, which
  // trims.
  u = makeObject({0, 1});
  v = makeObject({1, 0});
  EXPECT_EQ(qnSubtract(w, u, v), 0u);
  EXPECT_EQ(held(w), (std::vector<Digit>{kMax}));
  qnFree(&u);
  qnFree(&v);
  qnFree(&w);
}

TEST(QnArith, MultiplyEdges) {
  QnInt *w = makeObject({kJunk, kJunk});
  QnInt *u = makeObject({1, 2, 3});
  QnInt *v = makeObject({});
  EXPECT_EQ(qnMultiply(w, u, v), 0);
  EXPECT_EQ(w->ndigits, 0u);
  EXPECT_EQ(w->maxdigits, 3u);  // sized to the significant digits, even for a zero product
  EXPECT_EQ(v->ndigits, 0u);
  EXPECT_EQ(v->maxdigits, 1u);  // the operands are not widened
  qnFree(&v);

  // qnMultiplyDigit by 0 clears the digits w had in use.
  QnInt *x = makeObject({4, 5, 6});
  qnMultiplyDigit(x, u, 0);
  EXPECT_EQ(x->ndigits, 0u);
  EXPECT_EQ(x->digits[0], 0u);
  EXPECT_EQ(x->digits[1], 0u);
  EXPECT_EQ(x->digits[2], 0u);
  qnFree(&x);

  // Squares through qnMultiplyAliasSafe with every kind of coincidence.
  mpz_t expect, got;
  mpz_inits(expect, got, nullptr);
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    QnInt *a = makeObject({kMax, 0x12345678u, 9}, 1);
    QnInt *b = makeObject({3, 0, 1});
    valueOf(expect, a);
    mpz_t other;
    mpz_init(other);
    valueOf(other, b);
    switch (form) {
      case 0:
        mpz_mul(expect, expect, expect);
        qnMultiplyAliasSafe(a, a, a);
        break;
      case 1:
        mpz_mul(expect, expect, other);
        qnMultiplyAliasSafe(a, a, b);
        break;
      case 2:
        mpz_mul(expect, other, expect);
        qnMultiplyAliasSafe(a, b, a);
        break;
      default:
        mpz_mul(expect, expect, expect);
        qnMultiplyAliasSafe(b, a, a);
        std::swap(a, b);
        break;
    }
    valueOf(got, a);
    EXPECT_EQ(mpz_cmp(got, expect), 0);
    EXPECT_EQ(a->ndigits, digitCount(expect));
    mpz_clear(other);
    qnFree(&a);
    qnFree(&b);
  }
  mpz_clears(expect, got, nullptr);
  qnFree(&u);
  qnFree(&w);
}

TEST(QnArith, DigitAdditionAndSubtractionEdges) {
  QnInt *w = makeObject({kJunk, kJunk}, 1);
  QnInt *u = makeObject({}, 2);  // count 0, junk in digit 0
  EXPECT_EQ(qnAddDigit(w, u, 0), 0u);
  EXPECT_EQ(held(w), (std::vector<Digit>{0}));
  EXPECT_EQ(qnSubtractDigit(w, u, 0), 0u);
  EXPECT_EQ(held(w), (std::vector<Digit>{0}));
  EXPECT_EQ(qnSubtractDigit(w, u, 2), 1u);
  EXPECT_EQ(held(w), (std::vector<Digit>{0xfffffffeu}));
  qnFree(&u);

  u = makeObject({kMax, kMax, kMax});
  EXPECT_EQ(qnAddDigit(u, u, 1), 1u);  // in place, through every digit
  EXPECT_EQ(held(u), (std::vector<Digit>{0, 0, 0, 1}));
  EXPECT_EQ(qnSubtractDigit(u, u, 1), 0u);
  EXPECT_EQ(held(u), (std::vector<Digit>{kMax, kMax, kMax, 0}));
  qnFree(&u);
  qnFree(&w);
}

TEST(QnArith, DivideEdges) {
  QnInt *q = makeObject({kJunk, kJunk});
  QnInt *r = makeObject({kJunk});
  QnInt *u = makeObject({7, 8});
  QnInt *v = makeObject({});
  EXPECT_EQ(qnDivide(q, r, u, v), 0);
  EXPECT_EQ(q->ndigits, 0u);
  EXPECT_EQ(r->ndigits, 0u);
  qnFree(&v);

  v = makeObject({0, 0, 0});  // zero with a count
  EXPECT_EQ(qnDivide(q, r, u, v), 0);
  EXPECT_EQ(q->ndigits, 0u);
  EXPECT_EQ(r->ndigits, 0u);
  qnFree(&u);
  qnFree(&v);

  u = makeObject({7});
  v = makeObject({9});
  qnDivide(q, r, u, v);
  EXPECT_EQ(q->ndigits, 0u);
  EXPECT_EQ(held(r), (std::vector<Digit>{7}));
  qnFree(&v);

  v = makeObject({1, 2, 3});  // longer than u
  qnDivide(q, r, u, v);
  EXPECT_EQ(q->ndigits, 0u);
  EXPECT_EQ(held(r), (std::vector<Digit>{7}));
  EXPECT_EQ(held(v), (std::vector<Digit>{1, 2, 3}));
  qnFree(&u);

  u = makeObject({});
  qnDivide(q, r, u, v);
  EXPECT_EQ(q->ndigits, 0u);
  EXPECT_EQ(r->ndigits, 0u);

  struct DigitCase {
    std::vector<Digit> u;
    Digit d;
    std::vector<Digit> q;
    std::vector<Digit> r;
  };
  const DigitCase cases[] = {
      {{7}, 2, {3}, {1}},
      {{6}, 2, {3}, {}},
      {{}, 2, {}, {}},
      {{1, 0, 0}, 2, {}, {1}},
      {{0, 1}, 2, {0x80000000u}, {}},
      {{5, 5}, 0, {}, {}},  // zero divisor: zero results
  };
  for (const DigitCase &c : cases) {
    QnInt *x = makeObject(c.u);
    QnInt *quotient = makeObject({kJunk, kJunk, kJunk});
    QnInt *remainder = makeObject({kJunk, kJunk});
    qnDivideDigit(quotient, remainder, x, c.d);
    EXPECT_EQ(held(quotient), c.q);
    EXPECT_EQ(held(remainder), c.r);
    EXPECT_EQ(held(x), c.u);
    qnDivideDigit(x, remainder, x, c.d);  // quotient in place
    EXPECT_EQ(held(x), c.q);
    EXPECT_EQ(held(remainder), c.r);
    qnFree(&x);
    qnFree(&quotient);
    qnFree(&remainder);
  }
  qnFree(&u);
  qnFree(&v);
  qnFree(&q);
  qnFree(&r);
}

// ---------------------------------------------------------------------------
// Random operands against GMP
// ---------------------------------------------------------------------------

// Counts from 0 up, short ones most often; some operands end in zero digits
// inside their counts.
std::vector<Digit> randomOperand(std::mt19937 &rng) {
  std::uint32_t n;
  switch (rng() % 4) {
    case 0:
      n = rng() % 3;
      break;
    case 1:
      n = rng() % 8;
      break;
    case 2:
      n = rng() % 40;
      break;
    default:
      n = rng() % 120;
      break;
  }
  std::vector<Digit> a = randomDigits(rng, n);
  if (n > 0 && rng() % 4 == 0)
    a.resize(n + 1 + rng() % 3, 0);
  return a;
}

struct Operands {
  QnInt *w, *u, *v;
  std::vector<Digit> uDigits, vDigits;
  std::uint32_t uCount, vCount;
  std::uint32_t n;  // the working length of u + v and u - v
  std::uint32_t wCapacity;
};

// Random u and v, their values in zu and zv, and a w holding junk.
Operands makeOperands(mpz_t zu, mpz_t zv, std::mt19937 &rng) {
  Operands o;
  o.uDigits = randomOperand(rng);
  o.vDigits = randomOperand(rng);
  o.u = makeObject(o.uDigits, rng() % 3);
  o.v = makeObject(o.vDigits, rng() % 3);
  std::vector<Digit> junk(rng() % 5, kJunk);
  o.w = makeObject(junk, rng() % 4);
  o.wCapacity = o.w->maxdigits;
  toMpz(zu, o.uDigits);
  toMpz(zv, o.vDigits);
  o.uCount = static_cast<std::uint32_t>(o.uDigits.size());
  o.vCount = static_cast<std::uint32_t>(o.vDigits.size());
  // A single-digit v takes the shortcut, which works over u's count (at
  // least 1); otherwise the longer count.
  if (o.vCount == 1) {
    o.n = o.uCount > 1 ? o.uCount : 1;
  } else {
    o.n = o.uCount > o.vCount ? o.uCount : o.vCount;
  }
  return o;
}

void freeOperands(Operands &o) {
  qnFree(&o.w);
  qnFree(&o.u);
  qnFree(&o.v);
}

std::uint32_t grown(std::uint32_t capacity, std::uint32_t size) {
  return capacity > size ? capacity : size;
}

// A negative difference as n digits hold it: value + 2^(32n).
void wrapNegative(mpz_t value, std::uint32_t n) {
  if (mpz_sgn(value) >= 0)
    return;
  testing_support::Mpz modulus;
  mpz_ui_pow_ui(modulus.z, 2, 32 * n);
  mpz_add(value, value, modulus.z);
}

const int kRandomCases = 3000;

TEST(QnArithRandom, AddSubtractMultiplyAgainstGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(3201);
  mpz_t zu, zv, expect, got;
  mpz_inits(zu, zv, expect, got, nullptr);
  int cases = kRandomCases * static_cast<int>(testing_support::testScale());
  for (int i = 0; i < cases; ++i) {
    Operands o = makeOperands(zu, zv, rng);
    const std::uint32_t uCount = o.uCount, vCount = o.vCount, n = o.n;
    bool shortcut = vCount == 1;
    int op = i % 3;
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << " op " << op << " counts " << uCount << ", " << vCount);
    std::uint32_t sizedTo = 0;
    Digit returned = 0;
    if (op == 0) {
      returned = qnAdd(o.w, o.u, o.v);
      mpz_add(expect, zu, zv);
      EXPECT_EQ(returned, mpz_sizeinbase(expect, 2) > 32 * n && mpz_sgn(expect) != 0 ? 1u : 0u);
      sizedTo = n + 1;
      // The shortcut keeps n digits (n + 1 with a carry); the general
      // path trims.
      std::uint32_t count = shortcut ? n + returned : digitCount(expect);
      EXPECT_EQ(o.w->ndigits, count);
    } else if (op == 1) {
      returned = qnSubtract(o.w, o.u, o.v);
      mpz_sub(expect, zu, zv);
      EXPECT_EQ(returned, mpz_sgn(expect) < 0 ? 1u : 0u);
      wrapNegative(expect, n);
      sizedTo = n;
      std::uint32_t count = shortcut ? n : digitCount(expect);
      EXPECT_EQ(o.w->ndigits, count);
    } else {
      EXPECT_EQ(qnMultiply(o.w, o.u, o.v), 0);
      mpz_mul(expect, zu, zv);
      // Either single-digit form sizes w to the other operand's count
      // + 1, or leaves it alone for a zero product; otherwise to the
      // operands' significant digits together.
      auto significant = [](const std::vector<Digit> &d) {
        std::uint32_t count = static_cast<std::uint32_t>(d.size());
        while (count > 0 && d[count - 1] == 0)
          --count;
        return count;
      };
      if (shortcut) {
        sizedTo = uCount == 0 || o.vDigits[0] == 0 ? 0 : uCount + 1;
      } else if (uCount == 1) {
        sizedTo = vCount == 0 || o.uDigits[0] == 0 ? 0 : vCount + 1;
      } else {
        sizedTo = significant(o.uDigits) + significant(o.vDigits);
      }
      EXPECT_EQ(o.w->ndigits, digitCount(expect));
    }
    valueOf(got, o.w);
    EXPECT_EQ(mpz_cmp(got, expect), 0);
    EXPECT_LE(o.w->ndigits, o.w->maxdigits);
    EXPECT_EQ(o.w->maxdigits, grown(o.wCapacity, sizedTo));
    // Operands keep value and count.
    EXPECT_EQ(held(o.u), o.uDigits);
    EXPECT_EQ(held(o.v), o.vDigits);
    freeOperands(o);
    if (::testing::Test::HasFailure())
      break;
  }
  mpz_clears(zu, zv, expect, got, nullptr);
}

TEST(QnArithRandom, InPlaceAndSquareForms) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(3202);
  mpz_t zu, zv, expect, got;
  mpz_inits(zu, zv, expect, got, nullptr);
  int cases = kRandomCases * static_cast<int>(testing_support::testScale());
  for (int i = 0; i < cases; ++i) {
    Operands o = makeOperands(zu, zv, rng);
    const std::uint32_t uCount = o.uCount;
    int form = i % 5;
    SCOPED_TRACE(::testing::Message() << "case " << i << " form " << form);
    switch (form) {
      case 0:  // w = u + v into u
        qnAdd(o.u, o.u, o.v);
        mpz_add(expect, zu, zv);
        break;
      case 1: {  // w = u - v into u
        Digit borrow = qnSubtract(o.u, o.u, o.v);
        mpz_sub(expect, zu, zv);
        EXPECT_EQ(borrow, mpz_sgn(expect) < 0 ? 1u : 0u);
        wrapNegative(expect, o.n);
        break;
      }
      case 2:  // u + u, u - u, u * u with u = v
        qnAdd(o.w, o.u, o.u);
        mpz_add(expect, zu, zu);
        valueOf(got, o.w);
        EXPECT_EQ(mpz_cmp(got, expect), 0);
        EXPECT_EQ(qnSubtract(o.w, o.u, o.u), 0u);
        if (uCount == 1) {  // the shortcut does not trim
          EXPECT_EQ(held(o.w), std::vector<Digit>{0});
        } else {
          EXPECT_EQ(o.w->ndigits, 0u);
        }
        qnMultiply(o.w, o.u, o.u);
        mpz_mul(expect, zu, zu);
        valueOf(got, o.w);
        EXPECT_EQ(mpz_cmp(got, expect), 0);
        mpz_set(expect, zu);
        break;
      case 3:  // running product, as the combinatorial functions keep one
        qnMultiplyAliasSafe(o.u, o.v, o.u);
        mpz_mul(expect, zu, zv);
        EXPECT_EQ(o.u->ndigits, digitCount(expect));
        break;
      default: {  // single-digit forms in place
        Digit d = o.vDigits.empty() ? 0 : o.vDigits[0];
        std::uint32_t k = uCount > 1 ? uCount : 1;
        switch (rng() % 3) {
          case 0: {
            Digit carry = qnAddDigit(o.u, o.u, d);
            mpz_add_ui(expect, zu, d);
            EXPECT_EQ(o.u->ndigits, k + carry);
            break;
          }
          case 1: {
            Digit borrow = qnSubtractDigit(o.u, o.u, d);
            mpz_sub_ui(expect, zu, d);
            EXPECT_EQ(borrow, mpz_sgn(expect) < 0 ? 1u : 0u);
            wrapNegative(expect, k);
            EXPECT_EQ(o.u->ndigits, k);
            break;
          }
          default:
            qnMultiplyDigit(o.u, o.u, d);
            mpz_mul_ui(expect, zu, d);
            EXPECT_EQ(o.u->ndigits, digitCount(expect));
            break;
        }
        break;
      }
    }
    // Every form leaves its result in u (form 2 leaves u as it was).
    valueOf(got, o.u);
    EXPECT_EQ(mpz_cmp(got, expect), 0);
    EXPECT_LE(o.u->ndigits, o.u->maxdigits);
    freeOperands(o);
    if (::testing::Test::HasFailure())
      break;
  }
  mpz_clears(zu, zv, expect, got, nullptr);
}

TEST(QnArithRandom, DivisionRebuildsTheDividend) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(3203);
  mpz_t zu, zv, zq, zr, expectQ, expectR, check;
  mpz_inits(zu, zv, zq, zr, expectQ, expectR, check, nullptr);
  int cases = kRandomCases * static_cast<int>(testing_support::testScale());
  for (int i = 0; i < cases; ++i) {
    // u = a * v + c with c < v, so the exact q and r are known, as well
    // as random u and v of any relation.
    std::vector<Digit> vDigits = randomOperand(rng);
    toMpz(zv, vDigits);
    std::vector<Digit> uDigits;
    if (mpz_sgn(zv) != 0 && rng() % 2 == 0) {
      std::vector<Digit> a = randomOperand(rng);
      toMpz(expectQ, a);
      std::vector<Digit> c = randomDigits(rng, static_cast<std::uint32_t>(vDigits.size()));
      toMpz(expectR, c);
      mpz_mod(expectR, expectR, zv);
      mpz_mul(zu, expectQ, zv);
      mpz_add(zu, zu, expectR);
      std::uint32_t count = static_cast<std::uint32_t>(digitCount(zu)) + rng() % 2;
      uDigits = testing_support::fromMpz(zu, count);
    } else {
      uDigits = randomOperand(rng);
    }
    toMpz(zu, uDigits);
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << " counts " << uDigits.size() << ", " << vDigits.size());
    QnInt *u = makeObject(uDigits, rng() % 2);
    QnInt *v = makeObject(vDigits, rng() % 2);
    QnInt *q = makeObject(std::vector<Digit>(rng() % 4, kJunk), rng() % 3);
    QnInt *r = makeObject(std::vector<Digit>(rng() % 4, kJunk), rng() % 3);
    std::uint32_t qCapacity = q->maxdigits, rCapacity = r->maxdigits;
    std::uint32_t n = static_cast<std::uint32_t>(uDigits.size());
    EXPECT_EQ(qnDivide(q, r, u, v), 0);
    valueOf(zq, q);
    valueOf(zr, r);
    if (mpz_sgn(zv) == 0) {
      EXPECT_EQ(q->ndigits, 0u);
      EXPECT_EQ(r->ndigits, 0u);
    } else {
      mpz_mul(check, zq, zv);
      mpz_add(check, check, zr);
      EXPECT_EQ(mpz_cmp(check, zu), 0) << "q*v + r != u";
      EXPECT_LT(mpz_cmp(zr, zv), 0) << "r >= v";
      mpz_tdiv_qr(expectQ, expectR, zu, zv);
      EXPECT_EQ(mpz_cmp(zq, expectQ), 0);
      EXPECT_EQ(mpz_cmp(zr, expectR), 0);
      EXPECT_EQ(q->ndigits, digitCount(expectQ));
      EXPECT_EQ(r->ndigits, digitCount(expectR));
    }
    EXPECT_EQ(q->maxdigits, grown(qCapacity, n));
    EXPECT_EQ(r->maxdigits, grown(rCapacity, n));
    EXPECT_EQ(held(u), uDigits);
    EXPECT_EQ(held(v), vDigits);

    // By a single digit, with the quotient separate and in place.
    Digit d = rng() % 4 == 0 ? 2 : testing_support::randomDigit(rng);
    if (d == 0)
      d = 1;
    QnInt *rd = makeObject({kJunk});
    qnDivideDigit(q, rd, u, d);
    mpz_tdiv_qr_ui(expectQ, expectR, zu, d);
    valueOf(zq, q);
    valueOf(zr, rd);
    EXPECT_EQ(mpz_cmp(zq, expectQ), 0);
    EXPECT_EQ(mpz_cmp(zr, expectR), 0);
    EXPECT_EQ(q->ndigits, digitCount(expectQ));
    EXPECT_EQ(rd->ndigits, digitCount(expectR));
    qnDivideDigit(u, rd, u, d);
    valueOf(zq, u);
    EXPECT_EQ(mpz_cmp(zq, expectQ), 0);
    EXPECT_EQ(u->ndigits, significant(held(u)));

    qnFree(&u);
    qnFree(&v);
    qnFree(&q);
    qnFree(&r);
    qnFree(&rd);
    if (::testing::Test::HasFailure())
      break;
  }
  mpz_clears(zu, zv, zq, zr, expectQ, expectR, check, nullptr);
}

// Operands whose count is 2^31 digits: the product's 2^32 digits cannot be
// counted. The call must end through qnFatal before it sizes anything, so
// records that claim the count over small arrays stand in for the 8 GB
// operands.
void multiplyBeyondAProductCount() {
  static Digit digits[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  QnInt u = {digits[0], 0x80000000u, 0x80000000u};
  QnInt v = {digits[1], 0x80000000u, 0x80000000u};
  QnInt *w = qnNew();
  qnMultiply(w, &u, &v);
  std::_Exit(2);
}

TEST(QnArithDeathTest, ProductBeyondA32BitCountIsFatal) {
  EXPECT_EXIT(multiplyBeyondAProductCount(), ::testing::ExitedWithCode(1),
              "Quindle Error: qn_resize: Failed to realloc memory\\.\n$");
}

}  // namespace
