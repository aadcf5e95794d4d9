// Peak memory of one division or one product, ours or GMP's, for
// /usr/bin/time:
//
//   /usr/bin/time -f %M build/bench/bench/division_peak qnDivide 10000000 5000000
//   /usr/bin/time -f %M build/bench/bench/division_peak mpz_tdiv_qr 10000000 5000000
//   /usr/bin/time -f %M build/bench/bench/division_peak qnMultiply 10000000 10000000
//   /usr/bin/time -f %M build/bench/bench/division_peak mpz_mul 10000000 10000000
//
// Both make the same random operands of the given decimal lengths (as
// Digits, as bench_division does), divide (or multiply) once and print the
// quotient's (product's) bit length, so the two runs hold the same
// operands and results. GMP is linked into this program only, as the
// yardstick.
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "arith/digits/mp.h"
#include "arith/object/qn.h"

namespace {

std::uint32_t digitsOfDecimal(long decimal) {
  return static_cast<std::uint32_t>(static_cast<double>(decimal) * 0.10381025296523008 + 1);
}

// Fills n digits, top digit non-zero.
void randomFill(Digit *a, std::uint32_t n, std::uint32_t salt) {
  std::mt19937 rng(0xd1f0000u + salt * 7919u + n);
  for (std::uint32_t i = 0; i < n; ++i)
    a[i] = static_cast<Digit>(rng());
  if (a[n - 1] == 0)
    a[n - 1] = 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: division_peak qnDivide|mpz_tdiv_qr|qnMultiply|mpz_mul DIGITS DIGITS\n");
    return 2;
  }
  const std::uint32_t ud = digitsOfDecimal(std::atol(argv[2]));
  const std::uint32_t vd = digitsOfDecimal(std::atol(argv[3]));
  const bool multiply =
      std::strcmp(argv[1], "qnMultiply") == 0 || std::strcmp(argv[1], "mpz_mul") == 0;
  if (std::strcmp(argv[1], "qnDivide") == 0 || std::strcmp(argv[1], "qnMultiply") == 0) {
    QnInt *u = qnNew(), *v = qnNew(), *q = qnNew(), *r = qnNew();
    qn_resize(u, ud);
    qn_resize(v, vd);
    randomFill(u->digits, ud, 1);
    randomFill(v->digits, vd, 2);
    u->ndigits = ud;
    v->ndigits = vd;
    if (multiply)
      qnMultiply(q, u, v);
    else
      qnDivide(q, r, u, v);
    std::printf("%u\n", mpBitLength(q->digits, q->ndigits));
    qnFree(&r);
    qnFree(&q);
    qnFree(&v);
    qnFree(&u);
    return 0;
  }
  mpz_t u, v, q, r;
  mpz_inits(u, v, q, r, nullptr);
  // Filled in place as ours are, with no second copy of the operands.
  // (On a little-endian machine with 64-bit limbs, digit i is the low or
  // high half of limb i / 2.)
  Digit *ul = reinterpret_cast<Digit *>(mpz_limbs_write(u, (ud + 1) / 2));
  Digit *vl = reinterpret_cast<Digit *>(mpz_limbs_write(v, (vd + 1) / 2));
  randomFill(ul, ud, 1);
  randomFill(vl, vd, 2);
  if (ud % 2 != 0)
    ul[ud] = 0;
  if (vd % 2 != 0)
    vl[vd] = 0;
  mpz_limbs_finish(u, (ud + 1) / 2);
  mpz_limbs_finish(v, (vd + 1) / 2);
  if (multiply)
    mpz_mul(q, u, v);
  else
    mpz_tdiv_qr(q, r, u, v);
  std::printf("%lu\n", static_cast<unsigned long>(mpz_sizeinbase(q, 2)));
  mpz_clears(u, v, q, r, nullptr);
  return 0;
}
