// Timings of the combinatorial functions as the evaluator calls them
// (computation only; printing is measured by BM_mpToDecimalText and by
// bench/peers), each beside GMP doing the same work in the same process:
// mpz_fac_ui, mpz_bin_uiui, and for permutations a balanced product tree of
// mpz_mul over n - k + 1 .. n (GMP has no function of its own for it).
// GMP is linked into this program only, as a yardstick.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>

#include "arith/combinatorics/qn_combinatorics.h"
#include "arith/object/qn.h"
#include "eval/eval.h"
#include "tests/support/gmp_range.h"

namespace {

void ours(benchmark::State &state, int (*function)(QnInt *, int, int)) {
  int n = static_cast<int>(state.range(0));
  int k = static_cast<int>(state.range(1));
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(result, n, k));
    benchmark::ClobberMemory();
  }
  state.counters["digits"] = result->ndigits;
  qnFree(&result);
}

int factorialOf(QnInt *result, int n, int) {
  return calcFactorial(result, n);
}

void BM_factorial(benchmark::State &state) {
  ours(state, factorialOf);
}
void BM_binomial(benchmark::State &state) {
  ours(state, calcBinomial);
}
void BM_permutations(benchmark::State &state) {
  ours(state, calcPermutations);
}

// The factorial paths on their own: the table and its running product, and
// the swing, on each side of qnFactorial's cutoff between them
// (factorialSwingCutoff); the range product is the reference.
void BM_factorialTable(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    factorialByTable(result, static_cast<std::uint32_t>(state.range(0)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

void BM_factorialRange(benchmark::State &state) {
  QnInt *result = qnNew();
  QnInt *top = qnNew();
  QnInt *bottom = qnNew();
  qnSetDigit(top, static_cast<Digit>(state.range(0)));
  for (auto _ : state) {
    productRange(result, top, bottom);
    benchmark::ClobberMemory();
  }
  qnFree(&bottom);
  qnFree(&top);
  qnFree(&result);
}

void BM_factorialSwing(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    factorialBySwing(result, static_cast<int>(state.range(0)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

// The two fast permutation paths on their own, for the ratio n / k between
// them (permutationsPrimesScale).
void BM_permutationsTree(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    permutationsByTree(result, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

void BM_permutationsPrimes(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    permutationsByPrimes(result, static_cast<int>(state.range(0)),
                         static_cast<int>(state.range(1)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

void BM_gmp_factorial(benchmark::State &state) {
  mpz_t z;
  mpz_init(z);
  for (auto _ : state) {
    mpz_fac_ui(z, static_cast<unsigned long>(state.range(0)));
    benchmark::ClobberMemory();
  }
  mpz_clear(z);
}

void BM_gmp_binomial(benchmark::State &state) {
  mpz_t z;
  mpz_init(z);
  for (auto _ : state) {
    mpz_bin_uiui(z, static_cast<unsigned long>(state.range(0)),
                 static_cast<unsigned long>(state.range(1)));
    benchmark::ClobberMemory();
  }
  mpz_clear(z);
}

void BM_gmp_permutations(benchmark::State &state) {
  mpz_t z;
  mpz_init(z);
  unsigned long n = static_cast<unsigned long>(state.range(0));
  unsigned long k = static_cast<unsigned long>(state.range(1));
  for (auto _ : state) {
    testing_support::gmpRangeProduct(z, n - k, n);
    benchmark::ClobberMemory();
  }
  mpz_clear(z);
}

// The workloads of the targets, and small n where the running products and
// the factorial's range product stay.
#define FACTORIAL_ARGS     \
  Args({10, 0})            \
      ->Args({20, 0})      \
      ->Args({50, 0})      \
      ->Args({100, 0})     \
      ->Args({200, 0})     \
      ->Args({300, 0})     \
      ->Args({500, 0})     \
      ->Args({1000, 0})    \
      ->Args({10000, 0})   \
      ->Args({100000, 0})  \
      ->Args({1000000, 0}) \
      ->Args({10000000, 0})
#define BINOMIAL_ARGS            \
  Args({100, 50})                \
      ->Args({1000, 500})        \
      ->Args({10000, 5000})      \
      ->Args({100000, 50000})    \
      ->Args({1000000, 500000})  \
      ->Args({2000000, 1000000}) \
      ->Args({1000000, 1000})    \
      ->Args({1000000, 100})     \
      ->Args({100000, 1000})     \
      ->Args({100000, 10})       \
      ->Args({1000, 10})         \
      ->Args({10000000, 100000})
#define PERMUTATIONS_ARGS       \
  Args({1000, 100})             \
      ->Args({10000, 1000})     \
      ->Args({100000, 10000})   \
      ->Args({1000000, 100000}) \
      ->Args({10000000, 1000000})

#define FACTORIAL_CUTOFF_ARGS \
  Arg(2)                      \
      ->Arg(5)                \
      ->Arg(10)               \
      ->Arg(20)               \
      ->Arg(50)               \
      ->Arg(100)              \
      ->Arg(150)              \
      ->Arg(200)              \
      ->Arg(300)              \
      ->Arg(400)              \
      ->Arg(600)              \
      ->Arg(800)              \
      ->Arg(1200)             \
      ->Arg(2000)
BENCHMARK(BM_factorialTable)->FACTORIAL_CUTOFF_ARGS;
BENCHMARK(BM_factorialRange)->FACTORIAL_CUTOFF_ARGS;
BENCHMARK(BM_factorialSwing)->FACTORIAL_CUTOFF_ARGS;

// n = 10^4, 10^6, 10^7 with n / k = 2, 8, 32, 128, 512.
void ratioArgs(benchmark::internal::Benchmark *b) {
  for (int n : {10000, 1000000, 10000000}) {
    for (int ratio : {2, 8, 32, 128, 512})
      b->Args({n, n / ratio});
  }
}
BENCHMARK(BM_permutationsTree)->Apply(ratioArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_permutationsPrimes)->Apply(ratioArgs)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_factorial)->FACTORIAL_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gmp_factorial)->FACTORIAL_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_binomial)->BINOMIAL_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gmp_binomial)->BINOMIAL_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_permutations)->PERMUTATIONS_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gmp_permutations)->PERMUTATIONS_ARGS->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
