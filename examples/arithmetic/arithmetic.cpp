// Reads two decimal numbers A and B from the command line and prints their
// product, how they compare, and the quotient and remainder of A / B (both 0
// when B is 0), with Quindle's object layer.
#include <quindle/qn.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char **argv) {
  QnInt *a = qnNew(), *b = qnNew(), *product = qnNew(), *quotient = qnNew(), *remainder = qnNew();
  if (argc != 3 || qnFromDecimalText(a, argv[1]) != 0 || qnFromDecimalText(b, argv[2]) != 0) {
    std::fprintf(stderr, "usage: arithmetic A B, two decimal numbers\n");
    return 1;
  }
  qnMultiply(product, a, b);
  qnDivide(quotient, remainder, a, b);
  qnPrintDecimal("A * B = ", product, "\n");
  std::printf("A %s B\n", qnCompare(a, b) < 0 ? "<" : qnCompare(a, b) > 0 ? ">" : "=");
  qnPrintDecimal("A / B = ", quotient, "");
  qnPrintDecimal(" remainder ", remainder, "\n");
  for (QnInt *x : {a, b, product, quotient, remainder})
    qnFree(&x);
}
