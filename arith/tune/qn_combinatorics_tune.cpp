// The cutoff variables of the tuning builds (PERMULEX_TUNABLE), one per entry
// of qn_combinatorics_tune.h; empty in the shipped program, where they are constants.
#include "arith/tune/qn_combinatorics_tune.h"

PERMULEX_EVAL_TUNABLES(PERMULEX_DEFINE_TUNABLE)
