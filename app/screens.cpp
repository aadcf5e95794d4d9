// The information screens: version, licence and usage. Each ends the process.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"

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

void printVersionLine() {
  char versionText[128];
  snprintf(versionText, sizeof versionText, "%d.%d.%d %s [compiled %s]", PERMULEX_VERSION_MAJOR,
           PERMULEX_VERSION_MINOR, PERMULEX_VERSION_PATCH, widthTag, PERMULEX_BUILD_TIME);
  printf("%s %s\n", programName, versionText);
}

}  // namespace

void showVersion() {
  printVersionLine();
  printf("\n%s\n", authorLine);
  printf("%s\n", copyrightLine);
  printf("%s\n", referenceLine);
  exit(finishOutput(0));
}

void showLicence() {
  printVersionLine();
  printf("%s\n", copyrightLine);
  printf("\n");
  printf("%s\n", referenceLine);
  exit(finishOutput(0));
}

void showUsage(int status) {
  if (status != 0) {
    fprintf(stderr, "%s: Incorrect syntax.\n", programName);
  }
  printf("Usage: %s [OPTIONS] <expression>\n", programName);
  printf("%s", optionsText);
  printf("%s", expressionHelp);
  exit(finishOutput(status));
}

int finishOutput(int status) {
  // A full disk or a closed pipe must not pass for success.
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "Write error.\n");
    return 1;
  }
  return status;
}
