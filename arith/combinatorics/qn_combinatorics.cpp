// The combinatorial functions: qnFactorial, qnBinomial and qnPermutations.
//
// The reference paths: factorial(n) as a balanced product tree over 1 .. n
// (productRange), so the large multiplications see operands of similar
// size; binomial(n, k) and permutations(n, k) as running products with a
// one-digit factor per step, the binomial dividing exactly by i + 1 after
// the i-th step, which keeps the running value at the size of C(n, i + 1)
// instead of n! / (n - i - 1)! (binomialByRunningProduct). Each function
// chooses by size among its fast paths, which give the same value and
// count: for small arguments a table and a running product of packed
// factors (factorialByTable) and the binomial's steps packed into Digits
// (binomialBySteps), for large ones those of qn_combinatorics_methods.cpp
// (the prime swing, products of prime powers, product trees); the cutoffs
// are in arith/tune/mp_tune.h. The reference paths stay for
// the tests.
//
// Every work object is made here with qnNew and released (wiped) with qnFree
// before the function returns.
#include "arith/combinatorics/qn_combinatorics.h"

namespace {

// True when x equals the small constant c. High zero digits inside the count
// do not matter, and a count of 0 is the value 0.
bool hasSmallValue(const QnInt *x, Digit c) {
  if (x->ndigits == 0)
    return c == 0;
  for (std::uint32_t i = 1; i < x->ndigits; ++i) {
    if (x->digits[i] != 0)
      return false;
  }
  return x->digits[0] == c;
}

// The permutations' prime path pays where k^2 / n is at least
// permutationsPrimesScale: ratio = floor(n / k) with ratio * scale <= k.
// With ratio <= k, n < 2^32 and scale < 2^16 the product stays below 2^32
// (ratio <= n / k < 2^16 when k >= 2^16, ratio <= k < 2^16 otherwise). Scale 0 takes it
// always.
bool primesFitPermutations(std::uint32_t ratio, std::uint32_t k) {
  if (mpCutoffs().permutationsPrimesScale == 0)
    return true;
  return ratio <= k && mpCutoffs().permutationsPrimesScale < 65536u &&
         ratio * mpCutoffs().permutationsPrimesScale <= k;
}

}  // namespace

void productRange(QnInt *result, QnInt *n, QnInt *m) {
  QnInt *difference = qnNew();
  QnInt *midpoint = qnNew();
  QnInt *first = qnNew();
  QnInt *second = qnNew();

  qnSubtract(difference, n, m);  // n >= m by contract, so no borrow

  if (hasSmallValue(difference, 0)) {
    qnSetDigit(result, 1);
  } else if (hasSmallValue(difference, 1)) {
    qnCopy(result, n);
  } else if (hasSmallValue(difference, 2)) {
    qnSubtractDigit(first, n, 1);
    qnMultiply(result, n, first);
  } else if (hasSmallValue(difference, 3)) {
    qnSubtractDigit(first, n, 1);
    qnMultiply(second, n, first);
    qnSubtractDigit(first, n, 2);
    qnMultiply(result, first, second);
  } else {
    // With four or more numbers each half keeps at least two, so the
    // recursion always ends in the direct cases 2 and 3; an odd count
    // leaves the extra number in the upper half.
    qnAdd(first, n, m);
    qnDivideDigit(midpoint, second, first, 2);
    productRange(first, n, midpoint);
    productRange(second, midpoint, m);
    qnMultiply(result, first, second);
  }

  qnFree(&second);
  qnFree(&first);
  qnFree(&midpoint);
  qnFree(&difference);
}

int qnFactorial(QnInt *result, std::uint32_t n) {
  // Large n: the odd part by the prime swing, same value and count.
  if (n >= mpCutoffs().factorialSwingCutoff) {
    factorialBySwing(result, n);
    return 0;
  }
  factorialByTable(result, n);
  return 0;
}

int qnBinomial(QnInt *result, std::uint32_t n, std::uint32_t k) {
  if (k > n) {
    qnSetZero(result);
    return 1;
  }
  // Many steps: a product of prime powers, or, where the sieve up to n
  // would cost more than the product, an exact quotient of two product
  // trees; same value and count.
  const std::uint32_t smaller = k > n - k ? n - k : k;
  // The steps pack 32 / bits(n) factors to a Digit: their count follows
  // s bits(n), and the cutoff is the s at n of 20 bits (about 10^6, where
  // it is measured), scaled to the bits of this n.
  std::uint32_t bits = 0;
  for (std::uint32_t m = n; m != 0; m >>= 1)
    ++bits;
  const std::uint32_t cutoff = mpCutoffs().binomialFastCutoff;
  const std::uint32_t scaled = bits == 0                   ? cutoff
                               : cutoff > 0xffffffffu / 20 ? 0xffffffffu
                                                           : cutoff * 20 / bits;
  if (smaller >= scaled && smaller != 0) {
    if (n <= mpCutoffs().binomialSieveLimit && n / smaller <= mpCutoffs().binomialPrimesRatio) {
      binomialByPrimes(result, n, k);
    } else {
      binomialByQuotient(result, n, k);
    }
    return 0;
  }
  // C(n, k) = C(n, n - k): the smaller side needs fewer steps.
  binomialBySteps(result, n, smaller);
  return 0;
}

void binomialByRunningProduct(QnInt *result, std::uint32_t n, std::uint32_t s) {
  QnInt *factor = qnNew();
  QnInt *top = qnNew();
  qnSetDigit(top, n);
  qnSetDigit(result, 1);
  for (std::uint32_t i = 0; i < s; ++i) {
    qnSubtractDigit(factor, top, i);
    qnMultiplyAliasSafe(result, factor, result);
    // result now holds C(n, i) * (n - i) = C(n, i + 1) * (i + 1), so the
    // division by i + 1 is exact and its remainder (always 0) is dropped.
    std::uint32_t count = result->ndigits;
    mpDivideDigit(result->digits, result->digits, i + 1, count);
    qnTrim(result, count);
  }
  qnFree(&factor);
  qnFree(&top);
}

int qnPermutations(QnInt *result, std::uint32_t n, std::uint32_t k) {
  if (k > n) {
    qnSetZero(result);
    return 1;
  }
  // Many steps: a product of prime powers, or, where the sieve up to n
  // would cost more than the product, a balanced product tree of the
  // factors; same value and count.
  const std::uint32_t steps = k;
  if (steps >= mpCutoffs().permutationsTreeCutoff && steps != 0) {
    if (n <= mpCutoffs().permutationsSieveLimit && primesFitPermutations(n / steps, steps)) {
      permutationsByPrimes(result, n, k);
    } else {
      permutationsByTree(result, n, k);
    }
    return 0;
  }
  QnInt *factor = qnNew();
  QnInt *top = qnNew();
  qnSetDigit(top, n);
  qnSetDigit(result, 1);

  for (std::uint32_t i = 0; i < k; ++i) {
    qnSubtractDigit(factor, top, i);
    qnMultiplyAliasSafe(result, factor, result);
  }

  qnFree(&factor);
  qnFree(&top);
  return 0;
}
