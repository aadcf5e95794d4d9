// Multiplication by number-theoretic transforms over three primes.
//
// The digits of u and v are the coefficients of two polynomials in B = 2^32;
// their product's coefficients c[i] = sum u[j]*v[i-j] are below
// min(udigits, vdigits) * (2^32 - 1)^2 < 2^23 * 2^64 = 2^87 (the transform
// takes udigits + vdigits <= 3*2^22), which is less than the product of the
// three primes
//   p0 = 105*2^23 + 1, p1 = 219*2^22 + 1, p2 = 225*2^22 + 1   (about 2^89.3),
// so each c[i] is recovered exactly from its three residues by the Chinese
// remainder theorem (Garner's form) and the c[i] are then added up with
// their carries. Each p - 1 is a multiple of 3*2^22, so each prime has roots
// of unity of the orders 2^j and 3*2^j for j <= 22: the transform length N
// is the least of these at or above udigits + vdigits.
//
// Per prime: u's digits reduced mod p and transformed in place, the same for
// v, the pointwise products, and the transposed transform with the same
// roots. For N = 3M the forward transform starts with one radix-3 step that
// leaves three independent power-of-two transforms of length M; these run
// by decimation in frequency (natural order in, bit-reversed order out),
// recursively above a block size so that each half is finished while it is
// in cache. The transposed transform runs the same steps backwards with
// decimation in time. It computes a forward transform of the pointwise
// products, which gives N * c[(N - i) mod N] at position i: so the inverse
// needs no table of its own; the reading index is reversed and 1/N is folded
// into the pointwise products.
//
// Products modulo p (below 2^30) without a wider integer type. For residues
// a and b with a*b/p < 2^31 and b/p given in double precision, the quotient
// q = floor(a*b/p) is estimated as q' = (int32)(a * (b/p) - 1/2), rounded
// toward zero. The roundings (of b/p, when it is formed as b * (1/p), of the
// product and of the subtraction) give an absolute error below
// 3 * 2^31 * 2^-53 + 2^-22 < 2^-20, so q' is q - 1 or q (a negative estimate
// above -1 rounds to 0, which is q), and the remainder a*b - q'*p lies in [0, 2p),
// below 2^31: the wrapping 32-bit computation a*b - q'*p gives it exactly,
// and one conditional subtraction of p reduces it. All residues are kept in
// [0, p), so every value converted to double (a, a - b + p < 2p) and every
// estimate fits a signed 32-bit integer, whose conversions are the cheap
// ones.
//
// The loops over whole arrays (the stages with half >= 8, the radix-3 steps,
// the pointwise products and the Chinese remainder step) run on eight
// residues at once in GCC vector types of 32-bit lanes and doubles, with
// exactly the scalar arithmetic in each lane. Those functions are built
// twice (target_clones): for AVX2 and for the baseline x86-64 instruction
// set, and the dynamic loader picks the build the processor can run.
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"

namespace {

struct NttPrime {
  Digit p;
  Digit generator;  // a generator of the multiplicative group mod p
  double inverse;   // 1/p
};

const NttPrime nttPrimes[3] = {
    {880803841u, 26u, 1.0 / 880803841.0},
    {918552577u, 5u, 1.0 / 918552577.0},
    {943718401u, 7u, 1.0 / 943718401.0},
};

// Transforms of at most this many points run stage by stage; larger ones
// are split in halves first (the halves fit in the level-2 cache).
const std::uint32_t nttBlockPoints = 1u << 12;

// A residue b < p with b/p, for the products by b.
struct Multiplier {
  Digit value;
  double quotient;
};

inline Multiplier multiplier(Digit b, const NttPrime &prime) {
  Multiplier m;
  m.value = b;
  m.quotient = static_cast<double>(b) * prime.inverse;
  return m;
}

// a mod p in [0, p) for a in [0, 2p).
inline Digit reduceOnce(Digit a, Digit p) {
  return a >= p ? a - p : a;
}

// a*b mod p for a < 2^31 and b < p with a*b/p < 2^31 (see the file comment).
inline Digit mulReduced(Digit a, Digit b, double bOverP, Digit p) {
  Digit q = static_cast<Digit>(
      static_cast<std::int32_t>(static_cast<double>(static_cast<std::int32_t>(a)) * bOverP - 0.5));
  return reduceOnce(a * b - q * p, p);
}

// a*b mod p for a, b < p.
inline Digit mulMod(Digit a, Digit b, const NttPrime &prime) {
  return mulReduced(a, b, static_cast<double>(static_cast<std::int32_t>(b)) * prime.inverse,
                    prime.p);
}

inline Digit addMod(Digit a, Digit b, Digit p) {
  return reduceOnce(a + b, p);
}

inline Digit subtractMod(Digit a, Digit b, Digit p) {
  return reduceOnce(a - b + p, p);
}

Digit powMod(Digit base, Digit exponent, const NttPrime &prime) {
  Digit result = 1;
  while (exponent != 0) {
    if (exponent & 1u)
      result = mulMod(result, base, prime);
    base = mulMod(base, base, prime);
    exponent >>= 1;
  }
  return result;
}

// Eight residues side by side, for the stages with half >= 8: the same
// arithmetic as the scalar code, lane by lane, in 32-bit lanes and doubles.
// The stage functions are compiled twice, for AVX2 and for the baseline
// instruction set, and the loader picks the one the processor runs.
typedef Digit DigitLanes __attribute__((vector_size(32)));
typedef std::int32_t SignedLanes __attribute__((vector_size(32)));
typedef double DoubleLanes __attribute__((vector_size(64)));

// Per lane: q = (int32)(a * (b/p) - 1/2), r = a*b - q*p, r -= p if r >= p,
// as in mulReduced. The helpers take vectors by reference and give their
// results through pointers: a vector passed or returned by value would be
// passed differently by the AVX2 build and by the baseline build (compilers
// reject or warn about that), while a pointer is a pointer in both.

__attribute__((always_inline)) inline void reduceLanes(DigitLanes *a, Digit p) {
  *a -= p & reinterpret_cast<DigitLanes>(*a >= p);
}

__attribute__((always_inline)) inline void addLanes(DigitLanes *out, const DigitLanes &a,
                                                    const DigitLanes &b, Digit p) {
  *out = a + b;
  reduceLanes(out, p);
}

__attribute__((always_inline)) inline void subtractLanes(DigitLanes *out, const DigitLanes &a,
                                                         const DigitLanes &b, Digit p) {
  *out = a - b + p;
  reduceLanes(out, p);
}

// a*b mod p per lane for a < 2^31, b < p, a*b/p < 2^31, with b/p given.
__attribute__((always_inline)) inline void mulReducedLanes(DigitLanes *out, const DigitLanes &a,
                                                           const DigitLanes &b,
                                                           const DoubleLanes &bOverP, Digit p) {
  DoubleLanes estimate =
      __builtin_convertvector(reinterpret_cast<const SignedLanes &>(a), DoubleLanes) * bOverP - 0.5;
  DigitLanes q = reinterpret_cast<DigitLanes>(__builtin_convertvector(estimate, SignedLanes));
  *out = a * b - q * p;
  reduceLanes(out, p);
}

// a*b mod p per lane for a, b < p.
__attribute__((always_inline)) inline void mulModLanes(DigitLanes *out, const DigitLanes &a,
                                                       const DigitLanes &b, const NttPrime &prime) {
  DoubleLanes bOverP =
      __builtin_convertvector(reinterpret_cast<const SignedLanes &>(b), DoubleLanes) *
      prime.inverse;
  mulReducedLanes(out, a, b, bOverP, prime.p);
}

__attribute__((always_inline)) inline void loadLanes(DigitLanes *out, const Digit *a) {
  __builtin_memcpy(out, a, sizeof *out);
}

__attribute__((always_inline)) inline void storeLanes(Digit *a, const DigitLanes &v) {
  __builtin_memcpy(a, &v, sizeof v);
}

// roots[half + j] = w_len^j for each power of two len = 2*half <= m and
// j < half, w_len a primitive len-th root of unity; quotients alongside.
// Entry 0 is unused.
__attribute__((target_clones("avx2", "default"))) void buildRoots(Digit *roots, double *quotients,
                                                                  std::uint32_t m,
                                                                  Digit rootOfOrderM,
                                                                  const NttPrime &prime) {
  std::uint32_t half = m / 2;
  // The first eight powers one by one, then each from the one eight places
  // back: eight independent chains of products (the eight lanes).
  Digit power = 1;
  for (std::uint32_t j = 0; j < half && j < 8; ++j) {
    roots[half + j] = power;
    power = mulMod(power, rootOfOrderM, prime);
  }
  if (half >= 16) {
    const Multiplier eighth = multiplier(power, prime);  // w^8
    const DigitLanes step = DigitLanes{} + eighth.value;
    const DoubleLanes stepQuotient = DoubleLanes{} + eighth.quotient;
    DigitLanes current;
    loadLanes(&current, roots + half);
    for (std::uint32_t j = 8; j < half; j += 8) {
      mulReducedLanes(&current, current, step, stepQuotient, prime.p);
      storeLanes(roots + half + j, current);
    }
  }
  for (std::uint32_t h = half / 2; h >= 1; h /= 2) {
    for (std::uint32_t j = 0; j < h; ++j)
      roots[h + j] = roots[2 * h + 2 * j];
  }
  std::uint32_t i = 1;
  for (; i < m && i < 8; ++i)
    quotients[i] = static_cast<double>(roots[i]) * prime.inverse;
  for (; i + 8 <= m; i += 8) {
    DigitLanes r;
    loadLanes(&r, roots + i);
    DoubleLanes q =
        __builtin_convertvector(reinterpret_cast<SignedLanes>(r), DoubleLanes) * prime.inverse;
    __builtin_memcpy(quotients + i, &q, sizeof q);
  }
  for (; i < m; ++i)
    quotients[i] = static_cast<double>(roots[i]) * prime.inverse;
}

// One decimation-in-frequency stage over blocks of 2*half points.
__attribute__((target_clones("avx2", "default"))) void forwardStage(Digit *a, std::uint32_t m,
                                                                    std::uint32_t half,
                                                                    const Digit *roots,
                                                                    const double *quotients,
                                                                    Digit p) {
  const Digit *w = roots + half;
  const double *wq = quotients + half;
  for (std::uint32_t start = 0; start < m; start += 2 * half) {
    Digit *x = a + start;
    Digit *y = x + half;
    if (half >= 8) {
      for (std::uint32_t j = 0; j < half; j += 8) {
        DigitLanes s, t, root;
        DoubleLanes rootQuotient;
        __builtin_memcpy(&s, x + j, sizeof s);
        __builtin_memcpy(&t, y + j, sizeof t);
        __builtin_memcpy(&root, w + j, sizeof root);
        __builtin_memcpy(&rootQuotient, wq + j, sizeof rootQuotient);
        DigitLanes sum = s + t;
        sum -= p & reinterpret_cast<DigitLanes>(sum >= p);
        DigitLanes d = s - t + p;
        DoubleLanes estimate =
            __builtin_convertvector(reinterpret_cast<SignedLanes>(d), DoubleLanes) * rootQuotient -
            0.5;
        DigitLanes q = reinterpret_cast<DigitLanes>(__builtin_convertvector(estimate, SignedLanes));
        DigitLanes r = d * root - q * p;
        r -= p & reinterpret_cast<DigitLanes>(r >= p);
        __builtin_memcpy(x + j, &sum, sizeof sum);
        __builtin_memcpy(y + j, &r, sizeof r);
      }
      continue;
    }
    for (std::uint32_t j = 0; j < half; ++j) {
      Digit s = x[j];
      Digit t = y[j];
      x[j] = addMod(s, t, p);
      y[j] = mulReduced(s - t + p, w[j], wq[j], p);
    }
  }
}

// One decimation-in-time stage over blocks of 2*half points.
__attribute__((target_clones("avx2", "default"))) void backwardStage(Digit *a, std::uint32_t m,
                                                                     std::uint32_t half,
                                                                     const Digit *roots,
                                                                     const double *quotients,
                                                                     Digit p) {
  const Digit *w = roots + half;
  const double *wq = quotients + half;
  for (std::uint32_t start = 0; start < m; start += 2 * half) {
    Digit *x = a + start;
    Digit *y = x + half;
    if (half >= 8) {
      for (std::uint32_t j = 0; j < half; j += 8) {
        DigitLanes s, b, root;
        DoubleLanes rootQuotient;
        __builtin_memcpy(&s, x + j, sizeof s);
        __builtin_memcpy(&b, y + j, sizeof b);
        __builtin_memcpy(&root, w + j, sizeof root);
        __builtin_memcpy(&rootQuotient, wq + j, sizeof rootQuotient);
        DoubleLanes estimate =
            __builtin_convertvector(reinterpret_cast<SignedLanes>(b), DoubleLanes) * rootQuotient -
            0.5;
        DigitLanes q = reinterpret_cast<DigitLanes>(__builtin_convertvector(estimate, SignedLanes));
        DigitLanes t = b * root - q * p;
        t -= p & reinterpret_cast<DigitLanes>(t >= p);
        DigitLanes sum = s + t;
        sum -= p & reinterpret_cast<DigitLanes>(sum >= p);
        DigitLanes difference = s - t + p;
        difference -= p & reinterpret_cast<DigitLanes>(difference >= p);
        __builtin_memcpy(x + j, &sum, sizeof sum);
        __builtin_memcpy(y + j, &difference, sizeof difference);
      }
      continue;
    }
    for (std::uint32_t j = 0; j < half; ++j) {
      Digit s = x[j];
      Digit t = mulReduced(y[j], w[j], wq[j], p);
      x[j] = addMod(s, t, p);
      y[j] = subtractMod(s, t, p);
    }
  }
}

// The last two decimation-in-frequency stages (half = 2, then 1) over each
// block of four points, where the twiddles are 1 and w_4: one product per
// block instead of four, and no loop of one or two steps.
void forwardLastStages(Digit *a, std::uint32_t m, const Digit *roots, const double *quotients,
                       Digit p) {
  const Digit quarter = roots[3];
  const double quarterQuotient = quotients[3];
  for (std::uint32_t start = 0; start < m; start += 4) {
    Digit *x = a + start;
    Digit b0 = addMod(x[0], x[2], p);
    Digit b2 = subtractMod(x[0], x[2], p);
    Digit b1 = addMod(x[1], x[3], p);
    Digit b3 = mulReduced(x[1] - x[3] + p, quarter, quarterQuotient, p);
    x[0] = addMod(b0, b1, p);
    x[1] = subtractMod(b0, b1, p);
    x[2] = addMod(b2, b3, p);
    x[3] = subtractMod(b2, b3, p);
  }
}

// The first two decimation-in-time stages (half = 1, then 2), the transpose
// of forwardLastStages.
void backwardFirstStages(Digit *a, std::uint32_t m, const Digit *roots, const double *quotients,
                         Digit p) {
  const Digit quarter = roots[3];
  const double quarterQuotient = quotients[3];
  for (std::uint32_t start = 0; start < m; start += 4) {
    Digit *x = a + start;
    Digit b0 = addMod(x[0], x[1], p);
    Digit b1 = subtractMod(x[0], x[1], p);
    Digit b2 = addMod(x[2], x[3], p);
    Digit t = mulReduced(x[2] - x[3] + p, quarter, quarterQuotient, p);
    x[0] = addMod(b0, b2, p);
    x[2] = subtractMod(b0, b2, p);
    x[1] = addMod(b1, t, p);
    x[3] = subtractMod(b1, t, p);
  }
}

// g++ 12 at -O3 reports the lane vectors of the next two functions as
// maybe used uninitialised in their AVX2 builds, though each is loaded whole
// before any use (initialising them does not quiet it); with -Werror that
// stopped the optimised build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The last three decimation-in-frequency stages (half = 4, 2, 1) work
// inside blocks of eight points, too short for lanes along the block. Here
// eight blocks are taken at once, turned so that lane b holds block b
// (v[k] lane b = point k of block b), and the three stages run between the
// eight vectors with one twiddle per vector. m >= 64.
__attribute__((target_clones("avx2", "default"))) void forwardLastThreeStages(
    Digit *a, std::uint32_t m, const Digit *roots, const double *quotients, Digit p) {
  DigitLanes w4[4], w2;
  DoubleLanes q4[4], q2;
  for (int k = 0; k < 4; ++k) {
    w4[k] = DigitLanes{} + roots[4 + k];
    q4[k] = DoubleLanes{} + quotients[4 + k];
  }
  w2 = DigitLanes{} + roots[3];
  q2 = DoubleLanes{} + quotients[3];
  for (std::uint32_t base = 0; base < m; base += 64) {
    Digit *x = a + base;
    DigitLanes v[8];
    for (int k = 0; k < 8; ++k) {
      v[k] = DigitLanes{x[k],      x[8 + k],  x[16 + k], x[24 + k],
                        x[32 + k], x[40 + k], x[48 + k], x[56 + k]};
    }
    for (int k = 0; k < 4; ++k) {  // half = 4, twiddles w_8^k
      DigitLanes s = v[k];
      DigitLanes t = v[k + 4];
      addLanes(&v[k], s, t, p);
      if (k == 0) {
        subtractLanes(&v[4], s, t, p);
      } else {
        mulReducedLanes(&v[k + 4], s - t + p, w4[k], q4[k], p);
      }
    }
    for (int i = 0; i < 4; ++i) {  // half = 2, twiddles 1 and w_4: k = 0, 1, 4, 5
      const int k = (i & 1) + 4 * (i >> 1);
      DigitLanes s = v[k];
      DigitLanes t = v[k + 2];
      addLanes(&v[k], s, t, p);
      if ((k & 1) == 0) {
        subtractLanes(&v[k + 2], s, t, p);
      } else {
        mulReducedLanes(&v[k + 2], s - t + p, w2, q2, p);
      }
    }
    for (int k = 0; k < 8; k += 2) {  // half = 1, twiddle 1
      DigitLanes s = v[k];
      DigitLanes t = v[k + 1];
      addLanes(&v[k], s, t, p);
      subtractLanes(&v[k + 1], s, t, p);
    }
    for (int k = 0; k < 8; ++k) {
      for (int b = 0; b < 8; ++b)
        x[8 * b + k] = v[k][b];
    }
  }
}

// The transpose of forwardLastThreeStages: the first three decimation-in-time
// stages (half = 1, 2, 4). m >= 64.
__attribute__((target_clones("avx2", "default"))) void backwardFirstThreeStages(
    Digit *a, std::uint32_t m, const Digit *roots, const double *quotients, Digit p) {
  DigitLanes w4[4], w2;
  DoubleLanes q4[4], q2;
  for (int k = 0; k < 4; ++k) {
    w4[k] = DigitLanes{} + roots[4 + k];
    q4[k] = DoubleLanes{} + quotients[4 + k];
  }
  w2 = DigitLanes{} + roots[3];
  q2 = DoubleLanes{} + quotients[3];
  for (std::uint32_t base = 0; base < m; base += 64) {
    Digit *x = a + base;
    DigitLanes v[8];
    for (int k = 0; k < 8; ++k) {
      v[k] = DigitLanes{x[k],      x[8 + k],  x[16 + k], x[24 + k],
                        x[32 + k], x[40 + k], x[48 + k], x[56 + k]};
    }
    for (int k = 0; k < 8; k += 2) {  // half = 1
      DigitLanes s = v[k];
      DigitLanes t = v[k + 1];
      addLanes(&v[k], s, t, p);
      subtractLanes(&v[k + 1], s, t, p);
    }
    for (int i = 0; i < 4; ++i) {  // half = 2: k = 0, 1, 4, 5
      const int k = (i & 1) + 4 * (i >> 1);
      DigitLanes s = v[k];
      DigitLanes t = v[k + 2];
      if ((k & 1) != 0)
        mulReducedLanes(&t, v[k + 2], w2, q2, p);
      addLanes(&v[k], s, t, p);
      subtractLanes(&v[k + 2], s, t, p);
    }
    for (int k = 0; k < 4; ++k) {  // half = 4
      DigitLanes s = v[k];
      DigitLanes t = v[k + 4];
      if (k != 0)
        mulReducedLanes(&t, v[k + 4], w4[k], q4[k], p);
      addLanes(&v[k], s, t, p);
      subtractLanes(&v[k + 4], s, t, p);
    }
    for (int k = 0; k < 8; ++k) {
      for (int b = 0; b < 8; ++b)
        x[8 * b + k] = v[k][b];
    }
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void forwardTransform(Digit *a, std::uint32_t m, const Digit *roots, const double *quotients,
                      Digit p) {
  if (m <= nttBlockPoints) {
    if (m >= 64) {
      for (std::uint32_t half = m / 2; half >= 8; half /= 2) {
        forwardStage(a, m, half, roots, quotients, p);
      }
      forwardLastThreeStages(a, m, roots, quotients, p);
      return;
    }
    for (std::uint32_t half = m / 2; half >= 4; half /= 2) {
      forwardStage(a, m, half, roots, quotients, p);
    }
    if (m >= 4) {
      forwardLastStages(a, m, roots, quotients, p);
    } else if (m == 2) {
      forwardStage(a, m, 1, roots, quotients, p);
    }
    return;
  }
  forwardStage(a, m, m / 2, roots, quotients, p);
  forwardTransform(a, m / 2, roots, quotients, p);
  forwardTransform(a + m / 2, m / 2, roots, quotients, p);
}

void backwardTransform(Digit *a, std::uint32_t m, const Digit *roots, const double *quotients,
                       Digit p) {
  if (m <= nttBlockPoints) {
    if (m >= 64) {
      backwardFirstThreeStages(a, m, roots, quotients, p);
      for (std::uint32_t half = 8; half < m; half *= 2) {
        backwardStage(a, m, half, roots, quotients, p);
      }
      return;
    }
    if (m >= 4) {
      backwardFirstStages(a, m, roots, quotients, p);
    } else if (m == 2) {
      backwardStage(a, m, 1, roots, quotients, p);
    }
    for (std::uint32_t half = 4; half < m; half *= 2) {
      backwardStage(a, m, half, roots, quotients, p);
    }
    return;
  }
  backwardTransform(a, m / 2, roots, quotients, p);
  backwardTransform(a + m / 2, m / 2, roots, quotients, p);
  backwardStage(a, m, m / 2, roots, quotients, p);
}

// The radix-3 step of a transform of n = 3m points: with w = w_n and
// r = w_n^m a primitive cube root of unity, for j < m
//   y0 = x0 + x1 + x2,  y1 = (x0 - x2 + r(x1 - x2)) w^j,
//   y2 = (x0 - x1 - r(x1 - x2)) w^2j,
// using r^2 = -1 - r. Block b then holds the transform of length m whose
// outputs are the points 3k + b.
// The twiddles w^j are made as they are used, in eight interleaved runs
// (w^j for j = i mod 8, stepped by w^8) so that the products of one run do
// not wait for each other; no table is kept.
struct TwiddleRuns {
  Digit power[8];
  Digit step;
};

void startTwiddleRuns(TwiddleRuns *runs, Digit w, const NttPrime &prime) {
  Digit power = 1;
  for (int i = 0; i < 8; ++i) {
    runs->power[i] = power;
    power = mulMod(power, w, prime);
  }
  runs->step = power;
}

__attribute__((target_clones("avx2", "default"))) void forwardRadix3(Digit *a, std::uint32_t m,
                                                                     Digit rootOfOrderN,
                                                                     Multiplier cubeRoot,
                                                                     const NttPrime &prime) {
  const Digit p = prime.p;
  TwiddleRuns runs;
  startTwiddleRuns(&runs, rootOfOrderN, prime);
  std::uint32_t j = 0;
  if (m >= 8) {
    // Lane i carries run i: the eight runs are the eight lanes.
    DigitLanes power;
    loadLanes(&power, runs.power);
    const DigitLanes step = DigitLanes{} + runs.step;
    const DoubleLanes cubeQuotient = DoubleLanes{} + cubeRoot.quotient;
    const DigitLanes cube = DigitLanes{} + cubeRoot.value;
    for (; j < m; j += 8) {
      DigitLanes x0, x1, x2, rotated, y1, y2, w2, t;
      loadLanes(&x0, a + j);
      loadLanes(&x1, a + j + m);
      loadLanes(&x2, a + j + 2 * m);
      mulReducedLanes(&rotated, x1 - x2 + p, cube, cubeQuotient, p);
      subtractLanes(&t, x0, x2, p);
      addLanes(&y1, t, rotated, p);
      subtractLanes(&t, x0, x1, p);
      subtractLanes(&y2, t, rotated, p);
      mulModLanes(&w2, power, power, prime);
      addLanes(&t, x0, x1, p);
      addLanes(&t, t, x2, p);
      storeLanes(a + j, t);
      mulModLanes(&t, y1, power, prime);
      storeLanes(a + j + m, t);
      mulModLanes(&t, y2, w2, prime);
      storeLanes(a + j + 2 * m, t);
      mulModLanes(&power, power, step, prime);
    }
  }
  for (; j < m; ++j) {
    Digit x0 = a[j];
    Digit x1 = a[j + m];
    Digit x2 = a[j + 2 * m];
    Digit rotated = mulReduced(x1 - x2 + p, cubeRoot.value, cubeRoot.quotient, p);
    Digit y1 = addMod(subtractMod(x0, x2, p), rotated, p);
    Digit y2 = subtractMod(subtractMod(x0, x1, p), rotated, p);
    Digit w = runs.power[j & 7u];
    runs.power[j & 7u] = mulMod(w, runs.step, prime);
    Digit w2 = mulMod(w, w, prime);
    a[j] = addMod(addMod(x0, x1, p), x2, p);
    a[j + m] = mulMod(y1, w, prime);
    a[j + 2 * m] = mulMod(y2, w2, prime);
  }
}

// The transpose of forwardRadix3: for j < m, with z_b the three inputs,
//   z1 = z1 w^j, z2 = z2 w^2j, then x_s = z0 + r^s z1 + r^2s z2 for s < 3:
//   x0 = z0 + z1 + z2, x1 = z0 - z2 + r(z1 - z2), x2 = z0 - z1 - r(z1 - z2).
__attribute__((target_clones("avx2", "default"))) void backwardRadix3(Digit *a, std::uint32_t m,
                                                                      Digit rootOfOrderN,
                                                                      Multiplier cubeRoot,
                                                                      const NttPrime &prime) {
  const Digit p = prime.p;
  TwiddleRuns runs;
  startTwiddleRuns(&runs, rootOfOrderN, prime);
  std::uint32_t j = 0;
  if (m >= 8) {
    DigitLanes power;
    loadLanes(&power, runs.power);
    const DigitLanes step = DigitLanes{} + runs.step;
    const DoubleLanes cubeQuotient = DoubleLanes{} + cubeRoot.quotient;
    const DigitLanes cube = DigitLanes{} + cubeRoot.value;
    for (; j < m; j += 8) {
      DigitLanes w2, z0, z1, z2, rotated, t, u;
      mulModLanes(&w2, power, power, prime);
      loadLanes(&z0, a + j);
      loadLanes(&t, a + j + m);
      mulModLanes(&z1, t, power, prime);
      loadLanes(&t, a + j + 2 * m);
      mulModLanes(&z2, t, w2, prime);
      mulReducedLanes(&rotated, z1 - z2 + p, cube, cubeQuotient, p);
      addLanes(&t, z0, z1, p);
      addLanes(&t, t, z2, p);
      storeLanes(a + j, t);
      subtractLanes(&t, z0, z2, p);
      addLanes(&u, t, rotated, p);
      storeLanes(a + j + m, u);
      subtractLanes(&t, z0, z1, p);
      subtractLanes(&u, t, rotated, p);
      storeLanes(a + j + 2 * m, u);
      mulModLanes(&power, power, step, prime);
    }
  }
  for (; j < m; ++j) {
    Digit w = runs.power[j & 7u];
    runs.power[j & 7u] = mulMod(w, runs.step, prime);
    Digit w2 = mulMod(w, w, prime);
    Digit z0 = a[j];
    Digit z1 = mulMod(a[j + m], w, prime);
    Digit z2 = mulMod(a[j + 2 * m], w2, prime);
    Digit rotated = mulReduced(z1 - z2 + p, cubeRoot.value, cubeRoot.quotient, p);
    a[j] = addMod(addMod(z0, z1, p), z2, p);
    a[j + m] = addMod(subtractMod(z0, z2, p), rotated, p);
    a[j + 2 * m] = subtractMod(subtractMod(z0, z1, p), rotated, p);
  }
}

// a[i] = a[i] * b[i] / n mod p for i < n (b may be a: a square).
__attribute__((target_clones("avx2", "default"))) void pointwiseProducts(Digit *a, const Digit *b,
                                                                         std::uint32_t n,
                                                                         Multiplier nInverse,
                                                                         const NttPrime &prime) {
  const Digit p = prime.p;
  std::uint32_t i = 0;
  if (n >= 8) {
    const DigitLanes scale = DigitLanes{} + nInverse.value;
    const DoubleLanes scaleQuotient = DoubleLanes{} + nInverse.quotient;
    for (; i + 8 <= n; i += 8) {
      DigitLanes x, y, product;
      loadLanes(&x, a + i);
      loadLanes(&y, b + i);
      mulModLanes(&product, x, y, prime);
      mulReducedLanes(&x, product, scale, scaleQuotient, p);
      storeLanes(a + i, x);
    }
  }
  for (; i < n; ++i) {
    a[i] = mulReduced(mulMod(a[i], b[i], prime), nInverse.value, nInverse.quotient, p);
  }
}

// a[0..n) = the digits of u reduced mod p, zero above udigits. A digit may
// exceed 2^31, so it goes to double as (u - 2^31) + 2^31 through the signed
// conversion; u/p < 5 and the estimate floor(u * (1/p) - 1/2) is q - 1 or q,
// as above.
__attribute__((target_clones("avx2", "default"))) void loadResidues(Digit *a, std::uint32_t n,
                                                                    const Digit *u,
                                                                    std::uint32_t udigits,
                                                                    const NttPrime &prime) {
  const Digit p = prime.p;
  std::uint32_t i = 0;
  for (; i + 8 <= udigits; i += 8) {
    DigitLanes x;
    loadLanes(&x, u + i);
    DoubleLanes value =
        __builtin_convertvector(reinterpret_cast<SignedLanes>(x ^ 0x80000000u), DoubleLanes) +
        2147483648.0;
    DigitLanes q = reinterpret_cast<DigitLanes>(
        __builtin_convertvector(value * prime.inverse - 0.5, SignedLanes));
    DigitLanes r = x - q * p;
    reduceLanes(&r, p);
    storeLanes(a + i, r);
  }
  for (; i < udigits; ++i) {
    Digit q = static_cast<Digit>(static_cast<double>(u[i]) * prime.inverse - 0.5);
    a[i] = reduceOnce(u[i] - q * p, p);
  }
  for (; i < n; ++i)
    a[i] = 0;
}

struct NttPlan {
  std::uint32_t points;  // n = m or 3m
  std::uint32_t m;       // length of the power-of-two transforms
  bool radix3;
};

struct NttTables {
  Digit *roots;           // m digits, layered as in buildRoots
  double *rootQuotients;  // m doubles
  Digit rootOfOrderN;     // w_n, for the radix-3 step
};

void forwardAll(Digit *a, const NttPlan &plan, const NttTables &tables, Multiplier cubeRoot,
                const NttPrime &prime) {
  if (plan.radix3) {
    forwardRadix3(a, plan.m, tables.rootOfOrderN, cubeRoot, prime);
    for (std::uint32_t b = 0; b < 3; ++b) {
      forwardTransform(a + b * plan.m, plan.m, tables.roots, tables.rootQuotients, prime.p);
    }
  } else {
    forwardTransform(a, plan.m, tables.roots, tables.rootQuotients, prime.p);
  }
}

void backwardAll(Digit *a, const NttPlan &plan, const NttTables &tables, Multiplier cubeRoot,
                 const NttPrime &prime) {
  if (plan.radix3) {
    for (std::uint32_t b = 0; b < 3; ++b) {
      backwardTransform(a + b * plan.m, plan.m, tables.roots, tables.rootQuotients, prime.p);
    }
    backwardRadix3(a, plan.m, tables.rootOfOrderN, cubeRoot, prime);
  } else {
    backwardTransform(a, plan.m, tables.roots, tables.rootQuotients, prime.p);
  }
}

// a = n * c[(n - i) mod n] mod p in [0, p), the cyclic convolution of u and v
// read backwards (see the file comment). b is scratch of n digits (unused
// for a square).
void convolveModPrime(Digit *a, Digit *b, const NttPlan &plan, NttTables &tables, const Digit *u,
                      std::uint32_t udigits, const Digit *v, std::uint32_t vdigits, bool square,
                      const NttPrime &prime) {
  const std::uint32_t n = plan.points;
  Digit rootOfOrderN = powMod(prime.generator, (prime.p - 1) / n, prime);
  Digit rootOfOrderM = plan.radix3
                           ? mulMod(mulMod(rootOfOrderN, rootOfOrderN, prime), rootOfOrderN, prime)
                           : rootOfOrderN;
  buildRoots(tables.roots, tables.rootQuotients, plan.m, rootOfOrderM, prime);
  Multiplier cubeRoot = multiplier(0, prime);
  tables.rootOfOrderN = rootOfOrderN;
  if (plan.radix3)
    cubeRoot = multiplier(powMod(rootOfOrderN, plan.m, prime), prime);

  loadResidues(a, n, u, udigits, prime);
  forwardAll(a, plan, tables, cubeRoot, prime);
  Multiplier nInverse = multiplier(powMod(n, prime.p - 2, prime), prime);
  if (square) {
    pointwiseProducts(a, a, n, nInverse, prime);
  } else {
    loadResidues(b, n, v, vdigits, prime);
    forwardAll(b, plan, tables, cubeRoot, prime);
    pointwiseProducts(a, b, n, nInverse, prime);
  }
  backwardAll(a, plan, tables, cubeRoot, prime);
}

// Garner's constants: p0^-1 mod p1 and (p0*p1)^-1 mod p2, p0 mod p2, and
// p0*p1 in two digits.
struct GarnerConstants {
  Multiplier p0InverseModP1;
  Multiplier p0ModP2;
  Multiplier p0p1InverseModP2;
  Digit p0p1[2];
};

// The product of a digit lane by the constant c, in two digit lanes: the
// 16-bit-halves computation of mpDigitProduct, lane by lane.
__attribute__((always_inline)) inline void digitProductLanes(DigitLanes *low, DigitLanes *high,
                                                             const DigitLanes &y, Digit c) {
  const Digit c0 = c & 0xffffu;
  const Digit c1 = c >> 16;
  DigitLanes y0 = y & 0xffffu;
  DigitLanes y1 = y >> 16;
  DigitLanes cross = y1 * c0;
  DigitLanes middle = y0 * c1 + cross;
  DigitLanes carry = (0x10000u & reinterpret_cast<DigitLanes>(middle < cross)) + (middle >> 16);
  DigitLanes middleLow = middle << 16;
  DigitLanes lowPart = y0 * c0 + middleLow;
  carry -= reinterpret_cast<DigitLanes>(lowPart < middleLow);  // adds 1 where it wrapped
  *low = lowPart;
  *high = y1 * c1 + carry;
}

// x = r0 + p0*y1 + p0*p1*y2 in three digits for eight coefficients at once;
// see the scalar form in recombine.
__attribute__((always_inline)) inline void garnerLanes(DigitLanes *x0, DigitLanes *x1,
                                                       DigitLanes *x2, const DigitLanes &r0,
                                                       const DigitLanes &r1, const DigitLanes &r2,
                                                       const GarnerConstants &g) {
  const Digit p0 = nttPrimes[0].p;
  const Digit p1 = nttPrimes[1].p;
  const Digit p2 = nttPrimes[2].p;
  DigitLanes y1, y2, x01, t;
  mulReducedLanes(&y1, r1 - r0 + p1, DigitLanes{} + g.p0InverseModP1.value,
                  DoubleLanes{} + g.p0InverseModP1.quotient, p1);
  mulReducedLanes(&t, y1, DigitLanes{} + g.p0ModP2.value, DoubleLanes{} + g.p0ModP2.quotient, p2);
  addLanes(&x01, r0, t, p2);
  mulReducedLanes(&y2, r2 - x01 + p2, DigitLanes{} + g.p0p1InverseModP2.value,
                  DoubleLanes{} + g.p0p1InverseModP2.quotient, p2);
  DigitLanes tLow, tHigh, loLow, loHigh, hiLow, hiHigh;
  digitProductLanes(&tLow, &tHigh, y1, p0);
  DigitLanes a0 = tLow + r0;
  DigitLanes a1 = tHigh - reinterpret_cast<DigitLanes>(a0 < r0);
  digitProductLanes(&loLow, &loHigh, y2, g.p0p1[0]);
  digitProductLanes(&hiLow, &hiHigh, y2, g.p0p1[1]);
  a0 += loLow;
  DigitLanes c = -reinterpret_cast<DigitLanes>(a0 < loLow);
  DigitLanes middle = loHigh + hiLow;
  DigitLanes c2 = -reinterpret_cast<DigitLanes>(middle < hiLow);
  middle += c;
  c2 -= reinterpret_cast<DigitLanes>(middle < c);
  a1 += middle;
  c2 -= reinterpret_cast<DigitLanes>(a1 < middle);
  *x0 = a0;
  *x1 = a1;
  *x2 = hiHigh + c2;
}

// w[0..total) = sum c[i] * B^i, with c[i] recovered from the residues
// residue[k][(n - i) mod n] by Garner's form of the Chinese remainder
// theorem: x = r0 + p0*y1 + p0*p1*y2 with y1 < p1, y2 < p2 (r0 < p0 < p1 < p2).
__attribute__((target_clones("avx2", "default"))) void recombine(Digit *w, std::uint32_t total,
                                                                 Digit *const residue[3],
                                                                 std::uint32_t n) {
  const NttPrime &q0 = nttPrimes[0];
  const NttPrime &q1 = nttPrimes[1];
  const NttPrime &q2 = nttPrimes[2];
  GarnerConstants g;
  g.p0InverseModP1 = multiplier(powMod(q0.p, q1.p - 2, q1), q1);
  g.p0ModP2 = multiplier(q0.p, q2);
  g.p0p1InverseModP2 = multiplier(powMod(mulMod(q0.p, q1.p, q2), q2.p - 2, q2), q2);
  mpDigitProductInline(g.p0p1, q0.p, q1.p);

  // The running sum above the digit being written, in two digits: each
  // c[i] is below 2^87, so the carry stays below 2^56 and carry + c[i]
  // fits in three digits.
  Digit carry0 = 0, carry1 = 0;
  Digit x0[8], x1[8], x2[8];
  std::uint32_t i = 0;
  while (i < total) {
    std::uint32_t count;
    if (i >= 1 && i + 8 <= total) {
      // Coefficients i .. i+7 sit at n-i-7 .. n-i: lane k holds
      // coefficient i + 7 - k.
      DigitLanes r0, r1, r2, l0, l1, l2;
      loadLanes(&r0, residue[0] + n - i - 7);
      loadLanes(&r1, residue[1] + n - i - 7);
      loadLanes(&r2, residue[2] + n - i - 7);
      garnerLanes(&l0, &l1, &l2, r0, r1, r2, g);
      Digit s0[8], s1[8], s2[8];
      storeLanes(s0, l0);
      storeLanes(s1, l1);
      storeLanes(s2, l2);
      for (int k = 0; k < 8; ++k) {
        x0[k] = s0[7 - k];
        x1[k] = s1[7 - k];
        x2[k] = s2[7 - k];
      }
      count = 8;
    } else {
      std::uint32_t at = (i == 0) ? 0 : n - i;
      Digit r0 = residue[0][at];
      Digit r1 = residue[1][at];
      Digit r2 = residue[2][at];
      Digit y1 =
          mulReduced(r1 - r0 + q1.p, g.p0InverseModP1.value, g.p0InverseModP1.quotient, q1.p);
      Digit x01 = addMod(r0, mulReduced(y1, g.p0ModP2.value, g.p0ModP2.quotient, q2.p), q2.p);
      Digit y2 =
          mulReduced(r2 - x01 + q2.p, g.p0p1InverseModP2.value, g.p0p1InverseModP2.quotient, q2.p);
      Digit t[2];
      mpDigitProductInline(t, q0.p, y1);  // p0*y1 < 2^60
      Digit a0 = t[0] + r0;
      Digit a1 = t[1] + (a0 < r0 ? 1u : 0u);
      Digit lo[2];
      Digit hi[2];
      mpDigitProductInline(lo, g.p0p1[0], y2);
      mpDigitProductInline(hi, g.p0p1[1], y2);  // p0*p1*y2 = lo + hi*2^32 < 2^90
      a0 += lo[0];
      Digit c = (a0 < lo[0]) ? 1u : 0u;
      Digit middle = lo[1] + hi[0];
      Digit c2 = (middle < hi[0]) ? 1u : 0u;
      middle += c;
      c2 += (middle < c) ? 1u : 0u;
      a1 += middle;
      c2 += (a1 < middle) ? 1u : 0u;
      x0[0] = a0;
      x1[0] = a1;
      x2[0] = hi[1] + c2;
      count = 1;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      // sum = carry + x; the low digit goes out, the rest is the new carry.
      Digit d = carry0 + x0[k];
      Digit c = (d < x0[k]) ? 1u : 0u;
      w[i + k] = d;
      Digit e = carry1 + c;
      Digit c2 = (e < c) ? 1u : 0u;
      e += x1[k];
      c2 += (e < x1[k]) ? 1u : 0u;
      carry0 = e;
      carry1 = x2[k] + c2;
    }
    i += count;
  }
}

}  // namespace

const std::uint32_t mpNttMaxDigits = 3u << 22;

void mpNttProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                  std::uint32_t vdigits) {
  assert(udigits <= mpNttMaxDigits && vdigits <= mpNttMaxDigits - udigits);
  std::uint32_t total = udigits + vdigits;
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, total);
    return;
  }
  bool square = (u == v && udigits == vdigits);
  // The least length 2^k (k <= 22) or 3*2^k (1 <= k <= 22) at or above
  // total: for each power of two m the candidates are m, then 3*(m/2).
  NttPlan plan;
  for (std::uint32_t m = 2;; m *= 2) {
    if (m <= (1u << 22) && m >= total) {
      plan.m = m;
      plan.radix3 = false;
      break;
    }
    if (m >= 4 && 3 * (m / 2) >= total) {
      plan.m = m / 2;
      plan.radix3 = true;
      break;
    }
  }
  plan.points = plan.radix3 ? 3 * plan.m : plan.m;
  const std::uint32_t n = plan.points;

  // Residues of the three primes, one array for v's transform (not for a
  // square), and the roots with their quotients.
  std::uint32_t arrays = square ? 3 : 4;
  std::uint32_t tableDigits = 3 * plan.m;
  std::uint32_t storeDigits = arrays * n + tableDigits;
  Digit *store = mpAlloc(storeDigits);
  Digit *residue[3] = {store, store + n, store + 2 * n};
  Digit *other = square ? nullptr : store + 3 * n;
  Digit *tableStore = store + arrays * n;
  NttTables tables;
  // A double takes the room of two digits; the store is calloc'd, so its
  // alignment suits doubles, and the offset arrays * n is even.
  tables.rootQuotients = reinterpret_cast<double *>(tableStore);
  tables.roots = tableStore + 2 * plan.m;
  tables.rootOfOrderN = 0;
  for (int k = 0; k < 3; ++k) {
    convolveModPrime(residue[k], other, plan, tables, u, udigits, v, vdigits, square, nttPrimes[k]);
  }

  recombine(w, total, residue, n);
  mpFree(store, storeDigits);
}
