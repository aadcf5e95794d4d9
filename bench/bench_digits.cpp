// Timings of the digit-layer operations that dominate large calculations,
// at operand sizes from 10 to 100,000 Digits (32-bit words; 100,000 Digits are
// about 963,000 decimal digits). The quadratic operations take tens of seconds
// at the largest size; filter with --benchmark_filter to skip them.
//
// Operands are fixed pseudo-random values, so runs are comparable.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gmp.h>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/ntt/mp_ntt.h"
#include "arith/object/qn.h"
#include "bench/bench_operands.h"

namespace {

using bench_support::randomOperand;

// A decimal text of the same magnitude as an n-Digit number.
std::string randomDecimal(std::uint32_t n) {
  std::mt19937 rng(0xdec0000u + n);
  std::uint32_t length = static_cast<std::uint32_t>(n * 9.6329598612473982);
  if (length == 0)
    length = 1;
  std::string text(length, '0');
  for (auto &c : text)
    c = static_cast<char>('0' + rng() % 10);
  text[0] = '7';
  return text;
}

void sizes(benchmark::internal::Benchmark *b) {
  for (std::int64_t n : {10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000})
    b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void reportDigits(benchmark::State &state, std::uint32_t n) {
  state.counters["digits"] = n;
  state.SetComplexityN(n);
}

void BM_mpMultiply(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), v = randomOperand(n, 2), w(2 * n);
  for (auto _ : state) {
    mpMultiply(w.data(), u.data(), v.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpMultiply)->Apply(sizes);

// The schoolbook product on doubles (the base case where lanes on doubles
// exist), up to its largest size; against BM_mpMultiply.
void BM_mpDoubleProduct(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), v = randomOperand(n, 2), w(2 * n);
  for (auto _ : state) {
    mpDoubleProduct(w.data(), u.data(), n, v.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
void BM_mpDoubleSquare(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), w(2 * n);
  for (auto _ : state) {
    mpDoubleSquare(w.data(), u.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpDoubleSquare)->Arg(11)->Arg(32)->Arg(48)->Arg(64)->Arg(80)->Arg(104)->Arg(256);

BENCHMARK(BM_mpDoubleProduct)
    ->Arg(4)
    ->Arg(8)
    ->Arg(11)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Arg(48)
    ->Arg(64)
    ->Arg(104)
    ->Arg(128)
    ->Arg(256);

// The transform product alone, near its cutoff and above.
void BM_mpNttProduct(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), v = randomOperand(n, 2), w(2 * n);
  for (auto _ : state) {
    mpNttProduct(w.data(), u.data(), n, v.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpNttProduct)->Arg(64)->Arg(128)->Arg(192)->Arg(256)->Arg(384)->Arg(512)->Arg(1039);

// The lane builds of the loops on doubles, forced (what processors without
// AVX2 and FMA, or without x86, run), on this processor: the first argument
// is the MpLanes value (0 portable, 1 SSE2, 2 AVX2), the second the size
// of both operands; a build the processor does not run is skipped.
typedef void LaneProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits, MpLanes lanes);

void timeLanes(benchmark::State &state, LaneProduct *product) {
  MpLanes lanes = static_cast<MpLanes>(state.range(0));
  std::uint32_t n = static_cast<std::uint32_t>(state.range(1));
  if (!mpLanesAvailable(lanes)) {
    state.SkipWithError("this processor does not run the build");
    return;
  }
  std::vector<Digit> u = randomOperand(n, 1), v = randomOperand(n, 2), w(2 * n);
  for (auto _ : state) {
    product(w.data(), u.data(), n, v.data(), n, lanes);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}

void laneSizes(benchmark::internal::Benchmark *b, std::vector<std::int64_t> ns) {
  b->ArgNames({"lanes", "n"})->ArgsProduct({{mpLanesPortable, mpLanesSse2, mpLanesAvx2}, ns});
}

// The transform in one build, with roots of its own.
void nttProductInBuild(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                       std::uint32_t vdigits, MpLanes lanes) {
  mpNttProductWithLanes(w, u, udigits, v, vdigits, lanes, nullptr);
}

void BM_mpNttProductLanes(benchmark::State &state) {
  timeLanes(state, nttProductInBuild);
}
// 10^4, 10^5 and 10^6 decimal digits, and a small transform.
BENCHMARK(BM_mpNttProductLanes)->Apply([](benchmark::internal::Benchmark *b) {
  laneSizes(b, {128, 1039, 10382, 103811});
});

// The pieces of the transform product for one prime, in each build
// (range 0 the MpLanes value, range 1 log2 of the points): the forward
// transform, the backward one, and the sweep (ntt::convolve: forward,
// pointwise and backward at once). Counter `butterflies` per second:
// points/2 * log2(points) per transform.
enum TransformPiece { pieceForward, pieceBackward, pieceSweep };

void timeTransformPiece(benchmark::State &state, TransformPiece piece) {
  const MpLanes lanes = static_cast<MpLanes>(state.range(0));
  if (!mpLanesAvailable(lanes)) {
    state.SkipWithError("build not available on this processor");
    return;
  }
  const std::uint32_t log2m = static_cast<std::uint32_t>(state.range(1));
  const std::uint32_t m = 1u << log2m;
  const ntt::Plan plan{m, m, false};
  const ntt::Field f = ntt::field(ntt::primes[0]);
  std::vector<double> roots(m), cubes(m / 2), a(m), b(m);
  ntt::Roots r{roots.data(), cubes.data(), 0, 0};
  ntt::buildRoots(&r, plan, f, lanes);
  std::vector<Digit> u = randomOperand(2 * m, 31);
  ntt::loadResidues(a.data(), plan, u.data(), 2 * m, f, lanes);
  ntt::loadResidues(b.data(), plan, u.data(), 2 * m, f, lanes);
  ntt::forward(b.data(), plan, r, f, lanes);
  for (auto _ : state) {
    // Each keeps the residues in (-p, p), so the loop may run on them.
    if (piece == pieceForward)
      ntt::forward(a.data(), plan, r, f, lanes);
    else if (piece == pieceBackward)
      ntt::backward(a.data(), plan, r, f, lanes);
    else
      ntt::convolve(a.data(), b.data(), plan, r, 1.0, f, lanes);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  state.counters["butterflies"] =
      benchmark::Counter(static_cast<double>(m / 2) * log2m * (piece == pieceSweep ? 2 : 1),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void transformSizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"lanes", "log2"})
      ->ArgsProduct({{mpLanesPortable, mpLanesSse2, mpLanesAvx2}, {10, 14, 17, 20}});
  b->Unit(benchmark::kMicrosecond);
}

void BM_nttForward(benchmark::State &state) {
  timeTransformPiece(state, pieceForward);
}
BENCHMARK(BM_nttForward)->Apply(transformSizes);

void BM_nttBackward(benchmark::State &state) {
  timeTransformPiece(state, pieceBackward);
}
BENCHMARK(BM_nttBackward)->Apply(transformSizes);

void BM_nttSweep(benchmark::State &state) {
  timeTransformPiece(state, pieceSweep);
}
BENCHMARK(BM_nttSweep)->Apply(transformSizes);

// The schoolbook on doubles in each build, against BM_mpMultiply at the
// same sizes.
void BM_mpDoubleProductLanes(benchmark::State &state) {
  timeLanes(state, mpDoubleProductWithLanes);
}
BENCHMARK(BM_mpDoubleProductLanes)->Apply([](benchmark::internal::Benchmark *b) {
  laneSizes(b, {4, 8, 16, 32, 64, 128, 256});
});

// The size-chosen product (Karatsuba, Toom-3, the transform above their cutoffs).
void BM_mpProduct(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), v = randomOperand(n, 2), w(2 * n);
  for (auto _ : state) {
    mpProduct(w.data(), u.data(), n, v.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpProduct)->Apply(sizes);

void BM_mpProductSquare(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 1), w(2 * n);
  for (auto _ : state) {
    mpProduct(w.data(), u.data(), n, u.data(), n);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpProductSquare)->Apply(sizes);

// The object-level product the evaluator calls: it picks the fastest digit
// product available for the size.
void BM_qnMultiply(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> a = randomOperand(n, 3), b = randomOperand(n, 4);
  QnInt *u = qnNew(), *v = qnNew(), *w = qnNew();
  qn_resize(u, n);
  qn_resize(v, n);
  mpCopy(u->digits, a.data(), n);
  mpCopy(v->digits, b.data(), n);
  u->ndigits = n;
  v->ndigits = n;
  for (auto _ : state) {
    qnMultiply(w, u, v);
    benchmark::DoNotOptimize(w->digits);
    benchmark::ClobberMemory();
  }
  qnFree(&w);
  qnFree(&v);
  qnFree(&u);
  reportDigits(state, n);
}
BENCHMARK(BM_qnMultiply)->Arg(3)->Apply(sizes);

// GMP's mpz_mul on the same operands into a result it keeps, the peer of
// BM_qnMultiply (3 Digits: the objects of 20 decimal digits).
void BM_gmp_qnMultiply(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> a = randomOperand(n, 3), b = randomOperand(n, 4);
  mpz_t u, v, w;
  mpz_inits(u, v, w, nullptr);
  mpz_import(u, n, -1, sizeof(Digit), 0, 0, a.data());
  mpz_import(v, n, -1, sizeof(Digit), 0, 0, b.data());
  for (auto _ : state) {
    mpz_mul(w, u, v);
    benchmark::DoNotOptimize(w->_mp_d);
    benchmark::ClobberMemory();
  }
  mpz_clears(u, v, w, nullptr);
  reportDigits(state, n);
}
BENCHMARK(BM_gmp_qnMultiply)->Arg(3)->Apply(sizes);

// A 2n-Digit dividend by an n-Digit divisor: the balanced division.
void BM_mpDivide(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(2 * n, 5), v = randomOperand(n, 6);
  std::vector<Digit> q(2 * n), r(2 * n);
  for (auto _ : state) {
    mpDivide(q.data(), r.data(), u.data(), 2 * n, v.data(), n);
    benchmark::DoNotOptimize(q.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpDivide)->Apply(sizes);

void BM_mpDivideRecursive(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(2 * n, 5), v = randomOperand(n, 6);
  std::vector<Digit> q(2 * n), r(2 * n);
  for (auto _ : state) {
    mpDivideRecursive(q.data(), r.data(), u.data(), 2 * n, v.data(), n);
    benchmark::DoNotOptimize(q.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpDivideRecursive)->Apply(sizes);

// Division by one Digit, as the binomial loop and the schoolbook conversion use it.
void BM_mpDivideDigit(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 7), q(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpDivideDigit(q.data(), u.data(), 1000000000u, n));
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpDivideDigit)->Apply(sizes);

void BM_mpMultiplyDigit(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 8), w(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpMultiplyDigit(w.data(), u.data(), 999999937u, n));
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpMultiplyDigit)->Apply(sizes);

void BM_mpToDecimalText(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> a = randomOperand(n, 9);
  std::uint32_t length = mpToDecimalText(a.data(), n, nullptr, 0);
  std::vector<char> text(length + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpToDecimalText(a.data(), n, text.data(), length + 1));
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
  state.counters["decimal"] = length;
}
BENCHMARK(BM_mpToDecimalText)->Apply(sizes);

void BM_mpFromDecimalText(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::string text = randomDecimal(n);
  std::uint32_t room = static_cast<std::uint32_t>(text.size() / 8 + 1);
  std::vector<Digit> a(room);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpFromDecimalText(a.data(), room, text.c_str(), nullptr));
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
  state.counters["decimal"] = static_cast<double>(text.size());
}
BENCHMARK(BM_mpFromDecimalText)->Apply(sizes);

void BM_mpAdd(benchmark::State &state) {
  std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  std::vector<Digit> u = randomOperand(n, 10), v = randomOperand(n, 11), w(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mpAdd(w.data(), u.data(), v.data(), n));
    benchmark::ClobberMemory();
  }
  reportDigits(state, n);
}
BENCHMARK(BM_mpAdd)->Apply(sizes);

// Products against GMP's mpz_mul on the same operands, in one process: the
// yardstick of the transform and of the base cases. Sizes in decimal digits
// (range 0); range 1 is the kind: 0 two operands, 1 a square, 2 an
// operand of range(0) digits by one of 10^4 digits. Report medians:
//   taskset -c 2 build/bench/bench/bench_digits --benchmark_filter=VsGmp
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// (one command line).
std::uint32_t digitsOfDecimal(std::int64_t decimal) {
  // log2(10) / 32 digits per decimal digit, rounded up.
  return static_cast<std::uint32_t>(static_cast<double>(decimal) * 0.10381025296523008 + 1);
}

struct ProductOperands {
  std::vector<Digit> u, v;
  bool square;
};

ProductOperands productOperands(const benchmark::State &state) {
  ProductOperands p;
  std::uint32_t n = digitsOfDecimal(state.range(0));
  p.square = state.range(1) == 1;
  p.u = randomOperand(n, 21);
  std::uint32_t m = state.range(1) == 2 ? digitsOfDecimal(10000) : n;
  p.v = p.square ? p.u : randomOperand(m, 22);
  return p;
}

void BM_mpProductVsGmp(benchmark::State &state) {
  ProductOperands p = productOperands(state);
  std::uint32_t nu = static_cast<std::uint32_t>(p.u.size());
  std::uint32_t nv = static_cast<std::uint32_t>(p.v.size());
  const Digit *v = p.square ? p.u.data() : p.v.data();
  std::vector<Digit> w(nu + nv);
  for (auto _ : state) {
    mpProduct(w.data(), p.u.data(), nu, v, nv);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  reportDigits(state, nu);
}

void BM_gmpProductVsGmp(benchmark::State &state) {
  ProductOperands p = productOperands(state);
  mpz_t a, b, c;
  mpz_inits(a, b, c, nullptr);
  mpz_import(a, p.u.size(), -1, sizeof(Digit), 0, 0, p.u.data());
  mpz_import(b, p.v.size(), -1, sizeof(Digit), 0, 0, p.v.data());
  mpz_realloc2(c, 32 * (p.u.size() + p.v.size()) + 64);
  for (auto _ : state) {
    if (p.square) {
      mpz_mul(c, a, a);
    } else {
      mpz_mul(c, a, b);
    }
    benchmark::DoNotOptimize(c->_mp_d);
    benchmark::ClobberMemory();
  }
  mpz_clears(a, b, c, nullptr);
  reportDigits(state, static_cast<std::uint32_t>(p.u.size()));
}

void productSizes(benchmark::internal::Benchmark *b) {
  for (std::int64_t kind : {0, 1}) {
    for (std::int64_t d : {100, 1000, 10000, 100000, 1000000, 10000000})
      b->Args({d, kind});
  }
  b->Args({1000000, 2});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_mpProductVsGmp)->Apply(productSizes);
BENCHMARK(BM_gmpProductVsGmp)->Apply(productSizes);

// Products of the shapes real expressions have, against mpz_mul on the
// same operands: range(0) by range(1) decimal digits (range(1) = 0: the
// square of range(0)), a long operand by short ones and squares and
// products of a few hundred digits. bench/shapes prints the ratios.
void BM_productShape(benchmark::State &state) {
  std::uint32_t nu = digitsOfDecimal(state.range(0));
  bool square = state.range(1) == 0;
  std::uint32_t nv = square ? nu : digitsOfDecimal(state.range(1));
  std::vector<Digit> u = randomOperand(nu, 41), v = randomOperand(nv, 42), w(nu + nv);
  for (auto _ : state) {
    mpProduct(w.data(), u.data(), nu, square ? u.data() : v.data(), nv);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
}

void BM_gmp_productShape(benchmark::State &state) {
  std::uint32_t nu = digitsOfDecimal(state.range(0));
  bool square = state.range(1) == 0;
  std::uint32_t nv = square ? nu : digitsOfDecimal(state.range(1));
  std::vector<Digit> u = randomOperand(nu, 41), v = randomOperand(nv, 42);
  mpz_t a, b, c;
  mpz_inits(a, b, c, nullptr);
  mpz_import(a, nu, -1, sizeof(Digit), 0, 0, u.data());
  mpz_import(b, nv, -1, sizeof(Digit), 0, 0, v.data());
  mpz_realloc2(c, 32 * (nu + nv) + 64);
  for (auto _ : state) {
    mpz_mul(c, a, square ? a : b);
    benchmark::DoNotOptimize(c->_mp_d);
    benchmark::ClobberMemory();
  }
  mpz_clears(a, b, c, nullptr);
}

void productShapeArgs(benchmark::internal::Benchmark *b) {
  for (std::int64_t v : {10, 20, 50, 100, 200, 500, 1000, 1500, 2000, 3000, 5000})
    b->Args({200000, v});
  for (std::int64_t n : {156, 200, 250, 300, 377}) {
    b->Args({n, 0});
    b->Args({n, n});
  }
  for (std::int64_t n : {100, 1000, 10000}) {
    b->Args({n, 0});
    b->Args({n, n});
  }
}
BENCHMARK(BM_productShape)->Apply(productShapeArgs);
BENCHMARK(BM_gmp_productShape)->Apply(productShapeArgs);

// Products above 2^22 digits in all, where the transform takes fewer bits a
// point (4*10^7 decimal digits: just above 2^22 points of 63 bits, wrapped;
// 10^8: 62 bits; 4*10^8: 61 bits), one iteration each:
//   bench/product_ratios --filter='VsGmpHuge' --repetitions 3
void hugeProductSizes(benchmark::internal::Benchmark *b) {
  for (std::int64_t d : {20000000, 40000000, 100000000, 400000000})
    b->Args({d, 0});
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_mpProductVsGmp)->Name("BM_mpProductVsGmpHuge")->Apply(hugeProductSizes);
BENCHMARK(BM_gmpProductVsGmp)->Name("BM_gmpProductVsGmpHuge")->Apply(hugeProductSizes);

}  // namespace

BENCHMARK_MAIN();
