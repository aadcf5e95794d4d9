// Timings of the combinatorial functions as the evaluator calls them
// (computation only; printing is measured by BM_mpToDecimalText and by
// bench/peers).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "arith/object/qn.h"
#include "eval/eval.h"

namespace {

void BM_calcFactorial(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(calcFactorial(result, n));
    benchmark::ClobberMemory();
  }
  state.counters["digits"] = result->ndigits;
  qnFree(&result);
}
BENCHMARK(BM_calcFactorial)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// binomial(n, n/2): the widest coefficient for its n.
void BM_calcBinomial(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  int k = static_cast<int>(state.range(1));
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(calcBinomial(result, n, k));
    benchmark::ClobberMemory();
  }
  state.counters["digits"] = result->ndigits;
  qnFree(&result);
}
BENCHMARK(BM_calcBinomial)
    ->Args({100, 50})
    ->Args({1000, 500})
    ->Args({10000, 5000})
    ->Args({100000, 50000})
    ->Unit(benchmark::kMillisecond);

void BM_calcPermutations(benchmark::State &state) {
  int n = static_cast<int>(state.range(0));
  int k = static_cast<int>(state.range(1));
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(calcPermutations(result, n, k));
    benchmark::ClobberMemory();
  }
  state.counters["digits"] = result->ndigits;
  qnFree(&result);
}
BENCHMARK(BM_calcPermutations)
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
