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
// before each integer of a call (as strtol would); nowhere else.
//
// Each '(' costs one term frame and one expression frame, and the open
// levels keep their accumulators while the inner one is read. The public
// entry points start at depth 0; the internal variants carry the depth down,
// and a pointer to the entry's record of the stack's floor, so the evaluator
// keeps no state outside its calls. A '(' beyond maxNestingDepth levels, or
// one met with the stack below the floor, is refused as invalid before the
// stack could run out. The floor is asked for at the first '(' only, so a
// text without parentheses never asks.
//
// Every step costs what it reads and no more: a literal is found and sized
// from its own characters, and a call's name is looked for within the
// longest name, so no step looks ahead to the end of the text and a long
// sum takes time in proportion to its length.
#include "eval/eval.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The lowest stack address at which a '(' is still opened: the stack's limit
// plus nestingStackReserve, or 0 when the system does not tell the limit;
// known once the first '(' has asked.
struct StackFloor {
  std::uintptr_t address;
  bool known;
};

// The objects a term computes in, made at the first term that needs each and
// kept by its expression for all its terms: a long sum of products then
// allocates nothing per term once the first has made them. On the heap, so
// that no frame of the recursion takes the address of a local.
struct TermObjects {
  QnInt *accumulator;
  QnInt *operand;
  QnInt *remainder;
};

int parseExpressionAt(const char **cursor, QnInt *result, int depth, StackFloor *floor);
int parseTermAt(const char **cursor, QnInt *result, int depth, StackFloor *floor,
                TermObjects *objects);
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

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// A function argument as strtol reads it in base 10, at 32-bit width on
// every target. *end is text itself when no number was read. Returns 0 with
// *value set, or 1 when the number lies outside -2147483648 .. 2147483647
// (*value then of no use).
[[gnu::noinline]] int readArgument(const char *text, const char **end, int *value) {
  bool outOfRange = false;
  *value = platformReadInt32(text, end, &outOfRange);
  return outOfRange ? 1 : 0;
}

// The literal steps. The target is sized from the literal's own characters,
// its blanks and digits (n of them): n / 8 + 1 digits hold its value, as
// 10^8 < 2^32, and with that size the conversion's count looks at most one
// character past the literal. The count is then trimmed to the significant
// digits, so the arithmetic never runs over high zeros.
[[gnu::noinline]] int readLiteral(const char **cursor, QnInt *target) {
  const char *stop = *cursor;
  while (mpIsBlank(*stop))
    ++stop;
  while (isDecimalDigit(*stop))
    ++stop;
  std::size_t length = static_cast<std::size_t>(stop - *cursor);
  if (length / 8 >= UINT32_MAX)
    return -1;  // beyond any digit count
  std::uint32_t size = static_cast<std::uint32_t>(length / 8 + 1);
  qn_resize(target, size);
  const char *end = *cursor;
  std::uint32_t count = mpFromDecimalText(target->digits, size, *cursor, &end);
  qnTrim(target, count);
  if (end == *cursor || count == 0)
    return -1;
  *cursor = end;
  return 0;
}

// A factor that does not open a parenthesis: a call or a literal.
[[gnu::noinline]] int readSimpleFactor(const char **cursor, QnInt *target) {
  if (isAsciiLetter(**cursor))
    return callFunction(cursor, target);
  return readLiteral(cursor, target);
}

// Whether this call's frame lies below the floor, asking for the floor the
// first time. Out of line, so that its frame is one frame deeper than the
// level that asks.
[[gnu::noinline]] bool belowStackFloor(StackFloor *floor) {
  if (!floor->known) {
    std::uintptr_t limit = platformStackLimit();
    floor->address = limit != 0 ? limit + nestingStackReserve : 0;
    floor->known = true;
  }
  std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < floor->address;
}

// One factor into target, chosen by the character under the cursor.
int readFactor(const char **cursor, QnInt *target, int depth, StackFloor *floor) {
  if (**cursor != '(')
    return readSimpleFactor(cursor, target);
  if (depth >= maxNestingDepth || belowStackFloor(floor)) {
    std::fprintf(stderr, "Expression nested too deeply: ");
    return -1;
  }
  ++*cursor;
  int status = parseExpressionAt(cursor, target, depth + 1, floor);
  if (status != 0)
    return status;
  if (**cursor != ')')
    return -1;
  ++*cursor;
  return 0;
}

// The value goes on as the accumulator: the two records trade their
// arrays (each object still owns one), where a copy would cost the value's
// length at every factor of a long product. Out of line, so that the
// term's frame, one per level of nesting, does not grow.
[[gnu::noinline]] void swapValues(QnInt *a, QnInt *b) {
  const QnInt value = *a;
  *a = *b;
  *b = value;
}

[[gnu::noinline]] TermObjects *newTermObjects() {
  TermObjects *objects = static_cast<TermObjects *>(std::calloc(1, sizeof(TermObjects)));
  if (objects == nullptr)
    qnFatal("qnNew: Failed to calloc memory.");
  return objects;
}

[[gnu::noinline]] void releaseTermObjects(TermObjects *objects) {
  releaseObject(objects->accumulator);
  releaseObject(objects->operand);
  releaseObject(objects->remainder);
  std::free(objects);
}

int parseExpressionAt(const char **cursor, QnInt *result, int depth, StackFloor *floor) {
  QnInt *accumulator = qnNew();
  QnInt *operand = qnNew();
  TermObjects *objects = newTermObjects();

  int status = parseTermAt(cursor, accumulator, depth, floor, objects);
  while (status == 0) {
    char op = **cursor;
    if (op != '+' && op != '-') {
      swapValues(result, accumulator);
      break;
    }
    ++*cursor;
    status = parseTermAt(cursor, operand, depth, floor, objects);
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
    swapValues(accumulator, result);
  }

  releaseObject(accumulator);
  releaseObject(operand);
  releaseTermObjects(objects);
  return status;
}

// The operand and the remainder object are created at the first '*' or '/'
// of the expression: most terms of a long sum are a single factor.
int parseTermAt(const char **cursor, QnInt *result, int depth, StackFloor *floor,
                TermObjects *objects) {
  if (objects->accumulator == nullptr)
    objects->accumulator = qnNew();
  QnInt *accumulator = objects->accumulator;
  QnInt *operand = objects->operand;
  QnInt *remainder = objects->remainder;

  int status = readFactor(cursor, accumulator, depth, floor);
  while (status == 0) {
    char op = **cursor;
    if (op != '*' && op != '/') {
      // The term's value goes to the caller's object the same way: its
      // accumulator, kept for the next term, takes the caller's array.
      swapValues(result, accumulator);
      break;
    }
    ++*cursor;
    if (operand == nullptr) {
      operand = objects->operand = qnNew();
      remainder = objects->remainder = qnNew();
    }
    status = readFactor(cursor, operand, depth, floor);
    if (status != 0)
      break;
    if (op == '*') {
      qnMultiply(result, accumulator, operand);
    } else {
      // A zero divisor gives a quotient of 0; the remainder is dropped.
      qnDivide(result, remainder, accumulator, operand);
    }
    swapValues(accumulator, result);
  }

  return status;
}

// The first '(' within the longest name's length after text, or null. A
// call's name runs to the first '(' and must be 8, 9 or 12 characters long,
// so a '(' further on (or none at all) makes the call invalid either way;
// looking no further keeps a failed call from scanning the rest of the text.
const char *findNameEnd(const char *text) {
  const std::size_t longestName = 12;
  for (std::size_t i = 0; i <= longestName && text[i] != '\0'; ++i) {
    if (text[i] == '(')
      return text + i;
  }
  return nullptr;
}

[[gnu::noinline]] int callFunction(const char **cursor, QnInt *result) {
  const char *open = findNameEnd(*cursor);
  if (open == nullptr)
    return -1;

  // The name is everything up to the first '(' after the cursor; its
  // length alone picks the candidate.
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
  int n = 0;
  int nRange = readArgument(*cursor, &end, &n);
  if (end == *cursor)
    return -1;
  if (*end != ',' && *end != ')')
    return -1;
  *cursor = end;

  int k = -1;
  int kRange = 0;
  if (**cursor == ',') {
    ++*cursor;
    kRange = readArgument(*cursor, &end, &k);
    if (end == *cursor)
      return -1;
    if (*end != ')')
      return -1;
    *cursor = end;
  }
  ++*cursor;  // past the ')'

  // An argument beyond the 32-bit range is a range error, as k > n is for
  // the functions themselves: status 1, the result zero.
  if (nRange != 0) {
    qnSetZero(result);
    return 1;
  }
  if (n < 0)
    return -1;
  if (len == 9)
    return calcFactorial(result, n);  // a second argument is ignored
  if (kRange != 0) {
    qnSetZero(result);
    return 1;
  }
  if (k < 0)
    return -1;
  if (len == 8)
    return calcBinomial(result, n, k);
  return calcPermutations(result, n, k);
}

}  // namespace

int parseExpression(const char **cursor, QnInt **result) {
  StackFloor floor = {0, false};
  return parseExpressionAt(cursor, *result, 0, &floor);
}

int parseTerm(const char **cursor, QnInt **result) {
  StackFloor floor = {0, false};
  TermObjects *objects = newTermObjects();
  int status = parseTermAt(cursor, *result, 0, &floor, objects);
  releaseTermObjects(objects);
  return status;
}

int parseFunction(const char **cursor, QnInt **result) {
  return callFunction(cursor, *result);
}

int parseNumber(const char **cursor, QnInt **result) {
  return readLiteral(cursor, *result);
}
