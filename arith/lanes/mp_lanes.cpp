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

// The widest build that runs (the SSE2 lanes take about half the portable
// build's time: bench/results/2027-01-01-tuning-history.md).
MpLanes mpBestLanes() {
  if (mpLanesAvailable(mpLanesAvx2))
    return mpLanesAvx2;
  if (mpLanesAvailable(mpLanesSse2))
    return mpLanesSse2;
  return mpLanesPortable;
}
