// The platform services on Windows (32-bit and 64-bit).
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <string.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::uintptr_t platformFirstThreadStackLimit(int, char *const[]) {
  return platformStackLimit();
}

void platformAdviseLargePages(void *, std::size_t) {}

namespace {

static_assert(sizeof(HANDLE) <= sizeof(PlatformThread{}.system), "a HANDLE fits");
static_assert(sizeof(SRWLOCK) <= sizeof(PlatformLock{}.system), "an SRWLOCK fits");

HANDLE threadHandle(const PlatformThread *thread) {
  HANDLE handle;
  std::memcpy(&handle, thread->system, sizeof handle);
  return handle;
}

SRWLOCK *lockOf(PlatformLock *lock) {
  return reinterpret_cast<SRWLOCK *>(lock->system);
}

unsigned __stdcall threadEntry(void *argument) {
  PlatformThread *thread = static_cast<PlatformThread *>(argument);
  thread->body(thread->data);
  return 0;
}

// WriteFile in pieces: older consoles refuse a single write of more than
// about 64 KB.
bool writeAll(HANDLE handle, const char *bytes, std::size_t count) {
  while (count > 0) {
    DWORD piece = count < 32768 ? static_cast<DWORD>(count) : 32768;
    DWORD written = 0;
    if (!WriteFile(handle, bytes, piece, &written, nullptr) || written == 0)
      return false;
    bytes += written;
    count -= written;
  }
  return true;
}

}  // namespace

// _beginthreadex (not CreateThread) sets up the C runtime's data for the
// thread; the size is the stack's reservation, committed page by page as
// it is used.
bool platformStartThread(PlatformThread *thread, std::size_t stackBytes, void (*body)(void *),
                         void *data) {
  thread->body = body;
  thread->data = data;
  if (stackBytes > 0xffffffffu)
    return false;
  std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), threadEntry,
                                         thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0)
    return false;
  HANDLE system = reinterpret_cast<HANDLE>(handle);
  std::memcpy(thread->system, &system, sizeof system);
  return true;
}

bool platformAwaitThread(PlatformThread *thread, std::uint32_t milliseconds) {
  DWORD limit = milliseconds == platformWaitForever ? INFINITE : milliseconds;
  if (WaitForSingleObject(threadHandle(thread), limit) != WAIT_OBJECT_0)
    return false;
  CloseHandle(threadHandle(thread));
  return true;
}

void platformInitLock(PlatformLock *lock) {
  InitializeSRWLock(lockOf(lock));
}

void platformHoldLock(PlatformLock *lock) {
  AcquireSRWLockExclusive(lockOf(lock));
}

void platformReleaseLock(PlatformLock *lock) {
  ReleaseSRWLockExclusive(lockOf(lock));
}

std::uint64_t platformMilliseconds() {
  return GetTickCount64();
}

// GetConsoleMode succeeds for a console only; _isatty would also be true for
// the NUL device.
bool platformErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool platformWriteOutput(const void *bytes, std::size_t count) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE)
    return count == 0;
  return writeAll(output, static_cast<const char *>(bytes), count);
}

void platformWriteTerminal(const char *bytes, std::size_t count) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE)
    writeAll(error, bytes, count);
}
