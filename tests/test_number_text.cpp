/*
 * Checks how number texts are read and written, by tables of texts and values. The integer reader
 * throws on what it refuses, the decimal reader takes what it can from the front and never reports
 * an error in these cases, and the measurement reader returns no value for a bad text. Factor
 * texts must survive being read back by the decimal reader.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#include "form/number_text.h"

namespace pcb {
namespace {

TEST(StrictInteger, AcceptsTheIntegerForms) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // The prefixes $, x, X and 0x mean hexadecimal, after an optional sign, so $18 is 24. Leading
  // zeros alone do not change the base.
  for (const Case& c : {Case{"24", 24}, Case{"  24", 24}, Case{"+24", 24}, Case{"-1", -1},
                        Case{"$18", 24}, Case{"x18", 24}, Case{"X18", 24}, Case{"0x18", 24},
                        Case{"-$10", -16}, Case{"$7FFFFFFF", INT32_MAX},
                        Case{"2147483647", INT32_MAX}, Case{"-2147483648", INT32_MIN},
                        Case{"007", 7}}) {
    EXPECT_EQ(ParseStrictInteger(c.text), c.value) << c.text;
  }
}

TEST(StrictInteger, RefusesEverythingElseWithTheTextInTheMessage) {
  // Spaces may lead but not follow, and a leading tab is refused. $FFFFFFFF is out of range rather
  // than -1, and 0X is no prefix although X and 0x are.
  for (const char* text : {"", " ", "24 ", "\t24", "2 4", "abc", "+", "-", "$", "0x", "0X18",
                           "$FFFFFFFF", "2147483648", "-2147483649", "3.0", "1e3", "$G"}) {
    try {
      ParseStrictInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const IntegerConversionError& e) {
      EXPECT_EQ(e.text(), text);
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' ist kein gültiger Integerwert.");
    }
  }
}

TEST(DecimalRule, ReadsLikeTheCLibraryInTheCLocale) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that does not fit, so the comma cuts "3,05" to 3. A text
  // without a number gives 0, which cannot be told from a real zero.
  for (const Case& c : {Case{"3.05", 3.05}, Case{"3,05", 3.0}, Case{"abc", 0.0}, Case{"", 0.0},
                        Case{" \t2.5x", 2.5}, Case{"1e2", 100.0}, Case{"-0.5", -0.5},
                        Case{".5", 0.5}}) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  }
}

TEST(DecimalRule, IgnoresTheProcessLocale) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  // Not a fatal assertion: after a failure the test must still go on to reset the locale, which is
  // shared by the whole process.
  EXPECT_EQ(ParseDecimal("3.05"), 3.05);
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Measurement, DecimalPointOrCommaAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Unlike the decimal rule, a zero and a bad text stay distinct here. Trailing units, mixed
  // separators and values too large for a double, such as 1e999, give no value.
  const Case cases[] = {
      {"181.5", 181.5}, {"181,5", 181.5}, {" 250 ", 250.0}, {"+180", 180.0}, {"-3", -3.0},
      {"0", 0.0},       {"1e2", 100.0},   {"", std::nullopt}, {"abc", std::nullopt},
      {"180mm", std::nullopt}, {"1.180,5", std::nullopt}, {"0x10", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1,2,3", std::nullopt},
      {"1e999", std::nullopt}, {"- 3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMeasurement(c.text), c.value) << c.text;
}

TEST(FactorTexts, ReadBackByTheDecimalRule) {
  struct Case {
    double factor;
    const char* text;
  };
  // Eight decimals with trailing zeros dropped down to one: 180 / 181.8 = 0.990099009... becomes
  // 0.99009901, and 1.000000004 rounds to 1.0. Rounding is off by at most 5e-9, well within the
  // 1e-7 allowed below.
  for (const Case& c : {Case{1.0, "1.0"}, Case{0.99, "0.99"}, Case{180 / 181.8, "0.99009901"},
                        Case{250 / 248.75, "1.00502513"}, Case{2.0, "2.0"},
                        Case{1.000000004, "1.0"}}) {
    EXPECT_EQ(FactorText(c.factor), c.text);
    EXPECT_NEAR(ParseDecimal(FactorText(c.factor)), c.factor, 1e-7) << c.text;
  }
  // Here the number of decimals is fixed, so the trailing zero stays.
  EXPECT_EQ(DecimalCommaText(181.8, 2), "181,80");
  EXPECT_EQ(DecimalCommaText(-0.5, 1), "-0,5");
}

}  // namespace
}  // namespace pcb
