// The command-line front end: the option scanner, the information screens and
// the evaluation run. main() (main.cpp) strings them together: it scans the
// options, joins the arguments after them into one text and runs it.
//
// Results and screens go to standard output through writeOutput (below the
// C library's buffer, so that a non-blocking pipe gets every byte);
// messages go to standard error through fprintf. The program name in every
// screen and message is the fixed text "Permulex", never argv[0].
#ifndef PERMULEX_APP_APP_H
#define PERMULEX_APP_APP_H

#include <cstddef>
#include <cstdint>

// Set by -q: the run prints the result alone, without echoing the text.
// False at start; written only by main's option loop.
extern bool quietMode;

// The option scanner's position, both 1 at start and never reset.
// optionIndex: index into argv of the argument being scanned; once
//   nextOption has returned -1, the index of the first argument after the
//   options (argc when there is none).
// optionOffset: position of the next letter inside argv[optionIndex]; 1 (just
//   after the '-') whenever a new argument is to be started.
extern int optionIndex;
extern int optionOffset;

// The next option letter of argv[1 .. argc-1], in the manner of getopt:
// single letters after '-', possibly grouped (-qV), none taking an argument.
// Returns the letter when it is in `letters` (case-sensitive), '?' for any
// other letter (':' included), and -1 when the options have ended: at the end
// of argv, at an argument that does not begin with '-' (an empty one
// included), at a lone "-" (optionIndex left on these), or after "--"
// (optionIndex moved past it). argv is never reordered; nothing is printed.
// Call no more after the first -1.
int nextOption(int argc, char *const argv[], const char *letters);

// Prints the version screen to standard output and ends with status 0.
[[noreturn]] void showVersion();

// Prints the licence screen to standard output and ends with status 0.
[[noreturn]] void showLicence();

// status != 0: first "Permulex: Incorrect syntax." on standard error. Then
// the usage screen on standard output; ends the process with `status`.
[[noreturn]] void showUsage(int status);

// How much stack the evaluation gets: a thread of its own is started with
// this many bytes, whatever stack the program itself was started on. Ten
// thousand levels of parentheses take 1.8 MB (g++ -O2) to about 2.8 MB (g++
// -O1 with AddressSanitizer), and the arithmetic called from the deepest level
// up to 31 KB more (eval.h); the rest is margin for other compilers. The
// same size in every run gives every text the same outcome in every run.
constexpr std::size_t evaluationStackBytes = std::size_t{4} << 20;

// Evaluates the NUL-terminated expression text (not changed; still owned by
// the caller) with at least evaluationStackBytes of stack, and returns the
// status runEvaluation gave. It runs on the calling thread when standard
// error is not a terminal and the calling thread has that much stack left
// below this call, down to `stackLimit` (its platformStackLimit, or 0 when
// not known; Linux's default 8 MB with arguments and environment of less
// than 4 MB); otherwise on a thread with a stack of exactly
// evaluationStackBytes, while the first thread draws the progress line
// (progressStart, progressDraw). When the system cannot make the thread (a
// limit on data or address space smaller than its stack), "Memory
// allocation failed." and a newline on standard error, status 1.
int evaluateOnOwnStack(const char *text, std::uintptr_t stackLimit);

// Evaluates the NUL-terminated expression text on the calling thread.
// Success: "<text>=" (left out in quiet mode), the decimal value and a
// newline on standard output; returns 0. Failure (a non-zero status from the
// evaluator, or text left over after a complete expression): "Invalid
// expression: '<text>'" and a newline on standard error, nothing on
// standard output; returns 1. Running out of memory ends the process through
// qnFatal. Tells the progress line its phases and ends it before the first
// byte of its own output.
int runEvaluation(const char *text);

// Writes `count` bytes to standard output whole (waiting for a non-blocking
// pipe when it is full). Returns `status` when all of them reached their
// destination; otherwise prints "Write error." and a newline on standard
// error and returns 1, so output lost to a full disk or a closed pipe never
// ends with success.
int writeOutput(const void *bytes, std::size_t count, int status);

// ---------------------------------------------------------------------------
// The progress line (progress.cpp). Where standard error is a terminal and
// the evaluation has run for a second, one line on standard error says what
// is being done and for how long, redrawn when its text changes, and erased
// before anything else is written, so the screen ends as it would without
// it. Where standard error is not a terminal every call does nothing.
// ---------------------------------------------------------------------------

enum ProgressPhase { progressComputing, progressConverting };

// Called once on the first thread before the evaluation starts: notes the
// time and whether standard error is a terminal. If it is, stderr is given a
// buffer (so messages written during the evaluation wait until the line is
// erased) and the process's exit erases the line too (qnFatal exits from
// within the evaluation). Returns whether the line may be drawn.
bool progressStart();

// The evaluation's thread: the phase it is in from now on.
void progressPhase(ProgressPhase phase);

// The first thread, a few times a second while the evaluation runs: draws
// or redraws the line once a second has passed, if its text has changed.
void progressDraw();

// Erases the line if it is shown, draws no more, and writes out whatever
// stderr's buffer holds. Called before the run's first output of its own,
// and at exit.
void progressEnd();

#endif
