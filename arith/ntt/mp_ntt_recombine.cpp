// The Chinese remainder step of the three-prime product: from the residues
// of each coefficient c[i] < P = p0 p1 p2 to the digits of sum c[i] 2^(64 i).
//
// Garner's form, with r_0 normalised to [0, p0) and r1, r2 the residues
// as the transform leaves them, in (-p, p):
//   y1 = (r1 - r0) / p0 mod p1,  y2 = (r2 - r0 - p0 y1) / (p0 p1) mod p2,
//   c  = r0 + p0 y1 + p0 p1 y2,  0 <= y1 < p1, 0 <= y2 < p2 (normalised),
// so c <= (p0 - 1) + p0 (p1 - 1) + p0 p1 (p2 - 1) = P - 1. The arguments of
// mulMod stay in its bounds: |r1 - r0| < p1 + p0 < 4 p1 times the balanced
// 1/p0 (|.| <= p1/2); y1 < p1 < 2 p2; r2 - t with |t| < p2 lies in
// (-2 p2, 2 p2), and after reduce (|.| < p2/2 + p2/2^50) minus r0 < p0
// within 1.6 p2.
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
// H < 2^20.6; Z[d] = L[d] + H[d-1] < 2^32 + 2^21 is split into its low 32
// bits and a bit worth 2^32 (all of this in lanes), and one pass in 32-bit
// arithmetic adds the bits in: digit d = (Z[d] mod 2^32) + carry, where
// the carry, bit[d-1] plus the carry out of that addition, is 0 or 1 (a
// digit whose bit is set is below 2^21, so it cannot also carry out).
//
// Coefficient i's residues sit at position (points - i) mod points; the
// caller leaves room for position `points`, which takes a copy of position
// 0, so that coefficients first .. first + k read the run of positions
// points - first - k .. points - first in one go, reversed in the lanes.
// Prime 0's may instead sit forward, coefficient i's at position i, in w
// itself: the product moves them there to hold one array less.
#include <cassert>
#include <cstdint>

#include "arith/ntt/mp_ntt.h"

namespace {

// The constants of the step, for one product.
struct Garner {
  ntt::Field f[ntt::primeCount];
  double inverse01;    // 1/p0 mod p1, balanced
  double p0ModP2;      // p0 mod p2
  double inverse012;   // 1/(p0 p1) mod p2
  double p0Limbs[4];   // p0 in 16-bit limbs
  double p01Limbs[7];  // p0 p1 in 16-bit limbs
};

// x = sum limbs[k] 2^(16 k), k < 4, for an integer 0 <= x < 2^64 held
// exactly.
constexpr void constantLimbs(double x, double limbs[4]) {
  for (int k = 0; k < 4; ++k) {
    double high = ntt::floorOf(x / 65536.0);
    limbs[k] = x - high * 65536.0;
    x = high;
  }
}

// Computed by the compiler (garner below).
constexpr Garner garnerConstants() {
  Garner g{};
  for (int k = 0; k < ntt::primeCount; ++k)
    g.f[k] = ntt::field(ntt::primes[k]);
  const ntt::Field &f1 = g.f[1];
  const ntt::Field &f2 = g.f[2];
  // p2 < p1 < p0 < 2 p2: each p mod a smaller one is the difference.
  g.inverse01 = ntt::balance(ntt::inverseMod(g.f[0].p - f1.p, f1), f1);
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
    carry = ntt::floorOf(column / 65536.0);
    g.p01Limbs[k] = column - carry * 65536.0;
  }
  assert(carry == 0);
  for (int k = 0; k < 4; ++k)
    g.p0Limbs[k] = a[k];
  return g;
}

// Coefficients per block of the step (a multiple of every width).
const std::uint32_t blockCoefficients = 256;

}  // namespace

#define PERMULEX_LANES_FILE "arith/ntt/mp_ntt_recombine.inc"
#include "arith/lanes/mp_lanes_build.h"

namespace {

// e[j][k] for the `count` coefficients from `first` on: those below
// `coefficients` from their residues, zero above. The runs of whole
// vectors go to the chosen build, the rest to the portable one, whose
// doubles are the same.
void coefficientsBlock(const double *const residue[3], std::uint32_t points,
                       std::uint32_t coefficients, std::uint32_t first, std::uint32_t count,
                       bool firstForward, double *const e[5], const Garner &g, MpLanes lanes) {
  std::uint32_t real = 0;
  if (first < coefficients)
    real = coefficients - first < count ? coefficients - first : count;
  std::uint32_t vector = real - real % 4;
  PERMULEX_LANES_RUN(lanes, garnerBlock(residue, points, first, vector, firstForward, e, g));
  double *const rest[5] = {e[0] + vector, e[1] + vector, e[2] + vector, e[3] + vector,
                           e[4] + vector};
  portable::garnerBlock(residue, points, first + vector, real - vector, firstForward, rest, g);
  for (int j = 0; j < 5; ++j) {
    for (std::uint32_t k = real; k < count; ++k)
      e[j][k] = 0;
  }
}

double digitPairsBlock(const double *const e[5], std::uint32_t count, Digit *out, double *bits,
                       MpLanes lanes) {
  return PERMULEX_LANES_RUN(lanes, digitPairs(e, count, out, bits));
}

}  // namespace

void ntt::garnerBlock(const double *const residue[primeCount], std::uint32_t points,
                      std::uint32_t coefficients, std::uint32_t first, std::uint32_t count,
                      double *const e[5], MpLanes lanes) {
  constexpr Garner g = garnerConstants();
  coefficientsBlock(residue, points, coefficients, first, count, false, e, g, lanes);
}

void ntt::recombine(Digit *w, std::uint32_t total, double *const residue[primeCount],
                    std::uint32_t points, std::uint32_t coefficients, bool firstForward,
                    MpLanes lanes) {
  for (int k = firstForward ? 1 : 0; k < primeCount; ++k)
    residue[k][points] = residue[k][0];
  constexpr Garner g = garnerConstants();
  const std::uint32_t B = blockCoefficients;
  // e[j] has two slots before it: the last two coefficients of the block
  // before (zero before coefficient 0).
  double store[5 * (blockCoefficients + 2)];
  double *e[5];
  for (int j = 0; j < 5; ++j) {
    e[j] = store + j * (B + 2) + 2;
    e[j][-2] = 0;
    e[j][-1] = 0;
  }
  double bits[2 * blockCoefficients];
  Digit tail[2 * blockCoefficients];
  Digit carry = 0;
  const std::uint32_t pairs = total / 2 + total % 2;
  for (std::uint32_t first = 0; first < pairs; first += B) {
    std::uint32_t count = pairs - first < B ? pairs - first : B;
    std::uint32_t padded = count + (4 - count % 4) % 4;
    // The block's residues are read before its digits are written: prime
    // 0's may sit (forward) in the block's own digits of w.
    coefficientsBlock(residue, points, coefficients, first, padded, firstForward, e, g, lanes);
    std::uint32_t digits = total - 2 * first < 2 * padded ? total - 2 * first : 2 * padded;
    Digit *out = digits == 2 * padded ? w + 2 * first : tail;
    const double set = digitPairsBlock(e, padded, out, bits, lanes);
    // Without a carry in and a bit set the block's digits are final where
    // they were written (a bit is set with a chance of about 2^-12 a digit
    // for random operands).
    if (set != 0 || carry != 0 || out == tail) {
      for (std::uint32_t d = 0; d < digits; ++d) {
        Digit x = out[d] + carry;
        carry =
            (x < carry ? 1u : 0u) + static_cast<Digit>(bits[d % 2 == 0 ? d / 2 : padded + d / 2]);
        w[2 * first + d] = x;
      }
    }
    for (int j = 0; j < 5; ++j) {
      e[j][-2] = e[j][padded - 2];
      e[j][-1] = e[j][padded - 1];
    }
  }
  assert(carry == 0);
}
