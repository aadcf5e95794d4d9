// Prints binomial(n, k) for the n and k given as arguments (default 100 and
// 50), both below 2^32, with Quindle's qnBinomial.
#include <quindle/qn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The argument as a 32-bit unsigned number, or false.
bool readArgument(const char *text, std::uint32_t *value) {
  char *end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || n > 0xffffffffULL)
    return false;
  *value = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::uint32_t n = 100, k = 50;
  if (argc > 3 || (argc > 1 && !readArgument(argv[1], &n)) ||
      (argc > 2 && !readArgument(argv[2], &k)) || k > n) {
    std::fprintf(stderr, "usage: binomial [n [k]] with 0 <= k <= n < 2^32\n");
    return 1;
  }
  QnInt *value = qnNew();
  qnBinomial(value, n, k);
  qnPrintDecimal("", value, "\n");
  qnFree(&value);
  return 0;
}
