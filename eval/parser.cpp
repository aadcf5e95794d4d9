// The expression evaluator: recursive descent that computes while it reads,
// with one character of look-ahead, no token list and no tree.
//
//   expression := term { ('+' | '-') term }
//   term       := factor { ('*' | '/') factor }
//   factor     := '(' expression ')' | call | literal      (by first character)
//   call       := name '(' integer [ ',' integer ] ')'
//   literal    := { blank } digit { digit }
//
// Blanks are read only before a literal's digits (by mpFromDecimalText) and
// before each integer of a call (by strtol); nowhere else.
//
// Each '(' costs one term frame and one expression frame, and the open
// levels keep their accumulators while the inner one is read. A literal is
// sized by the rest of the text, so in a long text every open level may hold
// a large object even for a one-digit value. The public entry points start at
// depth 0 with nothing held; the internal variants carry down the depth and
// the digits held by the open levels, so the evaluator keeps no state outside
// its calls. A '(' beyond maxNestingDepth levels, or opened while the levels
// around it hold more than maxHeldDigits digits, is refused as invalid before
// the stack or the memory could run out.
#include "eval/eval.h"
#include "platform/platform.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int parseExpressionAt(const char **cursor, QnInt *result, int depth, std::uint64_t held);
int parseTermAt(const char **cursor, QnInt *result, int depth, std::uint64_t held);
int callFunction(const char **cursor, QnInt *result);

// qnFree wants the address of a handle. Taking it here, and not in the
// recursive functions, keeps their handles in registers: an address-taken
// local gets red zones under AddressSanitizer and widens every level's frame.
// For the same reason the literal reader and the call reader, which take the
// address of an end pointer, are kept out of line.
[[gnu::noinline]] void releaseObject(QnInt *object) {
  qnFree(&object);
}

// isalpha in the "C" locale: the ASCII letters only, whatever the sign of char.
bool isAsciiLetter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// A function argument as strtol reads it in base 10, saturated to the range
// of a 32-bit int on every target. *end is text itself when no number was
// read.
int readArgument(const char *text, const char **end) {
  bool outOfRange = false;
  return platformReadInt32(text, end, &outOfRange);
}

// The literal steps: the target is sized from the length of the whole rest of
// the text, not of the literal, and keeps the count the conversion returns
// (high zero digits included).
[[gnu::noinline]] int readLiteral(const char **cursor, QnInt *target) {
  std::size_t rest = std::strlen(*cursor);
  if (rest / 8 + 1 > UINT32_MAX)
    return -1;  // beyond any digit count
  std::uint32_t size = static_cast<std::uint32_t>(rest / 8 + 1);
  qn_resize(target, size);
  const char *end = *cursor;
  std::uint32_t count = mpFromDecimalText(target->digits, size, *cursor, &end);
  target->ndigits = count;
  if (end == *cursor || count == 0)
    return -1;
  *cursor = end;
  return 0;
}

// The digits that a level keeps while a deeper one is read: the capacity of
// its objects (the result object included, which may already hold a partial
// value) on top of what the levels around it keep.
[[gnu::noinline]] std::uint64_t heldAround(std::uint64_t held, const QnInt *a, const QnInt *b,
                                           const QnInt *c, const QnInt *d) {
  held += a->maxdigits;
  held += b->maxdigits;
  held += c->maxdigits;
  if (d != nullptr)
    held += d->maxdigits;
  return held;
}

// A factor that does not open a parenthesis: a call or a literal.
[[gnu::noinline]] int readSimpleFactor(const char **cursor, QnInt *target) {
  if (isAsciiLetter(**cursor))
    return callFunction(cursor, target);
  return readLiteral(cursor, target);
}

// One factor into target, chosen by the character under the cursor; held
// counts the digits kept by every level around this factor.
int readFactor(const char **cursor, QnInt *target, int depth, std::uint64_t held) {
  if (**cursor != '(')
    return readSimpleFactor(cursor, target);
  if (depth >= maxNestingDepth || held > maxHeldDigits) {
    std::fprintf(stderr, "Expression nested too deeply: ");
    return -1;
  }
  ++*cursor;
  int status = parseExpressionAt(cursor, target, depth + 1, held);
  if (status != 0)
    return status;
  if (**cursor != ')')
    return -1;
  ++*cursor;
  return 0;
}

int parseExpressionAt(const char **cursor, QnInt *result, int depth, std::uint64_t held) {
  QnInt *accumulator = qnNew();
  QnInt *operand = qnNew();

  int status = parseTermAt(cursor, accumulator, depth,
                           heldAround(held, accumulator, operand, result, nullptr));
  while (status == 0) {
    char op = **cursor;
    if (op != '+' && op != '-') {
      qnCopy(result, accumulator);
      break;
    }
    ++*cursor;
    status = parseTermAt(cursor, operand, depth,
                         heldAround(held, accumulator, operand, result, nullptr));
    if (status != 0)
      break;
    if (op == '+') {
      qnAdd(result, accumulator, operand);
    } else if (qnSubtract(result, accumulator, operand) != 0) {
      // Values never go below zero: the run's own message follows this
      // one on the same line.
      qnSetZero(result);
      std::fprintf(stderr, "Result cannot be negative: ");
      status = -1;
      break;
    }
    qnCopy(accumulator, result);
  }

  releaseObject(accumulator);
  releaseObject(operand);
  return status;
}

int parseTermAt(const char **cursor, QnInt *result, int depth, std::uint64_t held) {
  QnInt *accumulator = qnNew();
  QnInt *operand = qnNew();
  QnInt *remainder = qnNew();

  int status = readFactor(cursor, accumulator, depth,
                          heldAround(held, accumulator, operand, remainder, result));
  while (status == 0) {
    char op = **cursor;
    if (op != '*' && op != '/') {
      qnCopy(result, accumulator);
      break;
    }
    ++*cursor;
    status = readFactor(cursor, operand, depth,
                        heldAround(held, accumulator, operand, remainder, result));
    if (status != 0)
      break;
    if (op == '*') {
      qnMultiply(result, accumulator, operand);
    } else {
      // A zero divisor gives a quotient of 0; the remainder is dropped.
      qnDivide(result, remainder, accumulator, operand);
    }
    qnCopy(accumulator, result);
  }

  releaseObject(accumulator);
  releaseObject(operand);
  releaseObject(remainder);
  return status;
}

[[gnu::noinline]] int callFunction(const char **cursor, QnInt *result) {
  const char *open = std::strchr(*cursor, '(');
  if (open == nullptr)
    return -1;

  // The name is everything up to the first '(' anywhere after the cursor;
  // its length alone picks the candidate.
  std::size_t len = static_cast<std::size_t>(open - *cursor);
  const char *name = nullptr;
  if (len == 9) {
    name = "factorial";
  } else if (len == 8) {
    name = "binomial";
  } else if (len == 12) {
    name = "permutations";
  } else {
    return -1;
  }
  if (platformCompareIgnoringCase(*cursor, name, len) != 0)
    return -1;

  *cursor = open + 1;
  const char *end = *cursor;
  int n = readArgument(*cursor, &end);
  if (end == *cursor)
    return -1;
  if (*end != ',' && *end != ')')
    return -1;
  *cursor = end;

  int k = -1;
  if (**cursor == ',') {
    ++*cursor;
    k = readArgument(*cursor, &end);
    if (end == *cursor)
      return -1;
    if (*end != ')')
      return -1;
    *cursor = end;
  }
  ++*cursor;  // past the ')'

  if (n < 0)
    return -1;
  if (len == 9)
    return calcFactorial(result, n);  // a second argument is ignored
  if (k < 0)
    return -1;
  if (len == 8)
    return calcBinomial(result, n, k);
  return calcPermutations(result, n, k);
}

}  // namespace

int parseExpression(const char **cursor, QnInt **result) {
  return parseExpressionAt(cursor, *result, 0, 0);
}

int parseTerm(const char **cursor, QnInt **result) {
  return parseTermAt(cursor, *result, 0, 0);
}

int parseFunction(const char **cursor, QnInt **result) {
  return callFunction(cursor, *result);
}

int parseNumber(const char **cursor, QnInt **result) {
  return readLiteral(cursor, *result);
}
