// Division against GMP in one process: qnDivide (the object division the
// evaluator's `/` and `%` call) against mpz_tdiv_qr on the same random
// operands. Range 0 is the dividend's and range 1 the divisor's length in
// decimal digits. Before timing, each row checks its quotient and remainder
// against GMP's and stops the program on a difference. GMP is linked into
// this program only, as the yardstick.
//
//   bench/division_ratios          (pinned, interleaved, medians; a table)
//   taskset -c 3 build/bench/bench/bench_division --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true   (one command line)
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/object/qn.h"
#include "bench/bench_operands.h"

namespace {

// log2(10) / 32 digits per decimal digit, rounded up.
std::uint32_t digitsOfDecimal(std::int64_t decimal) {
  return static_cast<std::uint32_t>(static_cast<double>(decimal) * 0.10381025296523008 + 1);
}

std::vector<Digit> randomOperand(std::uint32_t n, std::uint32_t salt) {
  return bench_support::randomOperand(n, salt, 0xd1f0000u);
}

struct Operands {
  std::vector<Digit> u, v;
};

Operands operands(const benchmark::State &state) {
  Operands p;
  p.u = randomOperand(digitsOfDecimal(state.range(0)), 1);
  p.v = randomOperand(digitsOfDecimal(state.range(1)), 2);
  return p;
}

void toGmp(mpz_t z, const std::vector<Digit> &a) {
  mpz_import(z, a.size(), -1, sizeof(Digit), 0, 0, a.data());
}

void toGmp(mpz_t z, const QnInt *a) {
  mpz_import(z, a->ndigits, -1, sizeof(Digit), 0, 0, a->digits);
}

QnInt *object(const std::vector<Digit> &a) {
  QnInt *x = qnNew();
  qn_resize(x, static_cast<std::uint32_t>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    x->digits[i] = a[i];
  x->ndigits = static_cast<std::uint32_t>(a.size());
  return x;
}

void BM_qnDivideVsGmp(benchmark::State &state) {
  Operands p = operands(state);
  QnInt *u = object(p.u);
  QnInt *v = object(p.v);
  QnInt *q = qnNew();
  QnInt *r = qnNew();
  qnDivide(q, r, u, v);
  mpz_t a, b, gq, gr, oq, orem;
  mpz_inits(a, b, gq, gr, oq, orem, nullptr);
  toGmp(a, p.u);
  toGmp(b, p.v);
  mpz_tdiv_qr(gq, gr, a, b);
  toGmp(oq, q);
  toGmp(orem, r);
  if (mpz_cmp(gq, oq) != 0 || mpz_cmp(gr, orem) != 0) {
    std::fprintf(stderr, "qnDivide differs from mpz_tdiv_qr at %lld / %lld\n",
                 static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)));
    std::exit(1);
  }
  mpz_clears(a, b, gq, gr, oq, orem, nullptr);
  for (auto _ : state) {
    qnDivide(q, r, u, v);
    benchmark::DoNotOptimize(q->digits);
    benchmark::ClobberMemory();
  }
  qnFree(&r);
  qnFree(&q);
  qnFree(&v);
  qnFree(&u);
}

void BM_gmpDivideVsGmp(benchmark::State &state) {
  Operands p = operands(state);
  mpz_t a, b, q, r;
  mpz_inits(a, b, q, r, nullptr);
  toGmp(a, p.u);
  toGmp(b, p.v);
  mpz_tdiv_qr(q, r, a, b);
  for (auto _ : state) {
    mpz_tdiv_qr(q, r, a, b);
    benchmark::DoNotOptimize(q->_mp_d);
    benchmark::ClobberMemory();
  }
  mpz_clears(a, b, q, r, nullptr);
}

// The shapes of the division targets: 2n / n, and long dividends by
// shorter divisors.
void divisionShapes(benchmark::internal::Benchmark *b) {
  for (std::int64_t n : {100, 1000, 10000, 100000, 1000000, 10000000})
    b->Args({2 * n, n});
  b->Args({1000000, 1000});
  b->Args({1000000, 10000});
  b->Args({1000000, 100000});
  b->Args({1000000, 900000});
  b->Args({3000000, 1000000});
  b->Args({10000000, 5000000});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_qnDivideVsGmp)->Apply(divisionShapes);
BENCHMARK(BM_gmpDivideVsGmp)->Apply(divisionShapes);

}  // namespace

BENCHMARK_MAIN();
