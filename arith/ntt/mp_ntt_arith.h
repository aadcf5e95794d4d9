// Arithmetic modulo the three transform primes, in double precision.
// Internal to the transform (arith/ntt/) and to the lane types built on it
// (arith/lanes/mp_lanes.h); not part of the digit layer's interface.
//
// The primes
//   p0 = 2,981,616 * 15 * 2^24 + 1 = 750,348,234,915,841
//   p1 = 2,981,612 * 15 * 2^24 + 1 = 750,347,228,282,881
//   p2 = 2,981,606 * 15 * 2^24 + 1 = 750,345,718,333,441
// lie just below 2^53 / 12 (= 750,599,937,895,082.7, about 2^49.415); their
// product P is about 1.18 * 2^148. Each p - 1 is a multiple of 15 * 2^24, so
// there are roots of unity of the orders 2^k and 3 * 2^k for k <= 24.
//
// Residues are integers held in doubles, signed: a residue of x is any
// integer congruent to x, and the transform keeps them in [-p, p]. Every
// double below is an integer of magnitude below 2^53, so it is held
// exactly, and an operation on such integers is exact whenever its exact
// result is again an integer below 2^53 (IEEE 754 rounds a representable
// result to itself). The unit roundoff is u = 2^-53; the rounding mode is
// to nearest, and doubles are IEEE binary64 with no excess precision (an
// x87 build, FLT_EVAL_METHOD != 0, is refused below).
//
// The modular product (mulMod). For integers a, b with |b| <= p and
// |a| <= 2p:
//   h = fl(a*b),  l = a*b - h  (exact: an error-free product, by FMA or by
//                               Dekker's split product),
//   q = nearest integer to fl(h * pinv), pinv = fl(1/p),
//   r = (h - q*p) + l = a*b - q*p.
// Bounds. |h - ab| <= u|ab|, pinv = (1 + e)/p with |e| <= u, and the
// product h * pinv rounds once more, so with t = ab/p
//   |fl(h * pinv) - t| <= ((1 + u)^3 - 1)|t| < 3.0000001 u |t|,
// and q is within 1/2 of fl(h * pinv): |t - q| < 1/2 + 3.0000001 u |t|.
// Hence |r| = p|t - q| < p/2 + 3.0000001 u |ab| <= p/2 + 6.0000002 u p^2
// whenever |ab| <= 2p^2, and 6.0000002 u p < 1/2 exactly when
// p < 2^53 / 12.0000004, which holds for the three primes (p0 is the
// largest, 2^53/12 - 2.5 * 10^11). So |r| < p for |a| <= 2p, |b| <= p, and
// equally for |a| <= 4p, |b| <= p/2: the roots are kept balanced, in
// [-(p-1)/2, (p-1)/2], so that a sum of up to four residues in [-p, p] may
// be multiplied by a root without a reduction first.
// Exactness. q is an integer with |q| < |t| + 1 < 2^51, so the rounding to
// nearest by adding and subtracting 1.5 * 2^52 is exact. h and q*p are
// integers (a rounded integer of magnitude at least 2^53 is a multiple of a
// power of two); |l| <= u|ab| < 2^48, so |h - q*p| <= |r| + |l| < 2^51: the
// difference is exact when formed by one FMA. Without FMA it is formed
// from p = P1 + 1, P1 = p - 1 = 15 k 2^24 with 15 k < 2^26 (an integer of
// at most 26 significant bits), and Dekker's split q = qh + ql (see split;
// for 2^E <= |q| < 2^(E+1), qh is a multiple of 2^(E-25) and |ql| <=
// 2^(E-26)), as
//   ((h - qh*P1) - ql*P1) - q,
// each step exact. qh*P1 and ql*P1 are products of at most 26 by 26
// significant bits, held exactly. The first difference is exactly
// D = (h - q*p) + ql*P1 + q, |D| < 2^51 + 2^(E+23.42) + 2^(E+1). It is a
// double: h is an integer and, from |h| >= p|q|/2.0000002 > 2^(E+48.4),
// a multiple of 2^(E-4) (ulp(h) >= 2^(E+48-52)); qh*P1 is a multiple of
// 2^(E-25+24); so D is a multiple of 2^max(0, E-4), and |D| < 2^53 for
// E <= 26, |D| < 2^(E+25) <= 2^(E-4+53) above. (q = 0 leaves D = h.) The
// second difference, (h - q*p) + q, is an integer below 2^52 and the
// third, h - q*p, one below 2^51: both exact. The final sum r is below p.
// Both ways give the same q (it depends only on h) and the same exact r,
// so the FMA lanes and the builds without FMA give the same residue for
// the same operands.
//
// Reduction of a sum (reduce). For an integer |s| <= 4p,
//   q = nearest integer to fl(s * pinv), r = s - q*p,
// with |fl(s * pinv) - s/p| < 2.0000001 u |s|/p < 2^-50, so |r| < p/2 + p/2^50
// < p; q*p (|q| <= 4) and s - q*p are integers below 2^53, exact.
#ifndef PERMULEX_ARITH_NTT_MP_NTT_ARITH_H
#define PERMULEX_ARITH_NTT_MP_NTT_ARITH_H

#include <cfloat>
#include <cmath>
#include <cstdint>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the transform needs IEEE double arithmetic without excess precision (SSE2 on x86)"
#endif

namespace ntt {

const int primeCount = 3;

struct Prime {
  double p;
  double generator;  // of the multiplicative group mod p
};

inline constexpr Prime primes[primeCount] = {
    {750348234915841.0, 19.0},
    {750347228282881.0, 7.0},
    {750345718333441.0, 7.0},
};

// Rounding to the nearest integer (ties to even) for |x| <= 2^51: adding
// 1.5 * 2^52 leaves no fraction bits below the units, and the subtraction
// is exact.
constexpr double roundToInteger(double x) {
  const double shift = 6755399441055744.0;
  return (x + shift) - shift;
}

// Dekker's split of an integer |a| < 2^53: a = high + low with high a
// multiple of 2^27 of at most 26 significant bits and |low| <= 2^26, both
// exact (Dekker 1971; the factor is 2^27 + 1).
constexpr void split(double a, double *high, double *low) {
  double c = 134217729.0 * a;
  *high = c - (c - a);
  *low = a - *high;
}

// a*b - fl(a*b) exactly, for integers whose product is below 2^106, from
// the splits of a and b (Dekker's product: each partial product has at most
// 52 significant bits and every partial sum is exact).
constexpr double productError(double h, double ah, double al, double bh, double bl) {
  return ((ah * bh - h) + ah * bl + al * bh) + al * bl;
}

// The constants of one prime for the arithmetic without FMA.
struct Field {
  double p;
  double pinv;
  double pMinusOne;  // p - 1: at most 26 significant bits
  double generator;
  int index;  // in primes[]
};

constexpr Field field(const Prime &prime) {
  Field f{};
  f.index = prime.p == primes[0].p ? 0 : prime.p == primes[1].p ? 1 : 2;
  f.p = prime.p;
  f.pinv = 1.0 / prime.p;
  f.generator = prime.generator;
  f.pMinusOne = prime.p - 1;
  return f;
}

// a*b mod p in (-p, p) for |a| <= 2p and |b| <= p, or |a| <= 4p and
// |b| <= p/2 (see the file comment), without FMA.
constexpr double mulMod(double a, double b, const Field &f) {
  double h = a * b;
  double ah, al, bh, bl;
  split(a, &ah, &al);
  split(b, &bh, &bl);
  double l = productError(h, ah, al, bh, bl);
  double q = roundToInteger(h * f.pinv);
  double qh, ql;
  split(q, &qh, &ql);
  return (((h - qh * f.pMinusOne) - ql * f.pMinusOne) - q) + l;
}

// s mod p in (-p, p) for |s| <= 4p.
constexpr double reduce(double s, const Field &f) {
  return s - roundToInteger(s * f.pinv) * f.p;
}

// x mod p in [0, p) for x in (-p, p).
constexpr double normalize(double x, const Field &f) {
  return x < 0 ? x + f.p : x;
}

// x mod p in [-(p-1)/2, (p-1)/2] for x in (-p, p): the form of the roots,
// so that a product by a root takes a factor up to 4p (see the file
// comment).
constexpr double balance(double x, const Field &f) {
  x = normalize(x, f);
  return x > 0.5 * f.p ? x - f.p : x;
}

// floor(x) for |x| <= 2^51: the nearest integer, one less when above x.
constexpr double floorOf(double x) {
  double r = roundToInteger(x);
  return r > x ? r - 1 : r;
}

// mulMod without FMA takes p - 1 = 15 k 2^24 as an integer of at most 26
// significant bits: 15 k < 2^26.
constexpr bool predecessorIsShort(const Prime &prime) {
  double k = (prime.p - 1) / 16777216.0;  // exact: a division by 2^24
  return k == floorOf(k) && k < 67108864.0;
}
static_assert(predecessorIsShort(primes[0]) && predecessorIsShort(primes[1]) &&
                  predecessorIsShort(primes[2]),
              "p - 1 must have at most 26 significant bits");

// base^exponent mod p in (-p, p), base in [-p, p], for an integer exponent
// 0 <= e < 2^52; its bits come from halving, which is exact, and floor.
constexpr double powMod(double base, double exponent, const Field &f) {
  double result = 1;
  while (exponent != 0) {
    double half = floorOf(exponent * 0.5);
    if (exponent != 2 * half)
      result = mulMod(result, base, f);
    base = mulMod(base, base, f);
    exponent = half;
  }
  return result;
}

// 1/a mod p in (-p, p) for a not a multiple of p (Fermat).
constexpr double inverseMod(double a, const Field &f) {
  return powMod(a, f.p - 2, f);
}

// The roots every transform length is made from, computed by the compiler:
// power2[k] of order 2^k (k <= 24) and a primitive cube root of unity, each
// a power of the generator, balanced.
const std::uint32_t largestPowerOf2 = 24;

struct PrimeRoots {
  double power2[largestPowerOf2 + 1];
  double cube;
};

constexpr PrimeRoots primeRoots(const Prime &prime) {
  const Field f = field(prime);
  PrimeRoots r{};
  // (p - 1) / 2^24 and (p - 1) / 3 are integers: the divisions are exact.
  double w = powMod(prime.generator, (prime.p - 1) / 16777216.0, f);
  for (std::uint32_t k = largestPowerOf2 + 1; k-- > 0;) {
    r.power2[k] = balance(w, f);
    w = mulMod(w, w, f);
  }
  r.cube = balance(powMod(prime.generator, (prime.p - 1) / 3, f), f);
  return r;
}

inline constexpr PrimeRoots rootsOf[primeCount] = {primeRoots(primes[0]), primeRoots(primes[1]),
                                                   primeRoots(primes[2])};

}  // namespace ntt

#endif
