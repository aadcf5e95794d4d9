// The calibration program: for each cutoff of arith/tune/mp_tune.h, times
// the method taken just below the cutoff against the method taken just
// above it, on random operands over a range of sizes around the shipped
// value, and prints the crossover, so that the cutoffs can be measured again
// on a new machine.
//
//   cmake --workflow --preset calibrate
//   taskset -c 1 build/calibrate/bench/calibrate [name ...]
//
// With no names every cutoff is measured; --list prints the names. Each is
// measured in the table of the lane build that runs (mp_tune.h): the widest
// this processor has, or the one a build with PERMULEX_LANES allows
// (preset calibrate-sse2 measures the SSE2 table on any x86 processor). At each
// size n the operation runs twice: with the cutoff set so that n falls on
// the lower method's side (the lower method at the top, the parts below by
// whatever they choose) and set so that one step of the upper method runs
// at the top. For a cutoff "from which" the upper method is taken these are
// the values n + 1 and n; for one "up to which" the lower method (a base
// case or a leaf) is kept, n and n - 1. The cutoffs of the rungs above the
// one measured are moved out of the way, so each rung is measured against
// the one below it alone. Each time is the best of seven batches of at
// least 2 ms, the two settings taking turns. The crossover printed is the
// smallest size at which the upper method was faster and from which it was
// faster at three quarters or more of the sizes measured; a cutoff is set
// at or near it, rounded, and where the two methods stay within a few per
// cent over a range, anywhere in it.
//
// Some entries are memory bounds rather than timings (mpNttSplitDigits,
// the sieve limits, factorialLeanDigits); for those the program prints how
// they are measured.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "arith/combinatorics/qn_combinatorics.h"
#include "arith/conv/mp_conv_tables.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"
#include "arith/tune/mp_tune.h"
#include "eval/eval.h"
#include "tests/support/ladder.h"

#ifndef PERMULEX_TUNABLE
#error \
    "The calibration program sets the cutoffs: build it with PERMULEX_TUNABLE (preset calibrate)."
#endif

namespace {

const std::uint32_t kNever = 0xffffffffu;

// What is timed at size n.
enum Operation {
  opProduct,            // mpProduct of two n-digit operands
  opWrapped,            // mpProduct of two operands of (N + N/n)/2 digits, N = kWrapLength
  opByShort,            // mpProduct of kShortLongDigits digits by n digits
  opRows,               // mpProduct of n digits by kRowsShortDigits digits
  opByShortLong,        // mpProduct of kPiecesLongDigits digits by n digits
  opPiecesRatio,        // mpProduct of n * kPiecesShortDigits by kPiecesShortDigits digits
  opSquare,             // mpProduct of an n-digit operand by itself
  opDivide,             // qnDivide of 2n digits by n digits
  opDivideBlocks,       // mpDivideRecursive of 2n digits by n digits
  opReciprocal,         // mpReciprocal of n digits
  opWrite,              // mpToDecimalText of n digits
  opWriteNodes,         // mpToDecimalText of 7 length(P(n)) digits (nodes of level n)
  opWriteTop,           // mpToDecimalText of 3/4 length(P(n)) digits (a top below P(n))
  opRead,               // mpFromDecimalText of n decimal characters
  opPermutations,       // permutations(10^6, n)
  opBinomial,           // binomial(10^6, n)
  opBinomialRatio,      // binomial(64 n, 64): n is the ratio n / s
  opPermutationsScale,  // permutations(1024 n, 32 n): n is k^2 / n
  opFactorial,          // factorial(n)
  opMemoryBound         // not a timing
};

enum Side {
  fromOn,  // the upper method from the cutoff on: lower n + 1, upper n
  upTo     // the lower method up to the cutoff: lower n, upper n - 1
};

struct Entry {
  const char *name;
  std::uint32_t MpCutoffs::*cutoff;
  Operation operation;
  Side side;
  std::uint32_t from, to;                    // the sizes measured
  std::uint32_t MpCutoffs::*outOfTheWay[2];  // rungs above, set to kNever meanwhile
  const char *unit;
};

// A product cutoff, its rungs above from the ladder (tests/support/ladder.h).
constexpr Entry rung(const char *name, Operation operation, std::uint32_t from, std::uint32_t to,
                     const char *unit) {
  for (const testing_support::ProductRung &r : testing_support::productRungs) {
    if (std::string_view(r.name) == name)
      return {name, r.cutoff, operation, fromOn, from, to, {r.above[0], r.above[1]}, unit};
  }
  return {nullptr, nullptr, operation, fromOn, 0, 0, {nullptr, nullptr}, nullptr};
}

// An entry of any other cutoff, with the cutoff above it that would take
// over within its sizes, if any.
constexpr Entry single(const char *name, std::uint32_t MpCutoffs::*cutoff, Operation operation,
                       Side side, std::uint32_t from, std::uint32_t to, const char *unit,
                       std::uint32_t MpCutoffs::*above = nullptr) {
  return {name, cutoff, operation, side, from, to, {above, nullptr}, unit};
}

// The sizes are those of every lane build: a build limited by
// PERMULEX_LANES measures a narrower build's table with the same entries.
// clang-format off
constexpr Entry kEntries[] = {
  rung("mpKaratsubaCutoff", opProduct, 4, 256, "digits of each operand"),
  rung("mpToom3Cutoff", opProduct, 20, 400, "digits of each operand"),
  rung("mpNttCutoff", opProduct, 30, 4000, "digits of each operand"),
  single("mpTinyProductCutoff", &MpCutoffs::mpTinyProductCutoff, opProduct, fromOn, 2, 5, "digits of each operand"),
  single("mpTinySquareCutoff", &MpCutoffs::mpTinySquareCutoff, opSquare, fromOn, 2, 5, "digits of the operand"),
  rung("mpDoubleSchoolbookCutoff", opProduct, 2, 16, "digits of each operand (with lanes on doubles)"),
  rung("mpDoublePiecesCutoff", opByShort, 2, 12, "digits of v, for u of 1000 digits (with lanes on doubles)"),
  single("mpRowsCutoff", &MpCutoffs::mpRowsCutoff, opRows, fromOn, 6, 64, "digits of u, by v of 6 digits (with AVX2)"),
  single("mpRowsPassesCutoff", &MpCutoffs::mpRowsPassesCutoff, opByShortLong, fromOn, 16, 224, "digits of v, for u of 20,000 digits (with AVX2)"),
  single("mpNttPiecesRatio", &MpCutoffs::mpNttPiecesRatio, opPiecesRatio, fromOn, 4, 64, "udigits / vdigits, for v of 300 digits (with AVX2)"),
  rung("mpSquareDoubleCutoff", opSquare, 2, 48, "digits of the operand (with lanes on doubles)"),
  rung("mpDoubleSquareCutoff", opSquare, 16, 256, "digits of the operand (with lanes on doubles)"),
  rung("mpSquareKaratsubaCutoff", opSquare, 8, 256, "digits of the operand"),
  rung("mpSquareToom3Cutoff", opSquare, 40, 500, "digits of the operand"),
  rung("mpSquareNttCutoff", opSquare, 40, 4000, "digits of the operand"),
  single("mpNttWrapRatio", &MpCutoffs::mpNttWrapRatio, opWrapped, fromOn, 2, 64, "n / k, for a product of 4096 + k digits in all (4096 / n = k)"),
  single("mpNttSplitDigits", &MpCutoffs::mpNttSplitDigits, opMemoryBound, fromOn, 0, 0, "udigits + vdigits"),
  single("mpNttSharedRootsPoints", &MpCutoffs::mpNttSharedRootsPoints, opMemoryBound, fromOn, 0, 0, "points of a shared root table"),
  single("mpDivideRecursiveCutoff", &MpCutoffs::mpDivideRecursiveCutoff, opDivide, fromOn, 6, 200, "digits of divisor and of quotient", &MpCutoffs::mpDivideNewtonCutoff),
  single("mpDivideNewtonCutoff", &MpCutoffs::mpDivideNewtonCutoff, opDivide, fromOn, 16, 400, "digits of the divisor (2n by n digits)"),
  single("mpDivideBaseCutoff", &MpCutoffs::mpDivideBaseCutoff, opDivideBlocks, upTo, 6, 200, "digits of a block"),
  single("mpReciprocalBaseCutoff", &MpCutoffs::mpReciprocalBaseCutoff, opReciprocal, upTo, 6, 400, "digits of the divisor"),
  single("mpToDecimalRecursiveCutoff", &MpCutoffs::mpToDecimalRecursiveCutoff, opWrite, fromOn, 1, 40, "significant digits"),
  single("mpToDecimalLeafDigits", &MpCutoffs::mpToDecimalLeafDigits, opWrite, upTo, 4, 300, "digits of a node"),
  single("mpToDecimalShortDigits", &MpCutoffs::mpToDecimalShortDigits, opWrite, upTo, 2, 32, "significant digits"),
  single("mpToDecimalTableLeafLevel", &MpCutoffs::mpToDecimalTableLeafLevel, opWriteNodes, upTo, 1, 5, "level of a node (2^level chunks)"),
  single("mpToDecimalTopLeafLevel", &MpCutoffs::mpToDecimalTopLeafLevel, opWriteTop, upTo, 2, 5, "level of the top (2^level chunks)"),
  single("mpToDecimalScaledCutoff", &MpCutoffs::mpToDecimalScaledCutoff, opWrite, fromOn, 240, 4000, "significant digits of a node"),
  single("mpToDecimalWrapCutoff", &MpCutoffs::mpToDecimalWrapCutoff, opWrite, fromOn, 4, 200, "digits of P(k-1)"),
  single("mpFromDecimalRecursiveCutoff", &MpCutoffs::mpFromDecimalRecursiveCutoff, opRead, fromOn, 4, 200, "decimal characters"),
  single("mpFromDecimalLeafChars", &MpCutoffs::mpFromDecimalLeafChars, opRead, upTo, 40, 3000, "characters of a run"),
  single("mpFromDecimalChunkedChars", &MpCutoffs::mpFromDecimalChunkedChars, opRead, upTo, 18, 144, "characters of a run"),
  single("mpFromDecimalJoinCutoff", &MpCutoffs::mpFromDecimalJoinCutoff, opRead, fromOn, 8, 400, "digits of the high part of a join"),
  single("permutationsTreeCutoff", &MpCutoffs::permutationsTreeCutoff, opPermutations, fromOn, 2, 128, "k, for n = 10^6"),
  single("binomialFastCutoff", &MpCutoffs::binomialFastCutoff, opBinomial, fromOn, 2, 128, "min(k, n - k), for n = 10^6"),
  single("binomialSieveLimit", &MpCutoffs::binomialSieveLimit, opMemoryBound, fromOn, 0, 0, "n"),
  single("binomialPrimesRatio", &MpCutoffs::binomialPrimesRatio, opBinomialRatio, upTo, 20, 20000, "n / min(k, n - k), for min(k, n - k) = 64"),
  single("permutationsSieveLimit", &MpCutoffs::permutationsSieveLimit, opMemoryBound, fromOn, 0, 0, "n"),
  single("permutationsPrimesScale", &MpCutoffs::permutationsPrimesScale, opPermutationsScale, fromOn, 8, 1024, "k^2 / n, for n = 32 k"),
  single("factorialSwingCutoff", &MpCutoffs::factorialSwingCutoff, opFactorial, fromOn, 2, 2000, "n"),
  single("factorialLeanDigits", &MpCutoffs::factorialLeanDigits, opMemoryBound, fromOn, 0, 0, "digits of a halving's product"),
};
// clang-format on

// Every cutoff has its entry here, and every product rung of the ladder is
// found.
constexpr bool everyEntryNamed() {
  for (const Entry &e : kEntries) {
    if (e.name == nullptr)
      return false;
  }
  return true;
}
static_assert(everyEntryNamed(), "a product entry without its rung in tests/support/ladder.h");
static_assert(sizeof kEntries / sizeof kEntries[0] == sizeof(MpCutoffs) / sizeof(std::uint32_t),
              "a cutoff of arith/tune/mp_tune.h without a calibration entry");

// opWrapped's cyclic length, and the digits of each of its operands at
// ratio n: a product of kWrapLength + kWrapLength / n digits in all (one
// fewer where that is odd).
const std::uint32_t kWrapLength = 4096;

std::uint32_t wrapOperandDigits(std::uint32_t n) {
  return (kWrapLength + kWrapLength / n) / 2;
}

// opByShort's longer operand.
const std::uint32_t kShortLongDigits = 1000;

// opRows' shorter operand, opByShortLong's longer one and opPiecesRatio's
// shorter one.
const std::uint32_t kRowsShortDigits = 6;
const std::uint32_t kPiecesLongDigits = 20000;
const std::uint32_t kPiecesShortDigits = 300;

// The operands of one size, made once and used by every run.
struct Operands {
  std::vector<Digit> u, v, w, q, r;
  std::string text;
  std::vector<char> decimal;
  QnInt *qu, *qv, *qq, *qr;
};

// The digits written at size n by opWriteNodes and opWriteTop.
std::uint32_t levelDigits(Operation operation, std::uint32_t n) {
  const std::uint32_t length = conv::kTableLevels[n].length;
  return operation == opWriteNodes ? 7 * length : 3 * length / 4;
}

void makeOperands(Operands *o, Operation operation, std::uint32_t size, std::mt19937 *rng) {
  std::uint32_t n = operation == opWrapped ? wrapOperandDigits(size) : size;
  if (operation == opWriteNodes || operation == opWriteTop)
    n = levelDigits(operation, size);
  if (operation == opByShort)
    n = kShortLongDigits;
  if (operation == opByShortLong)
    n = kPiecesLongDigits;
  if (operation == opPiecesRatio)
    n = size * kPiecesShortDigits;
  o->u.assign(2 * n + 2, 0);
  o->v.assign(n + 2, 0);
  for (std::uint32_t i = 0; i < 2 * n; ++i)
    o->u[i] = (*rng)();
  for (std::uint32_t i = 0; i < n; ++i)
    o->v[i] = (*rng)();
  if (n != 0) {
    o->v[n - 1] |= 0x80000000u;  // a normalised divisor of exactly n digits
    o->u[n - 1] |= 1u;           // n significant digits to write
  }
  const bool writes = operation == opWrite || operation == opWriteNodes || operation == opWriteTop;
  o->decimal.assign(writes ? 10 * n + 2 : 1, '0');
  o->w.assign(4 * n + 4, 0);
  o->q.assign(2 * n + 2, 0);
  o->r.assign(2 * n + 2, 0);
  o->text.clear();
  if (operation == opRead) {
    o->text.push_back(static_cast<char>('1' + (*rng)() % 9));
    while (o->text.size() < n)
      o->text.push_back(static_cast<char>('0' + (*rng)() % 10));
    o->w.assign(n / 8 + 2, 0);
  }
  o->qu = qnNew();
  o->qv = qnNew();
  o->qq = qnNew();
  o->qr = qnNew();
  if (operation == opDivide) {
    qn_resize(o->qu, 2 * n);
    qn_resize(o->qv, n);
    mpCopy(o->qu->digits, o->u.data(), 2 * n);
    mpCopy(o->qv->digits, o->v.data(), n);
    o->qu->ndigits = 2 * n;
    o->qv->ndigits = n;
  }
}

void freeOperands(Operands *o) {
  qnFree(&o->qu);
  qnFree(&o->qv);
  qnFree(&o->qq);
  qnFree(&o->qr);
}

// The product the operation makes at the top at size n, as the operands of
// mpChooseProduct (udigits >= vdigits); false for the other operations.
bool productShape(Operation operation, std::uint32_t n, std::uint32_t *udigits,
                  std::uint32_t *vdigits, bool *square) {
  std::uint32_t a = n, b = n;
  *square = operation == opSquare;
  switch (operation) {
    case opProduct:
    case opSquare:
      break;
    case opByShort:
      a = kShortLongDigits;
      break;
    case opWrapped:
      a = b = wrapOperandDigits(n);
      break;
    case opRows:
      b = kRowsShortDigits;
      break;
    case opByShortLong:
      a = kPiecesLongDigits;
      break;
    case opPiecesRatio:
      a = n * kPiecesShortDigits;
      b = kPiecesShortDigits;
      break;
    default:
      return false;
  }
  *udigits = a > b ? a : b;
  *vdigits = a > b ? b : a;
  return true;
}

// The name of the product method at the top at size n with the cutoff at
// `value` (the registry's, mp_internal.h), or null for other operations.
const char *topMethod(const Entry &e, std::uint32_t n, std::uint32_t value) {
  std::uint32_t udigits = 0, vdigits = 0;
  bool square = false;
  if (!productShape(e.operation, n, &udigits, &vdigits, &square))
    return nullptr;
  const std::uint32_t saved = mpCutoffs().*e.cutoff;
  mpCutoffs().*e.cutoff = value;
  const MpProductMethod method = mpChooseProduct(udigits, vdigits, square);
  mpCutoffs().*e.cutoff = saved;
  return mpProductMethods[method].name;
}

// One run of the operation at size n.
void runOnce(Operation operation, std::uint32_t n, Operands *o) {
  switch (operation) {
    case opProduct:
      mpProduct(o->w.data(), o->u.data(), n, o->v.data(), n);
      break;
    case opSquare:
      mpProduct(o->w.data(), o->u.data(), n, o->u.data(), n);
      break;
    case opByShort:
      mpProduct(o->w.data(), o->u.data(), kShortLongDigits, o->v.data(), n);
      break;
    case opRows:
      mpProduct(o->w.data(), o->u.data(), n, o->v.data(), kRowsShortDigits);
      break;
    case opByShortLong:
      mpProduct(o->w.data(), o->u.data(), kPiecesLongDigits, o->v.data(), n);
      break;
    case opPiecesRatio:
      mpProduct(o->w.data(), o->u.data(), n * kPiecesShortDigits, o->v.data(), kPiecesShortDigits);
      break;
    case opWrapped:
      mpProduct(o->w.data(), o->u.data(), wrapOperandDigits(n), o->v.data(), wrapOperandDigits(n));
      break;
    case opDivide:
      qnDivide(o->qq, o->qr, o->qu, o->qv);
      break;
    case opDivideBlocks:
      mpDivideRecursive(o->q.data(), o->r.data(), o->u.data(), 2 * n, o->v.data(), n);
      break;
    case opReciprocal:
      mpReciprocal(o->w.data(), o->v.data(), n);
      break;
    case opWrite:
      mpToDecimalText(o->u.data(), n, o->decimal.data(),
                      static_cast<std::uint32_t>(o->decimal.size()));
      break;
    case opWriteNodes:
    case opWriteTop:
      mpToDecimalText(o->u.data(), levelDigits(operation, n), o->decimal.data(),
                      static_cast<std::uint32_t>(o->decimal.size()));
      break;
    case opRead:
      mpFromDecimalText(o->w.data(), static_cast<std::uint32_t>(o->w.size()), o->text.c_str(),
                        nullptr);
      break;
    case opPermutations:
      calcPermutations(o->qq, 1000000, static_cast<int>(n));
      break;
    case opBinomial:
      calcBinomial(o->qq, 1000000, static_cast<int>(n));
      break;
    case opBinomialRatio:
      calcBinomial(o->qq, static_cast<int>(64 * n), 64);
      break;
    case opPermutationsScale:
      calcPermutations(o->qq, static_cast<int>(1024 * n), static_cast<int>(32 * n));
      break;
    case opFactorial:
      calcFactorial(o->qq, static_cast<int>(n));
      break;
    case opMemoryBound:
      break;
  }
}

typedef std::chrono::steady_clock Clock;

// Seconds per run of one batch of `runs` runs.
double batchSeconds(Operation operation, std::uint32_t n, Operands *o, std::uint32_t runs) {
  Clock::time_point start = Clock::now();
  for (std::uint32_t i = 0; i < runs; ++i)
    runOnce(operation, n, o);
  return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

// Seconds per run with the cutoff at lowerValue and at upperValue: batches
// of enough runs to last at least 2 ms, the two settings taking turns so
// that a change in the machine's load falls on both, and the best of seven
// batches of each.
void timePair(const Entry &e, std::uint32_t n, Operands *o, std::uint32_t lowerValue,
              std::uint32_t upperValue, double *lower, double *upper) {
  mpCutoffs().*e.cutoff = lowerValue;
  std::uint32_t runs = 1;
  while (runs < (1u << 24) && batchSeconds(e.operation, n, o, runs) * runs < 0.002)
    runs *= 2;
  *lower = 1e30;
  *upper = 1e30;
  for (int batch = 0; batch < 7; ++batch) {
    mpCutoffs().*e.cutoff = lowerValue;
    double seconds = batchSeconds(e.operation, n, o, runs);
    *lower = seconds < *lower ? seconds : *lower;
    mpCutoffs().*e.cutoff = upperValue;
    seconds = batchSeconds(e.operation, n, o, runs);
    *upper = seconds < *upper ? seconds : *upper;
  }
}

// The sizes measured: from `from` to `to`, each about 1.15 times the one
// before; even sizes only for the recursive division's blocks, whose odd
// blocks always take the base case.
std::vector<std::uint32_t> sizesOf(const Entry &e) {
  std::vector<std::uint32_t> sizes;
  std::uint32_t n = e.from;
  while (n <= e.to) {
    if (e.operation != opDivideBlocks || n % 2 == 0)
      sizes.push_back(n);
    std::uint32_t next = n + n / 7;
    n = next > n ? next : n + 1;
  }
  return sizes;
}

void calibrate(const Entry &e) {
  std::printf("%s (shipped %u; unit: %s)\n", e.name, mpCutoffs().*e.cutoff, e.unit);
  if (e.operation == opMemoryBound) {
    std::printf(
        "  a memory bound, not a timing: measure the peak memory of the largest\n"
        "  results it splits or refuses, e.g.\n"
        "  /usr/bin/time -v build/release/permulex -q 'factorial(10000000)'\n\n");
    return;
  }
  const std::uint32_t saved = mpCutoffs().*e.cutoff;
  std::uint32_t savedAbove[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (e.outOfTheWay[i] != nullptr) {
      savedAbove[i] = mpCutoffs().*e.outOfTheWay[i];
      mpCutoffs().*e.outOfTheWay[i] = kNever;
    }
  }
  std::mt19937 rng(12345);
  std::printf("  %8s %12s %12s %8s\n", "size", "below (us)", "above (us)", "ratio");
  std::vector<std::uint32_t> sizes = sizesOf(e);
  std::vector<bool> upperWins;
  const char *lastBelow = nullptr;
  const char *lastAbove = nullptr;
  for (std::uint32_t n : sizes) {
    Operands o;
    makeOperands(&o, e.operation, n, &rng);
    double lower = 0, upper = 0;
    if (e.side == fromOn)
      timePair(e, n, &o, n + 1, n, &lower, &upper);
    else
      timePair(e, n, &o, n, n - 1, &lower, &upper);
    freeOperands(&o);
    upperWins.push_back(upper < lower);
    // The methods at the top on each side, where they change.
    const std::uint32_t lowerValue = e.side == fromOn ? n + 1 : n;
    const char *below = topMethod(e, n, lowerValue);
    const char *above = topMethod(e, n, lowerValue - 1);
    if (below != nullptr && (below != lastBelow || above != lastAbove))
      std::printf("  from %u: below %s, above %s\n", n, below, above);
    lastBelow = below;
    lastAbove = above;
    std::printf("  %8u %12.3f %12.3f %8.3f\n", n, lower * 1e6, upper * 1e6, upper / lower);
  }
  mpCutoffs().*e.cutoff = saved;
  for (int i = 0; i < 2; ++i) {
    if (e.outOfTheWay[i] != nullptr)
      mpCutoffs().*e.outOfTheWay[i] = savedAbove[i];
  }
  // The smallest size at which the upper method won and from which it won
  // at three quarters or more of the sizes measured (timings on a busy
  // machine scatter).
  std::size_t first = sizes.size();
  std::uint32_t wins = 0;
  for (std::size_t i = sizes.size(); i-- > 0;) {
    wins += upperWins[i] ? 1 : 0;
    if (upperWins[i] && 4 * wins >= 3 * (sizes.size() - i))
      first = i;
  }
  if (first == sizes.size())
    std::printf("  crossover: above %u (the lower method won at the largest sizes)\n\n", e.to);
  else if (first == 0)
    std::printf("  crossover: at or below %u\n\n", sizes[0]);
  else
    std::printf("  crossover: %u\n\n", sizes[first]);
}

}  // namespace

int main(int argc, char **argv) {
  const std::size_t count = sizeof kEntries / sizeof kEntries[0];
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (std::size_t i = 0; i < count; ++i)
      std::printf("%s\n", kEntries[i].name);
    return 0;
  }
  for (int a = 1; a < argc; ++a) {
    bool known = false;
    for (std::size_t i = 0; i < count; ++i)
      known = known || std::strcmp(argv[a], kEntries[i].name) == 0;
    if (!known) {
      std::fprintf(stderr, "calibrate: no cutoff named %s (--list names them)\n", argv[a]);
      return 2;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    bool wanted = argc == 1;
    for (int a = 1; a < argc; ++a)
      wanted = wanted || std::strcmp(argv[a], kEntries[i].name) == 0;
    if (wanted)
      calibrate(kEntries[i]);
  }
  return 0;
}
