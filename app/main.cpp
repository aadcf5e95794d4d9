// The program's entry: the command-line phase, then the evaluation run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "arith/digits/mp.h"
#include "platform/platform.h"

int main(int argc, char *argv[]) {
  platformStartOutput();
  if (argc < 2) {
    showUsage(1);
  }

  for (int option = nextOption(argc, argv, "hqLV"); option != -1;
       option = nextOption(argc, argv, "hqLV")) {
    if (option == 'q') {
      quietMode = true;
    } else if (option == 'h') {
      showUsage(0);
    } else if (option == 'V') {
      showVersion();
    } else if (option == 'L') {
      showLicence();
    } else {
      fprintf(stderr, "Invalid option.\n");
      showUsage(1);
    }
  }

  // The expression is every argument after the options, joined with
  // nothing between them; its buffer is sized exactly.
  std::size_t textBytes = 1;
  for (int i = optionIndex; i < argc; i++) {
    textBytes += strlen(argv[i]);
  }
  char *text = static_cast<char *>(malloc(textBytes));
  if (text == nullptr) {
    fprintf(stderr, "Memory allocation failed.\n");
    return 1;
  }
  text[0] = '\0';
  char *tail = text;
  for (int i = optionIndex; i < argc; i++) {
    std::size_t length = strlen(argv[i]);
    memcpy(tail, argv[i], length);
    tail += length;
  }
  *tail = '\0';

  int status = evaluateOnOwnStack(text, platformFirstThreadStackLimit(argc, argv));
  // The text holds the literals' digits: wipe it before release, in pieces
  // of at most 2^31 bytes since the wipe takes a 32-bit count.
  const std::size_t piece = 0x80000000u;
  for (std::size_t done = 0; done < textBytes; done += piece) {
    const std::size_t left = textBytes - done;
    mpWipeBytes(text + done, static_cast<std::uint32_t>(left < piece ? left : piece));
  }
  free(text);
  return status;
}
