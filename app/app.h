// The command-line front end: the option scanner, the information screens and
// the evaluation run. main() (main.cpp) strings them together: it scans the
// options, joins the arguments after them into one text and runs it.
//
// Everything here writes through printf/fprintf: results and screens to
// standard output, messages to standard error. The program name in every
// screen and message is the fixed text "Permulex", never argv[0].
#ifndef PERMULEX_APP_APP_H
#define PERMULEX_APP_APP_H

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

// Evaluates the NUL-terminated expression text (not changed; still owned by
// the caller). Success: "<text>=" (left out in quiet mode), the decimal
// value and a newline on standard output; returns 0. Failure (a non-zero
// status from the evaluator, or text left over after a complete expression):
// "Invalid expression: '<text>'" and a newline on standard error, nothing on
// standard output; returns 1. Running out of memory ends the process through
// qnFatal.
int runEvaluation(const char *text);

// Flushes standard output. Returns `status` when everything written so far
// reached its destination; otherwise prints "Write error." and a newline on
// standard error and returns 1, so output lost to a full disk or a closed
// pipe never ends with success.
int finishOutput(int status);

#endif
