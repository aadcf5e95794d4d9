// Expression evaluation: the one-pass recursive-descent evaluator and the
// combinatorial functions it calls.
//
// Statuses: 0 success; -1 a failure found by the evaluator (syntax, a
// negative difference); 1 a combinatorial function's range error, passed up
// unchanged. Callers treat every non-zero status alike.
//
// Cursor: the address of the caller's pointer into a NUL-terminated text.
// Each parse function advances it past what it consumed; on success it rests
// on the first character not consumed. After a failure its position is of no
// further use.
//
// Result handle: the address of a handle whose object the caller created;
// the functions write the value into that object and never replace or free it.
#ifndef PERMULEX_EVAL_EVAL_H
#define PERMULEX_EVAL_EVAL_H

#include "arith/object/qn.h"

// expression: term { ('+' | '-') term }
int parseExpression(const char **cursor, QnInt **result);

// term: factor { ('*' | '/') factor }; a factor is '(' expression ')',
// a function call (first character a letter) or a literal.
int parseTerm(const char **cursor, QnInt **result);

// name '(' integer [ ',' integer ] ')', cursor on the first letter of the name.
int parseFunction(const char **cursor, QnInt **result);

// blanks, then one or more decimal digits.
int parseNumber(const char **cursor, QnInt **result);

// result = (m+1) * (m+2) * ... * n, 1 when n = m. Requires n >= m and a
// result distinct from n and m.
void productRange(QnInt *result, QnInt *n, QnInt *m);

// result = n!; status 1 (result zero) when n < 0.
int calcFactorial(QnInt *result, int n);

// result = n choose k; status 1 (result zero) when k > n or k < 0.
int calcBinomial(QnInt *result, int n, int k);

// result = n! / (n-k)!; status 1 (result zero) when k > n or k < 0.
int calcPermutations(QnInt *result, int n, int k);

#endif
