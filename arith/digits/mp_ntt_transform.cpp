// The transforms of the three-prime product: root tables, the forward and
// backward transforms and the pointwise products, each built twice from
// mp_ntt_transform.inc: with PortableLanes for any processor, and with
// Avx2Lanes (four doubles, FMA) for x86 processors that have AVX2 and FMA.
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

#include "arith/digits/mp_ntt.h"

#define PERMULEX_LANES_FILE "arith/digits/mp_ntt_transform.inc"
#include "arith/digits/mp_lanes_build.h"

// Each entry point runs the build the caller chose: mpNttBestLanes offers
// the AVX2 one only on x86 processors that have it.
#if PERMULEX_NTT_X86
#define NTT_RUN(lanes, call) ((lanes) == mpNttAvx2 ? avx2::call : portable::call)
#else
#define NTT_RUN(lanes, call) ((void)(lanes), portable::call)
#endif

void ntt::buildRoots(Roots *roots, const Plan &plan, const Field &f, MpNttLanes lanes) {
  // w_n from the compiler's table: of order 2^k, or 2^k times a cube root
  // of unity c (orders 2^k and 3 are coprime, so the product has order
  // 3 * 2^k); then w_n^m = c^(2^k), which is c or c^2.
  const PrimeRoots &table = rootsOf[f.index];
  std::uint32_t k = 0;
  while ((1u << k) < plan.m)
    ++k;
  double w = table.power2[k];
  if (plan.radix3) {
    w = balance(mulMod(w, table.cube, f), f);
    roots->cubeRoot = k % 2 == 0 ? table.cube : balance(mulMod(table.cube, table.cube, f), f);
  } else {
    roots->cubeRoot = 1;
  }
  roots->rootOfOrderN = w;
  double wm = plan.radix3 ? mulMod(mulMod(w, w, f), w, f) : w;  // of order m
  NTT_RUN(lanes, buildRootsFor(roots, plan, wm, f));
}

void ntt::loadResidues(double *a, const Plan &plan, const Digit *u, std::uint32_t udigits,
                       const Field &f, MpNttLanes lanes) {
  NTT_RUN(lanes, loadResiduesFor(a, plan, u, udigits, f));
}

void ntt::forward(double *a, const Plan &plan, const Roots &roots, const Field &f,
                  MpNttLanes lanes) {
  NTT_RUN(lanes, forwardFor(a, plan, roots, f));
}

void ntt::backward(double *a, const Plan &plan, const Roots &roots, const Field &f,
                   MpNttLanes lanes) {
  NTT_RUN(lanes, backwardFor(a, plan, roots, f));
}

void ntt::pointwise(double *a, const double *b, const Plan &plan, double scale, const Field &f,
                    MpNttLanes lanes) {
  NTT_RUN(lanes, pointwiseFor(a, b, plan, scale, f));
}
