// Builds the loops of one file twice: with ntt::PortableLanes in namespace
// portable, and (on x86) with ntt::Avx2Lanes in namespace avx2, for AVX2
// and FMA (see arith/digits/mp_ntt_arith.h). Define PERMULEX_LANES_FILE as
// the file's name, then include this header; it may be included once per
// file of loops, so it has no include guard.
#include "arith/digits/mp_ntt_arith.h"

namespace {
namespace portable {
typedef ntt::PortableLanes L;
using ntt::Field;
#include PERMULEX_LANES_FILE
}  // namespace portable
}  // namespace

#if PERMULEX_NTT_X86
PERMULEX_NTT_AVX2_BEGIN
namespace {
namespace avx2 {
typedef ntt::Avx2Lanes L;
using ntt::Field;
#include PERMULEX_LANES_FILE
}  // namespace avx2
}  // namespace
PERMULEX_NTT_AVX2_END
#endif

#undef PERMULEX_LANES_FILE
