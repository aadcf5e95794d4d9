// Quindle digit layer: arithmetic on bare digit arrays.
//
// Representation
//   A digit array is a run of Digits, least significant first, whose length
//   (the digit count, `ndigits`) is passed separately as an unsigned 32-bit
//   count. Its value is  sum a[i] * 2^(32*i).  High digits may be zero; the
//   operations accept them everywhere. A count of 0 is allowed for every
//   operation except mpSetDigit: nothing is written and every result is 0.
//
//   No integer type wider than 32 bits takes part in the arithmetic. Every
//   product of two Digits is formed from 16-bit halves (mpDigitProduct) and
//   every division of a double Digit by a Digit from 32-by-16-bit divisions
//   (mpDivideDoubleDigit).
//
// Aliasing
//   Arrays handed to one call either coincide exactly or do not overlap at
//   all. Which outputs may coincide with which inputs is stated per
//   operation; where nothing is said, they must not.
//
// Threads
//   Nothing here keeps state between calls or writes outside the arrays it
//   is given and its own scratch. Calls may run at once on several threads
//   provided no array one call writes is read or written by another at the
//   same time; arrays passed as const are only read and may be shared.
//
// Failure
//   The arithmetic never fails: carries, borrows and shifted-out digits are
//   results. The only operations that allocate are the conversions and the
//   size-chosen fast paths; when memory runs out they end the process
//   through qnFatal with the allocating routine's name in the message (as
//   GMP aborts); no call returns an allocation failure.
//
// Programs using Quindle start from qn.h, the object layer; see there for
// which parts of this header are meant for them.
#ifndef PERMULEX_ARITH_DIGITS_MP_H
#define PERMULEX_ARITH_DIGITS_MP_H

#include <cstdint>

// What this header declares is the interface of the shared library, and
// the library exports nothing else: it is built with hidden visibility.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

typedef std::uint32_t Digit;      // one base-2^32 digit
typedef std::uint16_t HalfDigit;  // the high or low half of a Digit

// ---------------------------------------------------------------------------
// Basics (mp_basic.cpp). Single passes, no allocation.
// ---------------------------------------------------------------------------

// a = 0 over all `ndigits` digits, written from a[ndigits-1] down to a[0].
// This is also the wipe before any digit array is released: the stores are
// kept by the compiler (they are followed by a barrier and a volatile read).
void mpSetZero(Digit *a, std::uint32_t ndigits);

// a = b, copied from the lowest digit up. a may be b.
void mpCopy(Digit *a, const Digit *b, std::uint32_t ndigits);

// a = d as a number of `ndigits` digits (a[1..] = 0). ndigits >= 1.
void mpSetDigit(Digit *a, Digit d, std::uint32_t ndigits);

// Index of the highest non-zero digit + 1; 0 for a zero value or ndigits 0.
std::uint32_t mpSignificantDigits(const Digit *a, std::uint32_t ndigits);

// Number of significant bits; 0 for a zero value, a null array or ndigits 0.
std::uint32_t mpBitLength(const Digit *a, std::uint32_t ndigits);

// Sign of a - b: 1, 0 or -1. 0 when ndigits is 0.
int mpCompare(const Digit *a, const Digit *b, std::uint32_t ndigits);

// w = (u + v) mod 2^(32*ndigits); returns the carry, 0 or 1.
// w may be u or v or both; u may be v.
Digit mpAdd(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits);

// w = (u - v) mod 2^(32*ndigits); returns the borrow, 1 when u < v.
// w may be u or v or both; u may be v.
Digit mpSubtract(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits);

// w = (u + d) mod 2^(32*ndigits): u's digits with the digit d added at the
// bottom and its carry taken up; returns the carry out of the top, 0 or 1
// (d itself when ndigits is 0). With d = 0 a copy. w may be u.
Digit mpAddDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits);

// w = (u - d) mod 2^(32*ndigits); returns the borrow out of the top, 1 when
// u < d (d != 0 when ndigits is 0). With d = 0 a copy. w may be u.
Digit mpSubtractDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits);

// a = (b * 2^shift) mod 2^(32*ndigits), any shift. Returns the low 32 bits of
// floor(b * 2^shift / 2^(32*ndigits)), the part that no longer fits.
// a may be b.
Digit mpShiftLeft(Digit *a, const Digit *b, std::uint32_t shift, std::uint32_t ndigits);

// a = floor(b / 2^shift), any shift. Returns floor(b * 2^(32-shift)) mod 2^32:
// the 32 bits just below bit `shift` of b (for shifts of 32 or more, the
// highest 32 of the bits shifted out). a may be b.
Digit mpShiftRight(Digit *a, const Digit *b, std::uint32_t shift, std::uint32_t ndigits);

// Scratch storage for the digit layer (mp_basic.cpp). Failures end the
// process through qnFatal (declared in arith/object/qn.h).

// A zero-filled digit array of ndigits digits (at least 1) from calloc;
// arrays of 4 MB and more are offered large pages where the system has them
// (platformAdviseLargePages: fewer page faults, the same memory otherwise).
// Fatal: "mpAlloc: Unable to allocate memory."
Digit *mpAlloc(std::uint32_t ndigits);

// Wipes a over ndigits digits (mpSetZero) and releases it. a may be null.
void mpFree(Digit *a, std::uint32_t ndigits);

// The byte wipe: count bytes at p set to zero, from the last to the first,
// by the technique of mpSetZero, so the stores are kept even when the
// memory is released at once. p may be null when count is 0.
void mpWipeBytes(void *p, std::uint32_t count);

// Wipes count bytes at p (mpWipeBytes) and releases p: the release of a
// buffer from ALLOC_BYTES (or any malloc'd buffer), count being at most its
// size. p may be null.
void mpFreeBytes(void *p, std::uint32_t count);

// ---------------------------------------------------------------------------
// Multiplication (mp_mul.cpp). The schoolbook product; the base
// case and the reference of every faster product.
// ---------------------------------------------------------------------------

// p[1] * 2^32 + p[0] = x * y exactly, from four 16x16-bit products.
void mpDigitProduct(Digit p[2], Digit x, Digit y);

// All 2*ndigits digits of w = u * v (u and v have ndigits digits each).
// w is cleared first, so it must not overlap u or v; u may be v. Returns 0.
int mpMultiply(Digit *w, const Digit *u, const Digit *v, std::uint32_t ndigits);

// w = (u * d) mod 2^(32*ndigits); returns the digit of the product above
// w's top digit. w may be u.
Digit mpMultiplyDigit(Digit *w, const Digit *u, Digit d, std::uint32_t ndigits);

// ---------------------------------------------------------------------------
// The product ladder (mp_mul_ladder.cpp, arith/ntt/). Karatsuba, Toom-Cook
// 3-way, dedicated squares, unbalanced operands in balanced pieces, and a
// three-prime number-theoretic transform, chosen by size in mpProduct. Every
// method gives exactly the digits mpMultiply gives. Scratch comes from
// mpAlloc and goes back wiped through mpFree, but for the transform's root
// tables, which hold only constants of the primes and the length and are
// released unwiped; nothing keeps state. Scratch
// beyond 2^32 - 1 digits (operands of about 7 * 10^8 digits) is fatal with
// mpAlloc's message.
// ---------------------------------------------------------------------------

// All udigits + vdigits digits of w = u * v, for any counts (0 included).
// w must not overlap u or v; u may be v (same pointer and count: a square).
// The method is chosen by size (mpChooseProduct). The Karatsuba, Toom-3 and
// unbalanced steps of one call share one scratch allocation; each transform
// allocates its own store.
void mpProduct(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits);

// The transform's root tables for one operation of many products (a
// product tree, a division, a conversion): made once by its caller,
// shared by its products, freed at its end; the layer keeps nothing
// between calls. A plain record, only read by the products:
//   digits       the largest udigits + vdigits of a product it serves;
//   points       the longest transform it serves, that of a product of
//                `digits` digits (the longest of all, 3 * 2^24 points,
//                above 2^22 digits); a product
//                given the tables must not take a longer one (asserted);
//   m            the power-of-two length of the roots held, 0 for none:
//                the largest at most points / 8 and mpNttSharedRootsPoints
//                (mp_tune.h), none where no product of `digits` digits
//                takes the transform. The roots of each length are the
//                prefix of those of any longer one, so they serve every
//                transform whose power-of-two part is at most m; longer
//                ones build their own one prime at a time, as without;
//   store        per prime m roots and m/2 cubes, as doubles, in
//                storeDigits digits from mpAlloc (null for m = 0).
// 36 bytes per point of m; the same digits with or without tables.
struct MpNttTables {
  std::uint32_t digits;
  std::uint32_t points;
  std::uint32_t m;
  Digit *store;
  std::uint32_t storeDigits;
};

// Makes the tables for products of at most `digits` digits in all.
void mpNttTablesMake(MpNttTables *tables, std::uint32_t digits);

// Releases the tables' store (constants only: not wiped).
void mpNttTablesFree(MpNttTables *tables);

// mpProduct whose transforms take their roots from `tables` (or build them
// where tables is null or too short). udigits + vdigits at most
// tables->digits.
void mpProductWithTables(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                         std::uint32_t vdigits, const MpNttTables *tables);

// mpProduct's digits in less memory, for a product that takes one transform:
// u * v modulo B^n - 1 by a transform of n/2 points (n = 3 * 2^j * 2, the
// largest with n <= udigits + vdigits - 4; above 2^22 digits in all, the
// longest length whose points, of 61 to 64 bits, are at most half those of
// the whole product's transform), and the low k = udigits + vdigits - n
// digits of u * v by a product of u's and v's low k digits;
// about the time of the one transform, whose padding it saves, and about
// half its store at once. Where that does not apply (a top digit of u or v
// zero, k above either count or above n, or no transform) it is mpProduct.
// The same aliasing as mpProduct; `tables` as mpProductWithTables (may be
// null).
void mpProductLean(Digit *w, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits, const MpNttTables *tables);

// ---------------------------------------------------------------------------
// Division (mp_div.cpp). Knuth's Algorithm D in base 2^32.
// ---------------------------------------------------------------------------

// With U = u[1]*2^32 + u[0] and d normalised (top bit set):
//   *q = floor(U/d) mod 2^32, *r = U mod d; returns floor(U/d) >> 32 (0 or 1).
// With d not normalised: *q = *r = 0 and returns 2^32 - 1.
Digit mpDivideDoubleDigit(Digit *q, Digit *r, const Digit u[2], Digit d);

// q = floor(u / d) over ndigits digits; returns u mod d. With d = 0 or
// ndigits = 0, returns 0 and q is not written. q may be u.
Digit mpDivideDigit(Digit *q, const Digit *u, Digit d, std::uint32_t ndigits);

// q = floor(u / v), r = u mod v. u has udigits digits, v has vdigits; q and r
// have room for udigits digits each (at least 1 when udigits is 0). Digits of
// q and r above the results are zero. v is normalised in place during the
// call and holds its entry digits again afterwards, so it must be writable.
// q, r, u and v are four separate arrays. Returns 0, or -1 for a zero v
// (q and r are then zero).
int mpDivide(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, Digit *v,
             std::uint32_t vdigits);

// ---------------------------------------------------------------------------
// Conversions (arith/conv/): byte strings and decimal text.
// ---------------------------------------------------------------------------

// A zero-filled buffer of `count` bytes from calloc; never returns on failure
// (qnFatal with "ALLOC_BYTES: Unable to allocate memory.").
unsigned char *ALLOC_BYTES(std::uint32_t count);

// a = the big-endian byte string `bytes` of nbytes bytes, mod 2^(32*ndigits).
// Returns the digits written: min(ndigits, ceil(nbytes/4)).
std::uint32_t mpFromBytes(Digit *a, std::uint32_t ndigits, const unsigned char *bytes,
                          std::uint32_t nbytes);

// The low nbytes bytes of a, big-endian, leading bytes zero-filled. Returns
// the significant byte count ceil(mpBitLength/8), whatever nbytes is.
std::uint32_t mpToBytes(const Digit *a, std::uint32_t ndigits, unsigned char *bytes,
                        std::uint32_t nbytes);

// Whether c is a blank: a space, tab, carriage return or line feed, the
// characters mpFromDecimalText skips before its digits.
bool mpIsBlank(char c);

// Reads blanks (mpIsBlank) and then decimal digits from `text`
// (which may be null) into a, mod 2^(32*ndigits). If `end` is given it gets
// the first character after the digits, or `text` itself when none was read.
// Returns the digits written: 0 when no digit was read, else
// min(ndigits, ceil(strlen(text)/8)) -- it depends on the length of the whole
// text, not on the value.
std::uint32_t mpFromDecimalText(Digit *a, std::uint32_t ndigits, const char *text,
                                const char **end);

// An upper bound of the number of decimal digits of any value of ndigits
// digits (the terminator not counted), from the count alone, as GMP's
// mpz_sizeinbase: 9 * ndigits + 2 * ndigits / 3 + 2, at least the length
// mpToDecimalText returns (a Digit holds 9.64 decimal digits), and within
// 3 + ndigits / 29 of it when the top digit is 2^31 or more. 2 for
// ndigits 0 (the text "0"). A buffer of the bound + 1 bytes takes any text
// of the value. Fatal ("ALLOC_BYTES: Unable to
// allocate memory.") for ndigits above 429,496,728, whose text could not be
// counted in 32 bits.
std::uint32_t mpDecimalLengthBound(std::uint32_t ndigits);

// Writes the decimal digits of a (most significant first, "0" for zero) to
// `text`, keeping the leading textmax-1 digits and a terminator. text may be
// null and textmax 0 (measuring only). Returns the full number of decimal
// digits (1 for zero), whatever textmax is.
std::uint32_t mpToDecimalText(const Digit *a, std::uint32_t ndigits, char *text,
                              std::uint32_t textmax);

// Prints prefix, the decimal value of a and suffix to standard output.
void mpPrintDecimal(const char *prefix, const Digit *a, std::uint32_t ndigits, const char *suffix);

// ---------------------------------------------------------------------------
// Fast division: recursive division (mp_div_recursive.cpp), Burnikel and
// Ziegler's, on top of mpProduct, with mpDivide as its base case; division
// by a Newton reciprocal (mp_div_newton.cpp); the size-chosen mpQuotient
// over them and mpDivide (mp_division.cpp); and, for many divisions by one
// divisor, its reciprocal by Newton's iteration and Barrett's division by
// it (mp_reciprocal.cpp). Same results as mpDivide.
// ---------------------------------------------------------------------------

// q = floor(u / v), r = u mod v, each over udigits digits (at least 1 when
// udigits is 0), digits above the results zero: the results of mpDivide.
// u has udigits digits, v has vdigits and is only read. q, r, u and v do not
// overlap. Allocates scratch, a small multiple of the operands' size (fatal
// on failure, as mpAlloc). Returns 0, or -1 for a zero v (q and r zero).
int mpDivideRecursive(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                      std::uint32_t vdigits);

// The results of mpDivideRecursive, with its contract, by Newton's
// reciprocal of v's top digits and Barrett's division in blocks of
// quotient digits (mp_div_newton.cpp): a 2n-by-n division costs about
// four products of n digits. Allocates scratch of about four times v's
// digits, or twice the longest block, whichever is more (fatal on
// failure).
int mpDivideNewton(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                   std::uint32_t vdigits);

// The division of programs, as mpProduct is their product: the results of
// mpDivide (q = floor(u / v), r = u mod v, each over udigits digits, at
// least 1 when udigits is 0, digits above the results zero), by the
// method the sizes call for (Knuth's, the recursive one or Newton's;
// mpChooseDivision in mp_internal.h). u has udigits digits, v has vdigits
// and is only read; q, r, u and v do not overlap. Returns 0, or -1 for a
// zero v (q and r zero). May allocate (fatal on failure).
int mpQuotient(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
               std::uint32_t vdigits);

// mu = floor(2^(64n) / v), n = vdigits, v[n-1] != 0; mu has room for n + 2
// digits (the value needs at most n + 1). For dividing many numbers by one
// v with mpDivideByReciprocal. Allocates scratch (fatal on failure).
void mpReciprocal(Digit *mu, const Digit *v, std::uint32_t vdigits);

// mu within 8 units below or 2 above floor(2^(64n) / v), n = vdigits,
// v[n-1] != 0; mu has room for n + 2 digits. mpReciprocal without its last check and correction,
// which cost about one product; good enough for mpDivideByReciprocal.
void mpReciprocalEstimate(Digit *mu, const Digit *v, std::uint32_t vdigits);

// The largest error, in units, of a reciprocal that mpDivideByReciprocal
// accepts.
inline constexpr std::uint32_t mpReciprocalMaxError = 8;

// q = floor(u / v), r = u mod v, each over udigits digits (at least 1 when
// udigits is 0), given mu (n + 2 digits, n = vdigits) within e units below
// or above floor(2^(64n) / v), e <= mpReciprocalMaxError: mpReciprocal's
// (e = 0), mpReciprocalEstimate's, or any other that close. Requires
// v[vdigits-1] != 0 and u < 2^(64*vdigits) (at most 2*vdigits significant
// digits). Two products of about vdigits digits and at most 2 + 2e
// corrections; a mu further off fails an assertion in the checked builds.
// q, r, u, v and mu do not overlap. Allocates scratch (fatal on failure).
// Returns 0.
int mpDivideByReciprocal(Digit *q, Digit *r, const Digit *u, std::uint32_t udigits, const Digit *v,
                         const Digit *mu, std::uint32_t vdigits);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#endif
