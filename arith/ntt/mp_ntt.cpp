// Multiplication by number-theoretic transforms over three primes near
// 2^49.4, in double precision (mp_ntt_arith.h).
//
// Two digits make a point: u and v become polynomials in 2^64 with pu =
// ceil(udigits/2) and pv = ceil(vdigits/2) coefficients below 2^64. Their
// product's coefficients c[i] = sum u[j] v[i-j] are sums of at most
// min(pu, pv) products below 2^128. The transform takes udigits + vdigits
// <= 2^22, so pu + pv <= 2^21 + 1, min(pu, pv) <= 2^20 and c[i] < 2^148,
// below P = p0 p1 p2 (about 1.18 * 2^148): each c[i] is recovered exactly
// from its three residues (mp_ntt_recombine.cpp). The cyclic convolution
// of length N equals the product's pu + pv - 1 coefficients when N is at
// least that many; N is the least 2^k (k >= 3) or 3 * 2^k (k >= 2) that is,
// at most 2^21.
//
// Longer products (up to mpNttLongMaxDigits) take fewer bits a point
// (mp_ntt_long.cpp): the most of 64, 63, 62 and 61 whose bound holds, on
// transforms of up to 3 * 2^24 points, the longest the primes' roots allow.
//
// Per prime: u's points reduced and transformed in place, the same for v
// (not for a square), the pointwise products scaled by 1/N, and the
// backward transform (mp_ntt_transform.cpp). Then the Chinese remainder
// step writes the digits.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "arith/ntt/mp_ntt.h"

const std::uint32_t mpNttMaxDigits = 1u << 22;

// 61 bits a point on at most 3 * 2^24 points: pu + pv - 1 <= (32 total +
// 120) / 61 - 1 <= 3 * 2^24 for total <= floor((3 * 2^24 - 1) * 61 / 32).
const std::uint32_t mpNttLongMaxDigits = 95944702;

namespace {

// 1/n mod p for a plan's length: (1/2)^k for m = 2^k, times 1/3 for a
// radix-3 length; (p + 1)/2 and (2p + 1)/3 are integers below 2^51, exact.
double inverseOfLength(const ntt::Plan &plan, const ntt::Field &f) {
  double log2m = 0;
  for (std::uint32_t m = plan.m; m > 1; m /= 2)
    log2m += 1;
  double inverse = ntt::powMod((f.p + 1) / 2, log2m, f);
  if (plan.radix3)
    inverse = ntt::mulMod(inverse, (2 * f.p + 1) / 3, f);
  return inverse;
}

// The longest transform: 3 * 2^24 points (roots of order 2^k for k <= 24
// and of order 3).
const std::uint32_t longestPoints = 3u << 24;

// The least 2^k (3 <= k <= 24) or 3 * 2^k (2 <= k <= 24) points at or above
// `coefficients` (at most longestPoints).
ntt::Plan planFor(std::uint32_t coefficients) {
  assert(coefficients <= longestPoints);
  ntt::Plan plan;
  for (std::uint32_t m = 8;; m *= 2) {
    if (m >= coefficients && m <= (1u << 24)) {
      plan.m = m;
      plan.radix3 = false;
      break;
    }
    if (3 * (m / 2) >= coefficients) {
      plan.m = m / 2;
      plan.radix3 = true;
      break;
    }
  }
  plan.points = plan.radix3 ? 3 * plan.m : plan.m;
  return plan;
}

// The coefficients of the product of udigits and vdigits digits (not both
// zero), two digits a point: pu + pv - 1.
std::uint32_t productCoefficients(std::uint32_t udigits, std::uint32_t vdigits) {
  return (udigits + 1) / 2 + (vdigits + 1) / 2 - 1;
}

// Points of `bits` bits that hold `digits` digits: ceil(32 digits / bits)
// (below 2^32 for 32 digits < 2^32).
std::uint32_t pointsOf(std::uint32_t digits, std::uint32_t bits) {
  return static_cast<std::uint32_t>((32 * static_cast<double>(digits) + bits - 1) / bits);
}

// Whether coefficients of `shorter` products of `bits`-bit points stay
// below 2^148: shorter <= 2^(148 - 2 bits) (mp_ntt_long.cpp).
bool withinBound(std::uint32_t shorter, std::uint32_t bits) {
  return 148 - 2 * bits >= 32 || shorter <= (1u << (148 - 2 * bits));
}

// The bits a point for a product of udigits by vdigits digits (both
// nonzero, udigits + vdigits <= mpNttLongMaxDigits): of 64 down to 61, the
// one whose plan has the fewest points among those whose coefficients stay
// below 2^148 (min(pu, pv) <= 2^(148 - 2 bits), mp_ntt_long.cpp) and fit
// the longest transform; the most bits among equals. 61 always serves.
std::uint32_t pointBits(std::uint32_t udigits, std::uint32_t vdigits, std::uint32_t *coefficients) {
  std::uint32_t best = 0;
  std::uint32_t bestPoints = 0;
  for (std::uint32_t bits = 64; bits >= 61; --bits) {
    const std::uint32_t pu = pointsOf(udigits, bits);
    const std::uint32_t pv = pointsOf(vdigits, bits);
    const std::uint32_t shorter = pu < pv ? pu : pv;
    if (!withinBound(shorter, bits) || pu + pv - 1 > longestPoints)
      continue;
    const std::uint32_t points = planFor(pu + pv - 1).points;
    if (best == 0 || points < bestPoints) {
      best = bits;
      bestPoints = points;
      *coefficients = pu + pv - 1;
    }
  }
  assert(best != 0);
  return best;
}

}  // namespace

namespace {

// The transforms of one operand for one plan, per prime: its residues
// transformed (null for an operand not given) and the roots (null tables
// for roots not made yet: the product builds them one prime at a time).
struct Transformed {
  double *residue[ntt::primeCount];
  ntt::Roots roots[ntt::primeCount];
};

// Points `roots` at the shared tables when they hold the plan's
// power-of-two length, with the plan's own two roots; false (roots left
// alone) for no tables or tables too short (above mpNttSharedRootsPoints).
bool sharedRoots(ntt::Roots roots[ntt::primeCount], const ntt::Plan &plan,
                 const MpNttTables *tables) {
  if (tables == nullptr)
    return false;
  assert(plan.points <= tables->points);
  if (plan.m > tables->m)
    return false;
  const double *base = reinterpret_cast<const double *>(tables->store);
  for (int k = 0; k < ntt::primeCount; ++k) {
    // The transforms only read the tables.
    roots[k].roots = const_cast<double *>(base + k * (tables->m + tables->m / 2));
    roots[k].cubes = roots[k].roots + tables->m;
    ntt::planRoots(&roots[k], plan, ntt::field(ntt::primes[k]));
  }
  return true;
}

// Doubles of Transformed's arrays for a plan: per prime the residues and,
// with `ownRoots`, the roots and cubes and the two roots of the radix-3
// step.
std::uint32_t transformedDoubles(const ntt::Plan &plan, bool ownRoots) {
  return ntt::primeCount * (plan.points + (ownRoots ? ntt::ownRootsDoubles(plan) + 2 : 0));
}

// Lays out t in base (transformedDoubles doubles): per prime the roots,
// unless `tables` holds them (t then points there), and v's residues. With
// `build`, makes the roots and loads and transforms v; without, only
// points t at arrays made so before.
void transformOperand(Transformed *t, double *base, const ntt::Plan &plan,
                      const MpNttTables *tables, const Digit *v, std::uint32_t vdigits, bool build,
                      MpLanes lanes) {
  const bool shared = sharedRoots(t->roots, plan, tables);
  for (int k = 0; k < ntt::primeCount; ++k) {
    const ntt::Field f = ntt::field(ntt::primes[k]);
    if (!shared) {
      ntt::placeRoots(&t->roots[k], plan, base);
      double *single = base + ntt::ownRootsDoubles(plan);  // rootOfOrderN, cubeRoot
      base = single + 2;
      if (build) {
        ntt::buildRoots(&t->roots[k], plan, f, lanes);
        single[0] = t->roots[k].rootOfOrderN;
        single[1] = t->roots[k].cubeRoot;
      } else {
        t->roots[k].rootOfOrderN = single[0];
        t->roots[k].cubeRoot = single[1];
      }
    }
    t->residue[k] = base;
    base += plan.points;
    if (build) {
      ntt::loadResidues(t->residue[k], plan, v, vdigits, f, lanes);
      ntt::forward(t->residue[k], plan, t->roots[k], f, lanes);
    }
  }
}

// The residues of u's points of `bits` bits (64: pairs of digits).
void load(double *a, const ntt::Plan &plan, const Digit *u, std::uint32_t udigits,
          std::uint32_t bits, const ntt::Field &f, MpLanes lanes) {
  if (bits == 64)
    ntt::loadResidues(a, plan, u, udigits, f, lanes);
  else
    ntt::loadPacked(a, plan, u, udigits, bits, f, lanes);
}

// w[0..total) = the low total digits of sum c[i] 2^(64 i) over the
// `coefficients` coefficients of the cyclic convolution of length
// plan.points of u and v, v given by its transforms in t (or, where t has
// no residues, by vdigits digits at v, or as u again for a square). That
// sum must be below 2^(32 total). The roots are t's; where t has none,
// each prime's are built in `table` (ntt::ownRootsDoubles) as the prime
// comes: one table in memory instead of three.
//
// Two digits a point, with w aligned for doubles, prime 0's residues move
// to w (coefficient i's at double i; coefficients <= total / 2 doubles)
// once transformed back, and its array serves prime 2: two arrays for a
// square or a prepared v, three with v's transform, which takes the array
// of the prime to come. Otherwise each prime has its array and v's
// transform one more, or w with `wAsOther` (w aligned for doubles, with
// room for 2 * plan.points digits) until the Chinese remainder step
// writes w.
void convolveWith(Digit *w, std::uint32_t total, const ntt::Plan &plan, std::uint32_t coefficients,
                  const Digit *u, std::uint32_t udigits, const Transformed &t, const Digit *v,
                  std::uint32_t vdigits, double *table, bool wAsOther, std::uint32_t bits,
                  MpLanes lanes) {
  bool prepared = t.residue[0] != nullptr;
  bool square = !prepared && u == v && udigits == vdigits;
  const std::uint32_t n = plan.points;
  const bool needOther = !prepared && !square;
  void *at = w;
  std::size_t room = sizeof(Digit) * static_cast<std::size_t>(total);
  const bool firstInW =
      bits == 64 && std::align(alignof(double), sizeof(double) * coefficients, at, room) == w;
  assert(!firstInW || coefficients <= total / 2);
  const bool ownOther = needOther && !firstInW && !wAsOther;
  // Each array has room for one position more, which the Chinese
  // remainder step uses; a double takes two digits' room, and mpAlloc's
  // memory suits doubles.
  const std::uint32_t stride = n + 4;
  const std::uint32_t arrays = firstInW ? (needOther ? 3 : 2) : (ownOther ? 4 : 3);
  std::uint32_t doubles = arrays * stride;
  Digit *store = mpAlloc(2 * doubles);
  double *base = reinterpret_cast<double *>(store);
  double *slot[4] = {base, base + stride, base + 2 * stride, base + 3 * stride};
  double *residue[ntt::primeCount] = {slot[0], slot[1], firstInW ? slot[0] : slot[2]};
  double *other[ntt::primeCount] = {slot[3], slot[3], slot[3]};
  if (firstInW) {
    other[0] = slot[1];
    other[1] = other[2] = slot[2];
  } else if (wAsOther) {
    other[0] = other[1] = other[2] = reinterpret_cast<double *>(w);
  }
  for (int k = 0; k < ntt::primeCount; ++k) {
    const ntt::Field f = ntt::field(ntt::primes[k]);
    ntt::Roots built;
    if (t.roots[k].roots == nullptr) {
      ntt::placeRoots(&built, plan, table);
      ntt::buildRoots(&built, plan, f, lanes);
    }
    const ntt::Roots &roots = t.roots[k].roots == nullptr ? built : t.roots[k];
    const double *transformed = residue[k];  // a square's
    if (prepared) {
      transformed = t.residue[k];
    } else if (!square) {
      load(other[k], plan, v, vdigits, bits, f, lanes);
      ntt::forward(other[k], plan, roots, f, lanes);
      transformed = other[k];
    }
    load(residue[k], plan, u, udigits, bits, f, lanes);
    ntt::convolve(residue[k], transformed, plan, roots, inverseOfLength(plan, f), f, lanes);
    if (k == 0 && firstInW) {
      // Coefficient i's residue is at position (n - i) mod n.
      double *first = reinterpret_cast<double *>(w);
      first[0] = residue[0][0];
      for (std::uint32_t i = 1; i < coefficients; ++i)
        first[i] = residue[0][n - i];
      residue[0] = first;
    }
  }
  if (bits == 64)
    ntt::recombine(w, total, residue, n, coefficients, firstInW, lanes);
  else
    ntt::recombinePacked(w, total, residue, n, coefficients, bits, lanes);
  mpFree(store, 2 * doubles);
}

// convolveWith for two operands given by their digits, with the shared
// tables where they serve the plan and else one prime's roots at a time;
// w holds v's transform where it has the room and the alignment for it.
void convolve(Digit *w, std::uint32_t total, const ntt::Plan &plan, std::uint32_t coefficients,
              const Digit *u, std::uint32_t udigits, const Digit *v, std::uint32_t vdigits,
              const MpNttTables *tables, std::uint32_t bits, MpLanes lanes) {
  Transformed t = {};
  std::uint32_t doubles = 0;
  Digit *store = nullptr;
  if (!sharedRoots(t.roots, plan, tables)) {
    doubles = ntt::ownRootsDoubles(plan);
    store = mpAlloc(2 * doubles);
  }
  void *at = w;
  std::size_t room = sizeof(Digit) * static_cast<std::size_t>(total);
  const bool wAsOther = total / 2 >= plan.points &&
                        std::align(alignof(double), sizeof(double) * plan.points, at, room) == w;
  convolveWith(w, total, plan, coefficients, u, udigits, t, v, vdigits,
               reinterpret_cast<double *>(store), wAsOther, bits, lanes);
  mpFreeConstants(store);
}

// Adds w[n..n+4) in at w[0]: from a sum of wrapped coefficients below
// 2^(32(n+4)) to its value modulo B^n - 1. A carry out of that leaves a
// value below 2^128 + 1, so one more carry settles it.
void foldTop(Digit *w, std::uint32_t n) {
  Digit out = mpAddInto(w, n, w + n, 4);
  if (out != 0)
    mpAddDigitInto(w, n, out);
}

}  // namespace

void mpNttProductWithLanes(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                           std::uint32_t vdigits, MpLanes lanes, const MpNttTables *tables) {
  assert(udigits <= mpNttLongMaxDigits && vdigits <= mpNttLongMaxDigits - udigits);
  std::uint32_t total = udigits + vdigits;
  assert(mpDisjoint(w, total, u, udigits) && mpDisjoint(w, total, v, vdigits));
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, total);
    return;
  }
  std::uint32_t coefficients = productCoefficients(udigits, vdigits);
  std::uint32_t bits = 64;
  if (total > mpNttMaxDigits)
    bits = pointBits(udigits, vdigits, &coefficients);
  convolve(w, total, planFor(coefficients), coefficients, u, udigits, v, vdigits, tables, bits,
           lanes);
}

void mpNttProductWithBits(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                          std::uint32_t vdigits, std::uint32_t bits, MpLanes lanes) {
  const std::uint32_t total = udigits + vdigits;
  assert(bits >= 33 && bits <= 64 && total <= mpNttLongMaxDigits);
  assert(mpDisjoint(w, total, u, udigits) && mpDisjoint(w, total, v, vdigits));
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, total);
    return;
  }
  const std::uint32_t pu = pointsOf(udigits, bits);
  const std::uint32_t pv = pointsOf(vdigits, bits);
  assert(withinBound(pu < pv ? pu : pv, bits) && pu + pv - 1 <= longestPoints);
  convolve(w, total, planFor(pu + pv - 1), pu + pv - 1, u, udigits, v, vdigits, nullptr, bits,
           lanes);
}

void mpNttProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                  std::uint32_t vdigits) {
  mpNttProductWithLanes(w, u, udigits, v, vdigits, mpBestLanes(), nullptr);
}

std::uint32_t mpNttCyclicLength(std::uint32_t total) {
  if (total > mpNttMaxDigits)
    return 0;
  return 2 * planFor(total / 2 + total % 2).points;
}

// With N = n/2 points, the convolution of length N of the two-digit
// points is u * v modulo 2^(64N) - 1 = B^n - 1 but for its carries: each of
// the N wrapped coefficients is still a sum of at most min(pu, pv) <= 2^20
// products below 2^128 (each pair of points meets in one of them), so the
// bound of the whole product holds, and their sum is below
// N * 2^148 * 2^(64(N-1)) < 2^(32(n+4)). Its digits from n on are worth as
// much at the bottom.
void mpNttCyclicProduct(Digit *w, std::uint32_t n, const Digit *u, std::uint32_t udigits,
                        const Digit *v, std::uint32_t vdigits, const MpNttTables *tables) {
  assert(n != 0 && mpNttCyclicLength(n) == n && udigits <= n && vdigits <= n);
  assert((udigits < vdigits ? udigits : vdigits) <= mpNttMaxDigits / 2);
  assert(mpDisjoint(w, n + 4, u, udigits) && mpDisjoint(w, n + 4, v, vdigits));
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, n);
    return;
  }
  const ntt::Plan plan = planFor(n / 2);
  convolve(w, n + 4, plan, plan.points, u, udigits, v, vdigits, tables, 64, mpBestLanes());
  foldTop(w, n);
}

std::uint32_t mpNttProductPoints(std::uint32_t udigits, std::uint32_t vdigits) {
  std::uint32_t coefficients = productCoefficients(udigits, vdigits);
  if (udigits + vdigits > mpNttMaxDigits && udigits != 0 && vdigits != 0)
    pointBits(udigits, vdigits, &coefficients);
  return planFor(coefficients).points;
}

namespace {

// The long cyclic lengths: n = bits * points / 32 digits above
// mpNttMaxDigits, for a transform length `points` (a multiple of 32, so
// that n is whole) and 61 <= bits <= 64. The bits for operands of udigits
// and vdigits digits (both at most n, so that each has at most `points`
// points), the most whose bound holds; 0 where none does.
std::uint32_t longCyclicBits(std::uint32_t n, std::uint32_t udigits, std::uint32_t vdigits,
                             std::uint32_t *points) {
  if (n <= mpNttMaxDigits || udigits > n || vdigits > n)
    return 0;
  for (std::uint32_t bits = 64; bits >= 61; --bits) {
    const double exact = 32 * static_cast<double>(n) / bits;
    if (exact > longestPoints)
      continue;
    const std::uint32_t count = static_cast<std::uint32_t>(exact);
    if (count != exact || count % 32 != 0 || planFor(count).points != count)
      continue;
    const std::uint32_t shorter = udigits < vdigits ? udigits : vdigits;
    if (!withinBound(pointsOf(shorter, bits), bits))
      continue;
    *points = count;
    return bits;
  }
  return 0;
}

}  // namespace

std::uint32_t mpNttCyclicPoints(std::uint32_t n, std::uint32_t udigits, std::uint32_t vdigits) {
  if (n <= mpNttMaxDigits)
    return n != 0 && mpNttCyclicLength(n) == n && udigits <= n && vdigits <= n &&
                   (udigits < vdigits ? udigits : vdigits) <= mpNttMaxDigits / 2
               ? n / 2
               : 0;
  std::uint32_t points = 0;
  return longCyclicBits(n, udigits, vdigits, &points) != 0 ? points : 0;
}

std::uint32_t mpNttLongCyclicLength(std::uint32_t udigits, std::uint32_t vdigits,
                                    std::uint32_t most, std::uint32_t mostPoints) {
  std::uint32_t best = 0;
  for (std::uint32_t m = 32; m <= (1u << 24); m *= 2) {
    for (std::uint32_t points : {m, 3 * m}) {
      if (points > longestPoints || points > mostPoints)
        continue;
      for (std::uint32_t bits = 64; bits >= 61; --bits) {
        const std::uint32_t n = static_cast<std::uint32_t>(bits * static_cast<double>(points) / 32);
        std::uint32_t found = 0;
        if (n > best && n <= most && longCyclicBits(n, udigits, vdigits, &found) != 0)
          best = n;
      }
    }
  }
  return best;
}

void mpNttLongCyclicProduct(Digit *w, std::uint32_t n, const Digit *u, std::uint32_t udigits,
                            const Digit *v, std::uint32_t vdigits, const MpNttTables *tables) {
  std::uint32_t points = 0;
  const std::uint32_t bits = longCyclicBits(n, udigits, vdigits, &points);
  assert(bits != 0 && mpDisjoint(w, n + 4, u, udigits) && mpDisjoint(w, n + 4, v, vdigits));
  if (udigits == 0 || vdigits == 0) {
    mpSetZero(w, n);
    return;
  }
  // The N = points wrapped coefficients are sums of at most min(pu, pv)
  // products below 2^(2 bits), below 2^148 as in the whole product; their
  // sum is below N 2^148 2^(bits (N - 1)) <= 2^(32 n + 26 + 148 - 61) <
  // 2^(32 (n + 4)), and 2^(bits N) = B^n.
  const ntt::Plan plan = planFor(points);
  convolve(w, n + 4, plan, plan.points, u, udigits, v, vdigits, tables, bits, mpBestLanes());
  foldTop(w, n);
}

void mpNttPrepare(MpNttPrepared *prepared, std::uint32_t points, const Digit *v,
                  std::uint32_t vdigits, const MpNttTables *tables) {
  const ntt::Plan plan = planFor(points);
  assert(plan.points == points && points <= mpNttMaxDigits / 2 && vdigits <= 2 * points);
  prepared->points = points;
  prepared->vdigits = vdigits;
  prepared->tables = tables;
  Transformed t;
  const bool ownRoots = !sharedRoots(t.roots, plan, tables);
  prepared->storeDigits = 2 * transformedDoubles(plan, ownRoots);
  prepared->store = mpAlloc(prepared->storeDigits);
  transformOperand(&t, reinterpret_cast<double *>(prepared->store), plan, tables, v, vdigits, true,
                   mpBestLanes());
}

void mpNttPreparedFree(MpNttPrepared *prepared) {
  mpFree(prepared->store, prepared->storeDigits);
  prepared->store = nullptr;
  prepared->storeDigits = 0;
}

namespace {

// w[0..total) from the `coefficients` coefficients of u times the prepared v.
void convolvePrepared(Digit *w, std::uint32_t total, std::uint32_t coefficients, const Digit *u,
                      std::uint32_t udigits, const MpNttPrepared *v) {
  const ntt::Plan plan = planFor(v->points);
  Transformed t;
  transformOperand(&t, reinterpret_cast<double *>(v->store), plan, v->tables, nullptr, 0, false,
                   mpBestLanes());
  convolveWith(w, total, plan, coefficients, u, udigits, t, nullptr, 0, nullptr, false, 64,
               mpBestLanes());
}

}  // namespace

void mpNttCyclicProductPrepared(Digit *w, const Digit *u, std::uint32_t udigits,
                                const MpNttPrepared *v) {
  std::uint32_t n = 2 * v->points;
  assert(udigits <= n && mpDisjoint(w, n + 4, u, udigits));
  if (udigits == 0 || v->vdigits == 0) {
    mpSetZero(w, n);
    return;
  }
  convolvePrepared(w, n + 4, v->points, u, udigits, v);
  foldTop(w, n);
}

void mpNttProductPrepared(Digit *w, const Digit *u, std::uint32_t udigits, const MpNttPrepared *v) {
  std::uint32_t total = udigits + v->vdigits;
  assert(mpDisjoint(w, total, u, udigits));
  if (udigits == 0 || v->vdigits == 0) {
    mpSetZero(w, total);
    return;
  }
  std::uint32_t coefficients = productCoefficients(udigits, v->vdigits);
  assert(coefficients <= v->points && total <= mpNttMaxDigits);
  convolvePrepared(w, total, coefficients, u, udigits, v);
}

void mpNttTablesMake(MpNttTables *tables, std::uint32_t digits) {
  // Above mpNttMaxDigits the products take points of fewer bits, up to the
  // longest transform.
  const std::uint32_t most = digits < mpNttMaxDigits ? digits : mpNttMaxDigits;
  *tables = {digits, digits > mpNttMaxDigits ? longestPoints : planFor(most / 2 + most % 2).points,
             0, nullptr, 0};
  // Roots for transforms of up to an eighth of the longest: the top three
  // levels of a product tree, a few products that would each build their
  // roots once anyway, build their own, and the tables (36 bytes a point)
  // stay below a fifth of the longest transform's store (24 bytes a
  // point), which is the peak of memory. None where mpProduct would take
  // no transform (both operands from the smaller of its cutoffs on) or
  // above the cap.
  const std::uint32_t least = mpCutoffs().mpNttCutoff < mpCutoffs().mpSquareNttCutoff
                                  ? mpCutoffs().mpNttCutoff
                                  : mpCutoffs().mpSquareNttCutoff;
  std::uint32_t m = 8;
  while (2 * m <= tables->points / 8 && 2 * m <= mpCutoffs().mpNttSharedRootsPoints)
    m *= 2;
  if (digits < 2 * least || m > mpCutoffs().mpNttSharedRootsPoints)
    return;
  tables->m = m;
  tables->storeDigits = 2 * ntt::primeCount * (m + m / 2);
  tables->store = mpAlloc(tables->storeDigits);
  double *base = reinterpret_cast<double *>(tables->store);
  const ntt::Plan plan = {m, m, false};
  for (int k = 0; k < ntt::primeCount; ++k) {
    ntt::Roots roots;
    roots.roots = base + k * (m + m / 2);
    roots.cubes = roots.roots + m;
    ntt::buildRoots(&roots, plan, ntt::field(ntt::primes[k]), mpBestLanes());
  }
}

void mpNttTablesFree(MpNttTables *tables) {
  mpFreeConstants(tables->store);
  *tables = {0, 0, 0, nullptr, 0};
}
