// Reciprocals by Newton's iteration (mpReciprocal, mpReciprocalEstimate)
// and Barrett's division by them (mpDivideByReciprocal) against GMP, with
// the division cutoffs forced low so that every halving runs at small sizes.
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/divisions.h"
#include "tests/support/test_support.h"
#include "tests/support/tunable_guard.h"

namespace {

using testing_support::DivisionResult;
using testing_support::expectGmpResult;
using testing_support::fillJunk;
using testing_support::makeRng;
using testing_support::randomDigits;
using testing_support::seedNote;
using testing_support::toMpz;

// Every test may lower the division's cutoffs (setDivisionCutoffs); the
// guard puts the measured values back.
class Reciprocal : public ::testing::Test {
 protected:
  testing_support::TunableGuard guard;
};

// mpReciprocal by Newton's iteration against GMP's floor(2^(64n) / v), at
// sizes from the exact base case through several halvings, for divisors
// normalised or not, with top digit 1, and of long runs of ones; and
// Barrett's division by it against GMP up to the largest dividend allowed.
TEST_F(Reciprocal, ReciprocalsAndBarrettDivisionMatchGmp) {
  SCOPED_TRACE(seedNote());
  std::mt19937 rng = makeRng(15);
  for (std::uint32_t cutoff : {1u, 2u, 5u, mpCutoffs().mpDivideBaseCutoff}) {
    testing_support::setDivisionCutoffs(cutoff);
    for (std::uint32_t n = 1; n <= 12 * cutoff + 20; n += 1 + n / 8) {
      for (int shape = 0; shape < 6; ++shape) {
        std::vector<Digit> v = randomDigits(rng, n);
        if (shape == 0)
          v[n - 1] |= 0x80000000u;  // normalised
        if (shape == 1)
          v[n - 1] = 1;
        if (shape == 2)
          v.assign(n, 0xffffffffu);
        // Powers of two, B^(n-1) and 2^31 B^(n-1): v divides 2^(64n), so
        // an estimate one below the reciprocal leaves 2^(64n) - x v = v
        // exactly, the case where the last correction steps up on t = v.
        if (shape == 4 || shape == 5) {
          v.assign(n, 0);
          v[n - 1] = shape == 4 ? 1u : 0x80000000u;
        }
        if (v[n - 1] == 0)
          v[n - 1] = 0x7fffu;
        std::vector<Digit> mu(n + 2);
        fillJunk(mu.data(), n + 2);
        mpReciprocal(mu.data(), v.data(), n);
        mpz_t zv, zmu, expected, zu, zq, zr;
        mpz_inits(zv, zmu, expected, zu, zq, zr, nullptr);
        toMpz(zv, v);
        toMpz(zmu, mu);
        mpz_set_ui(expected, 1);
        mpz_mul_2exp(expected, expected, 64 * n);
        mpz_fdiv_q(expected, expected, zv);
        EXPECT_EQ(mpz_cmp(zmu, expected), 0) << "n " << n << " shape " << shape;

        // The estimate stays within its few units.
        std::vector<Digit> estimate(n + 2);
        fillJunk(estimate.data(), n + 2);
        mpReciprocalEstimate(estimate.data(), v.data(), n);
        mpz_t zest;
        mpz_init(zest);
        toMpz(zest, estimate);
        mpz_sub(zest, zest, expected);
        EXPECT_LE(mpz_cmp_si(zest, 2), 0) << "n " << n;
        EXPECT_GE(mpz_cmp_si(zest, -8), 0) << "n " << n;
        mpz_clear(zest);

        // Barrett with the exact reciprocal, the estimate, and the
        // exact one moved as far up or down as the contract allows (the
        // corrections on both sides).
        std::vector<Digit> above = mu, below = mu;
        for (std::uint32_t step = 0; step < mpReciprocalMaxError; ++step) {
          for (Digit &d : above)
            if (++d != 0)
              break;
          for (Digit &d : below)
            if (d-- != 0)
              break;
        }
        const std::vector<Digit> *reciprocals[] = {&mu, &estimate, &above, &below};
        const std::vector<Digit> &use = *reciprocals[rng() % 4];

        // Dividends of every length up to 2n digits, and the largest,
        // 2^(64n) - 1.
        for (std::uint32_t uDigits :
             {n - 1, n, n + 1 + static_cast<std::uint32_t>(rng() % n), 2 * n}) {
          std::vector<Digit> u = randomDigits(rng, uDigits);
          if (uDigits == 2 * n && shape == 2)
            u.assign(2 * n, 0xffffffffu);
          DivisionResult got{0, std::vector<Digit>(uDigits ? uDigits : 1),
                             std::vector<Digit>(uDigits ? uDigits : 1)};
          fillJunk(got.q.data(), static_cast<std::uint32_t>(got.q.size()));
          fillJunk(got.r.data(), static_cast<std::uint32_t>(got.r.size()));
          got.status = mpDivideByReciprocal(got.q.data(), got.r.data(), u.data(), uDigits, v.data(),
                                            use.data(), n);
          expectGmpResult(got, u, v);
        }
        mpz_clears(zv, zmu, expected, zu, zq, zr, nullptr);
      }
    }
  }
}

// A reciprocal further off than mpReciprocalMaxError fails loudly in the
// checked builds instead of taking many slow corrections: 64 units above
// (qhat far too large) and 64 below (r far too large), on the largest
// dividend, where the error moves qhat the most.
void divideWithReciprocalOff(int direction) {
  const std::uint32_t n = 3;
  std::vector<Digit> v = {0x12345678u, 0x9abcdef0u, 0x80000001u};
  std::vector<Digit> mu(n + 2);
  mpReciprocal(mu.data(), v.data(), n);
  if (direction > 0)
    mpAddDigitInto(mu.data(), n + 2, 64);
  else
    mpSubtractDigitFrom(mu.data(), n + 2, 64);
  std::vector<Digit> u(2 * n, 0xffffffffu), q(2 * n), r(2 * n);
  mpDivideByReciprocal(q.data(), r.data(), u.data(), 2 * n, v.data(), mu.data(), n);
  std::_Exit(0);
}

TEST(ReciprocalDeathTest, AReciprocalBeyondTheContractFailsLoudly) {
#ifdef NDEBUG
  GTEST_SKIP() << "the bound is an assertion";
#else
  EXPECT_DEATH(divideWithReciprocalOff(1), "further above");
  EXPECT_DEATH(divideWithReciprocalOff(-1), "further below");
#endif
}

}  // namespace
