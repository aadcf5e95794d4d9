// Operands of the benchmark programs: fixed pseudo-random digits, so that runs
// of one program are comparable and two programs can time the same values.
#ifndef PERMULEX_BENCH_BENCH_OPERANDS_H
#define PERMULEX_BENCH_BENCH_OPERANDS_H

#include <cstdint>
#include <random>
#include <vector>

#include "arith/digits/mp.h"

namespace bench_support {

// n digits drawn from a generator seeded by (seed, salt, n), the top digit
// made nonzero, so that the value has exactly n significant digits.
inline std::vector<Digit> randomOperand(std::uint32_t n, std::uint32_t salt,
                                        std::uint32_t seed = 0x5eed0000u) {
  std::mt19937 rng(seed + salt * 7919u + n);
  std::vector<Digit> a(n);
  for (auto &d : a)
    d = static_cast<Digit>(rng());
  if (n > 0 && a[n - 1] == 0)
    a[n - 1] = 1;
  return a;
}

}  // namespace bench_support

#endif
