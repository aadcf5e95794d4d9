// The library keeps no state, so distinct objects may be worked on from
// distinct threads at once. This runs products, divisions, conversions both
// ways and the combinatorial functions on several threads at the same time,
// each result checked against GMP; the tsan preset runs it under
// ThreadSanitizer, which reports any access to shared memory that is not
// ordered between the threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arith/object/qn.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Mpz;

QnInt *objectOf(const std::vector<Digit> &digits) {
  QnInt *b = qnNew();
  const std::uint32_t count = static_cast<std::uint32_t>(digits.size());
  qn_resize(b, count);
  for (std::uint32_t i = 0; i < count; ++i)
    b->digits[i] = digits[i];
  b->ndigits = count;
  return b;
}

bool equalsMpz(const QnInt *x, const mpz_t expected) {
  Mpz got;
  testing_support::toMpz(got.z, x->digits, x->ndigits);
  return mpz_cmp(got.z, expected) == 0;
}

// One thread's work: a round of each kind of operation at sizes that take
// the size-chosen methods (products on the transform, recursive division,
// the divide-and-conquer conversions, the prime-power combinatorics).
// Returns the number of results that differ from GMP's.
int work(std::uint32_t salt, int rounds) {
  std::mt19937 rng = testing_support::makeRng(salt);
  int wrong = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::uint32_t n = 1500 + rng() % 1500;
    std::vector<Digit> ud = testing_support::randomOperand(rng, 2 * n);
    std::vector<Digit> vd = testing_support::randomOperand(rng, n);
    vd.back() |= 1;  // a non-zero divisor
    QnInt *u = objectOf(ud);
    QnInt *v = objectOf(vd);
    Mpz gu, gv, expected, remainder;
    testing_support::toMpz(gu.z, ud);
    testing_support::toMpz(gv.z, vd);

    QnInt *w = qnNew();
    qnMultiply(w, u, v);
    mpz_mul(expected.z, gu.z, gv.z);
    wrong += !equalsMpz(w, expected.z);

    QnInt *q = qnNew();
    QnInt *r = qnNew();
    qnDivide(q, r, u, v);
    mpz_tdiv_qr(expected.z, remainder.z, gu.z, gv.z);
    wrong += !equalsMpz(q, expected.z) || !equalsMpz(r, remainder.z);

    char *text = qnToDecimalString(w, nullptr);
    mpz_mul(expected.z, gu.z, gv.z);
    wrong += testing_support::mpzDecimal(expected.z) != text;
    QnInt *back = qnNew();
    wrong += qnFromDecimalText(back, text) != 0 || qnCompare(back, w) != 0;
    qnFreeDecimalString(text);

    const std::uint32_t big = 20000 + rng() % 20000;
    const std::uint32_t k = rng() % big;
    qnFactorial(w, big / 4);
    mpz_fac_ui(expected.z, big / 4);
    wrong += !equalsMpz(w, expected.z);
    qnBinomial(w, big, k);
    mpz_bin_uiui(expected.z, big, k);
    wrong += !equalsMpz(w, expected.z);
    qnPermutations(w, big, k % 3000);
    mpz_bin_uiui(expected.z, big, k % 3000);
    mpz_fac_ui(remainder.z, k % 3000);
    mpz_mul(expected.z, expected.z, remainder.z);
    wrong += !equalsMpz(w, expected.z);

    for (QnInt *x : {u, v, w, q, r, back})
      qnFree(&x);
  }
  return wrong;
}

TEST(Threads, OperationsOnDistinctObjectsRunAtOnce) {
  SCOPED_TRACE(testing_support::seedNote());
  const int threads = 4;
#ifdef PERMULEX_SANITIZED
  const int rounds = 2;
#else
  const int rounds = 6;
#endif
  std::vector<int> wrong(threads, -1);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&wrong, t, rounds] {
      wrong[t] = work(300 + t, rounds);
    });
  for (std::thread &thread : pool)
    thread.join();
  for (int t = 0; t < threads; ++t)
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
