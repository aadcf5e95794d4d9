// The Chinese remainder step of the three-prime product: from the residues
// of each coefficient c[i] < P = p0 p1 p2 to the digits of sum c[i] 2^(64 i).
//
// Garner's form, with r_k the residues normalised to [0, p_k):
//   y1 = (r1 - r0) / p0 mod p1,  y2 = (r2 - r0 - p0 y1) / (p0 p1) mod p2,
//   c  = r0 + p0 y1 + p0 p1 y2,  0 <= y1 < p1, 0 <= y2 < p2,
// so c <= (p0 - 1) + p0 (p1 - 1) + p0 p1 (p2 - 1) = P - 1. The arguments of
// mulMod stay in its bounds: |r1 - r0| < p0 < 2 p1; y1 < p1 < 2 p2; r2 - t
// with |t| < p2 lies in (-p2, 2 p2), and after reduce (|.| < p2/2 + p2/2^50)
// minus r0 < p0 within 1.6 p2.
//
// Then c in base 2^32 without an integer wider than 32 bits: y1 and y2 are
// cut into 16-bit limbs a[i], b[i] (y < 2^49.42, so the top limb is below
// 4), p0 and p0 p1 are constant 16-bit limbs (4 and 7 of them), and the
// columns s[k] = sum a[i] P0[k-i] + sum b[i] P01[k-i] have at most eight
// products below 2^32 each: s[k] < 2^35, exact. Two columns make a digit
// position: e[j] = s[2j] + 2^16 s[2j+1] < 2^35 + 2^51, plus r0 split at
// 2^32 (below 2^32 and 2^18) into e[0] and e[1]: every e[j] < 2^51.01 and
// c = sum_{j<5} e[j] 2^(32 j).
//
// Coefficient i starts at digit 2i, so digit d collects e[j] of the
// coefficients i with 2i + j = d: at most three (j = 0, 2, 4 or j = 1, 3),
// T[d] < 3 * 2^51.01 < 2^52.6, exact. Each T[d] = H 2^32 + L with L < 2^32,
// H < 2^20.6, and digit d = L[d] + H[d-1] + carry in 32-bit arithmetic,
// where the carry is 0 or 1 (the sum is below 2^33).
#include <cassert>
#include <cstdint>

#include "arith/digits/mp_ntt.h"

namespace {

// The constants of the step, for one product.
struct Garner {
  ntt::Field f[ntt::primeCount];
  double inverse01;    // 1/p0 mod p1
  double p0ModP2;      // p0 mod p2
  double inverse012;   // 1/(p0 p1) mod p2
  double p0Limbs[4];   // p0 in 16-bit limbs
  double p01Limbs[7];  // p0 p1 in 16-bit limbs
};

// x = sum limbs[k] 2^(16 k), k < 4, for an integer 0 <= x < 2^64 held
// exactly.
void constantLimbs(double x, double limbs[4]) {
  for (int k = 0; k < 4; ++k) {
    double high = std::floor(x / 65536.0);
    limbs[k] = x - high * 65536.0;
    x = high;
  }
}

Garner garnerConstants() {
  Garner g;
  for (int k = 0; k < ntt::primeCount; ++k)
    g.f[k] = ntt::field(ntt::primes[k]);
  const ntt::Field &f1 = g.f[1];
  const ntt::Field &f2 = g.f[2];
  // p2 < p1 < p0 < 2 p2: each p mod a smaller one is the difference.
  g.inverse01 = ntt::normalize(ntt::inverseMod(g.f[0].p - f1.p, f1), f1);
  g.p0ModP2 = g.f[0].p - f2.p;
  double p0p1ModP2 = ntt::mulMod(g.p0ModP2, f1.p - f2.p, f2);
  g.inverse012 = ntt::normalize(ntt::inverseMod(p0p1ModP2, f2), f2);
  double a[4], b[4];
  constantLimbs(g.f[0].p, a);
  constantLimbs(f1.p, b);
  // p0 p1 by columns of products below 2^32, then carries in 16 bits.
  double carry = 0;
  for (int k = 0; k < 7; ++k) {
    double column = carry;
    for (int i = 0; i < 4; ++i) {
      if (k - i >= 0 && k - i < 4)
        column += a[i] * b[k - i];
    }
    carry = std::floor(column / 65536.0);
    g.p01Limbs[k] = column - carry * 65536.0;
  }
  assert(carry == 0);
  for (int k = 0; k < 4; ++k)
    g.p0Limbs[k] = a[k];
  return g;
}

namespace portable {
typedef ntt::PortableLanes L;
#include "arith/digits/mp_ntt_recombine.inc"
}  // namespace portable

}  // namespace

#if PERMULEX_NTT_X86
PERMULEX_NTT_AVX2_BEGIN
namespace {
namespace avx2 {
typedef ntt::Avx2Lanes L;
#include "arith/digits/mp_ntt_recombine.inc"
}  // namespace avx2
}  // namespace
PERMULEX_NTT_AVX2_END
#endif

namespace {

// Coefficients per block of the Chinese remainder step.
const std::uint32_t blockCoefficients = 256;

struct Carry {
  Digit high;  // H of the previous digit position
  Digit bit;   // 0 or 1
};

// Writes the digit of position sum T (see the file comment).
inline Digit emitDigit(double t, Carry *carry) {
  double high = t * (1.0 / 4294967296.0);
  double h = ntt::roundToInteger(high);
  h = h > high ? h - 1 : h;
  Digit low = static_cast<Digit>(t - h * 4294967296.0);
  Digit d = low + carry->high;
  Digit c = d < low ? 1u : 0u;
  d += carry->bit;
  c += d < carry->bit ? 1u : 0u;
  carry->high = static_cast<Digit>(h);
  carry->bit = c;
  return d;
}

}  // namespace

void ntt::recombine(Digit *w, std::uint32_t total, double *const residue[primeCount],
                    std::uint32_t points, std::uint32_t coefficients, MpNttLanes lanes) {
  const Garner g = garnerConstants();
  double store[5 * blockCoefficients];
  double *e[5];
  for (int j = 0; j < 5; ++j)
    e[j] = store + j * blockCoefficients;
  double window[5] = {0, 0, 0, 0, 0};  // T of the digits 2i .. 2i + 4
  Carry carry = {0, 0};
  std::uint32_t d = 0;
  // Coefficient i is at position (points - i) mod points: coefficient 0 at
  // 0, then 1 .. coefficients - 1 backwards from the top. The blocks are
  // runs of positions [start, start + count), taken from the top down.
  std::uint32_t i = 0;
  while (d < total) {
    std::uint32_t count = 0;
    std::uint32_t start = 0;
    if (i == 0 || i >= coefficients) {
      count = i == 0 ? 1 : 0;
    } else {
      count = coefficients - i < blockCoefficients ? coefficients - i : blockCoefficients;
      start = points - i - count + 1;
    }
    if (count != 0) {
      // Whole vectors by lanes, the rest by the portable build (same doubles).
      std::uint32_t vectorCount = count - count % 4;
      std::uint32_t rest = count - vectorCount;
      double *eRest[5];
      for (int j = 0; j < 5; ++j)
        eRest[j] = e[j] + vectorCount;
#if PERMULEX_NTT_X86
      if (lanes == mpNttAvx2 && vectorCount != 0) {
        avx2::garnerBlock(residue[0], residue[1], residue[2], start, vectorCount, e, g);
      } else {
        portable::garnerBlock(residue[0], residue[1], residue[2], start, vectorCount, e, g);
      }
#else
      (void)lanes;
      portable::garnerBlock(residue[0], residue[1], residue[2], start, vectorCount, e, g);
#endif
      portable::garnerBlock(residue[0], residue[1], residue[2], start + vectorCount, rest, eRest,
                            g);
    }
    // Positions start + count - 1 down to start are coefficients i, i + 1, ...
    std::uint32_t steps = count != 0 ? count : blockCoefficients;
    for (std::uint32_t k = 0; k < steps && d < total; ++k) {
      if (count != 0) {
        std::uint32_t at = count - 1 - k;
        for (int j = 0; j < 5; ++j)
          window[j] += e[j][at];
      }
      w[d++] = emitDigit(window[0], &carry);
      if (d < total)
        w[d++] = emitDigit(window[1], &carry);
      window[0] = window[2];
      window[1] = window[3];
      window[2] = window[4];
      window[3] = 0;
      window[4] = 0;
    }
    i += steps;
  }
  assert(carry.high == 0 && carry.bit == 0 && window[0] == 0 && window[1] == 0);
}
