// The methods behind the library's combinatorial functions (qnFactorial,
// qnBinomial and qnPermutations, declared in qn.h): running products and
// product trees of objects (qn_combinatorics.cpp, the reference paths and
// the choice between them and the fast paths), and the sieve, the prime
// swing, products of prime powers and product trees of packed digits
// (qn_combinatorics_methods.cpp). Internal: not installed.
#ifndef PERMULEX_ARITH_COMBINATORICS_QN_COMBINATORICS_H
#define PERMULEX_ARITH_COMBINATORICS_QN_COMBINATORICS_H

#include "arith/object/qn.h"
#include "arith/tune/mp_tune.h"

// result = (m+1) * (m+2) * ... * n, 1 when n = m. Requires n >= m and a
// result distinct from n and m.
void productRange(QnInt *result, QnInt *n, QnInt *m);

// result = C(n, s), s <= n, by the running product of objects: s steps, each
// times n - i and divided exactly by i + 1. The reference of
// binomialBySteps.
void binomialByRunningProduct(QnInt *result, std::uint32_t n, std::uint32_t s);

// ---------------------------------------------------------------------------
// Fast combinatorics (qn_combinatorics_methods.cpp). Each gives the value of the
// running product with the same count (trimmed; 1 for an empty product) and
// overwrites result whatever it held. They require k <= n; their work
// arrays are wiped before release.
// ---------------------------------------------------------------------------

// The cutoffs of qnFactorial, qnPermutations and qnBinomial are listed in
// arith/tune/mp_tune.h with the others (how each was measured:
// bench/results/2027-01-01-tuning-history.md).

// result = C(n, s) for s <= n - s (s = min(k, n - k) of C(n, k)) by s steps
// of the running product packed into fewer: the value times as many of the
// factors n - i, n - i - 1, ... as fit one Digit, then divided exactly by
// as many of i + 1, i + 2, ...; one mpMultiplyDigit and one mpDivideDigit
// per step, in the result's own digits. Allocates only where result has
// too little room.
void binomialBySteps(QnInt *result, std::uint32_t n, std::uint32_t s);

// result = n!: from a table for n <= 100, above it the table's 100! times
// the factors 101 .. n packed into single Digits, one mpMultiplyDigit per
// Digit of factors. Allocates only where result has too little room.
void factorialByTable(QnInt *result, std::uint32_t n);

// result = n! as 2^(n - popcount(n)) times its odd part, the odd part by the
// prime swing: odd(m) = odd(floor(m/2))^2 * oddswing(m), from the odd part
// of the first m = n >> j of at most 100 in factorialByTable's table.
// Allocates n/16 bytes for the sieve where n is above 100.
void factorialBySwing(QnInt *result, std::uint32_t n);

// result = (n-k+1) * ... * n by a balanced product tree of the odd parts
// of the factors, shifted by their factors 2.
void permutationsByTree(QnInt *result, std::uint32_t n, std::uint32_t k);

// result = (n-k+1) * ... * n as the product of p^e over the primes p <= n,
// e the number of multiples of p, p^2, ... among the factors: the primes
// whose e has bit i set multiplied by a product tree, and the layers
// combined from the highest bit down by squaring. Allocates n/16 bytes for
// the sieve.
void permutationsByPrimes(QnInt *result, std::uint32_t n, std::uint32_t k);

// result = n choose k as the product of p^e over the primes p <= n, e from
// Legendre's formula. Allocates n/16 bytes for the sieve.
void binomialByPrimes(QnInt *result, std::uint32_t n, std::uint32_t k);

// result = n choose k as the exact quotient (n-s+1) * ... * n / s!, both by
// balanced product trees, s the smaller of k and n - k.
void binomialByQuotient(QnInt *result, std::uint32_t n, std::uint32_t k);

#endif
