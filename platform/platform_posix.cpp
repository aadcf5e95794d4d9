// The platform services on POSIX systems (Linux, the BSDs, macOS).
#include "platform/platform.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

void platformStartOutput() {}

// There is no message box: the message goes to standard error as one line
// with the caption in front, which is where a console user looks.
void platformShowFatalMessage(const char *message) {
  std::fprintf(stderr, "Quindle Error: %s\n", message);
}

int platformCompareIgnoringCase(const char *a, const char *b, std::size_t length) {
  return strncasecmp(a, b, length);
}

// long may be wider than 32 bits (it is on 64-bit Linux): a value strtol
// still represents can lie outside the 32-bit range, and one it cannot comes
// back as LONG_MIN or LONG_MAX with ERANGE, which are outside it too or are
// its limits exactly.
int platformReadInt32(const char *text, const char **end, bool *outOfRange) {
  char *stop = nullptr;
  errno = 0;
  long value = std::strtol(text, &stop, 10);
  bool overflowed = errno == ERANGE;
  *end = stop;
  if (overflowed || value > INT_MAX || value < INT_MIN) {
    *outOfRange = true;
    return value < 0 ? INT_MIN : INT_MAX;
  }
  *outOfRange = false;
  return static_cast<int>(value);
}
