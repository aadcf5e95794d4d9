// The library's combinatorial entries as another program calls them, beside
// what a C++ programmer would otherwise use in the same process: GMP's own
// functions through gmpxx (mpz_bin_uiui, mpz_fac_ui) and, where Boost's
// headers are installed, the running product of a Boost.Multiprecision
// cpp_int (multiply by n - k + i, divide by i). Computation only; each
// result goes into one object (one mpz_class, one cpp_int) kept across the
// iterations, as a program computing many values would keep it.
//   cmake --preset bench && cmake --build --preset bench
//   taskset -c 1 build/bench/bench/bench_library --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// (one command line).
// GMP and Boost are linked into this program only, as yardsticks.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <cstdint>

#include "arith/object/qn.h"

#if __has_include(<boost/multiprecision/cpp_int.hpp>)
#include <boost/multiprecision/cpp_int.hpp>
#define PERMULEX_BENCH_BOOST 1
#endif

namespace {

std::uint32_t argument(const benchmark::State &state, int i) {
  return static_cast<std::uint32_t>(state.range(i));
}

void BM_qnBinomial(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qnBinomial(result, argument(state, 0), argument(state, 1)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

void BM_gmpxx_bin_uiui(benchmark::State &state) {
  mpz_class result;
  for (auto _ : state) {
    mpz_bin_uiui(result.get_mpz_t(), argument(state, 0), argument(state, 1));
    benchmark::ClobberMemory();
  }
}

void BM_qnFactorial(benchmark::State &state) {
  QnInt *result = qnNew();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qnFactorial(result, argument(state, 0)));
    benchmark::ClobberMemory();
  }
  qnFree(&result);
}

void BM_gmpxx_fac_ui(benchmark::State &state) {
  mpz_class result;
  for (auto _ : state) {
    mpz_fac_ui(result.get_mpz_t(), argument(state, 0));
    benchmark::ClobberMemory();
  }
}

#ifdef PERMULEX_BENCH_BOOST
void BM_boost_cpp_int_loop(benchmark::State &state) {
  const std::uint32_t n = argument(state, 0);
  const std::uint32_t k = argument(state, 1);
  boost::multiprecision::cpp_int result;
  for (auto _ : state) {
    result = 1;
    for (std::uint32_t i = 1; i <= k; ++i) {
      result *= n - k + i;
      result /= i;
    }
    benchmark::ClobberMemory();
  }
}
#endif

// The binomials of the library's targets, and one each side of them.
void binomials(benchmark::internal::Benchmark *b) {
  b->Args({100000, 50000})->Args({1000000, 10000})->Args({1000000, 500000})->Args({10000, 5000});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_qnBinomial)->Apply(binomials);
BENCHMARK(BM_gmpxx_bin_uiui)->Apply(binomials);
#ifdef PERMULEX_BENCH_BOOST
BENCHMARK(BM_boost_cpp_int_loop)
    ->Args({100000, 50000})
    ->Args({1000000, 10000})
    ->Args({10000, 5000})
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_qnFactorial)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gmpxx_fac_ui)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
