// The cutoff variables of the tuning builds (PERMULEX_TUNABLE): one per entry
// of mp_tune.h, holding the shipped value until a test or the calibration
// program changes it. The shipped program has none; there the list defines
// constants in the header and this file is empty.
#include "arith/tune/mp_tune.h"

PERMULEX_MP_TUNABLES(PERMULEX_DEFINE_TUNABLE)
