// Scoped save and restore of every cutoff, for tests and fuzz targets that
// lower them. A TunableGuard saves the tables of arith/tune/mp_tune.h (one
// per lane build) when it is made and puts them back when it goes out of
// scope, so a test may set any cutoff it likes
// (mpCutoffs().name = value) and the next test sees the shipped values.
// Header-only, for the fuzz targets as well.
#ifndef PERMULEX_TESTS_SUPPORT_TUNABLE_GUARD_H
#define PERMULEX_TESTS_SUPPORT_TUNABLE_GUARD_H

#include <cstdint>

#include "arith/tune/mp_tune.h"

#ifndef PERMULEX_TUNABLE
#error "Tests lower cutoffs: build them with PERMULEX_TUNABLE (-DPERMULEX_TUNABLE=ON)."
#endif

namespace testing_support {

struct TunableGuard {
  MpCutoffs saved[mpLanesCount] = {mpCutoffTables[0], mpCutoffTables[1], mpCutoffTables[2]};

  TunableGuard() = default;
  TunableGuard(const TunableGuard &) = delete;
  TunableGuard &operator=(const TunableGuard &) = delete;
  ~TunableGuard() {
    for (int i = 0; i < mpLanesCount; ++i)
      mpCutoffTables[i] = saved[i];
  }
};

// The three cutoffs of the division set as one size c, the way a test
// lowers "the division's cutoff": the recursive division from divisor and
// quotient of c digits, its base case for blocks of up to c digits, and
// Newton's iteration for reciprocals longer than 2c digits (as shipped:
// 24, 24 and 48).
inline void setDivisionCutoffs(std::uint32_t c) {
  MpCutoffs &cutoffs = mpCutoffs();
  cutoffs.mpDivideRecursiveCutoff = c;
  cutoffs.mpDivideBaseCutoff = c;
  cutoffs.mpReciprocalBaseCutoff = 2 * (c != 0 ? c : 1);
}

}  // namespace testing_support

#endif
