// The few services the program takes from the system it runs on. Each
// declaration here has one definition in each platform source, and the build
// compiles the one for its target: platform_windows.cpp for Windows,
// platform_posix.cpp for everything else. Callers see the same behaviour on
// every target; where a system's own routine already gives it, the source
// uses that routine.
#ifndef PERMULEX_PLATFORM_PLATFORM_H
#define PERMULEX_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>

// Puts the standard streams into the form the program writes them in: every
// byte as it is, "\n" ending a line on every target. Call once, before the
// first output. (Windows: standard output and standard error in binary mode,
// so no "\r" is added; elsewhere nothing to do.)
void platformStartOutput();

// Shows a fatal error's message to the user; returns once it has been shown
// (or could not be). The caller ends the process. Windows: a message box with
// no owner window, `message` as its text, "Quindle Error" as its caption and
// the error icon; nothing on standard output or standard error. Elsewhere:
// the line "Quindle Error: <message>" on standard error.
void platformShowFatalMessage(const char *message);

// 0 when the first `length` characters of a and b are equal with the case of
// the ASCII letters ignored, a NUL in both ending the comparison early;
// otherwise non-zero. Other bytes compare as they are. (_strnicmp, or
// strncasecmp in the "C" locale.)
int platformCompareIgnoringCase(const char *a, const char *b, std::size_t length);

// An integer as strtol reads it in base 10 (C-locale white space, an optional
// sign, then decimal digits), at exactly 32-bit width on every target: the
// value is saturated to [INT_MIN, INT_MAX], and *outOfRange is true exactly
// when the number read lies outside that range. *end is set past the digits
// read, or to text itself when no number was read (value 0, *outOfRange
// false).
int platformReadInt32(const char *text, const char **end, bool *outOfRange);

// The lowest address the calling thread's stack may grow down to, as an
// integer, or 0 when the system does not tell. The stack grows towards lower
// addresses on every target the program is built for, so the bytes between
// this address and the current stack position are what calls made from here
// may still use. The last pages above it may be guard pages: callers keep a
// margin. Asks the system on every call (on Linux it reads /proc/self/maps
// for the main thread), so callers ask once per task.
//   Windows: the base of the thread's stack reservation (the reserve size
//   in the program's header for the main thread, 1 MB unless linked
//   otherwise).
//   Elsewhere: the end of the stack as the thread library reports it; for
//   the main thread that is the stack size limit (ulimit -s) measured from
//   the top of the stack, so the arguments and the environment stored there
//   count against it, as they do for the kernel. Without that report: half
//   the limit below the caller's position, or 0 for an unlimited stack.
std::uintptr_t platformStackLimit();

// platformStackLimit for the program's first thread, called on it, without
// reading any file: main's argc and argv are given. 0 when it cannot tell.
//   Linux and other POSIX systems: the stack size limit measured down from
//   an upper bound of the stack's top, the end of the highest argument or
//   environment string (which the kernel stores at the top) plus a page for
//   the program's file name stored above them, so the address given is at
//   or above the true limit; 0 for an unlimited stack. (Reading
//   /proc/self/maps, as platformStackLimit does, takes 0.13 ms.)
//   Windows: platformStackLimit.
std::uintptr_t platformFirstThreadStackLimit(int argc, char *const argv[]);

// Asks the system to back the `bytes` bytes at `block` (memory the caller
// has allocated and will use whole) with large pages where it can, so that
// touching a block of many megabytes takes a few page faults instead of
// one per 4 KB page. Only advice: the memory, its contents and every
// result stay the same whether or not it is taken.
//   Linux: madvise(MADV_HUGEPAGE) on the whole pages inside the block
//   (transparent huge pages, when the system has them in "madvise" or
//   "always" mode).
//   Elsewhere: nothing (Windows' large pages need a privilege that programs
//   do not have by default).
void platformAdviseLargePages(void *block, std::size_t bytes);

// ---------------------------------------------------------------------------
// Threads, a lock and a clock: what the front end needs to run the
// evaluation on a stack of a size it chooses and to watch it from the first
// thread. (pthreads elsewhere; the Windows API and its C runtime on Windows.)
// ---------------------------------------------------------------------------

// A thread started by platformStartThread. `system` holds the system's
// handle; `body` and `data` are the work it was given. The struct must stay
// where it is until platformAwaitThread has reported the thread's end.
struct PlatformThread {
  alignas(8) unsigned char system[16];
  void (*body)(void *data);
  void *data;
};

// Starts a thread that calls body(data) on a stack of its own of
// `stackBytes` bytes (rounded up to whole pages by the system; its guard
// pages come out of it), and returns true; false when the system could not
// make the thread (its stack is memory that counts against the limits on
// data and address space). The new thread's platformStackLimit is the low
// end of that stack, the same distance below its first frame in every run.
// With glibc the process keeps to one malloc arena from the first call on,
// so the thread allocates from the same heap as the first thread.
bool platformStartThread(PlatformThread *thread, std::size_t stackBytes, void (*body)(void *),
                         void *data);

// Waits at most `milliseconds` (platformWaitForever: as long as it takes)
// for the thread to return from its body. True once it has, its resources
// released: call no more for that thread. False when the time ran out first
// (only where the system can wait with a time limit, Linux and Windows;
// elsewhere every wait lasts until the end).
constexpr std::uint32_t platformWaitForever = 0xffffffffu;
bool platformAwaitThread(PlatformThread *thread, std::uint32_t milliseconds);

// A lock that one thread at a time holds; not recursive. Zero-filled
// storage is not a lock: call platformInitLock first. Never destroyed: the
// program keeps its one lock for the whole run.
struct PlatformLock {
  alignas(8) unsigned char system[64];
};
void platformInitLock(PlatformLock *lock);
void platformHoldLock(PlatformLock *lock);
void platformReleaseLock(PlatformLock *lock);

// Milliseconds on a clock that only goes forward (not the time of day), from
// an arbitrary start; differences are elapsed time.
std::uint64_t platformMilliseconds();

// ---------------------------------------------------------------------------
// The standard streams, written below the C library's buffers.
// ---------------------------------------------------------------------------

// True when standard error is a terminal a person reads: a terminal device
// elsewhere, a console on Windows (not a file, pipe or the NUL device).
bool platformErrorIsTerminal();

// Writes `count` bytes to standard output, all of them, and returns true;
// false on a real error (a full disk, a closed pipe), after which some of
// the bytes may have been written and none of the rest will be. A
// non-blocking descriptor that cannot take more for now is waited for, not
// an error; so is an interrupted write. Nothing goes through stdout's
// buffer: whatever the program wrote there must be flushed first.
bool platformWriteOutput(const void *bytes, std::size_t count);

// Writes `count` bytes to standard error at once, past stderr's buffer
// (which may be holding messages back), and ignores failure: for lines drawn
// on a terminal.
void platformWriteTerminal(const char *bytes, std::size_t count);

#endif
