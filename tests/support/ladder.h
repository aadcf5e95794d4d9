// The product ladder as the tests, the fuzz targets and the calibration
// program set it: one setting of every product cutoff from the few sizes
// that matter (setLadder), the settings the tests climb
// (ladders), and each rung with the rungs above it that a measurement
// of it moves out of the way (productRungs). Header-only; tuning builds only.
#ifndef PERMULEX_TESTS_SUPPORT_LADDER_H
#define PERMULEX_TESTS_SUPPORT_LADDER_H

#include <cstdint>

#include "arith/tune/mp_tune.h"

namespace testing_support {

// Where each method starts: Karatsuba (over the base case), Toom-3 and the
// transform for products and for squares, and the product on doubles over
// mpMultiply (mpCutoffNever: no product on doubles).
struct LadderCutoffs {
  const char *name;
  std::uint32_t karatsuba, toom3, ntt, squareKaratsuba, squareToom3, squareNtt, doubleBase;
};

// Sets the product cutoffs of the running build's table (mpCutoffs()) from
// `ladder`; the product on doubles starts at doubleBase for products, for
// pieces of a longer operand and for squares, and the square on doubles
// seven digits above it.
inline void setLadder(const LadderCutoffs &ladder) {
  MpCutoffs &c = mpCutoffs();
  c.mpKaratsubaCutoff = ladder.karatsuba;
  c.mpToom3Cutoff = ladder.toom3;
  c.mpNttCutoff = ladder.ntt;
  c.mpSquareKaratsubaCutoff = ladder.squareKaratsuba;
  c.mpSquareToom3Cutoff = ladder.squareToom3;
  c.mpSquareNttCutoff = ladder.squareNtt;
  c.mpDoubleSchoolbookCutoff = ladder.doubleBase;
  c.mpDoublePiecesCutoff = ladder.doubleBase;
  c.mpSquareDoubleCutoff = ladder.doubleBase;
  c.mpDoubleSquareCutoff =
      ladder.doubleBase == mpCutoffNever ? mpCutoffNever : ladder.doubleBase + 7;
  // The product in registers off: the ladder's rungs take the tiny sizes
  // too (TinyProductMatchesGmpAcrossItsCutoff takes it).
  c.mpTinyProductCutoff = 0;
  c.mpTinySquareCutoff = 0;
}

// Each method in turn carries the ladder from just above the one below it,
// with its cutoff low enough that sizes from below it to several times above
// it (and the recursion through it) are cheap to check by schoolbook.
inline constexpr std::uint32_t never = mpCutoffNever;
inline constexpr LadderCutoffs ladders[] = {
    {"Karatsuba", 6, never, never, 6, never, never, never},
    {"Karatsuba from 2", 2, never, never, 2, never, never, never},
    {"Toom-3", 4, 12, never, 4, 12, never, never},
    {"Toom-3 from its minimum", 2, 5, never, 2, 5, never, never},
    {"NTT", 4, 10, 24, 4, 10, 24, 2},
    {"NTT from 2", 2, 5, 2, 2, 5, 2, 2},
    {"Karatsuba over doubles", 6, never, never, 6, never, never, 2},
    {"doubles to 100 digits", 100, never, never, 100, never, never, 2},
};

// The rungs of the product ladder, each with those above it that would
// take over within the sizes a measurement of it runs (set to never
// meanwhile, so that the rung is measured against the one below it alone).
struct ProductRung {
  const char *name;
  std::uint32_t MpCutoffs::*cutoff;
  std::uint32_t MpCutoffs::*above[2];
};
inline constexpr ProductRung productRungs[] = {
    {"mpDoubleSchoolbookCutoff",
     &MpCutoffs::mpDoubleSchoolbookCutoff,
     {&MpCutoffs::mpKaratsubaCutoff, &MpCutoffs::mpSquareKaratsubaCutoff}},
    {"mpDoublePiecesCutoff", &MpCutoffs::mpDoublePiecesCutoff, {nullptr, nullptr}},
    {"mpSquareDoubleCutoff",
     &MpCutoffs::mpSquareDoubleCutoff,
     {&MpCutoffs::mpSquareKaratsubaCutoff, nullptr}},
    {"mpDoubleSquareCutoff",
     &MpCutoffs::mpDoubleSquareCutoff,
     {&MpCutoffs::mpSquareKaratsubaCutoff, nullptr}},
    {"mpKaratsubaCutoff", &MpCutoffs::mpKaratsubaCutoff, {&MpCutoffs::mpToom3Cutoff, nullptr}},
    {"mpToom3Cutoff", &MpCutoffs::mpToom3Cutoff, {&MpCutoffs::mpNttCutoff, nullptr}},
    {"mpNttCutoff", &MpCutoffs::mpNttCutoff, {nullptr, nullptr}},
    {"mpSquareKaratsubaCutoff",
     &MpCutoffs::mpSquareKaratsubaCutoff,
     {&MpCutoffs::mpSquareToom3Cutoff, nullptr}},
    {"mpSquareToom3Cutoff",
     &MpCutoffs::mpSquareToom3Cutoff,
     {&MpCutoffs::mpSquareNttCutoff, nullptr}},
    {"mpSquareNttCutoff", &MpCutoffs::mpSquareNttCutoff, {nullptr, nullptr}},
};

}  // namespace testing_support

#endif
