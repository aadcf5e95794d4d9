// The option scanner: one option letter per call, getopt-style, without
// reordering argv and without printing anything.
#include <cstring>

#include "app/app.h"

// The command line's state: -q's flag and the scanner's position.
bool quietMode = false;
int optionIndex = 1;
int optionOffset = 1;

int nextOption(int argc, char *const argv[], const char *letters) {
  if (optionOffset == 1) {
    if (optionIndex >= argc) {
      return -1;
    }
    const char *argument = argv[optionIndex];
    // A lone "-" and anything not starting with '-' (the empty argument
    // too) begin the expression and stay where they are.
    if (argument[0] != '-' || argument[1] == '\0') {
      return -1;
    }
    if (argument[1] == '-' && argument[2] == '\0') {
      optionIndex++;
      return -1;
    }
  }

  const char *argument = argv[optionIndex];
  int letter = static_cast<unsigned char>(argument[optionOffset]);
  // Step on before judging the letter, so an unknown letter inside a group
  // is consumed like a known one.
  optionOffset++;
  if (argument[optionOffset] == '\0') {
    optionIndex++;
    optionOffset = 1;
  }

  if (letter == ':' || strchr(letters, letter) == nullptr) {
    return '?';
  }
  return letter;
}
