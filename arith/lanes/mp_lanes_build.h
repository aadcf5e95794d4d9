// Builds the loops of one file once per lane type (see
// arith/lanes/mp_lanes.h): with simd::PortableLanes in namespace
// portable, and on x86 with simd::Sse2Lanes in namespace sse2 and with
// simd::Avx2Lanes in namespace avx2, for AVX2 and FMA. Define
// PERMULEX_LANES_FILE as the file's name, then include this header; it may
// be included once per file of loops, so it has no include guard.
//
// PERMULEX_LANES_RUN(lanes, call) runs `call` (a function of the file's
// loops, with its arguments) in the build `lanes` names (an MpLanes
// value): the one place where a lane choice becomes a build. Off x86 every
// choice is the portable build.
#include "arith/digits/mp_internal.h"
#include "arith/lanes/mp_lanes.h"

namespace {
namespace portable {
typedef simd::PortableLanes L;
using ntt::Field;
#include PERMULEX_LANES_FILE
}  // namespace portable
}  // namespace

#if PERMULEX_LANES_X86
namespace {
namespace sse2 {
typedef simd::Sse2Lanes L;
using ntt::Field;
#include PERMULEX_LANES_FILE
}  // namespace sse2
}  // namespace

PERMULEX_AVX2_BEGIN
namespace {
namespace avx2 {
typedef simd::Avx2Lanes L;
using ntt::Field;
#include PERMULEX_LANES_FILE
}  // namespace avx2
}  // namespace
PERMULEX_AVX2_END

#define PERMULEX_LANES_RUN(lanes, call) \
  ((lanes) == mpLanesAvx2 ? avx2::call : (lanes) == mpLanesSse2 ? sse2::call : portable::call)
#else
#define PERMULEX_LANES_RUN(lanes, call) ((void)(lanes), portable::call)
#endif

#undef PERMULEX_LANES_FILE
