// Multiplication by number-theoretic transforms over three primes.
//
// The digits of u and v are the coefficients of two polynomials in B = 2^32;
// their product's coefficients c[i] = sum u[j]*v[i-j] are below
// min(udigits, vdigits) * (2^32 - 1)^2 < 2^23 * 2^64 = 2^87, which is less
// than the product of the three primes
//   p0 = 7*2^26 + 1, p1 = 45*2^24 + 1, p2 = 119*2^23 + 1   (about 2^88.2),
// so each c[i] is recovered exactly from its three residues by the Chinese
// remainder theorem (Garner's form) and the c[i] are then added up with
// their carries. Each prime has roots of unity of every order 2^j up to 2^23,
// which bounds the transform length, and so udigits + vdigits, at 2^23.
//
// Per prime: u's digits reduced mod p and transformed in place (decimation
// in frequency, natural order in, bit-reversed order out), the same for v,
// the pointwise products, and a decimation-in-time transform with the same
// roots (bit-reversed in, natural out). That second transform gives
// N * c[(N - i) mod N] at position i, so the inverse transform needs no
// table of its own: the reading index is reversed and 1/N is folded into
// the pointwise products.
//
// Products modulo p (below 2^30) without a wider integer type: for a, b with
// a*b < p * 2^31 the quotient q = floor(a*b/p) is estimated in double
// precision, q' = (Digit)(a * b * (1/p)). The three roundings give a relative
// error below 2^-50 on a value below 2^31, an absolute error below 2^-19,
// so q' is q - 1, q or q + 1 and the true remainder a*b - q'*p lies in
// [-p, 2p), inside (-2^31, 2^31). Computed with wrapping 32-bit multiplies it
// is therefore exact as a signed 32-bit value, and one correction by +p or
// -p brings it into [0, p).
#include <cassert>
#include <cstdint>

#include "arith/digits/mp.h"

namespace {

struct NttPrime {
    Digit p;
    Digit generator;  // a generator of the multiplicative group mod p
    double inverse;   // 1/p
};

const NttPrime nttPrimes[3] = {
    {469762049u, 3u, 1.0 / 469762049.0},
    {754974721u, 11u, 1.0 / 754974721.0},
    {998244353u, 3u, 1.0 / 998244353.0},
};

inline Digit mulMod(Digit a, Digit b, Digit p, double inverse) {
    Digit q = static_cast<Digit>(static_cast<double>(a) * static_cast<double>(b) * inverse);
    std::int32_t r = static_cast<std::int32_t>(a * b - q * p);
    if (r < 0) r += static_cast<std::int32_t>(p);
    Digit result = static_cast<Digit>(r);
    if (result >= p) result -= p;
    return result;
}

inline Digit addMod(Digit a, Digit b, Digit p) {
    Digit s = a + b;  // below 2^31
    return s >= p ? s - p : s;
}

inline Digit subtractMod(Digit a, Digit b, Digit p) {
    Digit s = a + p - b;
    return s >= p ? s - p : s;
}

Digit powMod(Digit base, Digit exponent, const NttPrime &prime) {
    Digit result = 1;
    while (exponent != 0) {
        if (exponent & 1u) result = mulMod(result, base, prime.p, prime.inverse);
        base = mulMod(base, base, prime.p, prime.inverse);
        exponent >>= 1;
    }
    return result;
}

// roots[half + j] = w_len^j for each power of two len = 2*half <= n, j < half,
// where w_len is a primitive len-th root of unity. Entry 0 is unused.
void buildRoots(Digit *roots, std::uint32_t n, const NttPrime &prime) {
    Digit top = powMod(prime.generator, (prime.p - 1) / n, prime);
    std::uint32_t half = n / 2;
    Digit power = 1;
    for (std::uint32_t j = 0; j < half; ++j) {
        roots[half + j] = power;
        power = mulMod(power, top, prime.p, prime.inverse);
    }
    for (std::uint32_t h = half / 2; h >= 1; h /= 2) {
        for (std::uint32_t j = 0; j < h; ++j) roots[h + j] = roots[2 * h + 2 * j];
    }
}

void forwardTransform(Digit *a, std::uint32_t n, const Digit *roots, const NttPrime &prime) {
    const Digit p = prime.p;
    const double inverse = prime.inverse;
    for (std::uint32_t half = n / 2; half >= 1; half /= 2) {
        const Digit *w = roots + half;
        for (std::uint32_t start = 0; start < n; start += 2 * half) {
            Digit *x = a + start;
            Digit *y = x + half;
            for (std::uint32_t j = 0; j < half; ++j) {
                Digit s = x[j];
                Digit t = y[j];
                x[j] = addMod(s, t, p);
                y[j] = mulMod(subtractMod(s, t, p), w[j], p, inverse);
            }
        }
    }
}

void backwardTransform(Digit *a, std::uint32_t n, const Digit *roots, const NttPrime &prime) {
    const Digit p = prime.p;
    const double inverse = prime.inverse;
    for (std::uint32_t half = 1; half < n; half *= 2) {
        const Digit *w = roots + half;
        for (std::uint32_t start = 0; start < n; start += 2 * half) {
            Digit *x = a + start;
            Digit *y = x + half;
            for (std::uint32_t j = 0; j < half; ++j) {
                Digit s = x[j];
                Digit t = mulMod(y[j], w[j], p, inverse);
                x[j] = addMod(s, t, p);
                y[j] = subtractMod(s, t, p);
            }
        }
    }
}

// a[0..n) = the digits of u reduced mod p, zero above udigits.
void loadResidues(Digit *a, std::uint32_t n, const Digit *u, std::uint32_t udigits,
                  const NttPrime &prime) {
    for (std::uint32_t i = 0; i < udigits; ++i) {
        // u[i] < 2^32 and p > 2^28: the estimate is off by at most one.
        Digit q = static_cast<Digit>(static_cast<double>(u[i]) * prime.inverse);
        std::int32_t r = static_cast<std::int32_t>(u[i] - q * prime.p);
        if (r < 0) r += static_cast<std::int32_t>(prime.p);
        Digit residue = static_cast<Digit>(r);
        if (residue >= prime.p) residue -= prime.p;
        a[i] = residue;
    }
    for (std::uint32_t i = udigits; i < n; ++i) a[i] = 0;
}

// The cyclic convolution of u and v mod p, times n, stored at position
// (n - i) mod n for coefficient i (see the file comment).
void convolveModPrime(Digit *a, Digit *b, Digit *roots, std::uint32_t n, const Digit *u,
                      std::uint32_t udigits, const Digit *v, std::uint32_t vdigits, bool square,
                      const NttPrime &prime) {
    buildRoots(roots, n, prime);
    loadResidues(a, n, u, udigits, prime);
    forwardTransform(a, n, roots, prime);
    const Digit p = prime.p;
    const double inverse = prime.inverse;
    Digit nInverse = powMod(n, p - 2, prime);
    if (square) {
        for (std::uint32_t i = 0; i < n; ++i) {
            a[i] = mulMod(mulMod(a[i], a[i], p, inverse), nInverse, p, inverse);
        }
    } else {
        loadResidues(b, n, v, vdigits, prime);
        forwardTransform(b, n, roots, prime);
        for (std::uint32_t i = 0; i < n; ++i) {
            a[i] = mulMod(mulMod(a[i], b[i], p, inverse), nInverse, p, inverse);
        }
    }
    backwardTransform(a, n, roots, prime);
}

}  // namespace

const std::uint32_t mpNttMaxDigits = 1u << 23;

void mpNttProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                  std::uint32_t vdigits) {
    std::uint32_t total = udigits + vdigits;
    assert(udigits <= mpNttMaxDigits && vdigits <= mpNttMaxDigits - udigits);
    if (udigits == 0 || vdigits == 0) {
        mpSetZero(w, total);
        return;
    }
    bool square = (u == v && udigits == vdigits);
    std::uint32_t n = 2;
    while (n < total) n *= 2;

    // Residues of the three primes, then one array for v's transform (not
    // needed for a square) and one for the roots.
    std::uint32_t arrays = square ? 4 : 5;
    Digit *store = mpAlloc(arrays * n);
    Digit *residue[3] = {store, store + n, store + 2 * n};
    Digit *roots = store + 3 * n;
    Digit *other = square ? nullptr : store + 4 * n;
    for (int k = 0; k < 3; ++k) {
        convolveModPrime(residue[k], other, roots, n, u, udigits, v, vdigits, square,
                         nttPrimes[k]);
    }

    const NttPrime &q0 = nttPrimes[0];
    const NttPrime &q1 = nttPrimes[1];
    const NttPrime &q2 = nttPrimes[2];
    // Garner's constants: p0^-1 mod p1 and (p0*p1)^-1 mod p2, and p0*p1 in
    // two digits.
    const Digit p0InverseModP1 = powMod(q0.p % q1.p, q1.p - 2, q1);
    const Digit p0ModP2 = q0.p % q2.p;
    const Digit p0p1ModP2 = mulMod(p0ModP2, q1.p % q2.p, q2.p, q2.inverse);
    const Digit p0p1InverseModP2 = powMod(p0p1ModP2, q2.p - 2, q2);
    Digit p0p1[2];
    mpDigitProduct(p0p1, q0.p, q1.p);

    // The running sum above the digit being written, in two digits: each
    // c[i] is below 2^86, so the carry stays below 2^55 and carry + c[i]
    // fits in three digits.
    Digit carry0 = 0, carry1 = 0;
    for (std::uint32_t i = 0; i < total; ++i) {
        std::uint32_t at = (n - i) & (n - 1);
        Digit r0 = residue[0][at];
        Digit r1 = residue[1][at];
        Digit r2 = residue[2][at];
        // x = r0 + p0*y1 + p0*p1*y2 with y1 < p1, y2 < p2.
        Digit y1 = mulMod(subtractMod(r1, r0, q1.p), p0InverseModP1, q1.p, q1.inverse);
        Digit x01ModP2 = addMod(r0, mulMod(y1, p0ModP2, q2.p, q2.inverse), q2.p);
        Digit y2 = mulMod(subtractMod(r2, x01ModP2, q2.p), p0p1InverseModP2, q2.p, q2.inverse);

        Digit t[2];
        mpDigitProduct(t, q0.p, y1);  // p0*y1 < 2^59
        Digit x0 = t[0] + r0;
        Digit x1 = t[1] + (x0 < r0 ? 1u : 0u);
        Digit lo[2];
        Digit hi[2];
        mpDigitProduct(lo, p0p1[0], y2);
        mpDigitProduct(hi, p0p1[1], y2);  // p0*p1*y2 = lo + hi*2^32 < 2^89
        x0 += lo[0];
        Digit c = (x0 < lo[0]) ? 1u : 0u;
        Digit m = lo[1] + hi[0];
        Digit c2 = (m < hi[0]) ? 1u : 0u;
        m += c;
        c2 += (m < c) ? 1u : 0u;
        x1 += m;
        c2 += (x1 < m) ? 1u : 0u;
        Digit x2 = hi[1] + c2;

        // sum = carry + x; the low digit goes out, the rest is the new carry.
        Digit d = carry0 + x0;
        Digit k = (d < x0) ? 1u : 0u;
        w[i] = d;
        Digit e = carry1 + k;
        Digit k2 = (e < k) ? 1u : 0u;
        e += x1;
        k2 += (e < x1) ? 1u : 0u;
        carry0 = e;
        carry1 = x2 + k2;
    }
    mpFree(store, arrays * n);
}
