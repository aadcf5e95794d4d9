// The platform services on POSIX systems (Linux, the BSDs, macOS).
#include "platform/platform.h"

#include <poll.h>
#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::uintptr_t platformFirstThreadStackLimit(int argc, char *const argv[]) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return 0;
  std::uintptr_t top = 0;
  for (int i = 0; i < argc; i++) {
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(argv[i]) + std::strlen(argv[i]) + 1;
    top = end > top ? end : top;
  }
  for (char **variable = environ; variable != nullptr && *variable != nullptr; variable++) {
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(*variable) + std::strlen(*variable) + 1;
    top = end > top ? end : top;
  }
  // Above the strings: the file name (at most PATH_MAX, 4096 bytes with its
  // NUL) and one pointer, then the stack's end.
  top += 4096 + sizeof(void *);
  std::uintptr_t size = static_cast<std::uintptr_t>(limit.rlim_cur);
  return top > size ? top - size : 0;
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

namespace {

static_assert(sizeof(pthread_t) <= sizeof(PlatformThread{}.system), "a pthread_t fits");
static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatformLock{}.system), "a mutex fits");
static_assert(alignof(pthread_mutex_t) <= 8, "the lock's storage is aligned for a mutex");

pthread_t threadHandle(const PlatformThread *thread) {
  pthread_t handle;
  std::memcpy(&handle, thread->system, sizeof handle);
  return handle;
}

pthread_mutex_t *mutexOf(PlatformLock *lock) {
  return reinterpret_cast<pthread_mutex_t *>(lock->system);
}

void *threadEntry(void *argument) {
  PlatformThread *thread = static_cast<PlatformThread *>(argument);
  thread->body(thread->data);
  return nullptr;
}

}  // namespace

bool platformStartThread(PlatformThread *thread, std::size_t stackBytes, void (*body)(void *),
                         void *data) {
  thread->body = body;
  thread->data = data;
#if defined(__GLIBC__)
  // One heap for the whole process: a thread's first allocation would
  // otherwise set up an arena of its own (mapping and trimming 128 MB of
  // address space, 0.1 ms of a run of 1.5 ms).
  mallopt(M_ARENA_MAX, 1);
#endif
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0)
    return false;
  pthread_t handle;
  bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                 pthread_create(&handle, &attributes, threadEntry, thread) == 0;
  pthread_attr_destroy(&attributes);
  if (started)
    std::memcpy(thread->system, &handle, sizeof handle);
  return started;
}

bool platformAwaitThread(PlatformThread *thread, std::uint32_t milliseconds) {
#if defined(__linux__)
  // glibc and musl wait with a limit on the time of day's clock; a step of
  // that clock only lengthens or shortens one wait.
  if (milliseconds != platformWaitForever) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += static_cast<time_t>(milliseconds / 1000);
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    return pthread_timedjoin_np(threadHandle(thread), nullptr, &until) == 0;
  }
#else
  (void)milliseconds;
#endif
  return pthread_join(threadHandle(thread), nullptr) == 0;
}

void platformInitLock(PlatformLock *lock) {
  pthread_mutex_init(mutexOf(lock), nullptr);
}

void platformHoldLock(PlatformLock *lock) {
  pthread_mutex_lock(mutexOf(lock));
}

void platformReleaseLock(PlatformLock *lock) {
  pthread_mutex_unlock(mutexOf(lock));
}

std::uint64_t platformMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000L);
}

bool platformErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

// A descriptor opened non-blocking (by whoever made the pipe) reports
// EAGAIN when the reader has not yet taken enough: poll waits until it can
// take more.
bool platformWriteOutput(const void *bytes, std::size_t count) {
  const char *next = static_cast<const char *>(bytes);
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, next, count);
    if (written > 0) {
      next += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd output = {STDOUT_FILENO, POLLOUT, 0};
      if (poll(&output, 1, -1) < 0 && errno != EINTR)
        return false;
    } else {
      return false;
    }
  }
  return true;
}

void platformWriteTerminal(const char *bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDERR_FILENO, bytes, count);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}
