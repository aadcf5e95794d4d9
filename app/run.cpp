// The evaluation run: evaluate the joined text, print the result line or the
// one error message, release the result; and the thread it runs on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "arith/digits/mp.h"
#include "arith/object/qn.h"
#include "eval/eval.h"
#include "platform/platform.h"

namespace {

// The result line, "<text>=" (left out in quiet mode), the decimal value and
// a newline, put together whole before any of it is written: running out of
// memory in the conversion then leaves standard output empty. It goes out in
// one write.
int writeResultLine(const char *text, QnInt *result) {
  std::uint32_t ndigits = result->ndigits;
  if (ndigits == 0) {
    // Zero has no digits; print it from one cleared digit.
    qnSetZero(result);
    ndigits = 1;
  }
  std::size_t textLength = quietMode ? 0 : std::strlen(text);
  std::uint32_t bound = mpDecimalLengthBound(ndigits);
  // The echo, the '=', the value's bound and a byte for the terminator the
  // conversion writes, which the newline then replaces.
  if (textLength > UINT32_MAX - 2 - bound)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  std::uint32_t echo = quietMode ? 0 : static_cast<std::uint32_t>(textLength) + 1;
  std::uint32_t size = echo + bound + 1;
  unsigned char *line = ALLOC_BYTES(size);
  char *value = reinterpret_cast<char *>(line) + echo;
  progressPhase(progressConverting);
  std::uint32_t length = mpToDecimalText(result->digits, ndigits, value, bound + 1);
  if (echo != 0) {
    std::memcpy(line, text, echo - 1);
    line[echo - 1] = '=';
  }
  value[length] = '\n';
  progressEnd();
  int status = writeOutput(line, echo + length + 1, 0);
  // Wiped before release, as every buffer of the program is.
  mpFreeBytes(line, size);
  return status;
}

// What the evaluation's thread is given and gives back.
struct EvaluationJob {
  const char *text;
  int status;
};

void evaluationBody(void *data) {
  EvaluationJob *job = static_cast<EvaluationJob *>(data);
  job->status = runEvaluation(job->text);
}

// How often the first thread looks at the progress line while it waits.
constexpr std::uint32_t progressIntervalMs = 250;

}  // namespace

int evaluateOnOwnStack(const char *text, std::uintptr_t stackLimit) {
  bool watched = progressStart();
  // With no line to draw and at least as much stack left here as the
  // thread would have, the evaluation runs where it is: the outcome is the
  // same (every level of nesting fits either way), without the cost of a
  // thread (0.12 ms of a run of 2 ms).
  if (!watched) {
    std::uintptr_t limit = stackLimit;
    std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (limit != 0 && here > limit && here - limit >= evaluationStackBytes)
      return runEvaluation(text);
  }
  EvaluationJob job = {text, 1};
  PlatformThread thread;
  if (!platformStartThread(&thread, evaluationStackBytes, evaluationBody, &job)) {
    progressEnd();
    fprintf(stderr, "Memory allocation failed.\n");
    fflush(stderr);
    return 1;
  }
  std::uint32_t wait = watched ? progressIntervalMs : platformWaitForever;
  while (!platformAwaitThread(&thread, wait))
    progressDraw();
  return job.status;
}

int runEvaluation(const char *text) {
  QnInt *result = qnNew();
  const char *cursor = text;
  int status = parseExpression(&cursor, &result);

  int exitStatus;
  // A complete expression followed by anything (5 + 3 as one argument
  // stops after the 5) is as invalid as a syntax error.
  if (status != 0 || *cursor != '\0') {
    progressEnd();
    fprintf(stderr, "Invalid expression: '%s'\n", text);
    fflush(stderr);
    exitStatus = 1;
  } else {
    exitStatus = writeResultLine(text, result);
  }

  qnFree(&result);
  return exitStatus;
}
