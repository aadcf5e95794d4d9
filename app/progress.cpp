// The progress line on a terminal: its state, drawn by the first thread while
// the evaluation's thread works, and erased by whichever comes first of the
// evaluation's output and the process's exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "platform/platform.h"

namespace {

// How long the evaluation runs before the line first appears.
constexpr std::uint64_t progressDelayMs = 1000;

// The line's state. `lock` orders drawing against erasing, which happen on
// different threads; everything else is read and written under it, except
// `watched` and `start`, written once before the evaluation's thread starts.
struct ProgressState {
  PlatformLock lock;
  bool watched;  // standard error is a terminal
  bool ended;    // erased for good: nothing more is drawn
  ProgressPhase phase;
  std::uint64_t start;  // platformMilliseconds at progressStart
  char shown[64];       // the text on the screen, "" when none
  std::size_t shownLength;
};

ProgressState progress;

// Messages written to stderr while the line may be shown wait here; none is
// near this long.
char errorBuffer[4096];

const char *phaseText(ProgressPhase phase) {
  return phase == progressComputing ? "computing" : "converting to decimal";
}

// "\r" and as many blanks as the line has characters, then "\r": the
// cursor back where the line began, on a blank line. Called under the lock.
void eraseShown() {
  if (progress.shownLength == 0)
    return;
  char blanks[sizeof progress.shown + 2];
  blanks[0] = '\r';
  std::memset(blanks + 1, ' ', progress.shownLength);
  blanks[progress.shownLength + 1] = '\r';
  platformWriteTerminal(blanks, progress.shownLength + 2);
  progress.shown[0] = '\0';
  progress.shownLength = 0;
}

void endAtExit() {
  progressEnd();
}

}  // namespace

bool progressStart() {
  progress.watched = platformErrorIsTerminal();
  if (!progress.watched)
    return false;
  platformInitLock(&progress.lock);
  progress.phase = progressComputing;
  progress.start = platformMilliseconds();
  setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
  std::atexit(endAtExit);
  return true;
}

void progressPhase(ProgressPhase phase) {
  if (!progress.watched)
    return;
  platformHoldLock(&progress.lock);
  progress.phase = phase;
  platformReleaseLock(&progress.lock);
}

void progressDraw() {
  if (!progress.watched)
    return;
  std::uint64_t elapsed = platformMilliseconds() - progress.start;
  if (elapsed < progressDelayMs)
    return;
  platformHoldLock(&progress.lock);
  if (!progress.ended) {
    // Whole seconds: the text changes, and the line is redrawn, once a
    // second and when the phase changes.
    char text[sizeof progress.shown];
    unsigned long seconds = static_cast<unsigned long>(elapsed / 1000);
    int length = std::snprintf(text, sizeof text, "Permulex: %s... %lu s",
                               phaseText(progress.phase), seconds);
    if (length > 0 && std::strcmp(text, progress.shown) != 0) {
      // "\r", the new text, and blanks over what is left of a longer one.
      char line[3 * sizeof progress.shown];
      std::size_t used = static_cast<std::size_t>(length);
      line[0] = '\r';
      std::memcpy(line + 1, text, used);
      std::size_t end = used + 1;
      for (std::size_t i = used; i < progress.shownLength; ++i)
        line[end++] = ' ';
      for (std::size_t i = used; i < progress.shownLength; ++i)
        line[end++] = '\b';
      platformWriteTerminal(line, end);
      std::memcpy(progress.shown, text, used + 1);
      progress.shownLength = used;
    }
  }
  platformReleaseLock(&progress.lock);
}

void progressEnd() {
  if (!progress.watched)
    return;
  platformHoldLock(&progress.lock);
  if (!progress.ended) {
    eraseShown();
    progress.ended = true;
  }
  platformReleaseLock(&progress.lock);
  fflush(stderr);
}
