#include "form/number_text.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace pcb {

namespace {

std::string ConversionMessage(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 40);
  message.append("'").append(text).append("' ist kein gültiger Integerwert.");
  return message;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IntegerConversionError::IntegerConversionError(std::string_view text)
    : std::runtime_error(ConversionMessage(text)), text_(text) {}

int32_t ParseStrictInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {
    hex = true;
    i += 2;
  }
  if (i == text.size()) throw IntegerConversionError(text);
  // Hexadecimal values, like decimal ones, must fit a signed 32-bit integer.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) throw IntegerConversionError(text);
    value = value * (hex ? 16 : 10) + digit;
    if (value > limit) throw IntegerConversionError(text);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

double ParseDecimal(const std::string& text) { return ReadDecimal(text).value; }

DecimalReading ReadDecimal(const std::string& text) {
  // The window's toolkit may have switched the process to the user's locale; numbers are
  // always read with "." as decimal point.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  return {value, static_cast<std::size_t>(end - text.c_str())};
}

}  // namespace pcb
