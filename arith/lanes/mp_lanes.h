// The SIMD lanes under the loops on doubles: the transform's
// (arith/ntt/mp_ntt_*.inc) and the product on doubles'
// (arith/digits/mp_mul_doubles*.inc) are written once over a lane type and
// built for each (mp_lanes_build.h). Internal to the digit layer.
//
// The lanes' modular steps (mulMod, reduce, normalize, balance) are those of
// arith/ntt/mp_ntt_arith.h, where their bounds are proved; every other
// function is exact under the bound stated at it.
#ifndef PERMULEX_ARITH_LANES_MP_LANES_H
#define PERMULEX_ARITH_LANES_MP_LANES_H

#include <cstdint>

#include "arith/ntt/mp_ntt_arith.h"

#if defined(__x86_64__) || defined(__i386__)
#ifndef __SSE2__
#error "x86 builds need SSE2 (-msse2 -mfpmath=sse on 32-bit x86)"
#endif
#include <immintrin.h>
#define PERMULEX_LANES_X86 1
#else
#define PERMULEX_LANES_X86 0
#endif

namespace simd {

// The lane types. The loops are written over a lane type L and built for
// each: PortableLanes, one double at a time with the
// arithmetic of mp_ntt_arith.h, and on x86 Sse2Lanes, two doubles with the same
// operations in each lane (every x86 build has SSE2), and Avx2Lanes, four
// doubles with FMA. The same operations give the same doubles in all three
// (see mp_ntt_arith.h); where a loop orders its products by the width
// (the chains of twiddles of the radix-3 step) the residues may differ by
// multiples of p, and every result in digits is the same.
//   L::V               a lane vector of doubles
//   L::width           lanes per vector
//   L::Constants       a prime's constants in lanes
// Every function is exact under the bounds stated at it.
struct PortableLanes {
  typedef double V;
  static const std::uint32_t width = 1;
  typedef ntt::Field Constants;
  static Constants constants(const ntt::Field &f) {
    return f;
  }
  static V load(const double *a) {
    return *a;
  }
  static void store(double *a, V x) {
    *a = x;
  }
  static V broadcast(double x) {
    return x;
  }
  static V add(V a, V b) {
    return a + b;
  }
  static V sub(V a, V b) {
    return a - b;
  }
  // a*b for integers whose product is below 2^53.
  static V mul(V a, V b) {
    return a * b;
  }
  // a*b + c for integers with |a*b| and |a*b + c| below 2^53.
  static V mulAdd(V a, V b, V c) {
    return a * b + c;
  }
  static V mulMod(V a, V b, const Constants &c) {
    return ntt::mulMod(a, b, c);
  }
  static V reduce(V s, const Constants &c) {
    return ntt::reduce(s, c);
  }
  static V normalize(V x, const Constants &c) {
    return ntt::normalize(x, c);
  }
  static V balance(V x, const Constants &c) {
    return ntt::balance(x, c);
  }
  // Four vectors read from 4 * width consecutive doubles (`width` blocks
  // of four points) turned so that vector k holds point k of each block,
  // and back: nothing to do for one lane.
  static void transpose(V *) {}
  static void transposeBack(V *) {}
  // The lanes in reverse order.
  static V reverse(V x) {
    return x;
  }
  // The lanes of x moved up by one, the top lane of `before` in lane 0.
  static V shiftIn(V before, V) {
    return before;
  }
  // 1 where x >= y, else 0.
  static V atLeast(V x, V y) {
    return x >= y ? 1.0 : 0.0;
  }
  // The 16-bit halves of the digit u[0], and the digit.
  static void loadHalves(const std::uint32_t *u, V *low, V *high) {
    *low = static_cast<double>(u[0] & 0xffffu);
    *high = static_cast<double>(u[0] >> 16);
  }
  static V loadDigits(const std::uint32_t *u) {
    return static_cast<double>(u[0]);
  }
  // out[0] = x - 2^52, for an integer x in [2^52, 2^52 + 2^32).
  static void storeBiasedDigits(std::uint32_t *out, V x) {
    out[0] = static_cast<std::uint32_t>(x - 4503599627370496.0);
  }
  // out[0] = even, out[1] = odd, for integers in [0, 2^32).
  static void storeDigitPairs(std::uint32_t *out, V even, V odd) {
    out[0] = static_cast<std::uint32_t>(even);
    out[1] = static_cast<std::uint32_t>(odd);
  }
  // floor(x * 2^-k) and x - 2^k floor(x * 2^-k) for an integer 0 <= x < 2^53
  // (scale = 2^-k, unit = 2^k): x * 2^-k is exact, its rounding to nearest
  // is at most one above the floor and is corrected.
  static V splitHigh(V x, double scale) {
    double t = x * scale;
    double r = ntt::roundToInteger(t);
    return r > t ? r - 1 : r;
  }
  // The digit pair (u[0], u[1]) as two doubles.
  static void loadDigitPairs(const std::uint32_t *u, V *low, V *high) {
    *low = static_cast<double>(u[0]);
    *high = static_cast<double>(u[1]);
  }
};

#if PERMULEX_LANES_X86
// Two doubles in an SSE2 register, each lane through exactly the steps of
// PortableLanes (Dekker's split product for mulMod, the rounding by
// 1.5 * 2^52 for reduce and the floors), so every lane holds the double the
// portable build computes for it. SSE2 is part of every x86 build, so these
// need no target attributes.
struct Sse2Lanes {
  typedef __m128d V;
  static const std::uint32_t width = 2;
  struct Constants {
    __m128d p, pinv, pMinusOne;
  };
  static inline Constants constants(const ntt::Field &f) {
    Constants c;
    c.p = _mm_set1_pd(f.p);
    c.pinv = _mm_set1_pd(f.pinv);
    c.pMinusOne = _mm_set1_pd(f.pMinusOne);
    return c;
  }
  static inline V load(const double *a) {
    return _mm_loadu_pd(a);
  }
  static inline void store(double *a, V x) {
    _mm_storeu_pd(a, x);
  }
  static inline V broadcast(double x) {
    return _mm_set1_pd(x);
  }
  static inline V add(V a, V b) {
    return _mm_add_pd(a, b);
  }
  static inline V sub(V a, V b) {
    return _mm_sub_pd(a, b);
  }
  static inline V mul(V a, V b) {
    return _mm_mul_pd(a, b);
  }
  // a*b + c as a product and a sum, both exact under PortableLanes' bound.
  static inline V mulAdd(V a, V b, V c) {
    return _mm_add_pd(_mm_mul_pd(a, b), c);
  }
  // ntt::roundToInteger, ntt::split and ntt::productError in lanes.
  static inline V roundNearest(V x) {
    const V shift = _mm_set1_pd(6755399441055744.0);
    return _mm_sub_pd(_mm_add_pd(x, shift), shift);
  }
  static inline void split(V a, V *high, V *low) {
    V c = _mm_mul_pd(_mm_set1_pd(134217729.0), a);
    *high = _mm_sub_pd(c, _mm_sub_pd(c, a));
    *low = _mm_sub_pd(a, *high);
  }
  static inline V productError(V h, V ah, V al, V bh, V bl) {
    V e = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(ah, bh), h), _mm_mul_pd(ah, bl));
    return _mm_add_pd(_mm_add_pd(e, _mm_mul_pd(al, bh)), _mm_mul_pd(al, bl));
  }
  static inline V mulMod(V a, V b, const Constants &c) {
    V h = _mm_mul_pd(a, b);
    V ah, al, bh, bl;
    split(a, &ah, &al);
    split(b, &bh, &bl);
    V l = productError(h, ah, al, bh, bl);
    V q = roundNearest(_mm_mul_pd(h, c.pinv));
    V qh, ql;
    split(q, &qh, &ql);
    V d = _mm_sub_pd(h, _mm_mul_pd(qh, c.pMinusOne));
    d = _mm_sub_pd(_mm_sub_pd(d, _mm_mul_pd(ql, c.pMinusOne)), q);
    return _mm_add_pd(d, l);
  }
  static inline V reduce(V s, const Constants &c) {
    return _mm_sub_pd(s, _mm_mul_pd(roundNearest(_mm_mul_pd(s, c.pinv)), c.p));
  }
  static inline V normalize(V x, const Constants &c) {
    V negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    return _mm_add_pd(x, _mm_and_pd(negative, c.p));
  }
  static inline V balance(V x, const Constants &c) {
    x = normalize(x, c);
    V above = _mm_cmpgt_pd(x, _mm_mul_pd(c.p, _mm_set1_pd(0.5)));
    return _mm_sub_pd(x, _mm_and_pd(above, c.p));
  }
  static inline V reverse(V x) {
    return _mm_shuffle_pd(x, x, 1);
  }
  static inline V shiftIn(V before, V x) {
    return _mm_shuffle_pd(before, x, 1);
  }
  static inline V atLeast(V x, V y) {
    return _mm_and_pd(_mm_cmpge_pd(x, y), _mm_set1_pd(1.0));
  }
  // Two digits u[0..2): their 16-bit halves, or the digits, as lanes.
  static inline void loadHalves(const std::uint32_t *u, V *low, V *high) {
    __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(u));
    *low = _mm_cvtepi32_pd(_mm_and_si128(d, _mm_set1_epi32(0xffff)));
    *high = _mm_cvtepi32_pd(_mm_srli_epi32(d, 16));
  }
  static inline V loadDigits(const std::uint32_t *u) {
    __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(u));
    d = _mm_xor_si128(d, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    return _mm_add_pd(_mm_cvtepi32_pd(d), _mm_set1_pd(2147483648.0));
  }
  // out[k] = lane k of x - 2^52 for integers x in [2^52, 2^52 + 2^32): the
  // low halves of the lanes (see Avx2Lanes).
  static inline void storeBiasedDigits(std::uint32_t *out, V x) {
    __m128i d = _mm_shuffle_epi32(_mm_castpd_si128(x), 0x08);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), d);
  }
  // out[2k] = lane k of even, out[2k+1] = lane k of odd, for integers in
  // [0, 2^32), through the signed conversion as d - 2^31.
  static inline void storeDigitPairs(std::uint32_t *out, V even, V odd) {
    const V offset = _mm_set1_pd(2147483648.0);
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i e = _mm_xor_si128(_mm_cvttpd_epi32(_mm_sub_pd(even, offset)), flip);
    __m128i o = _mm_xor_si128(_mm_cvttpd_epi32(_mm_sub_pd(odd, offset)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi32(e, o));
  }
  // v[j] holds the doubles 2j, 2j + 1 of two blocks of four points (block 0
  // in v[0], v[1], block 1 in v[2], v[3]); vector k is to hold point k of
  // each: v'[0] = (v0.0, v2.0), v'[1] = (v0.1, v2.1), v'[2] = (v1.0,
  // v3.0), v'[3] = (v1.1, v3.1). Unlike the 4 x 4 transpose this is not
  // its own inverse.
  static inline void transpose(V *v) {
    V t0 = _mm_unpacklo_pd(v[0], v[2]);
    V t1 = _mm_unpackhi_pd(v[0], v[2]);
    V t2 = _mm_unpacklo_pd(v[1], v[3]);
    V t3 = _mm_unpackhi_pd(v[1], v[3]);
    v[0] = t0;
    v[1] = t1;
    v[2] = t2;
    v[3] = t3;
  }
  static inline void transposeBack(V *v) {
    V t0 = _mm_unpacklo_pd(v[0], v[1]);
    V t1 = _mm_unpacklo_pd(v[2], v[3]);
    V t2 = _mm_unpackhi_pd(v[0], v[1]);
    V t3 = _mm_unpackhi_pd(v[2], v[3]);
    v[0] = t0;
    v[1] = t1;
    v[2] = t2;
    v[3] = t3;
  }
  // PortableLanes::splitHigh in lanes: the nearest integer, one less where
  // it is above x * 2^-k.
  static inline V splitHigh(V x, double scale) {
    V t = _mm_mul_pd(x, _mm_set1_pd(scale));
    V r = roundNearest(t);
    return _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, t), _mm_set1_pd(1.0)));
  }
  // Two digit pairs (u[2k], u[2k+1]), k < 2, as low and high lanes, through
  // the signed conversion as (d - 2^31) + 2^31.
  static inline void loadDigitPairs(const std::uint32_t *u, V *low, V *high) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
    d = _mm_xor_si128(d, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    // Even digits to the low 64 bits, odd ones to the high.
    d = _mm_shuffle_epi32(d, 0xd8);
    const V offset = _mm_set1_pd(2147483648.0);
    *low = _mm_add_pd(_mm_cvtepi32_pd(d), offset);
    *high = _mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(d, 8)), offset);
  }
};

// Functions between PERMULEX_AVX2_BEGIN and PERMULEX_AVX2_END are
// built for AVX2 and FMA; they run only where the processor reports both
// (mpBestLanes). Only the library's own functions go there, never a
// standard header's, whose inline functions the linker may merge with the
// baseline build's.
#if defined(__clang__)
#define PERMULEX_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define PERMULEX_AVX2_END _Pragma("clang attribute pop")
#else
#define PERMULEX_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define PERMULEX_AVX2_END _Pragma("GCC pop_options")
#endif

PERMULEX_AVX2_BEGIN

struct Avx2Lanes {
  typedef __m256d V;
  static const std::uint32_t width = 4;
  struct Constants {
    __m256d p, pinv;
  };
  static inline Constants constants(const ntt::Field &f) {
    Constants c;
    c.p = _mm256_set1_pd(f.p);
    c.pinv = _mm256_set1_pd(f.pinv);
    return c;
  }
  static inline V load(const double *a) {
    return _mm256_loadu_pd(a);
  }
  static inline void store(double *a, V x) {
    _mm256_storeu_pd(a, x);
  }
  static inline V broadcast(double x) {
    return _mm256_set1_pd(x);
  }
  static inline V add(V a, V b) {
    return _mm256_add_pd(a, b);
  }
  static inline V sub(V a, V b) {
    return _mm256_sub_pd(a, b);
  }
  static inline V mul(V a, V b) {
    return _mm256_mul_pd(a, b);
  }
  static inline V mulAdd(V a, V b, V c) {
    return _mm256_fmadd_pd(a, b, c);
  }
  static inline V roundNearest(V x) {
    return _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }
  // The FMA form of ntt::mulMod: l = a*b - h and h - q*p each in one FMA.
  static inline V mulMod(V a, V b, const Constants &c) {
    V h = _mm256_mul_pd(a, b);
    V l = _mm256_fmsub_pd(a, b, h);
    V q = roundNearest(_mm256_mul_pd(h, c.pinv));
    return _mm256_add_pd(_mm256_fnmadd_pd(q, c.p, h), l);
  }
  static inline V reduce(V s, const Constants &c) {
    return _mm256_fnmadd_pd(roundNearest(_mm256_mul_pd(s, c.pinv)), c.p, s);
  }
  static inline V normalize(V x, const Constants &c) {
    V negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
    return _mm256_add_pd(x, _mm256_and_pd(negative, c.p));
  }
  static inline V balance(V x, const Constants &c) {
    x = normalize(x, c);
    V above = _mm256_cmp_pd(x, _mm256_mul_pd(c.p, _mm256_set1_pd(0.5)), _CMP_GT_OQ);
    return _mm256_sub_pd(x, _mm256_and_pd(above, c.p));
  }
  static inline V reverse(V x) {
    return _mm256_permute4x64_pd(x, 0x1b);
  }
  static inline V shiftIn(V before, V x) {
    return _mm256_blend_pd(_mm256_permute4x64_pd(x, 0x93), _mm256_permute4x64_pd(before, 0x93),
                           0x1);
  }
  static inline V atLeast(V x, V y) {
    return _mm256_and_pd(_mm256_cmp_pd(x, y, _CMP_GE_OQ), _mm256_set1_pd(1.0));
  }
  // Four digits u[0..4): their 16-bit halves, or the digits, as lanes.
  static inline void loadHalves(const std::uint32_t *u, V *low, V *high) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
    *low = _mm256_cvtepi32_pd(_mm_and_si128(d, _mm_set1_epi32(0xffff)));
    *high = _mm256_cvtepi32_pd(_mm_srli_epi32(d, 16));
  }
  static inline V loadDigits(const std::uint32_t *u) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
    d = _mm_xor_si128(d, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    return _mm256_add_pd(_mm256_cvtepi32_pd(d), _mm256_set1_pd(2147483648.0));
  }
  // out[k] = lane k of x - 2^52, for integers x in [2^52, 2^52 + 2^32):
  // there the double's 52 mantissa bits are x - 2^52, and the low 32 of
  // them (the low half of each lane) are taken as they are.
  static inline void storeBiasedDigits(std::uint32_t *out, V x) {
    __m256i d = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(x),
                                            _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(d));
  }
  // out[2k] = lane k of even, out[2k+1] = lane k of odd, for integers in
  // [0, 2^32): each goes through the signed conversion as d - 2^31.
  static inline void storeDigitPairs(std::uint32_t *out, V even, V odd) {
    const V offset = _mm256_set1_pd(2147483648.0);
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i e = _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(even, offset)), flip);
    __m128i o = _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(odd, offset)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi32(e, o));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_unpackhi_epi32(e, o));
  }
  // The 4 x 4 transpose: lane k of v[j] <-> lane j of v[k], its own
  // inverse.
  static inline void transposeBack(V *v) {
    transpose(v);
  }
  static inline void transpose(V *v) {
    V t0 = _mm256_unpacklo_pd(v[0], v[1]);
    V t1 = _mm256_unpackhi_pd(v[0], v[1]);
    V t2 = _mm256_unpacklo_pd(v[2], v[3]);
    V t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
  static inline V splitHigh(V x, double scale) {
    return _mm256_floor_pd(_mm256_mul_pd(x, _mm256_set1_pd(scale)));
  }
  // Four digit pairs (u[2k], u[2k+1]), k < 4, as low and high lanes. A digit
  // goes to double through the signed conversion as (d - 2^31) + 2^31.
  static inline void loadDigitPairs(const std::uint32_t *u, V *low, V *high) {
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(u));
    d = _mm256_xor_si256(d, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    // Even digits to the low 128 bits, odd ones to the high.
    __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    d = _mm256_permutevar8x32_epi32(d, order);
    const __m256d offset = _mm256_set1_pd(2147483648.0);
    *low = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(d)), offset);
    *high = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)), offset);
  }
};

PERMULEX_AVX2_END
#endif

}  // namespace simd

#endif
