// Differential fuzz target over the whole evaluator: the input bytes are an
// expression text; parseExpression's outcome is compared with the GMP
// reference evaluator (tests/support/reference_eval.h), which follows the
// same rules with code of its own.
//
// Compared: the status (0, -1 or the function's 1), and on success the
// characters consumed and the value. The value is read from the result's
// digits through GMP, so the digit layer's own printing takes no part here
// (fuzz_digits checks it). The result object's invariants are checked too.
//
// The text ends at the first NUL byte, as a command-line argument would.
// Inputs whose function calls would be costly are skipped (see affordable),
// so that the fuzzer explores the grammar and the arithmetic instead of
// spending its time inside one large factorial.
#include <gmp.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arith/object/qn.h"
#include "eval/eval.h"
#include "tests/support/reference_eval.h"

namespace {

// The largest argument a single call may take (a factorial's n, the smaller
// of k and n - k of a binomial, the k of permutations), and the sum over all
// calls of a text.
const long kCallLimit = 3000;
const long kTextLimit = 10000;

[[noreturn]] void fail(const std::string &text, const char *what, const std::string &detail) {
  std::fprintf(stderr, "fuzz_eval: %s for the text '%s'\n%s\n", what, text.c_str(), detail.c_str());
  std::abort();
}

bool endsWithName(const std::string &text, std::size_t open, const char *name) {
  std::size_t len = std::strlen(name);
  if (open < len)
    return false;
  for (std::size_t i = 0; i < len; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[open - len + i])) != name[i])
      return false;
  }
  return true;
}

// An upper bound on the work of every call the text could make: each '('
// after a letter may begin a call's arguments, read as strtol reads them.
bool affordable(const std::string &text) {
  long total = 0;
  for (std::size_t open = text.find('('); open != std::string::npos;
       open = text.find('(', open + 1)) {
    if (open == 0 || !std::isalpha(static_cast<unsigned char>(text[open - 1])))
      continue;
    const char *start = text.c_str() + open + 1;
    char *end = nullptr;
    long n = std::strtol(start, &end, 10);
    long k = -1;
    if (end != start && *end == ',') {
      const char *second = end + 1;
      char *end2 = nullptr;
      k = std::strtol(second, &end2, 10);
      if (end2 == second)
        k = -1;
    }
    long work = 0;
    if (n < 0) {
      work = 0;
    } else if (endsWithName(text, open, "factorial")) {
      work = n;
    } else if (endsWithName(text, open, "binomial")) {
      work = (k < 0 || k > n) ? 0 : (k < n - k ? k : n - k);
    } else if (endsWithName(text, open, "permutations")) {
      work = (k < 0 || k > n) ? 0 : k;
    }
    if (work > kCallLimit)
      return false;
    total += work;
    if (total > kTextLimit)
      return false;
  }
  return true;
}

std::string decimalOf(QnInt *value) {
  mpz_t z;
  mpz_init(z);
  if (value->ndigits > 0) {
    mpz_import(z, value->ndigits, -1, sizeof(Digit), 0, 0, value->digits);
  }
  char *text = mpz_get_str(nullptr, 10, z);
  std::string decimal(text);
  free(text);
  mpz_clear(z);
  return decimal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 4096)
    return -1;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  if (!affordable(text))
    return -1;

  std::string expected;
  std::size_t expectedConsumed = 0;
  int expectedStatus =
      testing_support::referenceEvaluate(text.c_str(), &expected, &expectedConsumed);
  if (expectedStatus == testing_support::referenceTooCostly)
    return -1;

  QnInt *result = qnNew();
  const char *cursor = text.c_str();
  int status = parseExpression(&cursor, &result);

  if (result == nullptr)
    fail(text, "the result handle was cleared", "");
  if (result->ndigits > result->maxdigits || result->maxdigits < 1) {
    fail(text, "the result object breaks its invariants",
         "ndigits " + std::to_string(result->ndigits) + ", maxdigits " +
             std::to_string(result->maxdigits));
  }
  if (status != expectedStatus) {
    fail(text, "status differs",
         "evaluator " + std::to_string(status) + ", reference " + std::to_string(expectedStatus));
  }
  if (status == 0) {
    std::size_t consumed = static_cast<std::size_t>(cursor - text.c_str());
    if (consumed != expectedConsumed) {
      fail(text, "consumed length differs",
           "evaluator " + std::to_string(consumed) + ", reference " +
               std::to_string(expectedConsumed));
    }
    std::string value = decimalOf(result);
    if (value != expected)
      fail(text, "value differs", "evaluator " + value + "\nreference " + expected);
  }
  qnFree(&result);
  return 0;
}
