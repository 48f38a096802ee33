/*
 * Converts between texts and numbers under rules of different strictness. Setting integers are
 * parsed by hand and throw on the first flaw, setting decimals take whatever beginning the C
 * library accepts, and measurements must be a complete number but may use a decimal comma. The
 * formatting functions go the other way, with a point for texts to be read back and a comma for
 * messages. None of the number conversions depends on the process locale.
 */
#include "form/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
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

// Gives -1 for any other character, so ParseStrictInteger refuses even a trailing blank.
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
  // After a leading 0 only a small x counts: "0x1F" is 31, while "0X1F" is read as decimal and
  // fails at the X.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {
    hex = true;
    i += 2;
  }
  // Catches empty text, blanks alone, and a sign or hexadecimal prefix without digits.
  if (i == text.size()) throw IntegerConversionError(text);
  // Hexadecimal values, like decimal ones, must fit a signed 32-bit integer.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  // The limit is checked after each digit, so the 64-bit value cannot overflow before it is
  // refused. The negative limit is one larger, which admits -2147483648; "$FFFFFFFF" is refused.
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

// Accepts all that strtod does, including "inf" and "nan", so callers must expect values that are
// not finite.
DecimalReading ReadDecimal(const std::string& text) {
  // The window's toolkit may have switched the process to the user's locale; numbers are
  // always read with "." as decimal point.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  // When no number is found, end stays at the start and consumed is 0. Blanks skipped before a
  // number count: " 4" consumes 2.
  return {value, static_cast<std::size_t>(end - text.c_str())};
}

std::optional<double> ParseMeasurement(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string number(text.substr(begin, end - begin));
  if (number.find(',') != std::string::npos && number.find('.') != std::string::npos) {
    return std::nullopt;  // 1.234,5 or 1,234.5: which one is the decimal mark is a guess
  }
  // Runs after the test for mixed marks, which needs the commas still in place. Repeated commas
  // become repeated points, and the end check below refuses them.
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  // Plain decimal notation only: no hexadecimal, no inf or nan.
  if (number.empty() || number.find_first_not_of("+-0123456789.eE") != std::string::npos) {
    return std::nullopt;
  }
  const char* first = number.data();
  // from_chars does not accept a leading plus sign.
  if (*first == '+') ++first;
  double value = 0;
  const auto [ptr, error] = std::from_chars(first, number.data() + number.size(), value);
  // The number must reach the end of the text: "1.5e" stops before the e and is refused. "1e999"
  // fails as out of range.
  if (error != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string FactorText(double factor) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 8);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text + ".0";
  // 2.5 is formatted as "2.50000000" and cut to "2.5". For 1.0 the last character that is not 0 is
  // the point itself, so one zero after it is kept.
  std::size_t last = text.find_last_not_of('0');
  if (last == point) ++last;  // keep one decimal
  text.erase(last + 1);
  return text;
}

std::string DecimalCommaText(double value, int decimals) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // Reached when the digits do not fit the buffer.
  if (error != std::errc()) return "?";
  std::string text(buffer, end);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

std::string CountText(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace pcb
