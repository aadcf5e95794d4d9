// Shared helpers for the test programs: seeded randomness, GMP as the oracle,
// and digit arrays with the shapes that find carry and borrow faults.
#ifndef PERMULEX_TESTS_SUPPORT_TEST_SUPPORT_H
#define PERMULEX_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/object/qn.h"

namespace testing_support {

// The seed of every random test: PERMULEX_SEED from the environment, else a
// fixed default. Tests print it (SCOPED_TRACE(seedNote())) so a failure can be
// replayed with the same seed.
std::uint32_t testSeed();
std::string seedNote();

// Multiplier for the number of random cases: PERMULEX_TEST_SCALE (default 1),
// for long runs by hand.
std::uint32_t testScale();

// A generator seeded from testSeed() mixed with a per-test salt.
std::mt19937 makeRng(std::uint32_t salt);

// A random digit: half the time one of 0, 1, 2^31, 2^32-1 (and their
// neighbours), otherwise uniform.
Digit randomDigit(std::mt19937 &rng);

// n digits; the shape is chosen at random among uniform digits, biased
// digits, long runs of 0 and 1 bits, and a value with high zero digits.
std::vector<Digit> randomDigits(std::mt19937 &rng, std::uint32_t n);

// An n-digit operand for the digit-layer tests: a whole value of 0, 1, 2^31
// or 2^32 - 1 now and then, otherwise one of the shapes of randomDigits.
std::vector<Digit> randomOperand(std::mt19937 &rng, std::uint32_t n);

// Fills with a recognisable junk pattern, so an output never written shows.
void fillJunk(Digit *a, std::uint32_t n);

// Prints "[ cases    ] <operation>: <cases> random cases", so that a run
// shows how much each random test compared.
void reportCases(const char *operation, std::uint64_t cases);

// An mpz_t that is initialised and cleared with its scope, for tests that
// keep several. Not copyable: the copy would clear the same limbs twice.
struct Mpz {
  mpz_t z;
  Mpz() {
    mpz_init(z);
  }
  ~Mpz() {
    mpz_clear(z);
  }
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
};

// GMP conversions.
void toMpz(mpz_t z, const Digit *a, std::uint32_t n);
void toMpz(mpz_t z, const std::vector<Digit> &a);
// The low n digits of z (z mod 2^(32n)).
std::vector<Digit> fromMpz(const mpz_t z, std::uint32_t n);
std::string mpzDecimal(const mpz_t z);
// Decimal texts through GMP: of the n-digit value a, of an object's value
// (its count of digits), and of n!.
std::string decimalOf(const Digit *a, std::uint32_t n);
std::string decimalOf(const QnInt *q);
std::string factorialDecimal(unsigned long n);

// A new object holding a junk value over ndigits digits, as a caller's result
// object may: a function that does not overwrite its result cannot pass.
QnInt *newJunkObject(std::uint32_t ndigits);

}  // namespace testing_support

#endif
