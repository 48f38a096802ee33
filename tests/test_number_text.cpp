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
  for (const Case& c : {Case{"24", 24}, Case{"  24", 24}, Case{"+24", 24}, Case{"-1", -1},
                        Case{"$18", 24}, Case{"x18", 24}, Case{"X18", 24}, Case{"0x18", 24},
                        Case{"-$10", -16}, Case{"$7FFFFFFF", INT32_MAX},
                        Case{"2147483647", INT32_MAX}, Case{"-2147483648", INT32_MIN},
                        Case{"007", 7}}) {
    EXPECT_EQ(ParseStrictInteger(c.text), c.value) << c.text;
  }
}

TEST(StrictInteger, RefusesEverythingElseWithTheTextInTheMessage) {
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
  for (const Case& c : {Case{"3.05", 3.05}, Case{"3,05", 3.0}, Case{"abc", 0.0}, Case{"", 0.0},
                        Case{" \t2.5x", 2.5}, Case{"1e2", 100.0}, Case{"-0.5", -0.5},
                        Case{".5", 0.5}}) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  }
}

TEST(DecimalRule, IgnoresTheProcessLocale) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(ParseDecimal("3.05"), 3.05);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace pcb
