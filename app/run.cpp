// The evaluation run: evaluate the joined text, print the result line or the
// one error message, release the result.
#include <cstdio>

#include "app/app.h"
#include "arith/digits/mp.h"
#include "arith/object/qn.h"
#include "eval/eval.h"

int runEvaluation(const char *text) {
  QnInt *result = qnNew();
  const char *cursor = text;
  int status = parseExpression(&cursor, &result);

  int exitStatus;
  // A complete expression followed by anything (5 + 3 as one argument
  // stops after the 5) is as invalid as a syntax error.
  if (status != 0 || *cursor != '\0') {
    fprintf(stderr, "Invalid expression: '%s'\n", text);
    exitStatus = 1;
  } else {
    if (!quietMode) {
      printf("%s=", text);
    }
    std::uint32_t ndigits = result->ndigits;
    if (ndigits == 0) {
      // Zero has no digits; print it from one cleared digit.
      qnSetZero(result);
      ndigits = 1;
    }
    mpPrintDecimal("", result->digits, ndigits, "\n");
    exitStatus = finishOutput(0);
  }

  qnFree(&result);
  return exitStatus;
}
