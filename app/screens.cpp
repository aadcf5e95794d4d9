// The information screens: version, licence and usage. Each ends the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "platform/platform.h"

// The build's version and time come from the build system; the fallbacks keep
// a build without it (a compiler run by hand) working. The time has the form
// of __DATE__ " " __TIME__, "Mmm dd yyyy hh:mm:ss" with a blank-padded day.
#ifndef PERMULEX_VERSION_MAJOR
#define PERMULEX_VERSION_MAJOR 1
#endif
#ifndef PERMULEX_VERSION_MINOR
#define PERMULEX_VERSION_MINOR 1
#endif
#ifndef PERMULEX_VERSION_PATCH
#define PERMULEX_VERSION_PATCH 0
#endif
#ifndef PERMULEX_BUILD_TIME
#define PERMULEX_BUILD_TIME __DATE__ " " __TIME__
#endif

namespace {

const char programName[] = "Permulex";
// The arithmetic works in 32-bit digits whatever the machine's word size.
const char widthTag[] = "(32-bit)";
const char authorLine[] = "Written by the Permulex developers.";
const char copyrightLine[] = "Copyright (c) 2026 The Permulex developers. All rights reserved.";
const char referenceLine[] =
    "Distributed under the BSD-2-Clause licence: https://opensource.org/licenses/BSD-2-Clause";

const char optionsText[] =
    "OPTIONS:\n"
    "-q Quiet mode (only display result)\n"
    "-L display Licence conditions and exit\n"
    "-V display Version information and exit\n"
    "-h display this Help and exit\n";

// Lines 10 to 13 end in a blank.
const char expressionHelp[] =
    "The <expression> argument is a string representing a mathematical expression to evaluate.\n"
    "It supports:\n"
    "- Numbers: Non-negative integers (e.g., 5, 123).\n"
    "- Functions:\n"
    "  - factorial(n): Computes n! (n must be >= 0).\n"
    "  - binomial(n,k): Computes n choose k (n >= k >= 0).\n"
    "  - permutations(n,k): Computes n permute k (n >= k >= 0).\n"
    "- Operators: Addition (+), subtraction (-), multiplication (*), division (/).\n"
    "- Parentheses: For grouping (e.g., (2+3)*4).\n"
    "Expressions are evaluated left-to-right with standard precedence \n"
    "  (multiplication/division before addition/subtraction). \n"
    "  Functions take precedence over operators. \n"
    "  Invalid syntax or out-of-range values result in an error. \n"
    "Examples: `factorial(5)`, `binomial(10,3) + 2*3`.\n"
    "Division is *integer* division where the fractional part is discarded.\n"
    "Negative numbers raise an error, e.g. `2-5+10` is invalid.\n";

// Screens are put together in one buffer and written at once. The buffer is
// static, not on the stack, which the arguments may have left short; the
// longest screen, the usage screen, takes 1,052 bytes.
struct Screen {
  char text[4096];
  std::size_t length;
};

Screen screenBuffer;

void addText(Screen *screen, const char *text) {
  std::size_t room = sizeof screen->text - screen->length;
  std::size_t length = std::strlen(text);
  if (length > room)
    length = room;
  std::memcpy(screen->text + screen->length, text, length);
  screen->length += length;
}

void addVersionLine(Screen *screen) {
  char versionLine[160];
  snprintf(versionLine, sizeof versionLine, "%s %d.%d.%d %s [compiled %s]\n", programName,
           PERMULEX_VERSION_MAJOR, PERMULEX_VERSION_MINOR, PERMULEX_VERSION_PATCH, widthTag,
           PERMULEX_BUILD_TIME);
  addText(screen, versionLine);
}

void addLine(Screen *screen, const char *line) {
  addText(screen, line);
  addText(screen, "\n");
}

[[noreturn]] void showScreen(const Screen *screen, int status) {
  exit(writeOutput(screen->text, screen->length, status));
}

}  // namespace

void showVersion() {
  addVersionLine(&screenBuffer);
  addLine(&screenBuffer, "");
  addLine(&screenBuffer, authorLine);
  addLine(&screenBuffer, copyrightLine);
  addLine(&screenBuffer, referenceLine);
  showScreen(&screenBuffer, 0);
}

void showLicence() {
  addVersionLine(&screenBuffer);
  addLine(&screenBuffer, copyrightLine);
  addLine(&screenBuffer, "");
  addLine(&screenBuffer, referenceLine);
  showScreen(&screenBuffer, 0);
}

void showUsage(int status) {
  if (status != 0) {
    fprintf(stderr, "%s: Incorrect syntax.\n", programName);
  }
  addText(&screenBuffer, "Usage: ");
  addText(&screenBuffer, programName);
  addLine(&screenBuffer, " [OPTIONS] <expression>");
  addText(&screenBuffer, optionsText);
  addText(&screenBuffer, expressionHelp);
  showScreen(&screenBuffer, status);
}

int writeOutput(const void *bytes, std::size_t count, int status) {
  // A full disk or a closed pipe must not pass for success.
  if (!platformWriteOutput(bytes, count)) {
    fprintf(stderr, "Write error.\n");
    return 1;
  }
  return status;
}
