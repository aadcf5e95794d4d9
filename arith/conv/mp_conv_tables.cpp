// The tables of the powers P(k) = 10^(9 * 2^k), k < 8, and their
// reciprocals (mp_conv_tables.h), as make_conv_tables.py writes them.
#include "arith/conv/mp_conv_tables.h"

#include "arith/digits/mp.h"

namespace conv {

#include "arith/conv/mp_conv_tables.inc"

bool atLeastTablePower(const Digit *x, std::uint32_t used, std::uint32_t k) {
  // P(k)'s low digits are zero, so x >= P(k) is floor(x / B^zeros) >= T.
  const TableLevel &level = kTableLevels[k];
  if (used != level.length)
    return used > level.length;
  return mpCompare(x + level.zeros, tablePower(k), level.powerLength) >= 0;
}

}  // namespace conv
