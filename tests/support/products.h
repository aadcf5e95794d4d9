// Helpers of the product tests (test_mul_*.cpp, test_ntt.cpp): the
// schoolbook and GMP references, a guarded run of a product into a
// junk-filled array, and the lane builds this processor runs.
#ifndef PERMULEX_TESTS_SUPPORT_PRODUCTS_H
#define PERMULEX_TESTS_SUPPORT_PRODUCTS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "tests/support/test_support.h"

namespace testing_support {

const Digit guardDigit = 0x5a5a5a5au;

// u * v by mpMultiply over max(udigits, vdigits) digits, cut to
// udigits + vdigits digits after checking that the rest is zero.
inline std::vector<Digit> schoolbook(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  std::uint32_t n = static_cast<std::uint32_t>(u.size() > v.size() ? u.size() : v.size());
  std::vector<Digit> a(u), b(v), w(2 * n + 1);
  a.resize(n);
  b.resize(n);
  mpMultiply(w.data(), a.data(), b.data(), n);
  std::size_t total = u.size() + v.size();
  for (std::size_t i = total; i < 2 * n; ++i)
    EXPECT_EQ(w[i], 0u);
  w.resize(total);
  return w;
}

// Runs `multiply` into a junk-filled w with a guard digit above it.
template <typename Multiply>
inline std::vector<Digit> guarded(std::size_t total, Multiply multiply) {
  std::vector<Digit> w(total + 1);
  testing_support::fillJunk(w.data(), static_cast<std::uint32_t>(total));
  w[total] = guardDigit;
  multiply(w.data());
  EXPECT_EQ(w[total], guardDigit) << "written past the product";
  w.resize(total);
  return w;
}

inline std::vector<Digit> product(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  return guarded(u.size() + v.size(), [&](Digit *w) {
    mpProduct(w, u.data(), static_cast<std::uint32_t>(u.size()), v.data(),
              static_cast<std::uint32_t>(v.size()));
  });
}

inline std::vector<Digit> square(const std::vector<Digit> &u) {
  return guarded(2 * u.size(), [&](Digit *w) {
    mpProduct(w, u.data(), static_cast<std::uint32_t>(u.size()), u.data(),
              static_cast<std::uint32_t>(u.size()));
  });
}

// u * v by GMP, as udigits + vdigits digits.
inline std::vector<Digit> gmpProduct(const std::vector<Digit> &u, const std::vector<Digit> &v) {
  mpz_t a, b, c;
  mpz_inits(a, b, c, nullptr);
  testing_support::toMpz(a, u);
  testing_support::toMpz(b, v);
  mpz_mul(c, a, b);
  std::vector<Digit> w =
      testing_support::fromMpz(c, static_cast<std::uint32_t>(u.size() + v.size()));
  mpz_clears(a, b, c, nullptr);
  return w;
}

// The builds of the loops on doubles, with their names.
struct LaneBuild {
  MpLanes lanes;
  const char *name;
};
inline const LaneBuild everyLaneBuild[] = {
    {mpLanesPortable, "portable"}, {mpLanesSse2, "SSE2"}, {mpLanesAvx2, "AVX2"}};

// Those this processor runs: the portable one always, SSE2 on x86, AVX2
// where it exists.
inline std::vector<LaneBuild> laneBuilds() {
  std::vector<LaneBuild> builds;
  for (const LaneBuild &build : everyLaneBuild) {
    if (mpLanesAvailable(build.lanes))
      builds.push_back(build);
  }
  return builds;
}

}  // namespace testing_support

#endif
