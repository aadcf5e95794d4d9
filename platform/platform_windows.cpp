// The platform services on Windows (32-bit and 64-bit).
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// The C runtime starts the standard streams in text mode, which writes each
// "\n" as "\r\n". The program writes its output byte for byte with "\n"
// line ends, the same as on other systems; the console shows either form the
// same way, and a file or pipe then gets exactly the bytes written.
void platformStartOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// With no display (a service, a headless session) MessageBoxA returns at
// once; its result is of no use either way.
void platformShowFatalMessage(const char *message) {
  MessageBoxA(nullptr, message, "Quindle Error", MB_ICONERROR);
}

int platformCompareIgnoringCase(const char *a, const char *b, std::size_t length) {
  return _strnicmp(a, b, length);
}

// long is 32 bits on Windows, so strtol's own range is the one wanted: a
// number outside it comes back as LONG_MIN or LONG_MAX with ERANGE.
static_assert(sizeof(long) * CHAR_BIT == 32, "Windows' long is 32 bits");

int platformReadInt32(const char *text, const char **end, bool *outOfRange) {
  char *stop = nullptr;
  errno = 0;
  long value = std::strtol(text, &stop, 10);
  *end = stop;
  *outOfRange = errno == ERANGE;
  return static_cast<int>(value);
}

// A thread's stack is one reservation, committed downwards page by page as
// it grows; the region holding a local variable names the reservation's
// base. The lowest pages of it are the guard page and the space the system
// keeps for handling a stack overflow.
std::uintptr_t platformStackLimit() {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(&region, &region, sizeof region) == 0)
    return 0;
  return reinterpret_cast<std::uintptr_t>(region.AllocationBase);
}

void platformAdviseLargePages(void *, std::size_t) {}
