// Decimal text of objects: reading a whole text as one number, writing the
// decimal digits into the caller's buffer or into one the library
// allocates, and printing. The conversions themselves are the digit
// layer's (mpFromDecimalText, mpToDecimalText, mpPrintDecimal), which choose
// their method by size; what is added here is the checking of the text,
// the sizing of the object and the ownership of the buffers.
#include <cstddef>
#include <cstdint>

#include "arith/object/qn.h"

namespace {

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int qnFromDecimalText(QnInt *b, const char *text) {
  if (text == nullptr)
    return -1;
  // The whole text is checked before b is touched, so a bad byte anywhere,
  // the last one included, leaves b as it was.
  std::size_t length = 0;
  while (isDecimalDigit(text[length]))
    ++length;
  if (length == 0 || text[length] != '\0' || length > 0xffffffffu)
    return -1;
  // length decimal digits are below 10^length < 2^(3.33 length), which
  // length / 8 + 1 digits of 32 bits hold (3.33 / 32 < 1 / 8).
  const std::uint32_t room = static_cast<std::uint32_t>(length / 8 + 1);
  b->ndigits = 0;
  qn_resize(b, room);
  mpFromDecimalText(b->digits, room, text, nullptr);
  qnTrim(b, room);
  return 0;
}

std::uint32_t qnDecimalLengthBound(const QnInt *a) {
  return mpDecimalLengthBound(a->ndigits);
}

std::uint32_t qnToDecimalText(const QnInt *a, char *text, std::uint32_t textmax) {
  return mpToDecimalText(a->digits, a->ndigits, text, textmax);
}

char *qnToDecimalString(const QnInt *a, std::uint32_t *length) {
  const std::uint32_t size = qnDecimalLengthBound(a) + 1;
  char *text = reinterpret_cast<char *>(ALLOC_BYTES(size));
  const std::uint32_t written = mpToDecimalText(a->digits, a->ndigits, text, size);
  if (length != nullptr)
    *length = written;
  return text;
}

void qnFreeDecimalString(char *text) {
  if (text == nullptr)
    return;
  std::uint32_t length = 0;
  while (text[length] != '\0')
    ++length;
  mpFreeBytes(text, length + 1);
}

void qnPrintDecimal(const char *prefix, const QnInt *a, const char *suffix) {
  mpPrintDecimal(prefix, a->digits, a->ndigits, suffix);
}
