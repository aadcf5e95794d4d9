// The transforms of the three-prime product: root tables, the forward and
// backward transforms and the pointwise products, each built once per lane
// type from mp_ntt_transform.inc: with PortableLanes for any processor,
// with Sse2Lanes (two doubles) for every x86 processor, and with Avx2Lanes
// (four doubles, FMA) for x86 processors that have AVX2 and FMA.
// The arithmetic and its bounds are in mp_ntt_arith.h.
//
// A transform of n = 3m points starts with one radix-3 step that leaves
// three independent power-of-two transforms of length m; these run by
// decimation in frequency (natural order in, bit-reversed order out),
// recursively above a block size so that each half is finished while it is
// in cache. The backward transform runs the same steps backwards with
// decimation in time and the same roots: it is the transpose of the
// forward one, which for the pointwise products of two transforms gives
// n * c[(n - i) mod n] at position i. So the inverse needs no table of its
// own; the reading index is reversed and 1/n is folded into the pointwise
// products.
#include <cstdint>

#include "arith/ntt/mp_ntt.h"

#define PERMULEX_LANES_FILE "arith/ntt/mp_ntt_transform.inc"
#include "arith/lanes/mp_lanes_build.h"

// Each entry point runs the build the caller chose (one that mpLanesAvailable reports).

namespace {

// k for m = 2^k.
std::uint32_t log2Of(std::uint32_t m) {
  std::uint32_t k = 0;
  while ((1u << k) < m)
    ++k;
  return k;
}

}  // namespace

void ntt::planRoots(Roots *roots, const Plan &plan, const Field &f) {
  // The power-of-two transforms take w_m = power2[k] (m = 2^k) for every
  // plan, radix-3 or not. The compiler's table is made by squaring,
  // power2[k]^2 = power2[k-1], so roots[h + j] = w_m^((m/2h) j) =
  // power2[log2(2h)]^j and cubes[q + j] = power2[log2(4q)]^(3j) depend on
  // h and q only: the balanced table of any m is the first m (m/2) entries
  // of the table of any larger power of two, and one table serves every
  // shorter plan (MpNttTables, mp.h).
  //
  // A radix-3 plan (n = 3m) needs w_n with w_n^3 = w_m: w_n = power2[k]^e * c,
  // c the cube root of unity and 3e = 1 mod 2^k (e = (2^k + 1)/3 for odd k,
  // (2^(k+1) + 1)/3 for even k; e < 2^23, exact). Then w_n^3 =
  // power2[k]^(3e) c^3 = power2[k]; power2[k]^e has order 2^k (e is odd) and
  // c order 3, coprime, so w_n has order 3 * 2^k; and w_n^m = c^(2^k)
  // (power2[k]^(em) = 1), which is c for even k and c^2 for odd k.
  const PrimeRoots &table = rootsOf[f.index];
  const std::uint32_t k = log2Of(plan.m);
  const double wm = table.power2[k];
  roots->rootOfOrderN = wm;
  roots->cubeRoot = 1;
  if (plan.radix3) {
    const double e = ((k % 2 == 1 ? 1 : 2) * static_cast<double>(plan.m) + 1) / 3;
    roots->rootOfOrderN = balance(mulMod(powMod(wm, e, f), table.cube, f), f);
    roots->cubeRoot = k % 2 == 0 ? table.cube : balance(mulMod(table.cube, table.cube, f), f);
  }
}

// Of the tables of m points the transforms of m points read roots[h + j]
// for 2h <= m and j < h except the top level's second half (m/2 + j for
// j >= m/4) where log2(m) is even (the top stages are then radix-4, whose
// w^j and w^2j run to j < m/4), and cubes[q + j] except the top level
// (q = m/4) where log2(m) is odd (the top stage is radix-2). buildRoots
// reads that second half (the level below is made from the one above)
// before it writes the cubes, which read only roots[2q + j] and roots[q +
// j] for j < q, so with an even log2(m) the cubes can start at roots +
// 3m/4, on the second half; with an odd one they start at roots + m and
// stop at m/4. Either way 5m/4 doubles, for m >= 16 (below, roots[3], w_4,
// which every transform reads, lies in the top level's second half).
std::uint32_t ntt::ownRootsDoubles(const Plan &plan) {
  return plan.m < 16 ? plan.m + plan.m / 2 : plan.m + plan.m / 4;
}

void ntt::placeRoots(Roots *roots, const Plan &plan, double *table) {
  roots->roots = table;
  roots->cubes = table + (plan.m >= 16 && log2Of(plan.m) % 2 == 0 ? 3 * (plan.m / 4) : plan.m);
}

void ntt::buildRoots(Roots *roots, const Plan &plan, const Field &f, MpLanes lanes) {
  planRoots(roots, plan, f);
  const double wm = rootsOf[f.index].power2[log2Of(plan.m)];
  PERMULEX_LANES_RUN(lanes, buildRootsFor(roots, plan, wm, f));
}

void ntt::loadResidues(double *a, const Plan &plan, const Digit *u, std::uint32_t udigits,
                       const Field &f, MpLanes lanes) {
  PERMULEX_LANES_RUN(lanes, loadResiduesFor(a, plan, u, udigits, f));
}

void ntt::forward(double *a, const Plan &plan, const Roots &roots, const Field &f, MpLanes lanes) {
  PERMULEX_LANES_RUN(lanes, forwardFor(a, plan, roots, f));
}

void ntt::backward(double *a, const Plan &plan, const Roots &roots, const Field &f, MpLanes lanes) {
  PERMULEX_LANES_RUN(lanes, backwardFor(a, plan, roots, f));
}

void ntt::pointwise(double *a, const double *b, const Plan &plan, double scale, const Field &f,
                    MpLanes lanes) {
  PERMULEX_LANES_RUN(lanes, pointwiseFor(a, b, plan, scale, f));
}

void ntt::convolve(double *a, const double *b, const Plan &plan, const Roots &roots, double scale,
                   const Field &f, MpLanes lanes) {
  PERMULEX_LANES_RUN(lanes, convolveFor(a, b, plan, roots, scale, f));
}
