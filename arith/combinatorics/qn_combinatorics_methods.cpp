// Fast paths of the combinatorial functions, for large arguments. They give
// the same values as the reference paths (the range product and the running
// products), with the same (trimmed) counts.
//
// All three end in one product tree (productOfLeaves): the factors are packed
// into single Digits while their product fits (the leaves), runs of a few
// leaves are multiplied by single-digit steps, and then each level of the
// tree multiplies neighbouring runs, so the large multiplications see
// operands of about equal size, where the fast multiplication pays. The tree
// works in the leaves' array and one more array of the runs' digits, and
// allocates nothing per node.
//
// factorial(n) = 2^(n - popcount(n)) * odd(n), odd(n) the odd part of n!,
// by the prime swing. With swing(m) = m! / floor(m/2)!^2,
//   odd(m) = odd(floor(m/2))^2 * oddswing(m),
// and by Legendre's formula the exponent of an odd prime p in swing(m) is
//   sum_i (floor(m/p^i) - 2 floor(m/(2 p^i))) = sum_i (floor(m/p^i) mod 2),
// one bit per power p^i <= m, so p^e <= m and every prime gives one
// factor of at most m. odd(n) is built from the small end, m = n >> j for
// j falling to 0: per halving one product tree for oddswing(m) and two
// products, x * (x * oddswing(m)) or x^2 * oddswing(m).
//
// binomial(n, k) as a product of prime powers: the exponent of p in
// C(n, k) = n! / (k! (n-k)!) is
//   e_p = sum_i (floor(n/p^i) - floor(k/p^i) - floor((n-k)/p^i)),
// each term 0 or 1 (Kummer: the carries when k and n-k are added in base
// p), so again p^e <= n. This avoids the exact divisions of the running
// product and the large quotient of n! by k! (n-k)!. Where n is large
// against s, the smaller of k and n - k, the sieve would cost more than the
// product, and the binomial is instead the exact quotient of two products,
// (n-s+1) * ... * n / s!, both without their factors 2, so that the
// quotient comes from Hensel's division (the numerator times the inverse
// of the odd denominator modulo B^m): products only, no long division.
//
// permutations(n, k) = (n-k+1) * ... * n. Where k^2 / n is large, as a
// product of prime powers: e_p counts the multiples of p, p^2, ... among the
// factors; the primes whose e_p has bit i set form layer i, each layer is
// one product tree, and the layers are combined from the highest bit down,
// x = x^2 * layer, so the small primes' high powers come from squaring.
// Elsewhere as the tree of the factors' odd parts, shifted once.
//
// The primes come from one sieve of Eratosthenes over the odd numbers.
// Work arrays come from mpAlloc and go back through mpFree (wiped).
#include <cassert>

#include "arith/combinatorics/qn_combinatorics.h"
#include "arith/digits/mp_internal.h"

// The cutoffs: arith/tune/mp_tune.h; how each was measured, with the
// figures: bench/results/2027-01-01-tuning-history.md.

namespace {

// ---------------------------------------------------------------------------
// The sieve: bit b of word w stands for the odd number 2 (32 w + b) + 1 and
// is set when that number is not a prime (1 included).
// ---------------------------------------------------------------------------

struct OddSieve {
  Digit *words;
  std::uint32_t count;  // words allocated
  std::uint32_t limit;  // the largest number sieved
};

// The odd multiples of 3, 5 and 7 (2i + 1 = 0 mod p: i = (p - 1)/2 mod p)
// repeat with period 105 in the bit index, and 105 words hold 32 periods,
// so one pattern of 105 words tiles the sieve. Built by the compiler: a
// constant, no state.
struct SievePattern {
  Digit words[105];
};

constexpr SievePattern makeSievePattern() {
  SievePattern pattern = {};
  for (std::uint32_t p = 3; p <= 7; p += 2) {
    for (std::uint32_t i = (p - 1) / 2; i < 32 * 105; i += p)
      pattern.words[i / 32] |= Digit{1} << (i % 32);
  }
  return pattern;
}

constexpr SievePattern sievePattern = makeSievePattern();

// The odd primes up to limit (< 2^32). 32 numbers per word: limit/64 + 1
// words.
void newSieve(OddSieve *sieve, std::uint32_t limit) {
  const std::uint32_t last = limit / 2;  // bit index of the largest odd number <= limit
  sieve->count = last / 32 + 1;
  sieve->words = mpAlloc(sieve->count);
  sieve->limit = limit;
  Digit *w = sieve->words;
  for (std::uint32_t k = 0, r = 0; k < sieve->count; ++k, r = (r == 104 ? 0 : r + 1))
    w[k] = sievePattern.words[r];
  // 3, 5 and 7 themselves are primes; 1 is not.
  w[0] = (w[0] & ~Digit{0xe}) | 1u;
  // The primes from 11 on, their odd multiples from p * p: index p*p/2 on,
  // in steps of p. p <= limit / p keeps p * p at most limit, and j + p
  // stays below 2^31 + 2^16 (j <= last < 2^31, p < 2^16).
  for (std::uint32_t p = 11; p <= limit / p; p += 2) {
    std::uint32_t i = p / 2;
    if ((w[i / 32] >> (i % 32)) & 1u)
      continue;
    for (std::uint32_t j = p * p / 2; j <= last; j += p)
      w[j / 32] |= Digit{1} << (j % 32);
  }
}

void freeSieve(OddSieve *sieve) {
  mpFree(sieve->words, sieve->count);
  sieve->words = nullptr;
  sieve->count = 0;
}

// Walks the odd primes of a sieve in increasing order up to a bound.
struct PrimeCursor {
  const Digit *words;
  std::uint32_t word;   // index of the word being read
  Digit pending;        // the primes of that word not yet returned, as bits
  std::uint32_t bound;  // the largest number returned
};

// The primes from `from` (any number) up to bound.
void startPrimesFrom(PrimeCursor *cursor, const OddSieve *sieve, std::uint32_t from,
                     std::uint32_t bound) {
  cursor->bound = bound < sieve->limit ? bound : sieve->limit;
  std::uint32_t i = from / 2;  // the first odd number at or above from is 2i + 1
  if (from > cursor->bound)
    i = cursor->bound / 2;
  cursor->words = sieve->words;
  cursor->word = i / 32;
  cursor->pending = ~sieve->words[i / 32] & ~((Digit{1} << (i % 32)) - 1);
  if (from > cursor->bound) {
    cursor->pending = 0;
  }
}

void startPrimes(PrimeCursor *cursor, const OddSieve *sieve, std::uint32_t bound) {
  startPrimesFrom(cursor, sieve, 0, bound);
}

// The next odd prime, or 0 after the last one at or below the bound.
std::uint32_t nextPrime(PrimeCursor *cursor) {
  while (cursor->pending == 0) {
    // The word's first number 64 w + 1; bound < 2^32, so w < 2^26 and
    // the word's last number 64 w + 63 < 2^32.
    if (cursor->word >= cursor->bound / 64)
      return 0;
    ++cursor->word;
    cursor->pending = ~cursor->words[cursor->word];
  }
  std::uint32_t bit = static_cast<std::uint32_t>(__builtin_ctz(cursor->pending));
  cursor->pending &= cursor->pending - 1;
  std::uint32_t p = 2 * (32 * cursor->word + bit) + 1;
  if (p > cursor->bound) {
    cursor->pending = 0;
    cursor->word = cursor->bound / 64;
    return 0;
  }
  return p;
}

// The number of odd primes up to bound: an upper bound on the leaves that
// one factor per prime needs.
std::uint32_t countPrimes(const OddSieve *sieve, std::uint32_t bound) {
  if (bound > sieve->limit)
    bound = sieve->limit;
  std::uint32_t last = bound / 2;  // index of the largest odd number <= bound
  std::uint32_t total = 0;
  for (std::uint32_t w = 0; w < last / 32; ++w)
    total += 32 - static_cast<std::uint32_t>(__builtin_popcount(sieve->words[w]));
  std::uint32_t tail = last % 32 + 1;  // bits of the last word in range
  Digit mask = tail == 32 ? ~Digit{0} : (Digit{1} << tail) - 1;
  total += tail - static_cast<std::uint32_t>(__builtin_popcount(sieve->words[last / 32] & mask));
  return total;
}

// ---------------------------------------------------------------------------
// Leaves and the product tree.
// ---------------------------------------------------------------------------

// Digits whose product is wanted, each a product of several factors packed
// while it fits in 32 bits. The array grows when it is full.
struct LeafList {
  Digit *leaves;
  std::uint32_t count;
  std::uint32_t capacity;
};

void newLeafList(LeafList *list, std::uint32_t capacity) {
  list->capacity = capacity < 1 ? 1 : capacity;
  list->leaves = mpAlloc(list->capacity);
  list->count = 0;
}

void freeLeafList(LeafList *list) {
  mpFree(list->leaves, list->capacity);
  list->leaves = nullptr;
  list->count = 0;
  list->capacity = 0;
}

// Appends a factor >= 1, growing the list when it is full (into a fresh
// array, so that the old one is wiped).
void appendFactor(LeafList *list, Digit factor) {
  if (list->count > 0) {
    // Does last * factor fit in 32 bits? Both are below 2^32, so the
    // product is below 2^64 and the double product is it rounded to 53
    // bits. A product below 2^32 is exact in a double; one at or above
    // 2^32 rounds to a double at or above 2^32, since 2^32 is a double and
    // rounding keeps order. So the comparison is exact, and then the
    // 32-bit product is the whole product.
    Digit last = list->leaves[list->count - 1];
    if (static_cast<double>(last) * static_cast<double>(factor) < 4294967296.0) {
      list->leaves[list->count - 1] = last * factor;
      return;
    }
  }
  if (list->count == list->capacity) {
    // Only lists of one leaf per prime grow, and there are fewer than 2^28
    // primes below 2^32: no overflow.
    std::uint32_t capacity = list->capacity * 2;
    Digit *leaves = mpAlloc(capacity);
    mpCopy(leaves, list->leaves, list->count);
    mpFree(list->leaves, list->capacity);
    list->leaves = leaves;
    list->capacity = capacity;
  }
  list->leaves[list->count++] = factor;
}

// Leaves per run of the first stage, multiplied by single-digit steps. 8,
// 16 and 32 timed within 5 % of each other on binomial(10^6, 5*10^5); 16
// was the fastest.
constexpr std::uint32_t runLeaves = 16;

// A digit array with its significant count.
struct Number {
  Digit *digits;
  std::uint32_t room;   // digits allocated
  std::uint32_t count;  // significant digits
};

void freeNumber(Number *x) {
  mpFree(x->digits, x->room);
  x->digits = nullptr;
  x->room = 0;
  x->count = 0;
}

// *out = the product of the list's leaves (at least one), in an array of
// its own; releases the list.
//
// Run r covers leaves [16r, 16r + 16) and its product, which has at most as
// many digits as the run has leaves, is formed in place over them (a single
// run is then the product, in the leaves' own array). The run products are
// moved together to the front, and each level multiplies nodes
// 2i and 2i + 1 of the level below into the other work array at the offset
// of node 2i (a last node without partner is copied): a product has at most
// the digits of its two operands, so the nodes of a level tile the array as
// the runs do and the work arrays need only the runs' digits. The runs move
// out of the leaves' array (a digit per leaf: up to about twice the runs'
// digits) into an array of their own before the first level, and the last
// product goes into the work array the level below leaves free: at the top
// the tree holds its two operands and their product, no more.
void productOfLeaves(Number *out, LeafList *list, const MpNttTables *tables) {
  Digit *leaves = list->leaves;
  const std::uint32_t count = list->count;
  if (count <= runLeaves) {
    // One run: the product is formed in the leaves' array, which passes
    // to out.
    std::uint32_t digits = 1;
    for (std::uint32_t i = 1; i < count; ++i) {
      Digit carry = mpMultiplyDigit(leaves, leaves, leaves[i], digits);
      if (carry != 0)
        leaves[digits++] = carry;
    }
    *out = {leaves, list->capacity, digits};
    list->leaves = nullptr;
    list->count = 0;
    list->capacity = 0;
    return;
  }
  const std::uint32_t runs = (count + runLeaves - 1) / runLeaves;
  Digit *used = mpAlloc(2 * runs);  // significant digits of each node
  Digit *offset = used + runs;      // and where it starts
  std::uint32_t total = 0;
  for (std::uint32_t r = 0; r < runs; ++r) {
    Digit *run = leaves + r * runLeaves;
    std::uint32_t length = count - r * runLeaves < runLeaves ? count - r * runLeaves : runLeaves;
    std::uint32_t digits = 1;
    for (std::uint32_t i = 1; i < length; ++i) {
      // run[i] is read before the carry may land on it (digits <= i).
      Digit carry = mpMultiplyDigit(run, run, run[i], digits);
      if (carry != 0)
        run[digits++] = carry;
    }
    // Down to the end of the runs before it (total <= 16 r), lowest digit
    // first, so an overlap reads each digit before it is overwritten.
    for (std::uint32_t i = 0; i < digits; ++i)
      leaves[total + i] = run[i];
    used[r] = digits;
    offset[r] = total;
    total += digits;
  }
  Digit *first = mpAlloc(total);
  mpCopy(first, leaves, total);
  freeLeafList(list);
  Digit *other = mpAlloc(total);
  Digit *source = first;
  Digit *target = other;
  std::uint32_t nodes = runs;
  for (;;) {
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i + 1 < nodes; i += 2) {
      const Digit *low = source + offset[i];
      const Digit *high = source + offset[i + 1];
      std::uint32_t digits = used[i] + used[i + 1];
      Digit *w = target + offset[i];
      // The top product, the largest, by the lean product from
      // factorialLeanDigits on: about half the transform's memory.
      if (nodes == 2 && digits >= mpCutoffs().factorialLeanDigits)
        mpProductLean(w, low, used[i], high, used[i + 1], tables);
      else if (used[i] >= used[i + 1])
        mpProductWithTables(w, low, used[i], high, used[i + 1], tables);
      else
        mpProductWithTables(w, high, used[i + 1], low, used[i], tables);
      used[next] = mpSignificantDigits(w, digits);
      offset[next++] = offset[i];
    }
    if (nodes % 2 == 1) {
      mpCopy(target + offset[nodes - 1], source + offset[nodes - 1], used[nodes - 1]);
      used[next] = used[nodes - 1];
      offset[next++] = offset[nodes - 1];
    }
    if (nodes == 2)
      break;
    nodes = next;
    Digit *swap = source;
    source = target;
    target = swap;
  }
  // The top product sits at offset 0 of the target.
  *out = {target, total, used[0]};
  mpFree(source, total);
  mpFree(used, 2 * runs);
}

// result = value * 2^shift for the digits value[0 .. count), trimmed;
// value must not lie in result.
void storeShifted(QnInt *result, const Digit *value, std::uint32_t count, std::uint32_t shift) {
  std::uint32_t low = shift / 32;
  std::uint32_t total = low + count + 1;
  result->ndigits = 0;
  qn_resize(result, total);  // digits 0 .. total - 1 are zero now
  Digit *d = result->digits;
  d[low + count] = mpShiftLeft(d + low, value, shift % 32, count);
  result->ndigits = mpSignificantDigits(d, total);
}

// result = the product of the list's leaves (1 for none) times 2^shift.
// Releases the list.
void storeProduct(QnInt *result, LeafList *list, std::uint32_t shift, const MpNttTables *tables) {
  if (list->count == 0)
    list->leaves[list->count++] = 1;  // capacity >= 1
  Number product;
  productOfLeaves(&product, list, tables);
  storeShifted(result, product.digits, product.count, shift);
  freeNumber(&product);
}

// The factors bottom + 1 .. top into the list, each without its factors 2,
// whose number is returned.
std::uint32_t appendOddParts(LeafList *list, std::uint32_t bottom, std::uint32_t top) {
  std::uint32_t twos = 0;
  // f runs up to top and stops there: top may be 2^32 - 1.
  for (std::uint32_t f = bottom; f != top;) {
    ++f;
    std::uint32_t z = static_cast<std::uint32_t>(__builtin_ctz(f));
    twos += z;
    appendFactor(list, f >> z);
  }
  return twos;
}

// The leaves of oddswing(m): for each odd prime p <= m, p^e with e the
// number of odd quotients floor(m / p^i), i >= 1, so p^e <= m.
void appendOddSwing(LeafList *list, const OddSieve *sieve, std::uint32_t m) {
  PrimeCursor cursor;
  startPrimes(&cursor, sieve, m);
  for (std::uint32_t p = nextPrime(&cursor); p != 0; p = nextPrime(&cursor)) {
    std::uint32_t q = m / p;
    if (q < p) {
      // p^2 > m: one quotient.
      if (q & 1u)
        appendFactor(list, p);
      continue;
    }
    Digit power = 1;
    for (; q > 0; q /= p) {
      if (q & 1u)
        power *= p;  // p^e, e at most the number of powers p^i <= m: p^e <= m < 2^32
    }
    if (power != 1)
      appendFactor(list, power);
  }
}

// x = x^2.
void squareNumber(Number *x, const MpNttTables *tables) {
  Number square = {mpAlloc(2 * x->count), 2 * x->count, 0};
  mpProductWithTables(square.digits, x->digits, x->count, x->digits, x->count, tables);
  square.count = mpSignificantDigits(square.digits, square.room);
  freeNumber(x);
  *x = square;
}

// *w = u * v into a new array; u and v are kept.
void multiplyNumbers(Number *w, const Number *u, const Number *v, const MpNttTables *tables) {
  w->room = u->count + v->count;
  w->digits = mpAlloc(w->room);
  if (u->count >= v->count)
    mpProductWithTables(w->digits, u->digits, u->count, v->digits, v->count, tables);
  else
    mpProductWithTables(w->digits, v->digits, v->count, u->digits, u->count, tables);
  w->count = mpSignificantDigits(w->digits, w->room);
}

// x = x * (the product of the list's leaves). Releases the list.
void multiplyByLeaves(Number *x, LeafList *list, const MpNttTables *tables) {
  if (list->count == 0) {
    freeLeafList(list);
    return;
  }
  Number tree;
  productOfLeaves(&tree, list, tables);
  Number product;
  multiplyNumbers(&product, x, &tree, tables);
  freeNumber(&tree);
  freeNumber(x);
  *x = product;
}

// multiplyNumbers by mpProductLean: the same digits, with about half the
// transform memory at once.
void multiplyLean(Number *w, const Number *u, const Number *v, const MpNttTables *tables) {
  w->room = u->count + v->count;
  w->digits = mpAlloc(w->room);
  mpProductLean(w->digits, u->digits, u->count, v->digits, v->count, tables);
  w->count = mpSignificantDigits(w->digits, w->room);
}

// x = x^2 * s; releases s. As x * (x * s) while the whole product fits one
// transform (mpNttSplitDigits): three transforms of half the length for the
// inner product against the square's two of the full length. Timed on
// factorial(10^5) and factorial(10^6), 5 to 12 % faster than the square
// first; beyond the limit the split square was as fast or faster.
void squareTimes(Number *x, Number *s, const MpNttTables *tables) {
  Number product;
  if (s->count <= mpCutoffs().mpNttSplitDigits &&
      x->count <= (mpCutoffs().mpNttSplitDigits - s->count) / 2) {
    Number inner;
    multiplyNumbers(&inner, x, s, tables);
    freeNumber(s);
    if (inner.count + x->count >= mpCutoffs().factorialLeanDigits)
      multiplyLean(&product, &inner, x, tables);
    else
      multiplyNumbers(&product, &inner, x, tables);
    freeNumber(&inner);
  } else {
    squareNumber(x, tables);
    multiplyNumbers(&product, x, s, tables);
    freeNumber(s);
  }
  freeNumber(x);
  *x = product;
}

// A bound of the digits of a product of `factors` factors, each at most
// `largest`, and so of every product that makes it (the counts of two
// operands exceed their product's digits by one at most): its bits are at
// most factors * bits(largest). For the transform's root tables, which
// the whole tree shares.
std::uint32_t productDigitsBound(std::uint32_t factors, std::uint32_t largest) {
  const std::uint32_t bits = 32 - static_cast<std::uint32_t>(__builtin_clz(largest | 1u));
  const std::uint32_t words = factors / 32 + 1;  // at most 2^27
  // Beyond 2^32 - 1 only for 2^32 - 32 factors and more of 32 bits: the
  // largest count then stands for them.
  if (words > (0xffffffffu - 2) / bits)
    return 0xffffffffu;
  return words * bits + 2;
}

void makeTables(MpNttTables *tables, std::uint32_t factors, std::uint32_t largest) {
  mpNttTablesMake(tables, productDigitsBound(factors, largest));
}

// ---------------------------------------------------------------------------
// Small factorials: n! for n <= factorialTableLimit from a table the
// compiler builds, and from there a running product of the factors packed
// into single Digits.
// ---------------------------------------------------------------------------

// The digits of n! for n <= factorialTableLimit, one after another: those
// of n! at [start[n], start[n + 1]), least significant first, the top digit
// nonzero. 100! has 17 digits; the table holds 772 (3 KB).
constexpr std::uint32_t factorialTableLimit = 100;
constexpr std::uint32_t factorialTableTop = 17;  // digits of factorialTableLimit!

// value (count digits, room for one more) *= m for m < 2^16, in 16-bit
// halves: each half times m is below 2^32 with the carry of the half below
// (at most 2^16 - 1), so the steps stay in 32 bits. Returns the new count.
constexpr std::uint32_t timesSmall(Digit *value, std::uint32_t count, Digit m) {
  Digit carry = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Digit low = (value[i] & 0xffffu) * m + carry;
    const Digit high = (value[i] >> 16) * m + (low >> 16);
    value[i] = (low & 0xffffu) | (high << 16);
    carry = high >> 16;
  }
  if (carry != 0)
    value[count++] = carry;
  return count;
}

constexpr std::uint32_t factorialTableDigits() {
  Digit value[factorialTableTop + 1] = {1};
  std::uint32_t count = 1, total = 1;  // 0! = 1
  for (Digit n = 1; n <= factorialTableLimit; ++n) {
    count = timesSmall(value, count, n);
    total += count;
  }
  return total;
}

struct FactorialTable {
  std::uint32_t start[factorialTableLimit + 2];
  Digit digits[factorialTableDigits()];
};

constexpr FactorialTable makeFactorialTable() {
  FactorialTable table{};
  Digit value[factorialTableTop + 1] = {1};
  std::uint32_t count = 1, at = 0;
  for (Digit n = 0;; ++n) {
    table.start[n] = at;
    for (std::uint32_t i = 0; i < count; ++i)
      table.digits[at++] = value[i];
    if (n == factorialTableLimit)
      break;
    count = timesSmall(value, count, n + 1);
  }
  table.start[factorialTableLimit + 1] = at;
  return table;
}

constexpr FactorialTable factorialTable = makeFactorialTable();
static_assert(factorialTable.start[factorialTableLimit + 1] -
                      factorialTable.start[factorialTableLimit] ==
                  factorialTableTop,
              "factorialTableTop is the count of the largest entry");

}  // namespace

namespace {

// factorialByTable's other cases, kept out of its table-only path so that
// the copy of a table entry into room the result already has makes no
// calls and sets up no frame for the running product: an entry into a
// result with too little room, and n above the table (the table's 100!
// times the factors above).
void factorialBeyondRoom(QnInt *result, std::uint32_t n) {
  const std::uint32_t entry = n < factorialTableLimit ? n : factorialTableLimit;
  const std::uint32_t first = factorialTable.start[entry];
  std::uint32_t count = factorialTable.start[entry + 1] - first;
  // Each factor above the table adds at most bits(n) bits: room for
  // (n - entry) bits(n) / 32 digits more, written so that it stays in 32
  // bits (no factors, and no room beyond the entry, when n is in the table).
  std::uint32_t bits = 0;
  for (std::uint32_t m = n; m != 0; m >>= 1)
    ++bits;
  const std::uint32_t room = n == entry ? count : count + (n - entry) / 32 * bits + bits + 1;
  // No zeroing or copying of digits about to be written.
  result->ndigits = 0;
  qn_resize(result, room);
  Digit *d = result->digits;
  mpCopy(d, factorialTable.digits + first, count);
  // The factors above the table, as many to a Digit as fit: f * next stays
  // below 2^32 while next <= (2^32 - 1) / f.
  for (std::uint32_t next = entry + 1; next <= n && next != 0;) {
    Digit f = next++;
    while (next <= n && next != 0 && next <= 0xffffffffu / f)
      f *= next++;
    const Digit carry = mpMultiplyDigit(d, d, f, count);
    if (carry != 0)
      d[count++] = carry;
  }
  result->ndigits = count;
}

}  // namespace

void factorialByTable(QnInt *result, std::uint32_t n) {
  if (n > factorialTableLimit) {
    factorialBeyondRoom(result, n);
    return;
  }
  const std::uint32_t first = factorialTable.start[n];
  const std::uint32_t count = factorialTable.start[n + 1] - first;
  if (result->maxdigits < count) {
    factorialBeyondRoom(result, n);
    return;
  }
  // The table alone: a copy over the digits the result has, whatever they
  // hold (digits above the new count are not read).
  Digit *to = result->digits;
  for (std::uint32_t i = 0; i < count; ++i)
    to[i] = factorialTable.digits[first + i];
  result->ndigits = count;
}

void binomialBySteps(QnInt *result, std::uint32_t n, std::uint32_t s) {
  // C(n, s) <= n^s has at most s bits(n) bits, and a step's product one
  // Digit more: room for s bits(n) / 32 + 2 digits, kept within 32 bits.
  std::uint32_t bits = 0;
  for (std::uint32_t m = n; m != 0; m >>= 1)
    ++bits;
  result->ndigits = 0;
  qn_resize(result, s / 32 * bits + bits + 2);
  Digit *d = result->digits;
  d[0] = 1;
  std::uint32_t count = 1;
  for (std::uint32_t i = 0; i < s;) {
    // C(n, i) p = C(n, i + j) q with p = (n - i) ... (n - i - j + 1) and
    // q = (i + 1) ... (i + j), as many factors as keep p below 2^32. As
    // i + j <= s <= n - s, each factor of q is at most its partner of p,
    // so q is below 2^32 too, and the division is exact.
    Digit p = n - i, q = i + 1;
    ++i;
    while (i < s && p <= 0xffffffffu / (n - i)) {
      p *= n - i;
      ++i;
      q *= i;
    }
    const Digit carry = mpMultiplyDigit(d, d, p, count);
    if (carry != 0)
      d[count++] = carry;
    mpDivideDigit(d, d, q, count);
    count = mpSignificantDigits(d, count);
  }
  result->ndigits = count;
}

void factorialBySwing(QnInt *result, std::uint32_t n) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  // odd(m) for the first m = n >> j within the table: m! without its
  // m - popcount(m) factors 2; the halvings above it by the swing.
  std::uint32_t start = 0;  // the j of that m
  while ((un >> start) > factorialTableLimit)
    ++start;
  const std::uint32_t m0 = un >> start;
  const std::uint32_t first = factorialTable.start[m0];
  const std::uint32_t count = factorialTable.start[m0 + 1] - first;
  const std::uint32_t twos0 = m0 - static_cast<std::uint32_t>(__builtin_popcount(m0));
  Number x = {mpAlloc(count - twos0 / 32), count - twos0 / 32, 0};
  mpShiftRight(x.digits, factorialTable.digits + first + twos0 / 32, twos0 % 32, x.room);
  x.count = mpSignificantDigits(x.digits, x.room);
  const std::uint32_t shift = un - static_cast<std::uint32_t>(__builtin_popcount(un));
  if (start != 0) {
    MpNttTables tables;
    makeTables(&tables, un, un);
    OddSieve sieve;
    newSieve(&sieve, un);
    for (std::uint32_t j = start; j-- > 0;) {
      const std::uint32_t m = un >> j;
      LeafList list;
      newLeafList(&list, countPrimes(&sieve, m));
      appendOddSwing(&list, &sieve, m);
      Number swing;  // m > 100: a prime in (m/2, m], so a leaf at least
      productOfLeaves(&swing, &list, &tables);
      squareTimes(&x, &swing, &tables);
    }
    freeSieve(&sieve);
    mpNttTablesFree(&tables);
  }
  storeShifted(result, x.digits, x.count, shift);
  freeNumber(&x);
}

void permutationsByTree(QnInt *result, std::uint32_t n, std::uint32_t k) {
  LeafList list;
  newLeafList(&list, static_cast<std::uint32_t>(k));
  std::uint32_t twos =
      appendOddParts(&list, static_cast<std::uint32_t>(n - k), static_cast<std::uint32_t>(n));
  MpNttTables tables;
  makeTables(&tables, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(n));
  storeProduct(result, &list, twos, &tables);
  mpNttTablesFree(&tables);
}

void permutationsByPrimes(QnInt *result, std::uint32_t n, std::uint32_t k) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  const std::uint32_t rest = un - static_cast<std::uint32_t>(k);
  // e_p = sum_i (floor(n/p^i) - floor((n-k)/p^i)), the multiples of p^i in
  // n-k+1 .. n; below 2^32. The prime 2 becomes the shift.
  std::uint32_t twos = 0;
  for (std::uint32_t a = un / 2, b = rest / 2; a > 0; a /= 2, b /= 2)
    twos += a - b;
  // Layer i: the primes whose exponent has bit i set. The product is then
  // layer[top], squared and times layer[top-1], ... down to layer[0].
  LeafList layers[32];
  std::uint32_t top = 0;  // layers 0 .. top-1 are made
  if (un >= 3 && k > 0) {
    OddSieve sieve;
    newSieve(&sieve, un);
    PrimeCursor cursor;
    startPrimes(&cursor, &sieve, un);
    for (std::uint32_t p = nextPrime(&cursor); p != 0; p = nextPrime(&cursor)) {
      std::uint32_t e = 0;
      for (std::uint32_t a = un / p, b = rest / p; a > 0; a /= p, b /= p)
        e += a - b;
      for (std::uint32_t i = 0; e != 0; ++i, e /= 2) {
        for (; top <= i; ++top)
          newLeafList(&layers[top], 64);
        if (e & 1u)
          appendFactor(&layers[i], p);
      }
    }
    freeSieve(&sieve);
  }
  Number x = {mpAlloc(1), 1, 1};
  x.digits[0] = 1;
  MpNttTables tables;
  makeTables(&tables, static_cast<std::uint32_t>(k), un);
  for (std::uint32_t i = top; i-- > 0;) {
    if (i + 1 == top) {
      multiplyByLeaves(&x, &layers[i], &tables);
    } else if (layers[i].count == 0) {
      freeLeafList(&layers[i]);
      squareNumber(&x, &tables);
    } else {
      Number layer;
      productOfLeaves(&layer, &layers[i], &tables);
      squareTimes(&x, &layer, &tables);
    }
  }
  mpNttTablesFree(&tables);
  storeShifted(result, x.digits, x.count, twos);
  freeNumber(&x);
}

void binomialByPrimes(QnInt *result, std::uint32_t n, std::uint32_t k) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  const std::uint32_t uk = static_cast<std::uint32_t>(k);
  const std::uint32_t rest = un - uk;
  // The exponent of 2, by the carries of k + (n - k) in base 2.
  std::uint32_t twos = 0;
  for (std::uint32_t a = un / 2, b = uk / 2, c = rest / 2; a > 0; a /= 2, b /= 2, c /= 2)
    twos += a - b - c;
  LeafList list;
  if (un < 3) {
    newLeafList(&list, 1);
    storeProduct(result, &list, twos, nullptr);
    return;
  }
  // With s = min(k, n - k) and r = n - s: a prime above sqrt(n) has one
  // term, 1 exactly when n mod p < s mod p (a carry in the last place);
  // so every prime in (r, n] counts once and none in (n/2, r].
  const std::uint32_t small = uk < rest ? uk : rest;
  const std::uint32_t large = un - small;
  // C(n, s) < 2^n, n factors of one bit; and C(n, s) <= n^s / s! <
  // (e n / s)^s, s factors below 4 (floor(n / s) + 1).
  std::uint32_t digits = productDigitsBound(un, 1);
  if (small != 0 && un / small < (1u << 28)) {
    const std::uint32_t bySize = productDigitsBound(small, 4 * (un / small) + 4);
    digits = bySize < digits ? bySize : digits;
  }
  OddSieve sieve;
  newSieve(&sieve, un);
  // Two neighbouring leaves multiply to 2^32 or more (else the second
  // would have been packed into the first), so there are at most 2 digits
  // + 1 of them: far fewer than the primes up to n where s is small.
  const std::uint32_t primes = countPrimes(&sieve, un);
  newLeafList(&list, primes < 2 * digits + 1 ? primes : 2 * digits + 1);
  PrimeCursor cursor;
  startPrimes(&cursor, &sieve, un / 2);
  for (std::uint32_t p = nextPrime(&cursor); p != 0; p = nextPrime(&cursor)) {
    if (p > un / p) {
      if (un % p < small % p)
        appendFactor(&list, p);
      continue;
    }
    Digit power = 1;
    for (std::uint32_t a = un / p, b = small / p, c = large / p; a > 0; a /= p, b /= p, c /= p) {
      if (a - b - c != 0)
        power *= p;  // p^e, e at most the number of powers p^i <= n: p^e <= n < 2^32
    }
    if (power != 1)
      appendFactor(&list, power);
  }
  startPrimesFrom(&cursor, &sieve, large + 1, un);
  for (std::uint32_t p = nextPrime(&cursor); p != 0; p = nextPrime(&cursor))
    appendFactor(&list, p);
  freeSieve(&sieve);
  MpNttTables tables;
  mpNttTablesMake(&tables, digits);
  storeProduct(result, &list, twos, &tables);
  mpNttTablesFree(&tables);
}

namespace {

// q[0 .. m) = u / d for an odd d (ddigits >= 1 digits, top digit nonzero)
// that divides u exactly, with a quotient below B^m: Hensel's division,
// q = u d^-1 mod B^m, which needs no division at all. d^-1 mod B^m comes
// from Newton's iteration: with d i = 1 + B^t e mod B^2t (i the inverse
// mod B^t), i (2 - d i) = i - B^t i e is the inverse mod B^2t. Every step
// is two products of at most the current length, the quotient one more.
void divideExactlyOdd(Digit *q, std::uint32_t m, const Digit *u, std::uint32_t udigits,
                      const Digit *d, std::uint32_t ddigits) {
  assert(m >= 1 && ddigits >= 1 && (d[0] & 1u) != 0);
  // The inverse of d[0] modulo 2^32: d0 d0 = 1 modulo 8 for an odd d0, and
  // each step x (2 - d0 x) doubles the bits that are right (3, 6, 12, 24,
  // 48), in Digit arithmetic, which is modulo 2^32.
  Digit x = d[0];
  for (int i = 0; i < 4; ++i)
    x *= 2u - d[0] * x;
  const std::uint32_t longest = udigits > m ? udigits : m;
  const std::uint32_t storeDigits = m + 2 * m + m + (longest + m);
  Digit *store = mpAlloc(storeDigits);
  Digit *inverse = store;         // m digits
  Digit *product = inverse + m;   // 2m digits
  Digit *high = product + 2 * m;  // m digits: the e of a step
  Digit *quotient = high + m;     // longest + m digits
  inverse[0] = x;
  for (std::uint32_t t = 1; t < m;) {
    const std::uint32_t next = 2 * t < m ? 2 * t : m;
    const std::uint32_t length = next - t;
    const std::uint32_t low = ddigits < next ? ddigits : next;
    // d i mod B^next = 1 + B^t e: e is digits t .. next of d i (zero
    // above its low + t digits).
    mpProduct(product, d, low, inverse, t);
    mpSetZero(high, length);
    mpCopy(high, product + t, low < length ? low : length);
    // The inverse's digits t .. next: -(i e) mod B^length.
    mpProduct(product, inverse, t < length ? t : length, high, length);
    mpCopy(inverse + t, product, length);
    mpNegate(inverse + t, length);
    t = next;
  }
  mpProduct(quotient, u, udigits < m ? udigits : m, inverse, m);
  mpCopy(q, quotient, m);
  mpFree(store, storeDigits);
}

}  // namespace

void binomialByQuotient(QnInt *result, std::uint32_t n, std::uint32_t k) {
  const std::uint32_t un = static_cast<std::uint32_t>(n);
  std::uint32_t steps = static_cast<std::uint32_t>(k);
  if (steps > un - steps)
    steps = un - steps;
  QnInt *numerator = qnNew();
  QnInt *denominator = qnNew();
  QnInt *quotient = qnNew();
  LeafList list;
  newLeafList(&list, steps);
  MpNttTables tables;  // for both trees: the numerator is the larger
  makeTables(&tables, steps, un);
  std::uint32_t twos = appendOddParts(&list, un - steps, un);
  storeProduct(numerator, &list, 0, &tables);
  newLeafList(&list, steps);
  twos -= appendOddParts(&list, 1, steps);  // the quotient is whole: fewer twos
  storeProduct(denominator, &list, 0, &tables);
  mpNttTablesFree(&tables);
  // Both products are odd and the quotient is whole: Hensel's division.
  const std::uint32_t m = numerator->ndigits - denominator->ndigits + 1;
  qn_resize(quotient, m);
  divideExactlyOdd(quotient->digits, m, numerator->digits, numerator->ndigits, denominator->digits,
                   denominator->ndigits);
  qnTrim(quotient, m);
  storeShifted(result, quotient->digits, quotient->ndigits, twos);
  qnFree(&quotient);
  qnFree(&denominator);
  qnFree(&numerator);
}
