// The tables of cutoffs as variables in the tuning builds (PERMULEX_TUNABLE),
// holding the shipped values until a test or the calibration program changes
// them. The shipped program has none; there the tables are constants in the
// header and this file is empty.
#include "arith/tune/mp_tune.h"

#ifdef PERMULEX_TUNABLE
MpCutoffTable mpCutoffTables[mpLanesCount] = {mpCutoffsPortable, mpCutoffsSse2, mpCutoffsAvx2};
#endif
