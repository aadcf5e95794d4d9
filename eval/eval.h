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

// How deep parenthesised expressions may nest. Each '(' costs a term, a
// factor and an expression frame, measured with -fstack-usage at 176 bytes
// (g++ -O2), 224 (g++ -O1 with AddressSanitizer), 264 (clang++ -O2 with
// AddressSanitizer and libFuzzer coverage) and 552 (clang++ -O0 with
// AddressSanitizer). A '(' is refused, the evaluation failing with -1 after
// "Expression nested too deeply: " (no newline) on standard error, when it
// would open level maxNestingDepth + 1, or when less than nestingStackReserve
// bytes of the thread's stack (as platformStackLimit reports it) would be
// left below the level that refuses it. So every text either evaluates or
// gets that message, on any stack: about 6,000 levels fit in 1 MB (g++ -O3;
// 3,700 with AddressSanitizer), the full 10,000 in the default 8 MB of Linux
// (1.8 to 5.5 MB of it at the limit).
constexpr int maxNestingDepth = 10000;

// The stack kept free below the deepest level: for the arithmetic, the
// conversion and the allocator called from there, the messages, and the
// guard pages at the end of the stack. Measured as the least stack limit
// (setrlimit, in whole KiB) under which the program still prints the value,
// less the limit that `permulex -q 1` needs (16 KiB, the arguments, the
// environment and the program's start): factorial(300000), factorial(10^6),
// binomial(200000, 100000), products of 2,000 and 100,000 decimal digits
// and divisions of 10^4 and 10^5 digits take at most 24 KB more (g++ -O2; the
// product on doubles alone has a 24 KB frame of column sums) and 31 KB more
// with g++ -O1 and AddressSanitizer. The reserve is twice the larger figure,
// room for other compilers and for the system's message box on Windows.
constexpr std::uint32_t nestingStackReserve = 64 * 1024;

// expression: term { ('+' | '-') term }. Operators apply left to right as
// soon as their right operand is read; a difference whose right operand is
// the larger fails at once with -1 after "Result cannot be negative: " (no
// newline) on standard error, the result set to zero. Returns 0 with the
// cursor on the first character that is not an operator (text left over is
// the caller's to reject).
int parseExpression(const char **cursor, QnInt **result);

// term: factor { ('*' | '/') factor }; a factor is '(' expression ')',
// a function call (first character an ASCII letter) or a literal (anything
// else). x / 0 = 0; the remainder of a division is dropped.
int parseTerm(const char **cursor, QnInt **result);

// name '(' integer [ ',' integer ] ')', cursor on the first letter of the
// name. The name is the text up to the first '(' after the cursor and must be
// factorial, binomial or permutations in any case. Integers are written as
// strtol reads them in base 10 (C-locale white space, one sign, digits);
// nothing else may stand between them and ',' or ')'. factorial ignores a
// second argument, whatever its value. Returns -1 for a malformed call, a
// negative n or (binomial, permutations) a negative or missing k; 1 (result
// zero) for an n, or (binomial, permutations) a k, outside -2147483648 ..
// 2147483647, the same on every platform; else the combinatorial status.
int parseFunction(const char **cursor, QnInt **result);

// blanks (space, tab, CR, LF), then one or more decimal digits; -1 (result
// zero) when no digit follows the blanks. The object is sized from the
// literal's own c characters, blanks and digits (room for c/8 + 1 digits),
// whatever follows it, and its count is trimmed to the significant digits.
// At most one character after the literal is read.
int parseNumber(const char **cursor, QnInt **result);

// The combinatorial functions of the language (functions.cpp): the
// library's qnFactorial, qnBinomial and qnPermutations for the evaluator's
// int arguments, same values and counts.

// result = n!; status 1 (result zero) when n < 0.
int calcFactorial(QnInt *result, int n);

// result = n choose k; status 1 (result zero) when k > n or k < 0.
int calcBinomial(QnInt *result, int n, int k);

// result = n! / (n-k)!; status 1 (result zero) when k > n or k < 0.
int calcPermutations(QnInt *result, int n, int k);

#endif
