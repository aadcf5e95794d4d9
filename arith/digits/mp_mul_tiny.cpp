// The product of operands of at most mpTinyProductMaxDigits (4) digits, as
// the product chooser takes it below mpTinyProductCutoff (squares below
// mpTinySquareCutoff, u and v the same array): each size its own
// straight-line code, every column sum in a register, no lanes, no stores
// but the product's digits.
//
// u's digits are doubles (< 2^32), v's digits split into 16-bit halves,
// vl[j] = v[j] mod 2^16 and vh[j] = floor(v[j] / 2^16), so that
//   u * v = sum_k (L_k + 2^16 H_k) B^k,  B = 2^32,
//   L_k = sum_{i+j=k} u[i] vl[j],  H_k = sum_{i+j=k} u[i] vh[j].
// Exactness: a term is at most (2^32 - 1)(2^16 - 1) < 2^48 and a column
// has at most 4 of them, so L_k, H_k < 2^50 < 2^53: every product and sum is
// exact in a double, fused or not, in any order.
//
// Digits from the columns: for an integer 0 <= x < 2^52 the double x + 2^52
// has the exponent of 2^52 and x itself as its 52 mantissa bits, so its low
// 32 bits are x mod 2^32 and the next 20 are floor(x / 2^32) (split). With
// r_k = H_k mod 2^16 (the low bits of split's low half),
// 2^16 H_k = 2^16 r_k + q_k B with q_k = floor(H_k / 2^16) = (H_k - r_k) 2^-16
// < 2^34, exact (a difference of integers below 2^50 and a power of two). So
//   u * v = sum_k T_k B^k,  T_k = L_k + 2^16 r_k + q_{k-1}  (q_{-1} = 0),
// T_k < 2^50 + 2^32 + 2^34 < 2^51 for
// k < K = udigits + vdigits - 1, and T_K = q_{K-1}. With T_k = c_k B + t_k
// (split, c_k < 2^19) the digits are w_k = t_k + c_{k-1} + carry, carry
// 0 or 1, c_{k-1} + carry < 2^32; the top digit q_{K-1} + c_{K-1} + carry
// is below 2^32 (the product is below B^(K+1)), so q_{K-1} < 2^32 and
// converts to a Digit as it stands.
#include <bit>
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace {

static_assert(std::endian::native == std::endian::little,
              "split reads the low half of a double first");

struct Halves {
  std::uint32_t low;
  std::uint32_t high;
};

// x = high * 2^32 + low for an integer 0 <= x < 2^52 (see above).
inline Halves split(double x) {
  const Halves h = std::bit_cast<Halves>(x + 4503599627370496.0);
  return {h.low, h.high & 0xfffffu};
}

template <int M, int N>
void tinyProduct(Digit *w, const Digit *u, const Digit *v) {
  constexpr int K = M + N - 1;
  double ud[M], vl[N], vh[N];
  for (int i = 0; i < M; ++i)
    ud[i] = static_cast<double>(u[i]);
  for (int j = 0; j < N; ++j) {
    vl[j] = static_cast<double>(v[j] & 0xffffu);
    vh[j] = static_cast<double>(v[j] >> 16);
  }
  double low[K] = {}, high[K] = {};
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < N; ++j) {
      low[i + j] += ud[i] * vl[j];
      high[i + j] += ud[i] * vh[j];
    }
  }
  double t[K];
  double q = 0;
  for (int k = 0; k < K; ++k) {
    const double r = static_cast<double>(split(high[k]).low & 0xffffu);
    t[k] = low[k] + r * 65536.0 + q;
    q = (high[k] - r) * (1.0 / 65536.0);
  }
  Digit previous = 0, carry = 0;
  for (int k = 0; k < K; ++k) {
    const Halves d = split(t[k]);
    const Digit add = previous + carry;
    const Digit sum = d.low + add;
    carry = sum < add ? 1u : 0u;
    w[k] = sum;
    previous = d.high;
  }
  w[K] = static_cast<Digit>(q) + previous + carry;
}

}  // namespace

void mpTinyProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits) {
  assert(2 <= vdigits && vdigits <= udigits && udigits <= mpTinyProductMaxDigits);
  assert(mpDisjoint(w, udigits + vdigits, u, udigits) &&
         mpDisjoint(w, udigits + vdigits, v, vdigits));
  switch (udigits * 4 + vdigits) {
    case 2 * 4 + 2:
      tinyProduct<2, 2>(w, u, v);
      return;
    case 3 * 4 + 2:
      tinyProduct<3, 2>(w, u, v);
      return;
    case 3 * 4 + 3:
      tinyProduct<3, 3>(w, u, v);
      return;
    case 4 * 4 + 2:
      tinyProduct<4, 2>(w, u, v);
      return;
    case 4 * 4 + 3:
      tinyProduct<4, 3>(w, u, v);
      return;
    default:
      tinyProduct<4, 4>(w, u, v);
      return;
  }
}
