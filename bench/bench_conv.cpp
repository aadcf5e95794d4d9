// Decimal conversion against GMP in one process: mpToDecimalText against
// mpz_get_str and mpFromDecimalText against mpz_set_str, on the same values
// of 20 to 10^7 decimal digits. GMP is the yardstick only; it is
// linked into this program and nowhere else.
//
//   taskset -c 6,7 build/bench/bench/bench_conv --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (one command line)
//
// pinned with taskset on a shared machine. The value of each size is a
// fixed pseudo-random decimal text; the printing rows print its value, the
// reading rows read its text. The "factorial" rows print n! (trailing zeros,
// the run of zeros the writer's exact check must catch).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "arith/digits/mp.h"

namespace {

std::string randomDecimal(std::uint32_t length) {
  std::mt19937 rng(0xdec1u + length);
  std::string text(length, '0');
  for (char &c : text)
    c = static_cast<char>('0' + rng() % 10);
  text[0] = '7';
  return text;
}

std::vector<Digit> digitsOf(const mpz_t z) {
  std::vector<Digit> a(mpz_sizeinbase(z, 2) / 32 + 1);
  size_t count = 0;
  mpz_export(a.data(), &count, -1, sizeof(Digit), 0, 0, z);
  return a;
}

void valueOfSize(mpz_t z, std::int64_t arg) {
  if (arg < 0)
    mpz_fac_ui(z, static_cast<unsigned long>(-arg));
  else
    mpz_set_str(z, randomDecimal(static_cast<std::uint32_t>(arg)).c_str(), 10);
}

void BM_print(benchmark::State &state) {
  mpz_t z;
  mpz_init(z);
  valueOfSize(z, state.range(0));
  std::vector<Digit> a = digitsOf(z);
  std::uint32_t n = static_cast<std::uint32_t>(a.size());
  // Sized from the digit count, as the program sizes its result line.
  std::vector<char> text(9 * n + 2 * n / 3 + 3);
  for (auto _ : state) {
    mpToDecimalText(a.data(), n, text.data(), static_cast<std::uint32_t>(text.size()));
    benchmark::DoNotOptimize(text.data());
  }
  mpz_clear(z);
}

void BM_print_gmp(benchmark::State &state) {
  mpz_t z;
  mpz_init(z);
  valueOfSize(z, state.range(0));
  std::vector<char> text(mpz_sizeinbase(z, 10) + 2);
  for (auto _ : state) {
    mpz_get_str(text.data(), 10, z);
    benchmark::DoNotOptimize(text.data());
  }
  mpz_clear(z);
}

void BM_read(benchmark::State &state) {
  std::string text = randomDecimal(static_cast<std::uint32_t>(state.range(0)));
  std::uint32_t n = static_cast<std::uint32_t>(text.size() / 9 + 2);
  std::vector<Digit> a(n);
  for (auto _ : state) {
    mpFromDecimalText(a.data(), n, text.c_str(), nullptr);
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_read_gmp(benchmark::State &state) {
  std::string text = randomDecimal(static_cast<std::uint32_t>(state.range(0)));
  mpz_t z;
  mpz_init(z);
  for (auto _ : state) {
    mpz_set_str(z, text.c_str(), 10);
    benchmark::DoNotOptimize(z);
  }
  mpz_clear(z);
}

void sizes(benchmark::internal::Benchmark *b) {
  for (std::int64_t n : {20, 50, 100, 200, 500, 1000, 2000, 10000, 100000, 1000000, 10000000})
    b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void printSizes(benchmark::internal::Benchmark *b) {
  sizes(b);
  for (std::int64_t n : {-100000, -1000000})
    b->Arg(n);  // n! by its negated argument
}

BENCHMARK(BM_print)->Apply(printSizes);
BENCHMARK(BM_print_gmp)->Apply(printSizes);
BENCHMARK(BM_read)->Apply(sizes);
BENCHMARK(BM_read_gmp)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
