/* A yardstick for bench/peers: evaluates a Permulex expression with GMP and
 * prints the result in decimal, as `permulex -q` does. Nothing of Permulex is
 * built on this; it only tells how fast a mature library does the same work.
 *
 * Usage: gmp_reference EXPRESSION-PARTS...
 *   The arguments are joined without separators, like Permulex's. The grammar
 *   is Permulex's (literals with leading blanks, + - * /, parentheses,
 *   factorial(n), binomial(n,k), permutations(n,k), names in any case);
 *   `X*0` therefore computes X and prints 0, the compute-only measure.
 *   Exit status 0 with the value on standard output, 1 for an invalid
 *   expression or a negative difference.
 *
 * The functions use GMP's own algorithms: mpz_fac_ui, mpz_bin_uiui, and
 * n!/(n-k)! as binomial(n,k) * k!.
 */
#include <ctype.h>
#include <gmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static const char *cursor;

static int expression(mpz_t result);

static int function(mpz_t result) {
  const char *open = strchr(cursor, '(');
  if (open == NULL)
    return -1;
  size_t len = (size_t)(open - cursor);
  int which;
  if (len == 9 && strncasecmp(cursor, "factorial", 9) == 0)
    which = 0;
  else if (len == 8 && strncasecmp(cursor, "binomial", 8) == 0)
    which = 1;
  else if (len == 12 && strncasecmp(cursor, "permutations", 12) == 0)
    which = 2;
  else
    return -1;
  char *end;
  long n = strtol(open + 1, &end, 10), k = -1;
  if (end == open + 1 || (*end != ',' && *end != ')'))
    return -1;
  if (*end == ',') {
    const char *start = end + 1;
    k = strtol(start, &end, 10);
    if (end == start || *end != ')')
      return -1;
  }
  cursor = end + 1;
  if (n < 0)
    return -1;
  if (which == 0) {
    mpz_fac_ui(result, (unsigned long)n);
    return 0;
  }
  if (k < 0)
    return -1;
  if (k > n)
    return 1;
  mpz_bin_uiui(result, (unsigned long)n, (unsigned long)k);
  if (which == 2) {
    mpz_t f;
    mpz_init(f);
    mpz_fac_ui(f, (unsigned long)k);
    mpz_mul(result, result, f);
    mpz_clear(f);
  }
  return 0;
}

static int factor(mpz_t result) {
  if (*cursor == '(') {
    ++cursor;
    int status = expression(result);
    if (status != 0)
      return status;
    if (*cursor != ')')
      return -1;
    ++cursor;
    return 0;
  }
  if (isalpha((unsigned char)*cursor))
    return function(result);
  while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n')
    ++cursor;
  const char *start = cursor;
  while (*cursor >= '0' && *cursor <= '9')
    ++cursor;
  if (cursor == start)
    return -1;
  size_t len = (size_t)(cursor - start);
  char *digits = malloc(len + 1);
  if (digits == NULL)
    return -1;
  memcpy(digits, start, len);
  digits[len] = '\0';
  mpz_set_str(result, digits, 10);
  free(digits);
  return 0;
}

static int term(mpz_t result) {
  int status = factor(result);
  mpz_t operand;
  mpz_init(operand);
  while (status == 0 && (*cursor == '*' || *cursor == '/')) {
    char op = *cursor++;
    status = factor(operand);
    if (status != 0)
      break;
    if (op == '*')
      mpz_mul(result, result, operand);
    else if (mpz_sgn(operand) == 0)
      mpz_set_ui(result, 0);
    else
      mpz_fdiv_q(result, result, operand);
  }
  mpz_clear(operand);
  return status;
}

static int expression(mpz_t result) {
  int status = term(result);
  mpz_t operand;
  mpz_init(operand);
  while (status == 0 && (*cursor == '+' || *cursor == '-')) {
    char op = *cursor++;
    status = term(operand);
    if (status != 0)
      break;
    if (op == '+') {
      mpz_add(result, result, operand);
    } else {
      mpz_sub(result, result, operand);
      if (mpz_sgn(result) < 0)
        status = -1;
    }
  }
  mpz_clear(operand);
  return status;
}

int main(int argc, char **argv) {
  size_t total = 1;
  for (int i = 1; i < argc; ++i)
    total += strlen(argv[i]);
  char *text = malloc(total);
  if (text == NULL)
    return 1;
  text[0] = '\0';
  char *tail = text;
  for (int i = 1; i < argc; ++i) {
    size_t len = strlen(argv[i]);
    memcpy(tail, argv[i], len + 1);
    tail += len;
  }
  mpz_t result;
  mpz_init(result);
  cursor = text;
  int status = expression(result);
  if (status != 0 || *cursor != '\0') {
    fprintf(stderr, "Invalid expression\n");
    return 1;
  }
  mpz_out_str(stdout, 10, result);
  putchar('\n');
  mpz_clear(result);
  free(text);
  return 0;
}
