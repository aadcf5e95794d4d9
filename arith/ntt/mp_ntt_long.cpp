// The transform product beyond two digits a point: points of `bits` bits
// (33 to 64), for products longer than 2^22 digits in all.
//
// With b bits a point, u and v are polynomials in 2^b with pu = ceil(32
// udigits / b) and pv coefficients below 2^b; the product's coefficients
// c[i] are sums of at most min(pu, pv) products below 2^(2b), so
// c[i] < min(pu, pv) 2^(2b) <= 2^148 < P = p0 p1 p2 when min(pu, pv) <=
// 2^(148 - 2b): 2^20 points of 64 bits (mp_ntt.cpp), 2^22 of 63, 2^24 of
// 62, 2^26 of 61. The roots of the primes reach 3 * 2^24 points, so 61
// bits a point carry a product of up to 61 * 3 * 2^24 bits, about 9.2 *
// 10^8 decimal digits, in one transform; each bit fewer than 64 costs
// 1/64 more points.
//
// Point i holds bits b i .. b i + b - 1 of its operand. The points are cut
// out a block at a time into pairs of digits (a value below 2^b in two
// digits) and reduced by the transform's own load; the coefficients come
// from the Chinese remainder step a block at a time (ntt::garnerBlock) and
// are added in at their bit offsets.
#include <cassert>
#include <cstdint>

#include "arith/ntt/mp_ntt.h"

namespace {

// Points per block of the load and coefficients per block of the sum: a
// multiple of every lane width.
const std::uint32_t blockPoints = 256;

// Digit i of u, zero from udigits on.
inline Digit digitAt(const Digit *u, std::uint32_t udigits, std::uint32_t i) {
  return i < udigits ? u[i] : 0;
}

}  // namespace

void ntt::loadPacked(double *a, const Plan &plan, const Digit *u, std::uint32_t udigits,
                     std::uint32_t bits, const Field &f, MpLanes lanes) {
  assert(bits >= 33 && bits <= 64);
  // The bits b i + 32 .. b i + b - 1 of point i: its high digit masked.
  const Digit highMask = bits == 64 ? ~Digit{0} : (Digit{1} << (bits - 32)) - 1;
  // Points with a bit of u: below 32 udigits / b + 1; the offsets b i stay
  // below 32 udigits + b < 2^32. Those whose three digits d .. d + 2 lie in
  // u are cut without a test (d + 2 < udigits, b i < 32 (udigits - 2)).
  const std::uint32_t used = static_cast<std::uint32_t>(
      (static_cast<double>(udigits) * 32 + bits - 1) / static_cast<double>(bits));
  const std::uint32_t inside =
      udigits < 3 ? 0
                  : static_cast<std::uint32_t>((32 * static_cast<double>(udigits - 2) - 1) / bits);
  Digit pairs[2 * blockPoints];
  for (std::uint32_t first = 0; first < plan.points; first += blockPoints) {
    const std::uint32_t count =
        plan.points - first < blockPoints ? plan.points - first : blockPoints;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t i = first + k;
      const std::uint32_t offset = bits * i;
      const std::uint32_t d = offset / 32;
      const std::uint32_t s = offset % 32;
      Digit d0, d1, d2;
      if (i < inside) {
        d0 = u[d];
        d1 = u[d + 1];
        d2 = u[d + 2];
      } else if (i < used) {
        d0 = digitAt(u, udigits, d);
        d1 = digitAt(u, udigits, d + 1);
        d2 = digitAt(u, udigits, d + 2);
      } else {
        d0 = d1 = d2 = 0;
      }
      // x << (32 - s) as (x << 1) << (31 - s): zero for s = 0, no shift by 32.
      pairs[2 * k] = (d0 >> s) | ((d1 << 1) << (31 - s));
      pairs[2 * k + 1] = ((d1 >> s) | ((d2 << 1) << (31 - s))) & highMask;
    }
    // The load reads a plan's points alone.
    const Plan block = {count, count, false};
    loadResidues(a + first, block, pairs, 2 * count, f, lanes);
  }
}

void ntt::recombinePacked(Digit *w, std::uint32_t total, double *const residue[primeCount],
                          std::uint32_t points, std::uint32_t coefficients, std::uint32_t bits,
                          MpLanes lanes) {
  assert(bits >= 33 && bits <= 64 && coefficients <= points);
  for (int k = 0; k < primeCount; ++k)
    residue[k][points] = residue[k][0];
  double store[5 * blockPoints];
  double *const e[5] = {store, store + blockPoints, store + 2 * blockPoints,
                        store + 3 * blockPoints, store + 4 * blockPoints};
  // The sum so far in digits base .. base + 7, digit i in ring[i % 8], the
  // digits below base written: the coefficients to come start at digit d >=
  // base, and none reaches past d + 7. A coefficient times 2^s (s < 32) has
  // six digits; the two above take the carries.
  Digit ring[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::uint32_t base = 0;
  for (std::uint32_t first = 0; first < coefficients; first += blockPoints) {
    const std::uint32_t count =
        coefficients - first < blockPoints ? coefficients - first : blockPoints;
    garnerBlock(residue, points, coefficients, first, count, e, lanes);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t offset = bits * (first + k);
      const std::uint32_t d = offset / 32;
      const std::uint32_t s = offset % 32;
      // d - base <= 2 (b <= 64); the digits passed are final.
      for (; base < d; ++base) {
        assert(base < total);
        w[base] = ring[base % 8];
        ring[base % 8] = 0;
      }
      // c = sum e[j] 2^(32 j) with 0 <= e[j] < 2^51.01 in digits: each
      // e[j] = H 2^32 + L, H the truncation of e[j] 2^-32 (exact, a power
      // of two: H < 2^19.01 is its floor) and L = e[j] - H 2^32 exact in
      // [0, 2^32); c[j] = L[j] + H[j-1] + carry, the carry at most 1
      // (L + H + 1 < 2^32 + 2^20). c < 2^148, so c[4] < 2^20 and H[4] = 0.
      Digit c[5];
      Digit carry = 0;
      Digit previous = 0;
      for (int j = 0; j < 5; ++j) {
        const double x = e[j][k];
        const Digit highDigit = static_cast<Digit>(x * (1.0 / 4294967296.0));
        const Digit low = static_cast<Digit>(x - static_cast<double>(highDigit) * 4294967296.0);
        Digit sum = low + previous;
        Digit out = sum < low ? 1u : 0u;
        sum += carry;
        out += sum < carry ? 1u : 0u;
        c[j] = sum;
        carry = out;
        previous = highDigit;
      }
      assert(previous == 0 && carry == 0);
      // c 2^s into digits d .. d + 5, the carry on up.
      carry = 0;
      Digit below = 0;
      for (std::uint32_t j = 0; j < 6; ++j) {
        const Digit digit = j < 5 ? c[j] : 0;
        const Digit x = (digit << s) | ((below >> 1) >> (31 - s));
        below = digit;
        Digit &at = ring[(d + j) % 8];
        Digit sum = at + x;
        Digit out = sum < x ? 1u : 0u;
        sum += carry;
        out += sum < carry ? 1u : 0u;
        at = sum;
        carry = out;
      }
      for (std::uint32_t j = 6; j < 8 && carry != 0; ++j) {
        Digit &at = ring[(d + j) % 8];
        at += carry;
        carry = at == 0 ? 1u : 0u;
      }
      assert(carry == 0);
    }
  }
  // The sum is below 2^(32 total): its digits from total on are zero.
  for (std::uint32_t j = 0; j < 8; ++j) {
    if (base + j < total)
      w[base + j] = ring[(base + j) % 8];
    else
      assert(ring[(base + j) % 8] == 0);
  }
  for (std::uint32_t i = base + 8; i < total; ++i)
    w[i] = 0;
}
