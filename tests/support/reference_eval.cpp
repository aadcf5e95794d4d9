#include "tests/support/reference_eval.h"

#include <gmp.h>

#include <climits>
#include <cstring>
#include <vector>

#include "eval/eval.h"

namespace testing_support {

namespace {

// One open level: the sum so far with the operator waiting for the next
// term, and the product so far with the operator waiting for the next factor.
// An operator of '\0' means the first term (factor) has not been read yet.
struct Level {
  mpz_t sum;
  mpz_t product;
  char addOperator;
  char mulOperator;
};

struct LevelStack {
  std::vector<Level *> levels;
};

void pushLevel(LevelStack *stack) {
  Level *level = new Level;
  mpz_init(level->sum);
  mpz_init(level->product);
  level->addOperator = '\0';
  level->mulOperator = '\0';
  stack->levels.push_back(level);
}

void popLevel(LevelStack *stack) {
  Level *level = stack->levels.back();
  stack->levels.pop_back();
  mpz_clear(level->sum);
  mpz_clear(level->product);
  delete level;
}

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLiteralBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isStrtolSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An integer in the text strtol(base 10) reads. Returns false (and leaves
// *pos) when no digit was read. *inRange tells whether the value lies in the
// 32-bit signed range; *value holds it when it does.
bool readInteger(const char *text, std::size_t *pos, long long *value, bool *inRange) {
  std::size_t p = *pos;
  while (isStrtolSpace(text[p]))
    ++p;
  bool negative = false;
  if (text[p] == '+' || text[p] == '-') {
    negative = text[p] == '-';
    ++p;
  }
  if (!isDigit(text[p]))
    return false;
  long long magnitude = 0;
  while (isDigit(text[p])) {
    if (magnitude <= 4294967296LL)
      magnitude = magnitude * 10 + (text[p] - '0');
    ++p;
  }
  long long v = negative ? -magnitude : magnitude;
  *inRange = v >= INT_MIN && v <= INT_MAX;
  *value = *inRange ? v : 0;
  *pos = p;
  return true;
}

bool sameNameIgnoringCase(const char *text, std::size_t len, const char *name) {
  if (std::strlen(name) != len)
    return false;
  for (std::size_t i = 0; i < len; ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (a != name[i])
      return false;
  }
  return true;
}

// A function call starting at *pos (a letter). Returns a status; with 0 the
// value is in value and *pos is past the ')'.
int readCall(const char *text, std::size_t *pos, mpz_t value) {
  const char *start = text + *pos;
  const char *open = std::strchr(start, '(');
  if (open == nullptr)
    return -1;
  std::size_t len = static_cast<std::size_t>(open - start);
  int which;
  if (sameNameIgnoringCase(start, len, "factorial")) {
    which = 0;
  } else if (sameNameIgnoringCase(start, len, "binomial")) {
    which = 1;
  } else if (sameNameIgnoringCase(start, len, "permutations")) {
    which = 2;
  } else {
    return -1;
  }
  std::size_t p = static_cast<std::size_t>(open - text) + 1;
  long long n = 0;
  long long k = -1;
  bool nInRange = true;
  bool kInRange = true;
  if (!readInteger(text, &p, &n, &nInRange))
    return -1;
  if (text[p] == ',') {
    ++p;
    if (!readInteger(text, &p, &k, &kInRange))
      return -1;
    if (text[p] != ')')
      return -1;
  } else if (text[p] != ')') {
    return -1;
  }
  *pos = p + 1;

  if (!nInRange)
    return 1;
  if (n < 0)
    return -1;
  if (which == 0) {
    if (static_cast<unsigned long>(n) > referenceWorkLimit)
      return referenceTooCostly;
    mpz_fac_ui(value, static_cast<unsigned long>(n));
    return 0;
  }
  if (!kInRange)
    return 1;
  if (k < 0)
    return -1;
  if (k > n)
    return 1;
  unsigned long un = static_cast<unsigned long>(n);
  unsigned long uk = static_cast<unsigned long>(k);
  if (which == 1) {
    unsigned long smaller = (uk < un - uk) ? uk : un - uk;
    if (smaller > referenceWorkLimit)
      return referenceTooCostly;
    mpz_bin_uiui(value, un, uk);
    return 0;
  }
  if (uk > referenceWorkLimit)
    return referenceTooCostly;
  // n! / (n - k)! = C(n, k) * k!
  mpz_t kFactorial;
  mpz_init(kFactorial);
  mpz_bin_uiui(value, un, uk);
  mpz_fac_ui(kFactorial, uk);
  mpz_mul(value, value, kFactorial);
  mpz_clear(kFactorial);
  return 0;
}

// A literal at *pos: blanks, then at least one digit.
int readLiteral(const char *text, std::size_t *pos, mpz_t value) {
  std::size_t p = *pos;
  while (isLiteralBlank(text[p]))
    ++p;
  std::size_t first = p;
  while (isDigit(text[p]))
    ++p;
  if (p == first)
    return -1;
  std::string digits(text + first, p - first);
  mpz_set_str(value, digits.c_str(), 10);
  *pos = p;
  return 0;
}

void setText(std::string *target, const char *text) {
  if (target != nullptr)
    *target = text;
}

}  // namespace

int referenceEvaluate(const char *text, std::string *decimal, std::size_t *consumed,
                      std::string *diagnostic) {
  setText(diagnostic, "");
  LevelStack stack;
  pushLevel(&stack);
  mpz_t factor;
  mpz_init(factor);
  std::size_t pos = 0;
  int status = 0;

  for (;;) {
    // A factor is due at pos.
    char c = text[pos];
    if (c == '(') {
      if (stack.levels.size() - 1 >= static_cast<std::size_t>(maxNestingDepth)) {
        setText(diagnostic, "Expression nested too deeply: ");
        status = -1;
        break;
      }
      ++pos;
      pushLevel(&stack);
      continue;
    }
    status = isLetter(c) ? readCall(text, &pos, factor) : readLiteral(text, &pos, factor);
    if (status != 0)
      break;

    // Fold the factor into the innermost level; each completed level
    // becomes a factor of the one around it.
    bool finished = false;
    for (;;) {
      Level *level = stack.levels.back();
      if (level->mulOperator == '\0') {
        mpz_set(level->product, factor);
      } else if (level->mulOperator == '*') {
        mpz_mul(level->product, level->product, factor);
      } else if (mpz_sgn(factor) == 0) {
        mpz_set_ui(level->product, 0);
      } else {
        mpz_fdiv_q(level->product, level->product, factor);
      }
      char next = text[pos];
      if (next == '*' || next == '/') {
        level->mulOperator = next;
        ++pos;
        break;
      }
      level->mulOperator = '\0';
      if (level->addOperator == '\0') {
        mpz_set(level->sum, level->product);
      } else if (level->addOperator == '+') {
        mpz_add(level->sum, level->sum, level->product);
      } else if (mpz_cmp(level->sum, level->product) < 0) {
        setText(diagnostic, "Result cannot be negative: ");
        status = -1;
        break;
      } else {
        mpz_sub(level->sum, level->sum, level->product);
      }
      if (next == '+' || next == '-') {
        level->addOperator = next;
        ++pos;
        break;
      }
      if (stack.levels.size() == 1) {
        finished = true;
        break;
      }
      if (next != ')') {
        status = -1;
        break;
      }
      ++pos;
      mpz_set(factor, level->sum);
      popLevel(&stack);
    }
    if (status != 0 || finished)
      break;
  }

  if (status == 0) {
    if (decimal != nullptr) {
      char *digits = mpz_get_str(nullptr, 10, stack.levels.back()->sum);
      *decimal = digits;
      void (*freeFunction)(void *, std::size_t) = nullptr;
      mp_get_memory_functions(nullptr, nullptr, &freeFunction);
      freeFunction(digits, std::strlen(digits) + 1);
    }
    if (consumed != nullptr)
      *consumed = pos;
  }
  while (!stack.levels.empty())
    popLevel(&stack);
  mpz_clear(factor);
  return status;
}

int referenceRun(const char *text, std::string *decimal) {
  std::size_t consumed = 0;
  int status = referenceEvaluate(text, decimal, &consumed);
  if (status == 0 && text[consumed] != '\0')
    return -1;
  return status;
}

}  // namespace testing_support
