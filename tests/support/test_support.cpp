/*
 * Supplies the tests with reproducible random operands and with GMP as the independent view of a
 * digit array's value. The seed read from the environment feeds each generator made here, and the
 * generators drive the digit and operand builders. Digit arrays go into GMP integers for the
 * reference arithmetic, then come back as a fixed number of digits or as decimal text for
 * comparison.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

std::uint32_t testSeed() {
  const char *text = std::getenv("PERMULEX_SEED");
  if (text != nullptr && *text != '\0') {
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
  }
  return 20261222u;
}

std::string seedNote() {
  return "random seed " + std::to_string(testSeed()) + " (set PERMULEX_SEED to replay)";
}

// Unset, empty, zero or non-numeric text gives 1, so a bad setting cannot reduce the case count to
// nothing.
std::uint32_t testScale() {
  const char *text = std::getenv("PERMULEX_TEST_SCALE");
  if (text != nullptr && *text != '\0') {
    unsigned long scale = std::strtoul(text, nullptr, 10);
    if (scale >= 1)
      return static_cast<std::uint32_t>(scale);
  }
  return 1;
}

std::mt19937 makeRng(std::uint32_t salt) {
  // The salt gives tests separate sequences under one seed; the same seed and salt repeat the same
  // sequence.
  std::seed_seq seq{testSeed(), salt};
  return std::mt19937(seq);
}

Digit randomDigit(std::mt19937 &rng) {
  static const Digit special[] = {0u,          1u,          2u,          0x7fffffffu, 0x80000000u,
                                  0x80000001u, 0xfffffffeu, 0xffffffffu, 0xffffu,     0x10000u};
  if (rng() % 2 == 0)
    return special[rng() % (sizeof special / sizeof special[0])];
  return static_cast<Digit>(rng());
}

std::vector<Digit> randomDigits(std::mt19937 &rng, std::uint32_t n) {
  std::vector<Digit> a(n);
  switch (rng() % 5) {
    case 0:
      for (auto &d : a)
        d = static_cast<Digit>(rng());
      break;
    case 1:
      for (auto &d : a)
        d = randomDigit(rng);
      break;
    case 2: {  // long runs of 0 and 1 bits
      bool bit = rng() % 2;
      std::uint32_t left = 0;
      // Bit i goes to digit i / 32, so bit 37 is bit 5 of digit 1. Runs last 1 to 97 bits and can
      // therefore cover whole digits and cross their boundaries.
      for (std::uint32_t i = 0; i < 32 * n; ++i) {
        if (left == 0) {
          bit = !bit;
          left = 1 + rng() % 97;
        }
        --left;
        if (bit)
          a[i / 32] |= Digit{1} << (i % 32);
      }
      break;
    }
    case 3:  // high zero digits inside the count
      for (std::uint32_t i = 0; i < n; ++i)
        a[i] = (i < n / 2) ? static_cast<Digit>(rng()) : 0;
      break;
    default:  // all ones, or all ones but a few digits
      for (auto &d : a)
        d = (rng() % 8 == 0) ? static_cast<Digit>(rng()) : 0xffffffffu;
      break;
  }
  return a;
}

std::vector<Digit> randomOperand(std::mt19937 &rng, std::uint32_t n) {
  // About one operand in eight has a single low digit under zero high digits, a shape full-width
  // random data hardly ever gives.
  if (n > 0 && rng() % 8 == 0) {
    static const Digit whole[] = {0u, 1u, 0x80000000u, 0xffffffffu};
    std::vector<Digit> a(n, 0);
    a[0] = whole[rng() % 4];
    return a;
  }
  return randomDigits(rng, n);
}

void fillJunk(Digit *a, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i)
    a[i] = 0xdeadbeefu ^ (i * 0x9e3779b9u);
}

void reportCases(const char *operation, std::uint64_t cases) {
  std::printf("[ cases    ] %s: %llu random cases\n", operation,
              static_cast<unsigned long long>(cases));
}

void toMpz(mpz_t z, const Digit *a, std::uint32_t n) {
  mpz_import(z, n, -1, sizeof(Digit), 0, 0, a);
}

void toMpz(mpz_t z, const std::vector<Digit> &a) {
  toMpz(z, a.data(), static_cast<std::uint32_t>(a.size()));
}

std::vector<Digit> fromMpz(const mpz_t z, std::uint32_t n) {
  std::vector<Digit> out(n ? n : 1, 0);
  mpz_t low;
  mpz_init(low);
  // The floor remainder lies in [0, 2^(32n)) even for negative z, so the digits are z modulo
  // 2^(32n): z = -1 with n = 2 gives two digits of 0xffffffff.
  mpz_fdiv_r_2exp(low, z, 32u * n);
  size_t count = 0;
  std::vector<Digit> tmp((mpz_sizeinbase(low, 2) + 31) / 32 + 1, 0);
  mpz_export(tmp.data(), &count, -1, sizeof(Digit), 0, 0, low);
  for (size_t i = 0; i < count && i < n; ++i)
    out[i] = tmp[i];
  mpz_clear(low);
  out.resize(n);
  return out;
}

std::string mpzDecimal(const mpz_t z) {
  // Two extra characters leave room for a minus sign and the terminating NUL; the size estimate
  // can be one too high, so the string is then cut at the NUL.
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, z);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

std::string decimalOf(const Digit *a, std::uint32_t n) {
  Mpz value;
  toMpz(value.z, a, n);
  return mpzDecimal(value.z);
}

std::string decimalOf(const QnInt *q) {
  return decimalOf(q->digits, q->ndigits);
}

std::string factorialDecimal(unsigned long n) {
  Mpz value;
  mpz_fac_ui(value.z, n);
  return mpzDecimal(value.z);
}

QnInt *newJunkObject(std::uint32_t ndigits) {
  QnInt *q = qnNew();
  // Resizing comes first because fillJunk writes all ndigits digits. The caller releases the
  // object with qnFree.
  qn_resize(q, ndigits);
  fillJunk(q->digits, ndigits);
  q->ndigits = ndigits;
  return q;
}

}  // namespace testing_support
