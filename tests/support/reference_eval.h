// A second, independent evaluator of the expression language on GMP integers,
// for comparing with parseExpression. It shares no code with the product: its
// parser is a loop over an explicit stack of open parentheses (no recursion,
// so it has no stack limit of its own), its integer reader is its own and not
// strtol, and its functions are GMP's (mpz_fac_ui, mpz_bin_uiui).
//
// The rules it follows, as the product's:
//   - left to right, '*' and '/' before '+' and '-', each operator applied as
//     soon as its right operand is read; x / 0 = 0, the remainder dropped;
//   - a difference with the larger right operand fails at once (-1), as does
//     a '(' that would open more than maxNestingDepth levels;
//   - blanks (space, tab, CR, LF) only before a literal's digits; integers of
//     a call written as strtol reads them in base 10 (C-locale white space,
//     one sign); the name runs to the first '(' anywhere after it and is
//     factorial, binomial or permutations in any ASCII case;
//   - factorial ignores a second argument; n outside the 32-bit signed range
//     gives 1, else n < 0 fails with -1; then (binomial, permutations) k
//     outside that range gives 1, a missing or negative k -1, k > n the
//     function's 1.
#ifndef PERMULEX_TESTS_SUPPORT_REFERENCE_EVAL_H
#define PERMULEX_TESTS_SUPPORT_REFERENCE_EVAL_H

#include <cstddef>
#include <string>

namespace testing_support {

// Status returned when evaluating would take a function call beyond
// referenceWorkLimit (factorial n, the smaller of k and n - k of a binomial,
// or k of permutations): the reference stops there and gives no verdict, and
// a comparison should skip the text rather than run the product on it.
constexpr int referenceTooCostly = 2;
constexpr unsigned long referenceWorkLimit = 20000;

// Evaluates text the way parseExpression does at the top level.
// Returns 0, -1 or 1 as parseExpression would, or referenceTooCostly.
// With 0: *decimal (if given) gets the value in decimal, and *consumed (if
// given) the number of characters consumed, so the whole text formed one
// expression exactly when *consumed == strlen(text).
// *diagnostic (if given) gets what the evaluator writes to standard error:
// "", "Result cannot be negative: " or "Expression nested too deeply: ".
int referenceEvaluate(const char *text, std::string *decimal, std::size_t *consumed,
                      std::string *diagnostic = nullptr);

// The verdict of a whole run: 0 when the text is one complete expression
// (value in *decimal), else the non-zero status, with a complete expression
// followed by left-over text reported as -1 (the run rejects it alike).
int referenceRun(const char *text, std::string *decimal);

}  // namespace testing_support

#endif
