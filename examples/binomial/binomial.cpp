// Prints binomial(n, k) for the n and k given as arguments (default 100 and 50)
// with Quindle's object layer: C(n, k) = C(n, k-1) * (n-k+i) / i for i = 1..k,
// where every division is exact because the running value is C(n-k+i, i).
#include <quindle/qn.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  unsigned long k = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
  if (k > n || n > 0xffffffffUL) {
    std::fprintf(stderr, "usage: binomial [n [k]] with 0 <= k <= n < 2^32\n");
    return 1;
  }
  QnInt *value = qnNew();
  QnInt *remainder = qnNew();
  qnSetDigit(value, 1);
  for (unsigned long i = 1; i <= k; ++i) {
    qnMultiplyDigit(value, value, static_cast<Digit>(n - k + i));
    qnDivideDigit(value, remainder, value, static_cast<Digit>(i));
  }
  mpPrintDecimal("", value->digits, value->ndigits, "\n");
  qnFree(&value);
  qnFree(&remainder);
  return 0;
}
