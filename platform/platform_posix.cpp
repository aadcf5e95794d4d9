// The platform services on POSIX systems (Linux, the BSDs, macOS).
#include "platform/platform.h"

#include <pthread.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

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

std::uintptr_t platformStackLimit() {
#if defined(__linux__)
  // pthread_getattr_np (glibc, musl) knows the main thread's stack as well
  // as the stacks of threads it created.
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void *lowest = nullptr;
    std::size_t size = 0;
    int got = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    if (got == 0 && lowest != nullptr)
      return reinterpret_cast<std::uintptr_t>(lowest);
  }
#endif
  // The kernel lets the arguments and the environment take up to a quarter
  // of the limit above the first frame; half of it is left below any
  // position the program reaches before it recurses.
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return 0;
  std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t room = static_cast<std::uintptr_t>(limit.rlim_cur / 2);
  return here > room ? here - room : 0;
}

void platformAdviseLargePages(void *block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const long size = sysconf(_SC_PAGESIZE);
  if (size <= 0)
    return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(size);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  // The advice may be refused (no transparent huge pages): nothing to do then.
  if (end > first)
    (void)madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
