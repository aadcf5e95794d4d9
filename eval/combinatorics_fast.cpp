// Fast paths of the combinatorial functions, for large k. They give the
// same values as the running products, with the same (trimmed) counts.
//
// permutations(n, k) = (n-k+1) * ... * n as a balanced product tree: the
// leaves pack consecutive factors into single Digits while they fit, and
// each level multiplies operands of about equal size, where the fast
// multiplication pays.
//
// binomial(n, k) as a product of prime powers. By Legendre's formula the
// exponent of a prime p in n! is sum_i floor(n / p^i), so the exponent of p
// in C(n, k) = n! / (k! (n-k)!) is
//   e_p = sum_i (floor(n/p^i) - floor(k/p^i) - floor((n-k)/p^i)),
// each term 0 or 1 (Kummer: the carries when k and n-k are added in base
// p). The primes up to n come from a sieve of Eratosthenes over the odd
// numbers; the prime powers are packed into single Digits and multiplied in
// a balanced tree. This avoids the exact divisions of the running product
// and the large quotient of n! by k! (n-k)!. Where n is large against
// s, the smaller of k and n - k, the sieve would cost more than the product,
// and the binomial is instead the exact quotient of two balanced products,
// (n-s+1) * ... * n / s!.
//
// Work arrays come from mpAlloc and go back through mpFree (wiped).
#include <cstdlib>

#include "eval/eval.h"

// The cutoffs (eval/eval_tune.h). permutationsTreeCutoff and
// binomialFastCutoff count steps of the running product: k for
// permutations, the smaller s of k and n - k for binomials. Found by timing
// the running products against the fast paths (best of several runs) for
// n = 10^4, 10^6 and 2*10^9 and k = 8, 16, ..., 4096: the tree and the
// quotient won from k = 8 on at every n (the running product makes and
// wipes an object per step); the cutoffs keep the running products for the
// smallest k.
// binomialSieveLimit: the largest n whose primes are sieved (the sieve
// holds n/16 bytes).
// binomialPrimesRatio, in n / s: the sieve costs about n operations whatever
// s is, the quotient path's division grows with s: timing both for
// n = 10^3 .. 10^7 and s = 8 .. n/2 put the crossing at n/s between 200
// (n = 10^5) and 1200 (n = 10^7); 400 is within 15% of the better path
// across it.

namespace {

// A product under construction: digits[0 .. count) with count significant.
struct DigitRun {
  Digit *digits;
  std::uint32_t count;
};

// Leaves: Digits whose product is wanted, each a product of several small
// factors packed while it fits in 32 bits.
struct LeafList {
  Digit *leaves;
  std::uint32_t count;
  std::uint32_t capacity;
};

void appendFactor(LeafList *list, Digit factor) {
  if (list->count > 0) {
    Digit p[2];
    mpDigitProduct(p, list->leaves[list->count - 1], factor);
    if (p[1] == 0) {
      list->leaves[list->count - 1] = p[0];
      return;
    }
  }
  if (list->count == list->capacity) {
    // Grown by copying into a fresh array so the old one can be wiped.
    std::uint32_t capacity = list->capacity * 2;
    Digit *leaves = mpAlloc(capacity);
    mpCopy(leaves, list->leaves, list->count);
    mpFree(list->leaves, list->capacity);
    list->leaves = leaves;
    list->capacity = capacity;
  }
  list->leaves[list->count++] = factor;
}

// The product of leaves[0 .. count), count >= 1, into a new array.
void treeProduct(DigitRun *out, const Digit *leaves, std::uint32_t count) {
  if (count <= 8) {
    // A short run by single-digit steps; the product of count Digits has
    // at most count digits.
    Digit *digits = mpAlloc(count);
    std::uint32_t used = 1;
    digits[0] = leaves[0];
    for (std::uint32_t i = 1; i < count; ++i) {
      Digit carry = mpMultiplyDigit(digits, digits, leaves[i], used);
      if (carry != 0)
        digits[used++] = carry;
    }
    out->digits = digits;
    out->count = used;
    return;
  }
  DigitRun low;
  DigitRun high;
  std::uint32_t half = count / 2;
  treeProduct(&low, leaves, half);
  treeProduct(&high, leaves + half, count - half);
  std::uint32_t total = low.count + high.count;
  Digit *digits = mpAlloc(total);
  mpProduct(digits, high.digits, high.count, low.digits, low.count);
  mpFree(high.digits, high.count);
  mpFree(low.digits, low.count);
  out->digits = digits;
  out->count = mpSignificantDigits(digits, total);
}

// result = the product of the leaves (1 for none), trimmed. Releases the list.
void storeProduct(QnInt *result, LeafList *list) {
  if (list->count == 0) {
    qnSetDigit(result, 1);
  } else {
    DigitRun product;
    treeProduct(&product, list->leaves, list->count);
    qn_resize(result, product.count);
    mpCopy(result->digits, product.digits, product.count);
    result->ndigits = product.count;
    mpFree(product.digits, product.count);
  }
  mpFree(list->leaves, list->capacity);
  list->leaves = nullptr;
  list->count = 0;
  list->capacity = 0;
}

void newLeafList(LeafList *list, std::uint32_t expected) {
  list->capacity = expected < 16 ? 16 : expected;
  list->leaves = mpAlloc(list->capacity);
  list->count = 0;
}

// The factors bottom + 1 .. top into the list.
void appendRange(LeafList *list, std::uint32_t bottom, std::uint32_t top) {
  for (std::uint32_t f = bottom + 1; f <= top; ++f)
    appendFactor(list, f);  // top < 2^31
}

// Odd-number sieve: bit i of `composite` stands for 2i + 1.
bool isMarked(const unsigned char *composite, std::uint32_t odd) {
  std::uint32_t i = odd / 2;
  return (composite[i / 8] >> (i % 8)) & 1u;
}

}  // namespace

void permutationsByTree(QnInt *result, int n, int k) {
  LeafList list;
  newLeafList(&list, static_cast<std::uint32_t>(k) / 2 + 1);
  appendRange(&list, static_cast<std::uint32_t>(n - k), static_cast<std::uint32_t>(n));
  storeProduct(result, &list);
}

void binomialByPrimes(QnInt *result, int n, int k) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  const std::uint32_t uk = static_cast<std::uint32_t>(k);
  const std::uint32_t rest = un - uk;
  LeafList list;
  newLeafList(&list, 1024);
  if (un >= 2) {
    // Sieve the odd numbers up to n. n < 2^31, so no index or step here
    // wraps.
    std::uint32_t bits = un / 2 + 1;
    std::uint32_t bytes = bits / 8 + 1;
    unsigned char *composite = static_cast<unsigned char *>(std::calloc(bytes, 1));
    if (composite == nullptr)
      qnFatal("binomialByPrimes: Unable to allocate memory.");
    for (std::uint32_t p = 3; p <= un / p; p += 2) {
      if (isMarked(composite, p))
        continue;
      for (std::uint32_t m = p * p; m <= un; m += 2 * p) {
        std::uint32_t i = m / 2;
        composite[i / 8] = static_cast<unsigned char>(composite[i / 8] | (1u << (i % 8)));
      }
    }
    for (std::uint32_t p = 2; p <= un; p = (p == 2) ? 3 : p + 2) {
      if (p != 2 && isMarked(composite, p))
        continue;
      std::uint32_t exponent = 0;
      for (std::uint32_t q = p;; q *= p) {
        exponent += un / q - uk / q - rest / q;
        if (q > un / p)
          break;
      }
      for (std::uint32_t e = 0; e < exponent; ++e)
        appendFactor(&list, p);
    }
    // The sieve reflects n, an operand, so it is wiped like the digits.
    volatile unsigned char *wipe = composite;
    for (std::uint32_t i = bytes; i-- > 0;)
      wipe[i] = 0;
    std::free(composite);
  }
  storeProduct(result, &list);
}

void binomialByQuotient(QnInt *result, int n, int k) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  std::uint32_t steps = static_cast<std::uint32_t>(k);
  if (steps > un - steps)
    steps = un - steps;
  QnInt *numerator = qnNew();
  QnInt *denominator = qnNew();
  QnInt *remainder = qnNew();
  LeafList list;
  newLeafList(&list, steps / 2 + 1);
  appendRange(&list, un - steps, un);
  storeProduct(numerator, &list);
  newLeafList(&list, steps / 4 + 1);
  appendRange(&list, 1, steps);
  storeProduct(denominator, &list);
  qnDivide(result, remainder, numerator, denominator);
  qnFree(&remainder);
  qnFree(&denominator);
  qnFree(&numerator);
}
