// The lane builds of the loops on doubles, and which one runs. Part of the
// digit layer's internals (mp_internal.h); the cutoffs keep one table of
// values per build (arith/tune/mp_tune.h).
#ifndef PERMULEX_ARITH_LANES_MP_LANES_CHOICE_H
#define PERMULEX_ARITH_LANES_MP_LANES_CHOICE_H

// The builds of the loops on doubles (the transform, mpDoubleProduct): one
// double at a time (any processor), two doubles in SSE2 registers with the
// same operations (every x86 processor), and four doubles with FMA (x86
// with AVX2 and FMA). All give the same digits. The values index the
// tables of cutoffs.
enum MpLanes { mpLanesPortable = 0, mpLanesSse2 = 1, mpLanesAvx2 = 2 };

const int mpLanesCount = 3;

// The widest build the library may take, as an MpLanes value: AVX2 (what
// the processor has decides) but in the test, benchmark and calibration
// builds configured with CMake's PERMULEX_LANES, which run as on a
// processor without the wider builds.
#ifndef PERMULEX_WIDEST_LANES
#define PERMULEX_WIDEST_LANES 2
#endif

// Whether this processor runs the build `lanes` and it is within
// PERMULEX_WIDEST_LANES.
bool mpLanesAvailable(MpLanes lanes);

// The fastest build this processor runs: AVX2, else SSE2, else portable.
MpLanes mpBestLanes();

#endif
