// Multiplication by number-theoretic transforms over three primes near
// 2^49.4, in double precision (mp_ntt_arith.h).
//
// Two digits make a point: u and v become polynomials in 2^64 with pu =
// ceil(udigits/2) and pv = ceil(vdigits/2) coefficients below 2^64. Their
// product's coefficients c[i] = sum u[j] v[i-j] are sums of at most
// min(pu, pv) products below 2^128. The transform takes udigits + vdigits
// <= 2^22, so pu + pv <= 2^21 + 1, min(pu, pv) <= 2^20 and c[i] < 2^148,
// below P = p0 p1 p2 (about 1.18 * 2^148): each c[i] is recovered exactly
// from its three residues (mp_ntt_recombine.cpp). The cyclic convolution
// of length N equals the product's pu + pv - 1 coefficients when N is at
// least that many; N is the least 2^k (k >= 3) or 3 * 2^k (k >= 2) that is,
// at most 2^21.
//
// Per prime: u's points reduced and transformed in place, the same for v
// (not for a square), the pointwise products scaled by 1/N, and the
// backward transform (mp_ntt_transform.cpp). Then the Chinese remainder
// step writes the digits.
#include <cassert>
#include <cstdint>

#include "arith/digits/mp_ntt.h"

const std::uint32_t mpNttMaxDigits = 1u << 22;

MpNttLanes mpNttBestLanes() {
#if PERMULEX_NTT_X86
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return mpNttAvx2;
#endif
  return mpNttPortable;
}

namespace {

ntt::Plan planFor(std::uint32_t coefficients) {
  ntt::Plan plan;
  for (std::uint32_t m = 8;; m *= 2) {
    if (m >= coefficients) {
      plan.m = m;
      plan.radix3 = false;
      break;
    }
    if (3 * (m / 2) >= coefficients) {
      plan.m = m / 2;
      plan.radix3 = true;
      break;
    }
  }
  plan.points = plan.radix3 ? 3 * plan.m : plan.m;
  return plan;
}

}  // namespace

void mpNttProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                           std::uint32_t vdigits, MpNttLanes lanes) {
  assert(udigits <= mpNttMaxDigits && vdigits <= mpNttMaxDigits - udigits);
  std::uint32_t total = udigits + vdigits;
  assert(mpDisjoint(w, total, u, udigits) && mpDisjoint(w, total, v, vdigits));
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, total);
    return;
  }
  bool square = (u == v && udigits == vdigits);
  std::uint32_t coefficients = (udigits + 1) / 2 + (vdigits + 1) / 2 - 1;
  const ntt::Plan plan = planFor(coefficients);
  const std::uint32_t n = plan.points;

  // The residues of the three primes (each with room for one position
  // more, which the Chinese remainder step uses), one array for v's
  // transform (not for a square), and one prime's roots and cubes; a double
  // takes two digits' room, and mpAlloc's memory suits doubles.
  const std::uint32_t stride = n + 4;
  std::uint32_t doubles = 3 * stride + (square ? 0 : n) + plan.m + plan.m / 2;
  Digit *store = mpAlloc(2 * doubles);
  double *base = reinterpret_cast<double *>(store);
  double *residue[ntt::primeCount] = {base, base + stride, base + 2 * stride};
  double *other = square ? nullptr : base + 3 * stride;
  ntt::Roots roots;
  roots.roots = base + 3 * stride + (square ? 0 : n);
  roots.cubes = roots.roots + plan.m;
  for (int k = 0; k < ntt::primeCount; ++k) {
    const ntt::Field f = ntt::field(ntt::primes[k]);
    ntt::buildRoots(&roots, plan, f, lanes);
    ntt::loadResidues(residue[k], plan, u, udigits, f, lanes);
    ntt::forward(residue[k], plan, roots, f, lanes);
    double nInverse = ntt::inverseMod(n, f);
    if (square) {
      ntt::pointwise(residue[k], residue[k], plan, nInverse, f, lanes);
    } else {
      ntt::loadResidues(other, plan, v, vdigits, f, lanes);
      ntt::forward(other, plan, roots, f, lanes);
      ntt::pointwise(residue[k], other, plan, nInverse, f, lanes);
    }
    ntt::backward(residue[k], plan, roots, f, lanes);
  }
  ntt::recombine(w, total, residue, n, coefficients, lanes);
  mpFree(store, 2 * doubles);
}

void mpNttProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                  std::uint32_t vdigits) {
  mpNttProductWithLanes(w, u, udigits, v, vdigits, mpNttBestLanes());
}
