// The program as a user runs it: the real binary with argument vectors, its
// standard output, standard error and exit status compared whole. Covers the
// option scanner, the information screens, the joining of the arguments, the
// evaluation run's result line and every error line.
#include <gmp.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "tests/support/test_support.h"

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;  // exit status, or 128 + signal number
};

// Extra conditions for a child: standard output sent to a file instead of a
// pipe, a cap on its data segment (heap and private mappings), and a stack
// size limit (as it is when RLIM_INFINITY).
struct Conditions {
  const char *stdoutPath = nullptr;
  rlim_t dataLimit = RLIM_INFINITY;
  rlim_t stackLimit = RLIM_INFINITY;
};

// Stack limits that choose where the evaluation runs: on the first thread's
// stack when 4 MB or more of it are left (8 MB), on a thread with a 4 MB
// stack of its own otherwise (1 MB).
constexpr rlim_t ampleStack = rlim_t{8} << 20;
constexpr rlim_t smallStack = rlim_t{1} << 20;

std::string binaryPath() {
  const char *path = std::getenv("PERMULEX_BINARY");
  return path != nullptr ? path : "permulex";
}

// Runs the program with args (argv[1] onwards), collecting both streams
// concurrently so that a large output cannot block the child.
Outcome runProgram(const std::vector<std::string> &args, const Conditions &conditions = {}) {
  std::string path = binaryPath();
  std::vector<char *> argv;
  argv.push_back(path.data());
  std::vector<std::string> copies(args);
  for (auto &a : copies)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return {"", "", -1};
  }
  pid_t child = fork();
  if (child == 0) {
    if (conditions.stdoutPath != nullptr) {
      int fd = open(conditions.stdoutPath, O_WRONLY);
      if (fd < 0)
        _exit(126);
      dup2(fd, 1);
    } else {
      dup2(outPipe[1], 1);
    }
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    if (conditions.dataLimit != RLIM_INFINITY) {
      struct rlimit limit = {conditions.dataLimit, conditions.dataLimit};
      setrlimit(RLIMIT_DATA, &limit);
    }
    if (conditions.stackLimit != RLIM_INFINITY) {
      struct rlimit limit;
      getrlimit(RLIMIT_STACK, &limit);
      limit.rlim_cur = conditions.stackLimit;
      setrlimit(RLIMIT_STACK, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  Outcome outcome;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return outcome;
}

// Long texts are shown by their ends only, so a failure stays readable.
std::string shortened(const std::string &text) {
  if (text.size() <= 200)
    return text;
  return text.substr(0, 80) + "...(" + std::to_string(text.size()) + " characters)..." +
         text.substr(text.size() - 80);
}

std::string argsNote(const std::vector<std::string> &args) {
  std::string note = "arguments:";
  for (const auto &a : args)
    note += " [" + a + "]";
  return shortened(note);
}

// Equality of two outputs; a mismatch of long texts names the first
// differing position instead of printing both whole.
testing::AssertionResult sameText(const std::string &got, const std::string &expected) {
  if (got == expected)
    return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at])
    ++at;
  return testing::AssertionFailure()
         << "got " << got.size() << " characters, expected " << expected.size()
         << ", first difference at " << at << "\n  got:      [" << shortened(got)
         << "]\n  expected: [" << shortened(expected) << "]";
}

const std::string usageScreen =
    "Usage: Permulex [OPTIONS] <expression>\n"
    "OPTIONS:\n"
    "-q Quiet mode (only display result)\n"
    "-L display Licence conditions and exit\n"
    "-V display Version information and exit\n"
    "-h display this Help and exit\n"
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

// The screens' first line holds the build time, which differs between
// builds; "@TIME@" stands for it in the expected texts and is checked for
// its form separately.
const std::string versionLine = "Permulex 1.1.0 (32-bit) [compiled @TIME@]\n";
const std::string referenceLine =
    "Distributed under the BSD-2-Clause licence: https://opensource.org/licenses/BSD-2-Clause\n";
const std::string copyrightLine =
    "Copyright (c) 2026 The Permulex developers. All rights reserved.\n";
const std::string versionScreen =
    versionLine + "\nWritten by the Permulex developers.\n" + copyrightLine + referenceLine;
const std::string licenceScreen = versionLine + copyrightLine + "\n" + referenceLine;

const std::string syntaxLine = "Permulex: Incorrect syntax.\n";
const std::string invalidOption = "Invalid option.\n";

// True when text holds "Mmm dd yyyy hh:mm:ss" at `at`: a month's
// abbreviation, the day padded with a blank or a zero, a 24-hour time.
bool isBuildTime(const std::string &text, std::size_t at) {
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (text.size() < at + 20)
    return false;
  bool month = false;
  for (const char *m : months)
    month = month || text.compare(at, 3, m) == 0;
  // '9' digit, ' ' blank, 'd' blank or digit, anything else itself.
  const char shape[] = "    d9 9999 99:99:99";
  for (std::size_t i = 3; i < 20; ++i) {
    char c = text[at + i];
    bool digit = c >= '0' && c <= '9';
    bool fits = shape[i] == '9' ? digit : shape[i] == 'd' ? digit || c == ' ' : c == shape[i];
    if (!fits)
      return false;
  }
  return month && text[at + 4] <= '3' && text[at + 12] <= '2' && text[at + 15] <= '5' &&
         text[at + 18] <= '5';
}

// Replaces the build time in a screen by "@TIME@", after checking its form;
// a time of another form is left for the comparison to show.
std::string maskBuildTime(const std::string &out) {
  const std::string marker = "[compiled ";
  std::size_t at = out.find(marker);
  if (at == std::string::npos)
    return out;
  at += marker.size();
  if (!isBuildTime(out, at) || out.compare(at + 20, 1, "]") != 0)
    return out;
  return out.substr(0, at) + "@TIME@" + out.substr(at + 20);
}

struct Case {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

void expectCase(const Case &c) {
  SCOPED_TRACE(argsNote(c.args));
  Outcome got = runProgram(c.args);
  EXPECT_TRUE(sameText(maskBuildTime(got.out), c.out)) << "standard output";
  EXPECT_TRUE(sameText(got.err, c.err)) << "standard error";
  EXPECT_EQ(got.status, c.status);
}

TEST(CommandLine, ScreensInFull) {
  const Case cases[] = {
      // No arguments at all is a syntax error; -h is the same screen alone.
      {{}, usageScreen, syntaxLine, 1},
      {{"-h"}, usageScreen, "", 0},
      {{"-h", "1+"}, usageScreen, "", 0},
      {{"-qh"}, usageScreen, "", 0},
      {{"-V"}, versionScreen, "", 0},
      {{"-L"}, licenceScreen, "", 0},
      // Whatever follows an information option is never looked at.
      {{"-V", "-x", "2-5"}, versionScreen, "", 0},
      {{"-L", "factorial(-1)"}, licenceScreen, "", 0},
      // Grouped letters act in order; the first screen ends the scan.
      {{"-qV"}, versionScreen, "", 0},
      {{"-Vq"}, versionScreen, "", 0},
      {{"-Vx"}, versionScreen, "", 0},
      {{"-LV"}, licenceScreen, "", 0},
      {{"-q", "-q", "-L"}, licenceScreen, "", 0},
      {{"-hV"}, usageScreen, "", 0},
  };
  for (const Case &c : cases)
    expectCase(c);
}

TEST(CommandLine, InvalidOptions) {
  const std::string err = invalidOption + syntaxLine;
  const Case cases[] = {
      {{"-x"}, usageScreen, err, 1},
      // A number cannot begin the arguments: its minus reads as an option.
      {{"-5"}, usageScreen, err, 1},
      {{"-5+3"}, usageScreen, err, 1},
      {{"-:"}, usageScreen, err, 1},
      {{"-?"}, usageScreen, err, 1},
      {{"-v"}, usageScreen, err, 1},  // letters are case-sensitive
      {{"-Q"}, usageScreen, err, 1},
      {{"-qx"}, usageScreen, err, 1},
      {{"-xV"}, usageScreen, err, 1},
      {{"-q", "-x", "5"}, usageScreen, err, 1},
      {{"-q-"}, usageScreen, err, 1},
      {{"---"}, usageScreen, err, 1},
      {{"-\xe9"}, usageScreen, err, 1},
  };
  for (const Case &c : cases)
    expectCase(c);
}

TEST(CommandLine, WhereTheOptionsEnd) {
  const Case cases[] = {
      {{"-q", "-q", "7"}, "7\n", "", 0},
      {{"-q", "--", "7"}, "7\n", "", 0},
      // "--" is dropped; what follows is text, even an option or a "--".
      {{"--", "-5"}, "", "Invalid expression: '-5'\n", 1},
      {{"--", "-q"}, "", "Invalid expression: '-q'\n", 1},
      {{"--", "--"}, "", "Invalid expression: '--'\n", 1},
      {{"--", "-V"}, "", "Invalid expression: '-V'\n", 1},
      {{"--"}, "", "Invalid expression: ''\n", 1},
      // A lone "-" is text.
      {{"-", "5"}, "", "Invalid expression: '-5'\n", 1},
      {{"-"}, "", "Invalid expression: '-'\n", 1},
      {{"-q", "-", "-q"}, "", "Invalid expression: '--q'\n", 1},
      // Scanning stops at the first argument that is not an option.
      {{"5", "-q"}, "", "Invalid expression: '5-q'\n", 1},
      {{"7", "-", "2"}, "7-2=5\n", "", 0},
      {{"7", "-V"}, "", "Invalid expression: '7-V'\n", 1},
      {{"", "-q", "5"}, "", "Invalid expression: '-q5'\n", 1},
      {{"", "-h"}, "", "Invalid expression: '-h'\n", 1},
  };
  for (const Case &c : cases)
    expectCase(c);
}

TEST(CommandLine, JoiningTheArguments) {
  const Case cases[] = {
      {{"binomial(10,3)", "+", "2*3"}, "binomial(10,3)+2*3=126\n", "", 0},
      {{"-q", "binomial(10,3)", "+", "2*3"}, "126\n", "", 0},
      {{"binomial(10,3)+2*3"}, "binomial(10,3)+2*3=126\n", "", 0},
      {{"5", "+", "3"}, "5+3=8\n", "", 0},
      // Blanks inside one argument stay; after a literal they end it.
      {{"5 + 3"}, "", "Invalid expression: '5 + 3'\n", 1},
      {{"5", " + ", "3"}, "", "Invalid expression: '5 + 3'\n", 1},
      {{"5+", " 3"}, "5+ 3=8\n", "", 0},
      // Pieces of a literal or a name join into one.
      {{"12", "34"}, "1234=1234\n", "", 0},
      {{"fact", "orial(", "5", ")"}, "factorial(5)=120\n", "", 0},
      {{"binomial(10", ",", "3)"}, "binomial(10,3)=120\n", "", 0},
      // Empty arguments add nothing.
      {{""}, "", "Invalid expression: ''\n", 1},
      {{"", ""}, "", "Invalid expression: ''\n", 1},
      {{"-q", ""}, "", "Invalid expression: ''\n", 1},
      {{"-q"}, "", "Invalid expression: ''\n", 1},
      {{"5", "", "+", "", "3"}, "5+3=8\n", "", 0},
      {{"-q", "", "2", "", "*", "", "21"}, "42\n", "", 0},
  };
  for (const Case &c : cases)
    expectCase(c);
}

TEST(EvaluationRun, ResultsAndErrorLines) {
  const Case cases[] = {
      {{"-q", "factorial(5)"}, "120\n", "", 0},
      {{"factorial(0)"}, "factorial(0)=1\n", "", 0},
      {{"factorial(25)"}, "factorial(25)=15511210043330985984000000\n", "", 0},
      {{"5-5"}, "5-5=0\n", "", 0},
      {{"-q", "0"}, "0\n", "", 0},
      {{"000"}, "000=0\n", "", 0},
      {{"007"}, "007=7\n", "", 0},
      {{"7/0"}, "7/0=0\n", "", 0},
      {{"0/0"}, "0/0=0\n", "", 0},
      {{"7/2"}, "7/2=3\n", "", 0},
      {{"10-2-3"}, "10-2-3=5\n", "", 0},
      {{"2*3+4*5"}, "2*3+4*5=26\n", "", 0},
      {{"(2+3)*4"}, "(2+3)*4=20\n", "", 0},
      {{"((2))"}, "((2))=2\n", "", 0},
      {{"FACTORIAL(5)"}, "FACTORIAL(5)=120\n", "", 0},
      {{"factorial(5,-1)"}, "factorial(5,-1)=120\n", "", 0},
      {{"binomial( 10, 3)"}, "binomial( 10, 3)=120\n", "", 0},
      {{"permutations(5,2)"}, "permutations(5,2)=20\n", "", 0},
      {{"binomial(100,50)"}, "binomial(100,50)=100891344545564193334812497256\n", "", 0},
      {{"2+ 3"}, "2+ 3=5\n", "", 0},
      // 2^64 - 1 + 1 and (2^64)^2 cross Digit boundaries.
      {{"-q", "18446744073709551615+1"}, "18446744073709551616\n", "", 0},
      {{"-q", "18446744073709551616*18446744073709551616"},
       "340282366920938463463374607431768211456\n",
       "",
       0},
      {{"-q", "340282366920938463463374607431768211456/18446744073709551617"},
       "18446744073709551615\n",
       "",
       0},

      // A negative difference fails at once, although the whole is positive.
      {{"2-5+10"}, "", "Result cannot be negative: Invalid expression: '2-5+10'\n", 1},
      {{"-q", "2-5+10"}, "", "Result cannot be negative: Invalid expression: '2-5+10'\n", 1},
      {{"(1-2)"}, "", "Result cannot be negative: Invalid expression: '(1-2)'\n", 1},
      // Range errors of the functions.
      {{"binomial(3,5)"}, "", "Invalid expression: 'binomial(3,5)'\n", 1},
      {{"permutations(5,6)"}, "", "Invalid expression: 'permutations(5,6)'\n", 1},
      {{"factorial(-1)"}, "", "Invalid expression: 'factorial(-1)'\n", 1},
      {{"binomial(5)"}, "", "Invalid expression: 'binomial(5)'\n", 1},
      // Syntax errors and text left over.
      {{"5+"}, "", "Invalid expression: '5+'\n", 1},
      {{"()"}, "", "Invalid expression: '()'\n", 1},
      {{"(5"}, "", "Invalid expression: '(5'\n", 1},
      {{"x"}, "", "Invalid expression: 'x'\n", 1},
      {{"2 +3"}, "", "Invalid expression: '2 +3'\n", 1},
      {{"5abc"}, "", "Invalid expression: '5abc'\n", 1},
      {{"2)"}, "", "Invalid expression: '2)'\n", 1},
      {{"factorial (5)"}, "", "Invalid expression: 'factorial (5)'\n", 1},
      {{"factorial(2+3)"}, "", "Invalid expression: 'factorial(2+3)'\n", 1},
      {{"abc+factorial(3)"}, "", "Invalid expression: 'abc+factorial(3)'\n", 1},
      // The error line quotes the text as it is, a percent sign included.
      {{"5%d"}, "", "Invalid expression: '5%d'\n", 1},
      {{"%s"}, "", "Invalid expression: '%s'\n", 1},
  };
  for (const Case &c : cases)
    expectCase(c);
}

TEST(EvaluationRun, LongResultOnOneLine) {
  // factorial(3000) has 9131 decimal digits; GMP is the oracle.
  std::string expected = testing_support::factorialDecimal(3000);
  ASSERT_EQ(expected.size(), 9131u);
  expectCase({{"factorial(3000)"}, "factorial(3000)=" + expected + "\n", "", 0});
  expectCase({{"-q", "factorial(3000)"}, expected + "\n", "", 0});
}

TEST(EvaluationRun, LongLiteralAcrossManyArguments) {
  // A literal of 5000 digits split into arguments of random lengths, then
  // halved: the quotient comes back digit for digit from GMP.
  std::mt19937 rng = testing_support::makeRng(0xc11);
  SCOPED_TRACE(testing_support::seedNote());
  std::string literal = std::to_string(1 + rng() % 9);
  while (literal.size() < 5000)
    literal += static_cast<char>('0' + rng() % 10);
  std::vector<std::string> args = {"-q"};
  for (std::size_t at = 0; at < literal.size();) {
    std::size_t piece = 1 + rng() % 300;
    args.push_back(literal.substr(at, piece));
    at += piece;
  }
  args.push_back("/2");
  mpz_t z;
  mpz_init_set_str(z, literal.c_str(), 10);
  mpz_fdiv_q_ui(z, z, 2);
  std::string expected = testing_support::mpzDecimal(z);
  mpz_clear(z);
  expectCase({args, expected + "\n", "", 0});
}

TEST(EvaluationRun, NestingLimit) {
  std::string open(10000, '('), close(10000, ')');
  expectCase({{"-q", open + "7" + close}, "7\n", "", 0});
  std::string tooDeep = "(" + open + "7" + close + ")";
  expectCase(
      {{tooDeep}, "", "Expression nested too deeply: Invalid expression: '" + tooDeep + "'\n", 1});
}

TEST(Output, AWriteFailureIsNoSuccess) {
  // /dev/full accepts the open and fails every write.
  if (access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full";
  Conditions full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"5+3"}, {"-q", "factorial(3000)"}, {"-V"}, {"-L"}, {"-h"}}) {
    SCOPED_TRACE(argsNote(args));
    Outcome got = runProgram(args, full);
    EXPECT_EQ(got.err, "Write error.\n");
    EXPECT_EQ(got.status, 1);
  }
  // With no arguments the syntax line comes first.
  Outcome got = runProgram({}, full);
  EXPECT_EQ(got.err, syntaxLine + "Write error.\n");
  EXPECT_EQ(got.status, 1);
}

#ifndef PERMULEX_SANITIZED
// PERMULEX_TARGET=windows: the binary runs the Windows program under wine
// (tests/wine), where a fatal message goes to a message box and the wine
// process itself needs tens of megabytes.
bool windowsProgram() {
  const char *target = std::getenv("PERMULEX_TARGET");
  return target != nullptr && std::strcmp(target, "windows") == 0;
}

// Memory exhaustion, with the data segment capped (the sanitizer runtime
// needs more address space than the cap allows, so only the normal build).
TEST(Memory, ExhaustionEndsWithStatusOne) {
  if (windowsProgram()) {
    // Capped at 96 MB, enough for wine; binomial(2^31 - 1, 2^30 - 1) asks
    // for more at once (its prime sieve alone is 128 MB). The message box
    // takes the message, so both streams stay empty (tests/wine/message_box.sh
    // checks the box's text and caption). Windows' command line holds at most
    // 32767 characters, too few for the case of the expression text.
    Conditions capped;
    capped.dataLimit = 96u << 20;
    Outcome got = runProgram({"binomial(2147483647,1073741823)"}, capped);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 1);
    return;
  }
  // The evaluation's own stack counts against the cap: with less than that
  // the thread cannot be made, and the front end says so before any
  // arithmetic. On the first thread's ample stack no thread is needed.
  Conditions belowStack;
  belowStack.dataLimit = evaluationStackBytes / 2;
  belowStack.stackLimit = smallStack;
  Outcome got = runProgram({"1+1"}, belowStack);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "Memory allocation failed.\n");
  EXPECT_EQ(got.status, 1);
  belowStack.stackLimit = ampleStack;
  got = runProgram({"1+1"}, belowStack);
  EXPECT_EQ(got.out, "1+1=2\n");
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, 0);

  Conditions capped;
  capped.dataLimit = evaluationStackBytes + (4u << 20);
  // factorial(20000000) needs far more than 4 MB beside the stack (and
  // fails within a fraction of a second); the arithmetic's own message
  // names the routine that failed.
  got = runProgram({"factorial(20000000)"}, capped);
  SCOPED_TRACE(got.err);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(got.err.rfind("Quindle Error: ", 0) == 0);
  EXPECT_TRUE(got.err.find("Unable to allocate memory.") != std::string::npos ||
              got.err.find("Failed to realloc memory.") != std::string::npos ||
              got.err.find("Failed to calloc memory.") != std::string::npos);

  // The expression text itself: arguments larger than the cap.
  Conditions tight;
  tight.dataLimit = 1u << 20;
  std::vector<std::string> args(12, std::string(100000, '7'));
  got = runProgram(args, tight);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "Memory allocation failed.\n");
  EXPECT_EQ(got.status, 1);
}

// Caps from too little for the computation to enough for everything, in
// steps fine enough that some let the value be computed but not converted
// for printing: the run either prints the whole line or fails with the
// arithmetic's message and nothing at all on standard output.
TEST(Memory, ExhaustionWhilePrintingLeavesStandardOutputEmpty) {
  if (windowsProgram())
    GTEST_SKIP() << "under wine the cap would measure wine's own memory, not the program's";
  const std::string expected =
      "factorial(100000)=" + testing_support::factorialDecimal(100000) + "\n";
  // On the first thread's stack, and on the evaluation's own, whose 4 MB
  // count against the cap too.
  for (rlim_t stack : {ampleStack, smallStack}) {
    const rlim_t base = stack == ampleStack ? 0 : evaluationStackBytes;
    unsigned printed = 0, failed = 0;
    for (rlim_t cap = base + (1u << 20); cap <= base + (8u << 20); cap += 1u << 19) {
      Conditions capped;
      capped.dataLimit = cap;
      capped.stackLimit = stack;
      Outcome got = runProgram({"factorial(100000)"}, capped);
      SCOPED_TRACE("stack " + std::to_string(stack) + " bytes, data capped at " +
                   std::to_string(cap) + " bytes: " + got.err);
      if (got.status == 0) {
        EXPECT_TRUE(got.out == expected);
        EXPECT_EQ(got.err, "");
        ++printed;
      } else {
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err.rfind("Quindle Error: ", 0), 0u);
        ++failed;
      }
    }
    // Both ends were reached, so the steps between them crossed the
    // conversion.
    EXPECT_GT(printed, 0u);
    EXPECT_GT(failed, 0u);
  }
}
#endif

}  // namespace
