// The combinatorial functions of the expression language: the evaluator's
// range of arguments (int, negative values refused with status 1) on top of
// the library's qnFactorial, qnBinomial and qnPermutations.
#include "eval/eval.h"

int calcFactorial(QnInt *result, int n) {
  if (n < 0) {
    qnSetZero(result);
    return 1;
  }
  return qnFactorial(result, static_cast<std::uint32_t>(n));
}

int calcBinomial(QnInt *result, int n, int k) {
  if (k > n || k < 0) {
    qnSetZero(result);
    return 1;
  }
  return qnBinomial(result, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(k));
}

int calcPermutations(QnInt *result, int n, int k) {
  if (k > n || k < 0) {
    qnSetZero(result);
    return 1;
  }
  return qnPermutations(result, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(k));
}
