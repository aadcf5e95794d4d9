// Divide-and-conquer writing of digit arrays as decimal text, by the powers
// P(k) = 10^(9 * 2^k) (mp_conv_powers.h).
//
// Writing (the classic subquadratic radix conversion, see e.g. Knuth, TAOCP
// vol. 2, 4.4, and Brent and Zimmermann, "Modern Computer Arithmetic", 1.7):
// a value x < P(k) is exactly 9 * 2^k decimal characters, leading zeros
// included; splitting x = q * P(k-1) + r gives two halves of 9 * 2^(k-1)
// characters each, q on the left. Values and nodes below P(8) = 10^2304 go
// to the tables' writer (mp_conv_tables.h), which needs no power or
// reciprocal of the conversion's own. Every chunk is written with all nine
// of its characters; only the leftmost chunk of the whole number drops its
// leading zeros (forgetting that is what prints 10^9 as "1" followed by too
// few zeros). The top of the number is split by the largest P(k) not above
// it, so only the leftmost part has variable length.
//
// Large nodes are not divided: the scaled remainder tree (below) writes a
// whole subtree from one fraction x / P(k), with one product per split and
// leaves that multiply by 10^9. Exact divisions remain for the top of the
// number, for nodes below mpToDecimalScaledCutoff and for the rare nodes
// the tree's error bound cannot settle.
//
// Every division is by a power, through its reciprocal (computed once per
// power and conversion, each from the one before by a square and a Newton
// step) and Barrett's two products (mpDivideByReciprocal); the products are
// mpProduct, so with a subquadratic product the writing is
// subquadratic. The contracts are those of the byte-string conversions in
// mp_conv.cpp, which stay the path for small values and the reference the
// tests compare with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/conv/mp_conv_powers.h"
#include "arith/conv/mp_conv_tables.h"
#include "arith/digits/mp.h"
#include "arith/digits/mp_internal.h"
#include "arith/object/qn.h"

// The cutoffs: arith/tune/mp_tune.h; how each was measured, with the
// figures: bench/results/2027-01-01-tuning-history.md.
using namespace conv;

namespace {

// Values whose tables' scratch fits this many digits are written with
// scratch on the stack.
const std::uint32_t kShortValueScratch = 512;

void writeChunk(char *out, Digit chunk) {
  for (std::uint32_t i = kChunkChars; i-- > 0;) {
    out[i] = static_cast<char>('0' + chunk % 10);
    chunk /= 10;
  }
}

// Writes x (< 10^(9 * chunks)) as exactly 9 * chunks characters.
void writeLeafFixed(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t chunks) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  std::uint32_t workDigits = used != 0 ? used : 1;
  Digit *work = mpAlloc(workDigits);
  mpCopy(work, x, used);
  for (std::uint32_t c = chunks; c-- > 0;) {
    if (used == 0) {
      for (std::uint32_t i = 0; i < kChunkChars * (c + 1); ++i)
        out[i] = '0';
      break;
    }
    Digit chunk = mpDivideDigit(work, work, kChunkBase, used);
    used = mpSignificantDigits(work, used);
    writeChunk(out + kChunkChars * c, chunk);
  }
  mpFree(work, workDigits);
}

// ---------------------------------------------------------------------------
// The scaled remainder tree (D. J. Bernstein, "Scaled remainder trees",
// 2004; Brent and Zimmermann, "Modern Computer Arithmetic", 1.7.2): a node
// of level k that starts at character a of a subtree whose exact value X
// ends at character e is given by a fraction, Y = the digits a .. e - 1 of
// X read as 0.d_a d_(a+1) ..., held as F / B^p (B = 2^32, p = precision[k])
// with
//   F <= Y * B^p <= F + 2^kErrorBits.
// Its characters are the first 9 * 2^k decimals of Y. The left half has
// the same Y (F truncated to the child's precision); the right half has
// frac(Y * P(k-1)), one product of F by P(k-1) instead of a division, and
// the leaves pull out nine characters at a time by multiplying by 10^9.
//
// An approximate fraction cannot tell frac(Y * M) = 0 from a value just
// below 1 (a right half of zeros, or a run of nines long enough): when the
// computed fraction is that close to 1, the node is written from its exact
// value instead (recoverNode), recomputed by exact divisions from the
// subtree's X. Every other character comes from integer parts the error
// bound proves right, so the text is exact. The right halves of factorials
// (their trailing zeros) are the common case of the recovery; each costs a
// few divisions of the subtree's size.

const std::uint32_t kErrorBits = 8;
// 10^9 < 2^30: each chunk pulled out of a leaf scales its error by 2^30.
const std::uint32_t kChunkBits = 30;
// Leaves of at most this precision keep a copy of their fraction.
const std::uint32_t kLeafCopyDigits = 64;

// The levels and precisions of the tree, from the table's powers: leaves
// of the largest level whose power has at most mpToDecimalLeafDigits
// digits; a leaf of c = 2^leafLevel chunks needs kErrorBits + 31 c bits
// and two digits of room (30 bits a chunk, and about one bit per digit
// dropped on the way, see scaledLeaf); each split by P(k-1) scales the
// error by P(k-1) < 2^bits(P(k-1)), so the parent keeps shift[k] digits
// more than its children, enough that error * P(k-1) < B^shift / 2.
// The guard digits of the reciprocals follow, so that the fraction of a
// subtree's root can be formed from one (startFraction: p <= n + 2g).
void planTree(PowerTable *table) {
  std::uint32_t leaf = 0;
  while (leaf + 1 < table->levels && table->length[leaf + 1] <= mpCutoffs().mpToDecimalLeafDigits)
    ++leaf;
  table->leafLevel = leaf;
  std::uint32_t chunks = 1u << leaf;
  table->precision[leaf] = (kErrorBits + 31 * chunks + 31) / 32 + 2;
  table->shift[leaf] = 0;
  std::uint32_t guard = kMinGuard;
  for (std::uint32_t k = leaf + 1; k < table->levels; ++k) {
    std::uint32_t bits = mpBitLength(table->odd[k - 1], table->oddLength[k - 1]) +
                         (kChunkChars << (k - 1));  // of P(k-1)
    table->shift[k] = (bits + kErrorBits + 1 + 31) / 32;
    table->precision[k] = table->precision[k - 1] + table->shift[k];
    std::uint32_t over = table->precision[k] - table->length[k];
    if ((over + 1) / 2 > guard)
      guard = (over + 1) / 2;
  }
  table->guard = guard;
}

// 1 if F (p digits) >= B^p - 2^bits, that is if F + 2^bits may reach 1.
bool nearOne(const Digit *f, std::uint32_t p, std::uint32_t bits) {
  std::uint32_t w = bits / 32;
  if (w >= p)
    return true;
  for (std::uint32_t i = p; i-- > w + 1;) {
    if (f[i] != 0xffffffffu)
      return false;
  }
  Digit ones = 0xffffffffu >> (bits % 32);
  return (f[w] >> (bits % 32)) == ones;
}

// 1 if a node of level k with fraction F is all zeros: F + 2^kErrorBits <=
// B^(p - n) < B^p / P(k) (n = length[k]) bounds Y below 10^(-9 * 2^k).
bool zeroNode(const Digit *f, std::uint32_t k, const PowerTable *table) {
  std::uint32_t p = table->precision[k];
  return mpSignificantDigits(f, p) < p - table->length[k];
}

struct ScaledTree {
  PowerTable *table;
  char *base;          // the first character of the exact subtree
  const Digit *exact;  // its value X, exactDigits digits
  std::uint32_t exactDigits;
  std::uint32_t exactLevel;
};

void writeFixed(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t level,
                PowerTable *table);

// Writes x (< P(level)) exactly: one exact split, each half by writeFixed
// (which may start a new scaled subtree on it).
void splitExact(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t level,
                PowerTable *table) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  if (level < kTableLevelCount) {
    writeTableFixed(out, x, used, level, table->tableScratch);
    return;
  }
  if (used <= mpCutoffs().mpToDecimalLeafDigits) {
    writeLeafFixed(out, x, used, 1u << level);
    return;
  }
  Digit *quotient = mpAlloc(used);
  Digit *remainder = mpAlloc(used);
  divideByPower(quotient, remainder, x, used, level - 1, table);
  // Both halves are below P(level-1): the right one is kept in at most its
  // length while the left one is written.
  std::uint32_t n = used < table->length[level - 1] ? used : table->length[level - 1];
  Digit *left = mpAlloc(n);
  Digit *right = mpAlloc(n);
  mpCopy(left, quotient, n);
  mpCopy(right, remainder, n);
  mpFree(remainder, used);
  mpFree(quotient, used);
  writeFixed(out, left, n, level - 1, table);
  mpFree(left, n);
  writeFixed(out + (kChunkChars << (level - 1)), right, n, level - 1, table);
  mpFree(right, n);
}

// 1 if the node of level k at out ends where its exact subtree ends.
bool lastOfSubtree(const ScaledTree *tree, const char *out, std::uint32_t k) {
  return out + (kChunkChars << k) == tree->base + (kChunkChars << tree->exactLevel);
}

// The exact value X of the node of level k at out, from its fraction F
// (precision[k] digits, or null) when that settles it: F <= Y B^p <= F + e
// with Y P(k) = X + Z, Z in [0, 1) the rest of the subtree read as a
// fraction, so F P(k) / B^p lies within e P(k) / B^p < 2^-40 below X + Z.
// Its integer part is X unless its fraction is that close to 1; at the end
// of the subtree Z = 0 and X is its ceiling. Returns 1 when x (length[k]
// digits) is set.
bool valueFromFraction(Digit *x, const ScaledTree *tree, const char *out, const Digit *f,
                       std::uint32_t k) {
  if (f == nullptr)
    return false;
  const PowerTable *table = tree->table;
  std::uint32_t p = table->precision[k];
  std::uint32_t n = table->length[k];
  Digit *product = mpAlloc(p + n);
  Digit *power = makePower(table, k);
  mpProductWithTables(product, f, p, power, n, &table->ntt);
  mpFree(power, n);
  bool settled = true;
  mpCopy(x, product + p, n);
  if (lastOfSubtree(tree, out, k)) {
    if (mpSignificantDigits(product, p) != 0)
      mpAddDigitInto(x, n, 1);
  } else {
    settled = !nearOne(product, p, kErrorBits + 32 * n);
  }
  mpFree(product, p + n);
  return settled;
}

// Writes the node of level k at out from its exact value: from its
// fraction F (valueFromFraction) when that settles it, else by dividing the
// subtree's X down the path to the node; then splits it exactly.
void recoverNode(const ScaledTree *tree, char *out, const Digit *f, std::uint32_t k) {
  PowerTable *table = tree->table;
  std::uint32_t xDigits =
      tree->exactDigits > table->length[k] ? tree->exactDigits : table->length[k];
  Digit *x = mpAlloc(xDigits);
  if (!valueFromFraction(x, tree, out, f, k)) {
    std::uint32_t offset = static_cast<std::uint32_t>(out - tree->base);
    mpCopy(x, tree->exact, tree->exactDigits);
    Digit *quotient = mpAlloc(xDigits);
    Digit *remainder = mpAlloc(xDigits);
    for (std::uint32_t level = tree->exactLevel; level > k; --level) {
      std::uint32_t used = mpSignificantDigits(x, xDigits);
      divideByPower(quotient, remainder, x, used, level - 1, table);
      std::uint32_t half = kChunkChars << (level - 1);
      // The division wrote `used` digits of each; those above are x's own.
      if (offset < half) {
        mpCopy(x, quotient, used);
      } else {
        mpCopy(x, remainder, used);
        offset -= half;
      }
    }
    mpFree(remainder, xDigits);
    mpFree(quotient, xDigits);
  }
  splitExact(out, x, xDigits, k, table);
  mpFree(x, xDigits);
}

// A leaf: c = 2^leafLevel chunks, each the integer part of F * 10^9. The
// error bound grows by kChunkBits a chunk; whenever it passes 40 bits the
// lowest digit of F is dropped, which divides the bound by 2^32 and adds
// one unit (at most one bit): so the leaf works on fewer digits as it goes.
// A chunk is trusted when F + error stays below 1 after the product, or
// when it is 10^9 - 1 (Y < 1 leaves no room for more).
void scaledLeaf(const ScaledTree *tree, char *out, Digit *f) {
  const PowerTable *table = tree->table;
  std::uint32_t k = table->leafLevel;
  std::uint32_t chunks = 1u << k;
  if (zeroNode(f, k, table)) {
    std::memset(out, '0', kChunkChars * chunks);
    return;
  }
  std::uint32_t p = table->precision[k];
  std::uint32_t bits = kErrorBits;
  // The subtree's text ends with this leaf's last chunk: what is left of Y
  // after it is exactly 0, so a fraction close to 1 there means the chunk
  // one above.
  bool last = lastOfSubtree(tree, out, k);
  // The leaf works on F in place; a short one keeps its entry value for
  // recoverNode.
  Digit entry[kLeafCopyDigits];
  bool copied = p <= kLeafCopyDigits;
  if (copied)
    mpCopy(entry, f, p);
  for (std::uint32_t c = 0; c < chunks; ++c) {
    Digit chunk = mpMultiplyDigit(f, f, kChunkBase, p);
    bits += kChunkBits;
    if (chunk != kChunkBase - 1 && nearOne(f, p, bits)) {
      if (last && c + 1 == chunks) {
        writeChunk(out + kChunkChars * c, chunk + 1);
        return;
      }
      recoverNode(tree, out, copied ? entry : nullptr, k);
      return;
    }
    writeChunk(out + kChunkChars * c, chunk);
    while (bits >= 40 && p > 2) {
      ++f;
      --p;
      bits -= 31;
    }
  }
}

// A node of level k > leafLevel with fraction F (precision[k] digits; the
// left half reuses its top digits in place).
void scaledNode(const ScaledTree *tree, char *out, Digit *f, std::uint32_t k) {
  PowerTable *table = tree->table;
  if (k == table->leafLevel) {
    scaledLeaf(tree, out, f);
    return;
  }
  if (zeroNode(f, k, table)) {
    std::memset(out, '0', kChunkChars << k);
    return;
  }
  std::uint32_t p = table->precision[k];
  std::uint32_t s = table->shift[k];
  std::uint32_t childPrecision = table->precision[k - 1];
  // F * P(k-1) = I * B^p + G: the right half's fraction is G / B^p, within
  // error * P(k-1) < B^s / 2 above; so H = floor(G / B^s) has
  // H <= Y' B^c <= H + 2 (c = childPrecision). I is right unless
  // G + error reaches B^p, which H <= B^c - 2 rules out.
  //
  // With P(k-1) = O * 2^E (O = odd[k-1], E = 9 * 2^(k-1)), G = (F * O
  // * 2^E) mod B^p: the bits of F from 32p - E on only reach I, so
  // H is bits 32s - E .. 32p - E - 1 of F' * O, F' the low p - E/32 digits
  // of F (its bits above 32p - E reach I alone too): both factors shorter
  // than F and P(k-1). From mpToDecimalWrapCutoff digits of P(k-1) on the
  // product is taken by the transform, modulo B^t - 1 with t above the
  // digits read and t >= len - lo + 1 (len the product's length, lo the
  // lowest digit read), so the digits from t on, added in at the bottom,
  // stay below B^(lo-1). That adds 0 or 1 to H (or wraps it from B^c - 1
  // to 0), and where the sum passes B^t - 1 it leaves everything from digit
  // lo - 1 up zero, which needs H = B^c - 1 in the first place. So with H'
  // (H or H + 1) read, the node is trusted when 0 < H' < B^c - 2, and
  // H' - 1 is the right half's fraction, within 3.
  std::uint32_t e = kChunkChars << (k - 1);
  std::uint32_t ud = p - e / 32;
  std::uint32_t mo = table->oddLength[k - 1];
  std::uint32_t lo = (32 * s - e) / 32;
  std::uint32_t bit = (32 * s - e) % 32;
  std::uint32_t full = ud + mo;
  std::uint32_t least = ud + 1 > full - lo + 1 ? ud + 1 : full - lo + 1;
  std::uint32_t t =
      table->length[k - 1] >= mpCutoffs().mpToDecimalWrapCutoff ? mpNttCyclicLength(least) : 0;
  bool cyclic = t != 0 && t < full && t <= mpCutoffs().mpNttSplitDigits;
  std::uint32_t productDigits = cyclic ? t + 4 : full;
  Digit *product = mpAlloc(productDigits);
  // A level with four nodes or more of the subtree multiplies by the
  // transforms of O made once; the top two levels, whose one or two splits
  // would not pay for the memory, by the transform of the moment.
  if (cyclic && k + 2 <= tree->exactLevel) {
    MpNttPrepared *prepared = &table->prepared[k];
    if (prepared->store == nullptr)
      mpNttPrepare(prepared, t / 2, table->odd[k - 1], mo, &table->ntt);
    mpNttCyclicProductPrepared(product, f, ud, prepared);
  } else if (cyclic) {
    mpNttCyclicProduct(product, t, f, ud, table->odd[k - 1], mo, &table->ntt);
  } else {
    mpProductWithTables(product, f, ud, table->odd[k - 1], mo, &table->ntt);
  }
  // H': c digits from bit `bit` of digit lo (lo + c + 1 <= ud + 1 digits).
  Digit *right = mpAlloc(childPrecision + 1);
  mpShiftRight(right, product + lo, bit, childPrecision + 1);
  mpFree(product, productDigits);
  if (nearOne(right, childPrecision, 1) || mpSignificantDigits(right, childPrecision) == 0) {
    mpFree(right, childPrecision + 1);
    recoverNode(tree, out, f, k);
    return;
  }
  mpSubtractDigitFrom(right, childPrecision, 1);
  // The left half: floor(F / B^s) <= Y B^c <= floor(F / B^s) + 2.
  scaledNode(tree, out, f + s, k - 1);
  scaledNode(tree, out + (kChunkChars << (k - 1)), right, k - 1);
  mpFree(right, childPrecision + 1);
}

// F (precision[k] digits) for the exact x < P(k) of `used` digits: the top
// digits of x * nu, nu within three units of 2^(32e) / P(k) (e = 2n + 2g,
// n = length[k]): x * |nu - 2^(32e)/P(k)| < 3 B^n <= 3 B^(e-p) as
// p <= n + 2g, so the top p digits of the product are within three units,
// plus one of truncation, of Y B^p; three less is a lower bound within 7.
void startFraction(Digit *f, const Digit *x, std::uint32_t used, std::uint32_t k,
                   PowerTable *table) {
  scaledReciprocal(table, k);
  std::uint32_t n = table->length[k];
  std::uint32_t e = 2 * n + 2 * table->guard;
  std::uint32_t p = table->precision[k];
  std::uint32_t nuDigits = mpSignificantDigits(table->scaled[k], n + 2 * table->guard + 2);
  std::uint32_t productDigits = used + nuDigits > e + 1 ? used + nuDigits : e + 1;
  Digit *product = mpAlloc(productDigits);
  mpProductWithTables(product, x, used, table->scaled[k], nuDigits, &table->ntt);
  Digit *top = product + (e - p);  // p + 1 digits: the digit at e is Y's integer part
  if (mpSubtractDigitFrom(top, p + 1, 3) != 0) {
    mpSetZero(f, p);
  } else if (top[p] != 0) {
    for (std::uint32_t i = 0; i < p; ++i)
      f[i] = 0xffffffffu;  // Y B^p >= B^p - 1 then
  } else {
    mpCopy(f, top, p);
  }
  mpFree(product, productDigits);
}

// Writes x (< P(level)) as exactly 9 * 2^level characters: small values as
// a leaf, large ones by the scaled remainder tree from their exact value,
// those in between by one exact split.
void writeFixed(char *out, const Digit *x, std::uint32_t ndigits, std::uint32_t level,
                PowerTable *table) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  // A subtree starts from the reciprocal of its power. Where nothing has
  // needed that reciprocal yet (the top remainder of a value whose top
  // quotient is short), one exact split by P(level-1) is cheaper than
  // making it (a square and a Newton step at the largest size, and the
  // fraction's product twice as long), and keeps the largest products,
  // and so the memory, half as long.
  if (level <= table->leafLevel || used <= mpCutoffs().mpToDecimalLeafDigits ||
      used < mpCutoffs().mpToDecimalScaledCutoff || table->scaled[level] == nullptr) {
    splitExact(out, x, used, level, table);  // a leaf, or one exact split
    return;
  }
  ScaledTree tree;
  tree.table = table;
  tree.base = out;
  tree.exact = x;
  tree.exactDigits = used;
  tree.exactLevel = level;
  std::uint32_t p = table->precision[level];
  Digit *f = mpAlloc(p);
  startFraction(f, x, used, level, table);
  scaledNode(&tree, out, f, level);
  mpFree(f, p);
}

// Writes the non-zero x without leading zeros; returns the characters
// written.
std::uint32_t writeTop(char *out, const Digit *x, std::uint32_t ndigits, PowerTable *table) {
  std::uint32_t used = mpSignificantDigits(x, ndigits);
  if (used <= kTableValueDigits)
    return writeTableValue(out, x, used, table->tableScratch);
  // The largest P(k) <= x; x < P(k+1) = P(k)^2 then keeps the quotient
  // below P(k), so the left part needs smaller powers only. A two-digit
  // value is above P(0) = 10^9, so k exists.
  std::uint32_t k = table->levels - 1;
  Digit *power = nullptr;
  for (;; --k) {
    if (table->length[k] > used)
      continue;
    power = makePower(table, k);
    if (table->length[k] < used || mpCompare(power, x, used) <= 0)
      break;
    mpFree(power, table->length[k]);
  }
  Digit *quotient = mpAlloc(used);
  Digit *remainder = mpAlloc(used);
  // The top power can be nearly as long as x, its quotient short; then
  // the reciprocal of that power, used only here, would cost more than a
  // division whose cost follows the quotient's length (mpDivideRecursive). A
  // value of 10^7 decimal digits (1,038,000 Digits), for one, has the top
  // power 10^9437184 (980,000 Digits) and a quotient of 58,000 Digits;
  // this choice took its conversion from 4.0 to 3.8 s.
  std::uint32_t quotientDigits = used - table->length[k] + 1;
  if (4 * quotientDigits <= table->length[k]) {
    mpDivideRecursive(quotient, remainder, x, used, power, table->length[k]);
  } else {
    divideByPower(quotient, remainder, x, used, k, table);
  }
  mpFree(power, table->length[k]);
  // The quotient goes before the remainder is written; the remainder is
  // kept in length[k] digits (it is below P(k)).
  std::uint32_t written = writeTop(out, quotient, used, table);
  mpFree(quotient, used);
  std::uint32_t n = table->length[k];  // at most used, as P(k) <= x
  Digit *kept = mpAlloc(n);
  mpCopy(kept, remainder, n);
  mpFree(remainder, used);
  // The top power has no further use when no subtree starts from its
  // reciprocal (writeFixed then splits the remainder by P(k-1)): nothing
  // below reads it or its odd part again.
  if (k + 1 == table->levels && table->scaled[k] == nullptr) {
    mpFree(table->odd[k], table->oddAllocated[k]);
    table->odd[k] = nullptr;
  }
  writeFixed(out + written, kept, n, k, table);
  mpFree(kept, n);
  return written + (kChunkChars << k);
}

// Writes the decimal text of the non-zero a (used significant digits) at
// out, which has room for mpDecimalLengthBound(used) characters; returns its
// length (no terminator is written).
std::uint32_t writeDecimal(char *out, const Digit *a, std::uint32_t used) {
  if (used <= kTableValueDigits) {
    // By the tables alone: on the stack when it is short.
    const std::uint32_t need = tableWriteScratch(used);
    Digit stack[kShortValueScratch];
    Digit *scratch = need <= kShortValueScratch ? stack : mpAlloc(need);
    std::uint32_t length = writeTableValue(out, a, used, scratch);
    if (scratch != stack)
      mpFree(scratch, need);
    else
      mpSetZero(scratch, need);
    return length;
  }
  PowerTable table;
  buildPowersUpToDigits(&table, used);
  // The nodes below P(8) go to the tables' writer.
  table.tableScratchDigits = tableWriteScratch(kTableValueDigits);
  table.tableScratch = mpAlloc(table.tableScratchDigits);
  planTree(&table);
  // The longest products: x by a reciprocal (startFraction) and the
  // Newton step's S * D, each below 2 (used + 2 guard) + 8 digits.
  shareRoots(&table, 2 * (used + 2 * table.guard) + 8);
  std::uint32_t length = writeTop(out, a, used, &table);
  freePowers(&table);
  return length;
}

// The decimal text of the non-zero a (used significant digits) into a fresh
// buffer of *size bytes, terminated, with `before` bytes of room ahead of
// it and `after` bytes behind the terminator; returns its length.
std::uint32_t decimalString(char **text, std::uint32_t *size, const Digit *a, std::uint32_t used,
                            std::uint32_t before, std::uint32_t after) {
  std::uint32_t bound = mpDecimalLengthBound(used);
  if (before > 0xfffffff0u - bound || after > 0xfffffff0u - bound - before)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  *size = before + bound + 1 + after;
  *text = reinterpret_cast<char *>(ALLOC_BYTES(*size));
  std::uint32_t length = writeDecimal(*text + before, a, used);
  (*text)[before + length] = '\0';
  return length;
}

// As decimalString, for zero: "0".
std::uint32_t decimalZero(char **text, std::uint32_t *size, std::uint32_t before,
                          std::uint32_t after) {
  if (before > 0xfffffff0u || after > 0xfffffff0u - before)
    qnFatal("ALLOC_BYTES: Unable to allocate memory.");
  *size = before + 2 + after;
  *text = reinterpret_cast<char *>(ALLOC_BYTES(*size));
  (*text)[before] = '0';
  return 1;
}

}  // namespace

std::uint32_t mpToDecimalTextRecursive(const Digit *a, std::uint32_t ndigits, char *text,
                                       std::uint32_t textmax) {
  bool writing = text != nullptr && textmax != 0;
  if (writing) {
    for (std::uint32_t i = 0; i + 1 < textmax; ++i)
      text[i] = '0';
    text[textmax - 1] = '\0';
  }
  std::uint32_t used = mpSignificantDigits(a, ndigits);
  if (used == 0) {
    if (writing && textmax >= 2)
      text[1] = '\0';
    return 1;
  }
  // A buffer that holds any text of this many digits takes it directly;
  // the '0's after the terminator are the fill above.
  if (writing && textmax - 1 >= mpDecimalLengthBound(used)) {
    std::uint32_t length = writeDecimal(text, a, used);
    text[length] = '\0';
    return length;
  }
  char *decimal = nullptr;
  std::uint32_t size = 0;
  std::uint32_t length = decimalString(&decimal, &size, a, used, 0, 0);
  if (writing) {
    std::uint32_t keep = length < textmax - 1 ? length : textmax - 1;
    for (std::uint32_t i = 0; i < keep; ++i)
      text[i] = decimal[i];
    text[keep] = '\0';
  }
  mpFreeBytes(decimal, size);
  return length;
}

void mpPrintDecimalRecursive(const char *prefix, const Digit *a, std::uint32_t ndigits,
                             const char *suffix) {
  // The whole line is put together in one buffer and goes out in one
  // write: the text is already whole in memory.
  std::uint32_t used = mpSignificantDigits(a, ndigits);
  std::uint32_t prefixLength =
      prefix != nullptr ? static_cast<std::uint32_t>(std::strlen(prefix)) : 0;
  std::uint32_t suffixLength =
      suffix != nullptr ? static_cast<std::uint32_t>(std::strlen(suffix)) : 0;
  char *line = nullptr;
  std::uint32_t size = 0;
  std::uint32_t length = 1;
  if (used == 0) {
    length = decimalZero(&line, &size, prefixLength, suffixLength);
  } else {
    length = decimalString(&line, &size, a, used, prefixLength, suffixLength);
  }
  if (prefixLength != 0)
    std::memcpy(line, prefix, prefixLength);
  if (suffixLength != 0)
    std::memcpy(line + prefixLength + length, suffix, suffixLength);
  std::fwrite(line, 1, prefixLength + length + suffixLength, stdout);
  mpFreeBytes(line, size);
}
