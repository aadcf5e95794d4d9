// Scoped save and restore of every cutoff, for tests and fuzz targets that
// lower them. A TunableGuard saves all the tunables of arith/tune/mp_tune.h
// and arith/tune/qn_combinatorics_tune.h when it is made and puts every one back when it goes
// out of scope, so a test may set any cutoff it likes and the next test
// sees the shipped values. Header-only, for the fuzz targets as well.
#ifndef PERMULEX_TESTS_SUPPORT_TUNABLE_GUARD_H
#define PERMULEX_TESTS_SUPPORT_TUNABLE_GUARD_H

#include <cstdint>

#include "arith/tune/mp_tune.h"
#include "arith/tune/qn_combinatorics_tune.h"

#ifndef PERMULEX_TUNABLE
#error "Tests lower cutoffs: build them with PERMULEX_TUNABLE (-DPERMULEX_TUNABLE=ON)."
#endif

namespace testing_support {

struct TunableGuard {
#define PERMULEX_SAVE_TUNABLE(name, value) std::uint32_t name##Saved = name;
  PERMULEX_MP_TUNABLES(PERMULEX_SAVE_TUNABLE)
  PERMULEX_EVAL_TUNABLES(PERMULEX_SAVE_TUNABLE)
#undef PERMULEX_SAVE_TUNABLE

  TunableGuard() = default;
  TunableGuard(const TunableGuard &) = delete;
  TunableGuard &operator=(const TunableGuard &) = delete;
  ~TunableGuard() {
#define PERMULEX_RESTORE_TUNABLE(name, value) name = name##Saved;
    PERMULEX_MP_TUNABLES(PERMULEX_RESTORE_TUNABLE)
    PERMULEX_EVAL_TUNABLES(PERMULEX_RESTORE_TUNABLE)
#undef PERMULEX_RESTORE_TUNABLE
  }
};

// The three cutoffs of the division set as one size c, the way a test
// lowers "the division's cutoff": the recursive division from divisor and
// quotient of c digits, its base case for blocks of up to c digits, and
// Newton's iteration for reciprocals longer than 2c digits (as shipped:
// 24, 24 and 48).
inline void setDivisionCutoffs(std::uint32_t c) {
  mpDivideRecursiveCutoff = c;
  mpDivideBaseCutoff = c;
  mpReciprocalBaseCutoff = 2 * (c != 0 ? c : 1);
}

}  // namespace testing_support

#endif
