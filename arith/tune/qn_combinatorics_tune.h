// The size cutoffs of the combinatorial functions, each listed once, by the
// mechanism of the digit layer's list (arith/tune/mp_tune.h): constants
// in the shipped program, variables (qn_combinatorics_tune.cpp) in the test, sanitizer,
// fuzz and calibration builds. Each entry's comment gives its unit and the
// command that measures it (taskset -c 1 build/calibrate/bench/calibrate
// <name>, after cmake --workflow --preset calibrate).
#ifndef PERMULEX_ARITH_TUNE_QN_COMBINATORICS_TUNE_H
#define PERMULEX_ARITH_TUNE_QN_COMBINATORICS_TUNE_H

#include "arith/tune/mp_tune.h"

// clang-format off
#define PERMULEX_EVAL_TUNABLES(X)                                                                  \
  /* Unit: k. calcPermutations takes permutationsByTree from k on.            */                   \
  /* calibrate permutationsTreeCutoff                                         */                   \
  X(permutationsTreeCutoff, 16)                                                                    \
  /* Unit: the smaller s of k and n - k. qnBinomial takes binomialByPrimes    */                   \
  /* or binomialByQuotient from s on, binomialBySteps below: at n = 10^6    */                   \
  /* the steps 0.19-0.46 us to 9 (0.43-0.85 of the quotient's time), level  */                   \
  /* at 10, behind from 11. calibrate binomialFastCutoff                     */                   \
  X(binomialFastCutoff, 10)                                                                        \
  /* Unit: n. The largest n whose primes binomialByPrimes sieves (n/16 bytes  */                   \
  /* of sieve) whatever the shape; a memory bound, not a timing.              */                   \
  X(binomialSieveLimit, 1u << 27)                                                                  \
  /* Unit: n / s. Above binomialSieveLimit, binomialByPrimes still takes the  */                   \
  /* shapes up to this ratio, whose results (at least n/4 bits) are at least  */                   \
  /* half the sieve: the quotient path's division of about 63 by 58 million   */                   \
  /* digits made binomial(1.35*10^8, 6.75*10^7) take over a minute, where     */                   \
  /* binomial(1.34*10^8, 6.7*10^7) took 2.9 s by its primes.                  */                   \
  X(binomialWideRatio, 16)                                                                         \
  /* Unit: n / s. Up to this ratio binomialByPrimes, above it                 */                   \
  /* binomialByQuotient. calibrate binomialPrimesRatio                        */                   \
  X(binomialPrimesRatio, 400)                                                                      \
  /* Unit: n. The largest n whose primes permutationsByPrimes sieves; a      */                   \
  /* memory bound, as binomialSieveLimit.                                     */                   \
  X(permutationsSieveLimit, 1u << 27)                                                           \
  /* Unit: k^2 / n. permutationsByPrimes where floor(n/k) * this <= k       */                   \
  /* (0: always; values of 2^16 and more: never),                            */                    \
  /* else permutationsByTree. calibrate permutationsPrimesScale;              */                   \
  /* bench_combinatorics BM_permutationsTree, BM_permutationsPrimes           */                   \
  X(permutationsPrimesScale, 128)                                                                  \
  /* Unit: n. qnFactorial takes factorialBySwing from n on (factorialByTable  */                   \
  /* below): the table 0.012-0.015 us to 98 against the swing's 0.47-1.1,    */                   \
  /* its running product ahead to 166, level at 189, the swing ahead from   */                   \
  /* 216. calibrate factorialSwingCutoff; bench_combinatorics                */                   \
  /* BM_factorialTable, BM_factorialSwing                                     */                   \
  X(factorialSwingCutoff, 189)                                                                     \
  /* Unit: digits of x * (x * s), a halving's product. From this size it is   */                   \
  /* made by mpProductLean (a peak-memory bound, not a timing: about half the */                   \
  /* transform memory in about the same time; bench/results combinatorics).   */                   \
  /* From 2^17 rather than 2^18, /usr/bin/time -f %M build/release/permulex   */                   \
  /* -q 'factorial(N)*0': 300000 5.2 MB (6.8), 500000 7.2 (10.1), 10^6 13.6   */                   \
  /* (16.3), 2*10^6 and 10^7 unchanged; factorial(10^6) 110 ms either way.    */                   \
  X(factorialLeanDigits, 1u << 17)
// clang-format on

PERMULEX_EVAL_TUNABLES(PERMULEX_DECLARE_TUNABLE)

#endif
