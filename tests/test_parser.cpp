// The expression evaluator: the grammar down to where blanks may stand, the
// statuses of each level, the messages on standard error, random expressions
// against the GMP reference evaluator, and nesting at and far beyond the limit.
#include <gmp.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "eval/eval.h"
#include "tests/support/reference_eval.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::decimalOf;
using testing_support::newJunkObject;
using testing_support::referenceEvaluate;

const char kNegative[] = "Result cannot be negative: ";
const char kTooDeep[] = "Expression nested too deeply: ";

// Result objects start as a caller's may, holding a junk value over several
// digits: the evaluator must overwrite it.
const std::uint32_t kJunkDigits = 5;

struct Outcome {
  int status;
  std::size_t consumed;  // meaningful with status 0
  std::string value;     // with status 0
  std::string diagnostic;
  std::uint32_t ndigits;
};

// parseExpression on text as the run calls it, standard error captured.
Outcome evaluate(const std::string &text) {
  QnInt *result = newJunkObject(kJunkDigits);
  const char *cursor = text.c_str();
  testing::internal::CaptureStderr();
  int status = parseExpression(&cursor, &result);
  Outcome out;
  out.diagnostic = testing::internal::GetCapturedStderr();
  out.status = status;
  out.consumed = static_cast<std::size_t>(cursor - text.c_str());
  out.value = status == 0 ? decimalOf(result) : "";
  out.ndigits = result->ndigits;
  EXPECT_LE(result->ndigits, result->maxdigits);
  qnFree(&result);
  return out;
}

const std::size_t kWhole = static_cast<std::size_t>(-1);

struct Case {
  const char *text;
  int status;
  const char *value;     // with status 0
  std::size_t consumed;  // with status 0; kWhole for the whole text
  const char *diagnostic;
};

// Rows grouped by rule. A row with status 0 and a consumed count short of the
// text is a complete expression with text left over, which the run rejects.
const Case kCases[] = {
    // left to right, precedence, subtraction never below zero
    {"2-5+10", -1, "", 0, kNegative},
    {"10-2-3", 0, "5", kWhole, ""},
    {"5-5", 0, "0", kWhole, ""},
    {"100-99-2", -1, "", 0, kNegative},
    {"2*3-6", 0, "0", kWhole, ""},
    {"6-2*4", -1, "", 0, kNegative},
    {"3-(2-3)", -1, "", 0, kNegative},
    {"2*3+4*5", 0, "26", kWhole, ""},
    {"2*(3+4)", 0, "14", kWhole, ""},
    {"((2))", 0, "2", kWhole, ""},
    {"(2+3)*4", 0, "20", kWhole, ""},
    {"12/4/3", 0, "1", kWhole, ""},
    {"12/(4/2)", 0, "6", kWhole, ""},
    {"2*3*4-1", 0, "23", kWhole, ""},
    // division
    {"7/2", 0, "3", kWhole, ""},
    {"7/0", 0, "0", kWhole, ""},
    {"0/0", 0, "0", kWhole, ""},
    {"1/0*5+2", 0, "2", kWhole, ""},
    {"5/(3-3)", 0, "0", kWhole, ""},
    // names: any case, the second argument of factorial ignored
    {"FACTORIAL(5)", 0, "120", kWhole, ""},
    {"Factorial(5)", 0, "120", kWhole, ""},
    {"fAcToRiAl(5)", 0, "120", kWhole, ""},
    {"factorial(5,99)", 0, "120", kWhole, ""},
    {"factorial(5,-1)", 0, "120", kWhole, ""},
    {"factorial(5,99999999999999999999)", 0, "120", kWhole, ""},
    {"factorial(5,)", -1, "", 0, ""},
    {"PERMUTATIONS(5,5)", 0, "120", kWhole, ""},
    {"BiNoMiAl(10,3)", 0, "120", kWhole, ""},
    // integers as strtol reads them: sign, C-locale white space
    {"factorial(+5)", 0, "120", kWhole, ""},
    {"factorial(-0)", 0, "1", kWhole, ""},
    {"binomial( 10, 3)", 0, "120", kWhole, ""},
    {"binomial(\t\n\v\f\r10,\v3)", 0, "120", kWhole, ""},
    {"binomial(010,3)", 0, "120", kWhole, ""},
    {"factorial(0x5)", -1, "", 0, ""},
    {"factorial(+-5)", -1, "", 0, ""},
    // blanks nowhere else in a call
    {"binomial(10 ,3)", -1, "", 0, ""},
    {"binomial(10,3 )", -1, "", 0, ""},
    {"factorial (5)", -1, "", 0, ""},
    {"factorial( 5 )", -1, "", 0, ""},
    // statuses: -1 from the evaluator, 1 from the function, passed up
    {"binomial(5)", -1, "", 0, ""},
    {"permutations(5)", -1, "", 0, ""},
    {"binomial(5,-1)", -1, "", 0, ""},
    {"binomial(-1,0)", -1, "", 0, ""},
    {"factorial(-1)", -1, "", 0, ""},
    {"binomial(3,5)", 1, "", 0, ""},
    {"permutations(5,6)", 1, "", 0, ""},
    {"1+binomial(4,5)", 1, "", 0, ""},
    {"(binomial(4,5))*2", 1, "", 0, ""},
    {"binomial(4,5)-9", 1, "", 0, ""},
    {"permutations(5,2)", 0, "20", kWhole, ""},
    {"binomial(4,2)-binomial(4,3)", 0, "2", kWhole, ""},
    {"factorial(3)*binomial(4,2)", 0, "36", kWhole, ""},
    // arguments are plain integers, and calls are complete
    {"factorial(2+3)", -1, "", 0, ""},
    {"factorial((5))", -1, "", 0, ""},
    {"factorial()", -1, "", 0, ""},
    {"factorial(5", -1, "", 0, ""},
    {"binomial(5,3", -1, "", 0, ""},
    {"binomial(,3)", -1, "", 0, ""},
    // the name runs to the first '(' anywhere after it
    {"abc+factorial(3)", -1, "", 0, ""},
    {"factorial", -1, "", 0, ""},
    {"x", -1, "", 0, ""},
    {"factorial3)", -1, "", 0, ""},
    {"factoriel(3)", -1, "", 0, ""},
    {"factorial\xe9(5)", -1, "", 0, ""},
    {"\xe9(5)", -1, "", 0, ""},
    {"2*factorial", -1, "", 0, ""},
    // literals
    {"007", 0, "7", kWhole, ""},
    {"123456789012345678901234567890123456789012345678901234567890", 0,
     "123456789012345678901234567890123456789012345678901234567890", kWhole, ""},
    {"4294967296*4294967296-1", 0, "18446744073709551615", kWhole, ""},
    {" 5", 0, "5", kWhole, ""},
    {"2+ 3", 0, "5", kWhole, ""},
    {"2* 3", 0, "6", kWhole, ""},
    {"2+\t\r\n3", 0, "5", kWhole, ""},
    {"2+\v3", -1, "", 0, ""},
    {"2+\f3", -1, "", 0, ""},
    // blanks before a name or a '(' and signs are not literals
    {"2+ factorial(3)", -1, "", 0, ""},
    {"2* (3)", -1, "", 0, ""},
    {" (5)", -1, "", 0, ""},
    {"", -1, "", 0, ""},
    {"   ", -1, "", 0, ""},
    {"5+", -1, "", 0, ""},
    {"5*", -1, "", 0, ""},
    {"+5", -1, "", 0, ""},
    {"-5", -1, "", 0, ""},
    {"2*-3", -1, "", 0, ""},
    {"()", -1, "", 0, ""},
    {"(5", -1, "", 0, ""},
    {"(5 )", -1, "", 0, ""},
    {"(5+)", -1, "", 0, ""},
    // complete expressions with text left over: the cursor stops on it
    {"2 +3", 0, "2", 1, ""},
    {"5 + 3", 0, "5", 1, ""},
    {"5 ", 0, "5", 1, ""},
    {"2)", 0, "2", 1, ""},
    {"5abc", 0, "5", 1, ""},
    {"5(3)", 0, "5", 1, ""},
    {"0x10", 0, "0", 1, ""},
    {"1\n+2", 0, "1", 1, ""},
    {"factorial(5))", 0, "120", 12, ""},
    {"factorial(3)binomial(4,2)", 0, "6", 12, ""},
    {"(1+2)(3)", 0, "3", 5, ""},
};

TEST(ParserGrammar, TableOfCasesAndTheReferenceAgree) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    Outcome out = evaluate(c.text);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.diagnostic, c.diagnostic);
    if (c.status == 0 && out.status == 0) {
      EXPECT_EQ(out.value, c.value);
      std::size_t expected = c.consumed == kWhole ? std::strlen(c.text) : c.consumed;
      EXPECT_EQ(out.consumed, expected);
    }
    // The same row through the reference, so that the random comparison
    // below rests on a reference that knows these rules too.
    std::string value, diagnostic;
    std::size_t consumed = 0;
    int status = referenceEvaluate(c.text, &value, &consumed, &diagnostic);
    EXPECT_EQ(status, c.status) << "reference";
    EXPECT_EQ(diagnostic, c.diagnostic) << "reference";
    if (c.status == 0 && status == 0) {
      EXPECT_EQ(value, c.value) << "reference";
      EXPECT_EQ(consumed, out.consumed) << "reference";
    }
  }
}

TEST(ParserGrammar, NegativeDifferenceLeavesTheResultZero) {
  QnInt *result = newJunkObject(kJunkDigits);
  const char *text = "2-5";
  const char *cursor = text;
  testing::internal::CaptureStderr();
  EXPECT_EQ(parseExpression(&cursor, &result), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNegative);
  EXPECT_EQ(result->ndigits, 0u);
  qnFree(&result);
}

TEST(ParserGrammar, FunctionRangeErrorLeavesNothingOnStandardError) {
  Outcome out = evaluate("binomial(3,5)");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.diagnostic, "");
}

// The four functions called on their own, each leaving the cursor on the
// first character it did not consume.
TEST(ParserLevels, EachStopsOnTheFirstCharacterNotConsumed) {
  struct Row {
    int level;  // 0 expression, 1 term, 2 function, 3 number
    const char *text;
    int status;
    const char *value;
    std::size_t consumed;
  };
  const Row rows[] = {
      {1, "2*3+4", 0, "6", 3},
      {1, "(1+2)*3-1", 0, "9", 7},
      {1, "8/2/2)", 0, "2", 5},
      {0, "(1+2)*3-1)", 0, "8", 9},
      {2, "binomial(10,3)+1", 0, "120", 14},
      {2, "factorial(4)*2", 0, "24", 12},
      {2, "binomial(3,5)", 1, "", 0},
      {2, "factorial(-3)", -1, "", 0},
      {2, "foo(3)", -1, "", 0},
      {3, " \t42*7", 0, "42", 4},
      {3, "0009x", 0, "9", 4},
      {3, "abc", -1, "", 0},
      {3, " ", -1, "", 0},
      {3, "", -1, "", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "' at level " + std::to_string(r.level));
    QnInt *result = newJunkObject(kJunkDigits);
    const char *cursor = r.text;
    int status = 0;
    switch (r.level) {
      case 0:
        status = parseExpression(&cursor, &result);
        break;
      case 1:
        status = parseTerm(&cursor, &result);
        break;
      case 2:
        status = parseFunction(&cursor, &result);
        break;
      default:
        status = parseNumber(&cursor, &result);
        break;
    }
    EXPECT_EQ(status, r.status);
    if (r.status == 0 && status == 0) {
      EXPECT_EQ(decimalOf(result), r.value);
      EXPECT_EQ(static_cast<std::size_t>(cursor - r.text), r.consumed);
    }
    if (r.status == 1) {
      EXPECT_EQ(result->ndigits, 0u);
    }
    qnFree(&result);
  }
}

// Arguments at and beyond both ends of the 32-bit signed range, in every
// position of every function: a value outside it is a range error (status
// 1, result zero), never a value clamped to the limit. The in-range rows
// pick the other argument so that the call stays cheap.
TEST(ParserGrammar, ArgumentsOutsideThe32BitRangeAreRangeErrors) {
  struct Row {
    const char *text;
    int status;
    const char *value;  // with status 0
  };
  const Row rows[] = {
      // n of binomial and permutations
      {"binomial(2147483647,1)", 0, "2147483647"},
      {"binomial(+0002147483647,1)", 0, "2147483647"},
      {"binomial(2147483648,1)", 1, ""},
      {"binomial(4294967296,1)", 1, ""},
      {"binomial(4294967297,1)", 1, ""},
      {"binomial(99999999999,2)", 1, ""},
      {"binomial(123456789012345678901234567890,0)", 1, ""},
      {"binomial( +0000000000002147483648,0)", 1, ""},
      {"binomial(-2147483648,0)", -1, ""},
      {"binomial(-2147483649,0)", 1, ""},
      {"binomial(-99999999999,0)", 1, ""},
      {"permutations(2147483647,1)", 0, "2147483647"},
      {"permutations(2147483648,1)", 1, ""},
      {"permutations(99999999999,2)", 1, ""},
      {"permutations(\t-0004294967296,2)", 1, ""},
      // k of binomial and permutations
      {"binomial(2147483647,2147483647)", 0, "1"},
      {"binomial(2147483647,+02147483646)", 0, "2147483647"},
      {"binomial(2147483647,2147483648)", 1, ""},
      {"binomial(2147483647,4294967296)", 1, ""},
      {"binomial(5,123456789012345678901234567890)", 1, ""},
      {"binomial(5,-2147483648)", -1, ""},
      {"binomial(5,-2147483649)", 1, ""},
      {"permutations(2147483647,0)", 0, "1"},
      {"permutations(2147483647,99999999999)", 1, ""},
      {"permutations(2147483647,-99999999999)", 1, ""},
      {"permutations(5, 0004294967301)", 1, ""},
      // n of factorial; a second argument stays ignored whatever its value
      {"factorial(3000000000)", 1, ""},
      {"factorial(2147483648)", 1, ""},
      {"factorial(+00002147483648)", 1, ""},
      {"factorial(123456789012345678901234567890)", 1, ""},
      {"factorial(-2147483648)", -1, ""},
      {"factorial(-2147483649)", 1, ""},
      {"factorial(5,99999999999999999999)", 0, "120"},
      {"factorial(5,-2147483649)", 0, "120"},
      // the status passes up through the levels like any range error
      {"1+binomial(4294967296,1)*2", 1, ""},
      {"(factorial(99999999999))", 1, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "'");
    QnInt *result = newJunkObject(kJunkDigits);
    const char *cursor = r.text;
    int status = parseFunction(&cursor, &result);
    if (std::strchr("(1", r.text[0]) == nullptr) {
      EXPECT_EQ(status, r.status);
      if (status == 0) {
        EXPECT_EQ(decimalOf(result), r.value);
        EXPECT_EQ(*cursor, '\0');
      }
      if (status == 1) {
        EXPECT_EQ(result->ndigits, 0u);
      }
    }
    qnFree(&result);
    Outcome out = evaluate(r.text);
    EXPECT_EQ(out.status, r.status);
    EXPECT_EQ(out.diagnostic, "");
    if (r.status == 0 && out.status == 0) {
      EXPECT_EQ(out.value, r.value);
    }
    std::string value;
    EXPECT_EQ(referenceEvaluate(r.text, &value, nullptr), r.status) << "reference";
  }
}

// A literal's object is sized from the literal's own blanks and digits, not
// from the text after it, and its count holds the significant digits only.
TEST(ParserLevels, LiteralIsSizedFromItsOwnCharacters) {
  struct Row {
    std::string literal;
    std::string value;
    std::uint32_t ndigits;
  };
  const Row rows[] = {
      {"  42", "42", 1},
      {"0", "0", 0},
      {" \t" + std::string(100, '0'), "0", 0},
      {std::string(50, '0') + "4294967296", "4294967296", 2},
      {"\n4294967295", "4294967295", 1},
      {"1" + std::string(80, '0'), "1" + std::string(80, '0'), 9},
  };
  const std::size_t tails[] = {0, 7, 8, 9, 100, 100000};
  for (const Row &r : rows) {
    std::uint32_t firstCapacity = 0;
    for (std::size_t tail : tails) {
      std::string text = r.literal + std::string(tail, ')');
      SCOPED_TRACE("literal '" + r.literal + "', tail of " + std::to_string(tail));
      QnInt *result = qnNew();
      const char *cursor = text.c_str();
      ASSERT_EQ(parseNumber(&cursor, &result), 0);
      EXPECT_EQ(cursor, text.c_str() + r.literal.size());
      EXPECT_EQ(decimalOf(result), r.value);
      EXPECT_EQ(result->ndigits, r.ndigits);
      // Enough room for the literal, and the same whatever follows it.
      EXPECT_GE(result->maxdigits, r.literal.size() / 8 + 1);
      if (tail == 0)
        firstCapacity = result->maxdigits;
      EXPECT_EQ(result->maxdigits, firstCapacity);
      qnFree(&result);
    }
  }
}

// ---------------------------------------------------------------------------
// Random expressions from the grammar, evaluated by both evaluators.
// ---------------------------------------------------------------------------

struct Generator {
  std::mt19937 rng;
  unsigned below(unsigned n) {
    return static_cast<unsigned>(rng() % n);
  }
  bool chance(unsigned percent) {
    return below(100) < percent;
  }

  std::string blanks() {
    static const char kinds[] = {' ', '\t', '\r', '\n'};
    std::string s;
    unsigned n = chance(80) ? 0 : 1 + below(3);
    for (unsigned i = 0; i < n; ++i)
      s += kinds[below(4)];
    return s;
  }

  std::string literal() {
    std::string s = blanks();
    unsigned shape = below(10);
    if (shape < 4) {
      s += std::to_string(below(shape == 0 ? 3 : 20));
    } else {
      unsigned digits = 1 + below(60);
      if (chance(20))
        s += "00";
      for (unsigned i = 0; i < digits; ++i)
        s += static_cast<char>('0' + below(10));
    }
    return s;
  }

  std::string name(const char *base) {
    std::string s = base;
    for (char &c : s) {
      if (chance(20))
        c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  }

  // An argument in [low, high]; with allowHuge, now and then one beyond the
  // 32-bit range.
  std::string integer(int low, int high, bool allowHuge) {
    std::string s;
    if (chance(10))
      s += chance(50) ? " " : "\t";
    int value = low + static_cast<int>(below(static_cast<unsigned>(high - low + 1)));
    if (value >= 0 && chance(5))
      s += "+";
    if (allowHuge && chance(3))
      return s + "99999999999";
    return s + std::to_string(value);
  }

  // A call with small arguments; k mostly within 0 .. n, now and then one
  // beyond it or negative, now and then missing.
  std::string call() {
    unsigned which = below(3);
    if (which == 0) {
      std::string s = name("factorial") + "(" + integer(-1, 30, false);
      if (chance(10))
        s += "," + integer(-5, 99, true);
      return s + ")";
    }
    int n = static_cast<int>(below(which == 1 ? 41 : 31));
    if (chance(3))
      n = -1;
    std::string first = chance(5) ? integer(2147483647, 2147483647, false) : integer(n, n, false);
    int k = chance(85) ? static_cast<int>(below(static_cast<unsigned>(n < 0 ? 1 : n + 1)))
                       : static_cast<int>(below(50)) - 3;
    std::string second = chance(95) ? "," + integer(k, k, which == 1) : "";
    return name(which == 1 ? "binomial" : "permutations") + "(" + first + second + ")";
  }

  std::string factor(int depth) {
    unsigned pick = below(20);
    if (pick < 3 && depth < 4)
      return "(" + expression(depth + 1) + ")";
    if (pick < 8)
      return call();
    return literal();
  }

  std::string term(int depth) {
    std::string s = factor(depth);
    unsigned n = below(3);
    for (unsigned i = 0; i < n; ++i) {
      s += chance(70) ? "*" : "/";
      s += factor(depth);
    }
    return s;
  }

  std::string expression(int depth) {
    std::string s = term(depth);
    unsigned n = below(4);
    for (unsigned i = 0; i < n; ++i) {
      s += chance(65) ? "+" : "-";
      s += term(depth);
    }
    return s;
  }

  // Damage in the places the grammar is strict about: a blank where none is
  // allowed, a character dropped or doubled, stray text.
  std::string mutate(std::string s) {
    static const char stray[] = "()+-*/, \t0123456789xaF";
    unsigned edits = 1 + below(2);
    for (unsigned i = 0; i < edits && !s.empty(); ++i) {
      std::size_t at = below(static_cast<unsigned>(s.size() + 1));
      switch (below(3)) {
        case 0:
          s.insert(at, 1, stray[below(sizeof stray - 1)]);
          break;
        case 1:
          if (at < s.size())
            s.erase(at, 1);
          break;
        default:
          s.insert(at, " ");
          break;
      }
    }
    return s;
  }
};

TEST(ParserRandom, ExpressionsMatchTheReference) {
  SCOPED_TRACE(testing_support::seedNote());
  Generator gen{testing_support::makeRng(0x7e57u)};
  const unsigned cases = 3000 * testing_support::testScale();
  unsigned values = 0, leftovers = 0, negatives = 0, syntax = 0, ranges = 0;
  for (unsigned i = 0; i < cases; ++i) {
    std::string text = gen.expression(0);
    if (gen.chance(25))
      text = gen.mutate(text);
    SCOPED_TRACE("text '" + text + "'");

    std::string value, diagnostic;
    std::size_t consumed = 0;
    int expected = referenceEvaluate(text.c_str(), &value, &consumed, &diagnostic);
    ASSERT_NE(expected, testing_support::referenceTooCostly);

    Outcome out = evaluate(text);
    ASSERT_EQ(out.status, expected);
    ASSERT_EQ(out.diagnostic, diagnostic);
    if (expected == 0) {
      ASSERT_EQ(out.consumed, consumed);
      ASSERT_EQ(out.value, value);
      ++(consumed == text.size() ? values : leftovers);
    } else if (expected == 1) {
      ++ranges;
    } else if (!diagnostic.empty()) {
      ++negatives;
    } else {
      ++syntax;
    }
  }
  // Every kind of outcome must have been compared, or the generator has
  // drifted away from what it is meant to cover.
  EXPECT_GT(values, cases / 10);
  EXPECT_GT(leftovers, 0u);
  EXPECT_GT(negatives, cases / 20);
  EXPECT_GT(syntax, cases / 20);
  EXPECT_GT(ranges, 0u);
  std::printf(
      "%u texts: %u values, %u with text left over, %u negative differences, "
      "%u other failures, %u range errors\n",
      cases, values, leftovers, negatives, syntax, ranges);
}

// ---------------------------------------------------------------------------
// Nesting
// ---------------------------------------------------------------------------

std::string repeat(const std::string &s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST(ParserNesting, TheLimitItselfEvaluates) {
  const std::size_t depth = static_cast<std::size_t>(maxNestingDepth);
  Outcome plain = evaluate(repeat("(", depth) + "7" + repeat(")", depth));
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.value, "7");
  EXPECT_EQ(plain.consumed, 2 * depth + 1);

  // Every level keeps a value while the inner one is read.
  std::string sum = repeat("(1+", depth) + "1" + repeat(")", depth);
  Outcome summed = evaluate(sum);
  EXPECT_EQ(summed.status, 0);
  EXPECT_EQ(summed.value, std::to_string(depth + 1));
  EXPECT_EQ(summed.consumed, sum.size());

  std::string product = repeat("2*(", 200) + "1" + repeat(")", 200);
  Outcome multiplied = evaluate(product);
  mpz_t expected;
  mpz_init(expected);
  mpz_ui_pow_ui(expected, 2, 200);
  EXPECT_EQ(multiplied.value, testing_support::mpzDecimal(expected));
  mpz_clear(expected);
}

TEST(ParserNesting, OneLevelBeyondTheLimitFails) {
  const std::size_t depth = static_cast<std::size_t>(maxNestingDepth) + 1;
  Outcome out = evaluate(repeat("(", depth) + "7" + repeat(")", depth));
  EXPECT_EQ(out.status, -1);
  EXPECT_EQ(out.diagnostic, kTooDeep);
  std::string diagnostic;
  EXPECT_EQ(referenceEvaluate((repeat("(", depth) + "7" + repeat(")", depth)).c_str(), nullptr,
                              nullptr, &diagnostic),
            -1);
  EXPECT_EQ(diagnostic, kTooDeep);
}

// The largest texts a command line holds: two megabytes of parentheses, with
// and without a value inside, and with a literal kept at every level.
TEST(ParserNesting, CommandLineSizedTextsFailCleanly) {
  const std::size_t size = 2u << 20;
  const std::string texts[] = {
      std::string(size, '('),
      repeat("(", size / 2) + "1" + repeat(")", size / 2),
      repeat("1+(", size / 3),
      repeat("1*(", size / 3) + "1" + repeat(")", size / 3),
  };
  for (const std::string &text : texts) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " characters starting '" +
                 text.substr(0, 6) + "'");
    Outcome out = evaluate(text);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.diagnostic, kTooDeep);
  }
}

// Open levels that each keep a literal, followed by a long one: what they
// hold depends on their own literals, so nothing but the depth can refuse it.
TEST(ParserNesting, LevelsHoldingValuesBeforeALongLiteralEvaluate) {
  const std::size_t depth = static_cast<std::size_t>(maxNestingDepth);
  const std::size_t zeros[] = {28000, 29000, 200000};
  for (std::size_t count : zeros) {
    SCOPED_TRACE(std::to_string(count) + " zeros");
    std::string text =
        repeat("1+(", depth) + "1" + repeat(")", depth) + "+" + std::string(count, '0') + "1";
    Outcome out = evaluate(text);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.diagnostic, "");
    EXPECT_EQ(out.value, std::to_string(depth + 2));
    EXPECT_EQ(out.consumed, text.size());
  }
}

// The depth is bounded by the stack that is really there: in a thread with a
// small stack, every depth either evaluates or gets the nesting message, and
// the switch between them lies where the stack, not the fixed limit, ends.
struct SmallStackRun {
  std::size_t depths[4];
  Outcome outcomes[4];
};

void *evaluateDepths(void *argument) {
  SmallStackRun *run = static_cast<SmallStackRun *>(argument);
  for (int i = 0; i < 4; ++i) {
    std::size_t depth = run->depths[i];
    run->outcomes[i] = evaluate(repeat("(1+", depth) + "1" + repeat(")", depth));
  }
  return nullptr;
}

TEST(ParserNesting, ASmallStackBoundsTheDepth) {
  SmallStackRun run = {{10, 200, 5000, static_cast<std::size_t>(maxNestingDepth)}, {}};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, evaluateDepths, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("depth " + std::to_string(run.depths[i]));
    const Outcome &out = run.outcomes[i];
    if (i < 2) {
      EXPECT_EQ(out.status, 0);
      EXPECT_EQ(out.value, std::to_string(run.depths[i] + 1));
    } else {
      EXPECT_EQ(out.status, -1);
      EXPECT_EQ(out.diagnostic, kTooDeep);
    }
  }
}

}  // namespace
