// The three-prime transform (arith/ntt/): the parts of the transform
// product (mpNttProduct), between its files:
//   mp_ntt_arith.h          arithmetic modulo the primes, with its bounds
//   mp_ntt_transform.cpp    root tables, the transforms, pointwise products,
//     mp_ntt_transform.inc  with their loops over a lane type
//   mp_ntt_recombine.cpp    the Chinese remainder step into digits,
//     mp_ntt_recombine.inc  with its loops over a lane type
//   mp_ntt.cpp              lengths, memory, and the product itself
// The lane types and the per-build compile header are arith/lanes/.
// Internal to those files.
#ifndef PERMULEX_ARITH_NTT_MP_NTT_H
#define PERMULEX_ARITH_NTT_MP_NTT_H

#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/ntt/mp_ntt_arith.h"

namespace ntt {

// A transform of `points` = m or 3m points, m a power of two (at least 16):
// an optional radix-3 step, then power-of-two transforms of m points.
struct Plan {
  std::uint32_t points;
  std::uint32_t m;
  bool radix3;
};

// One prime's roots for a plan, balanced (in [-(p-1)/2, (p-1)/2]):
// roots[h + j] = w_2h^j for each power of two 2h <= m and j < h (m doubles,
// entry 0 unused), cubes[q + j] = w_4q^3j for 4q <= m and j < q (m/2
// doubles), w_n of order `points` and the cube root of unity w_n^m for the
// radix-3 step.
struct Roots {
  double *roots;
  double *cubes;
  double rootOfOrderN;
  double cubeRoot;
};

// Sets the two roots of a plan (rootOfOrderN, cubeRoot) only: the tables
// of a larger power of two serve it as they are (see buildRoots).
void planRoots(Roots *roots, const Plan &plan, const Field &f);

// Fills roots.roots (room for plan.m doubles), roots.cubes (plan.m / 2)
// and the two roots. The tables depend on the prime and on h and q alone,
// so those of m points are the prefixes of those of any larger m (but for
// the top level of cubes where log2(m) is odd, which the plan's
// transforms do not read).
void buildRoots(Roots *roots, const Plan &plan, const Field &f, MpLanes lanes);

// A plan's own tables in less room, for one plan only: roots and cubes
// placed in `table` of ownRootsDoubles(plan) doubles (5m/4 for m >= 16, the
// cubes over the part of the top level of roots that the plan does not
// read), for buildRoots to fill.
std::uint32_t ownRootsDoubles(const Plan &plan);
void placeRoots(Roots *roots, const Plan &plan, double *table);

// a[0..points) = the pairs of digits of u (udigits digits, two per point,
// zero above) reduced mod p.
void loadResidues(double *a, const Plan &plan, const Digit *u, std::uint32_t udigits,
                  const Field &f, MpLanes lanes);

// The forward transform in place: natural order in, an order of the
// transform's own out (bit-reversed within the radix-3 blocks).
void forward(double *a, const Plan &plan, const Roots &roots, const Field &f, MpLanes lanes);

// The transpose of forward with the same roots. Applied to the pointwise
// products of two forward transforms it gives points * c[(points - i) mod
// points] at position i, c the cyclic convolution.
void backward(double *a, const Plan &plan, const Roots &roots, const Field &f, MpLanes lanes);

// a[i] = a[i] * b[i] * scale mod p for i < points (b may be a).
void pointwise(double *a, const double *b, const Plan &plan, double scale, const Field &f,
               MpLanes lanes);

// forward(a), pointwise(a, b, scale) and backward(a) in one sweep over
// memory: the same doubles as the three calls. b is a forward transform of
// the plan, or a (a square: a's own transform).
void convolve(double *a, const double *b, const Plan &plan, const Roots &roots, double scale,
              const Field &f, MpLanes lanes);

// w[0..total) = sum over i of c[i] * 2^(64 i), where c[i] < p0*p1*p2 is the
// integer whose residues (in (-p, p)) are residue[k][(points - i) mod
// points], for i < coefficients; c[i] = 0 above. The sum is below
// 2^(32 total). Each residue array has room for points + 1 doubles; the
// last is overwritten. With `firstForward`, residue[0][i] instead holds
// prime 0's residue of c[i] for i < coefficients, and residue[0] may be w
// itself (aligned for doubles; coefficients <= total / 2).
void recombine(Digit *w, std::uint32_t total, double *const residue[primeCount],
               std::uint32_t points, std::uint32_t coefficients, bool firstForward, MpLanes lanes);

// e[j][k], j < 5, for the `count` coefficients from `first` on (count at
// most 256): c[first + k] = sum e[j][k] 2^(32 j) with each e[j][k] below
// 2^51.01, c[i] as in recombine for i < coefficients and zero above. The
// residue arrays as recombine leaves them (position `points` a copy of
// position 0).
void garnerBlock(const double *const residue[primeCount], std::uint32_t points,
                 std::uint32_t coefficients, std::uint32_t first, std::uint32_t count,
                 double *const e[5], MpLanes lanes);

// Points of `bits` bits, 33 <= bits <= 64 (mp_ntt_long.cpp). loadPacked:
// a[0..points) = point i the bits bits * i .. bits * i + bits - 1 of u
// (udigits digits, zero above), reduced mod p. recombinePacked: w[0..total)
// = sum c[i] 2^(bits * i) over the c[i] of recombine, which sum must be
// below 2^(32 total); residue arrays as recombine's.
void loadPacked(double *a, const Plan &plan, const Digit *u, std::uint32_t udigits,
                std::uint32_t bits, const Field &f, MpLanes lanes);
void recombinePacked(Digit *w, std::uint32_t total, double *const residue[primeCount],
                     std::uint32_t points, std::uint32_t coefficients, std::uint32_t bits,
                     MpLanes lanes);

}  // namespace ntt

#endif
