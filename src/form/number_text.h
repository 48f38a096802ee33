#pragma once
// The two rules by which setting texts become numbers.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pcb {

// A setting text that must be an integer and is not. It ends the whole command; the window
// shows message() in an error box, the command line prints it.
class IntegerConversionError : public std::runtime_error {
 public:
  explicit IntegerConversionError(std::string_view text);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The strict integer rule: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X" or "0x"; nothing after the digits; the value must
// fit a signed 32-bit integer. Throws IntegerConversionError otherwise.
int32_t ParseStrictInteger(std::string_view text);

// The lenient decimal rule: the C library's text-to-double conversion in the C locale,
// whatever locale the process runs in; text that does not begin with a number gives 0.
double ParseDecimal(const std::string& text);

// The same rule, with how many leading bytes of the text it took.
struct DecimalReading {
  double value = 0;
  std::size_t consumed = 0;
};
DecimalReading ReadDecimal(const std::string& text);

// A length the user measured: blanks around it allowed, a decimal point or a decimal comma,
// nothing else after the number. Nothing when the text is no finite number.
std::optional<double> ParseMeasurement(std::string_view text);

// A factor as a text the decimal rule reads back to within 5e-9: eight decimals at most,
// trailing zeros dropped but one decimal kept ("1.0", "0.99601594"); always a decimal point.
std::string FactorText(double factor);

// `value` with `decimals` decimals and a decimal comma, for German messages ("181,80").
std::string DecimalCommaText(double value, int decimals);

// A count with its noun in the right number: "1 Punkt", "0 Punkte", "12 Punkte".
std::string CountText(uint64_t count, std::string_view one, std::string_view many);

}  // namespace pcb
