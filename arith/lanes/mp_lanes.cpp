// Which lane builds this processor runs, and the one the digit layer takes.
#include "arith/lanes/mp_lanes.h"
#include "arith/digits/mp_internal.h"

bool mpLanesAvailable(MpLanes lanes) {
  if (lanes > static_cast<MpLanes>(PERMULEX_WIDEST_LANES))
    return false;
  switch (lanes) {
    case mpLanesPortable:
      return true;
    case mpLanesSse2:
      return PERMULEX_LANES_X86 != 0;
    case mpLanesAvx2:
#if PERMULEX_LANES_X86
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
  }
  return false;
}

// Two SSE2 lanes take about half the portable build's time for the same
// digits (bench_digits, BM_mpNttProductLanes, taskset -c 8,9, AMD EPYC,
// g++ 12 -O3: 0.58, 0.55 and 0.48 of it at 10^4, 10^5 and 10^6 decimal
// digits), so they replace it wherever they run; the portable build stays
// for other processors and as the reference of the tests.
MpLanes mpBestLanes() {
  if (mpLanesAvailable(mpLanesAvx2))
    return mpLanesAvx2;
  if (mpLanesAvailable(mpLanesSse2))
    return mpLanesSse2;
  return mpLanesPortable;
}
