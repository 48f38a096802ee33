#include <gtest/gtest.h>

#include <utility>

#include "form/job_settings.h"
#include "form/number_text.h"
#include "form/window_model.h"

namespace pcb {
namespace {

WindowModel StartWindow() {
  WindowModel w;
  PutStartValues(w);
  return w;
}

// What the start values do to a picture is shown by the default pass on a drawn board; here,
// the size they ask for.
TEST(JobSettings, StartValuesAskForTheDefaultBoardWhateverTheSource) {
  const JobSettings s = ReadJobSettings(StartWindow());
  for (const auto& [width, height] : {std::pair{5, 3}, std::pair{4100, 3838}}) {
    const auto size = ComputeTargetSize(s, width, height);
    ASSERT_TRUE(size.has_value()) << width;
    EXPECT_EQ(size->width, 2744) << width;  // 3.05 inches at 900 dots per inch, float-rounded
    EXPECT_EQ(size->height, 2844) << width;
  }
}

TEST(JobSettings, ConvertsEachTextByItsRule) {
  WindowModel w = StartWindow();
  w.setText(Control::AnzahlT, "257");
  w.setText(Control::SauberMinT, "-1");
  w.setText(Control::SauberMinTVor, "256");
  w.setText(Control::DotProInch, "0");
  w.setText(Control::MinimumPixelE, " $18");
  w.setText(Control::Breite, "3,05");
  w.setText(Control::Hoehe, "Zoll");
  w.setChecked(Control::Y_Plus, true);
  w.setChecked(Control::Y_Minus, true);
  w.setChecked(Control::X_Minus, true);
  const JobSettings s = ReadJobSettings(w);
  EXPECT_EQ(s.AnzahlT, 1);
  EXPECT_EQ(s.SauberMinT, 255);
  EXPECT_EQ(s.SauberMinTVor, 0);
  EXPECT_EQ(s.DotProInch, 300u);
  EXPECT_EQ(s.MinimumPixelE, 24);
  EXPECT_EQ(s.Breite, 3.0);
  EXPECT_EQ(s.Hoehe, 0.0);
  EXPECT_EQ(s.RowCheckMode, 3);
  EXPECT_EQ(s.ColumnCheckMode, 2);

  w.setChecked(Control::Y_Minus, false);
  w.setChecked(Control::X_Minus, false);
  w.setChecked(Control::X_Plus, true);
  EXPECT_EQ(ReadJobSettings(w).RowCheckMode, 1);
  EXPECT_EQ(ReadJobSettings(w).ColumnCheckMode, 1);
}

TEST(JobSettings, ReportsTheFirstBadIntegerInReadingOrder) {
  WindowModel w = StartWindow();
  w.setText(Control::DotProInch, "9OO");
  w.setText(Control::SauberMinTVor, "eins");
  w.setText(Control::SauberMinT, "24 ");
  try {
    ReadJobSettings(w);
    FAIL() << "no conversion error";
  } catch (const IntegerConversionError& e) {
    EXPECT_EQ(e.text(), "24 ");  // SauberMinT is read before SauberMinTVor and DotProInch
  }
  w.setText(Control::MinimumPixelE, "");
  EXPECT_THROW(
      {
        try {
          ReadJobSettings(w);
        } catch (const IntegerConversionError& e) {
          EXPECT_EQ(e.text(), "");
          throw;
        }
      },
      IntegerConversionError);
}

struct SizeCase {
  const char* breite;
  const char* hoehe;
  const char* dpi;
  int32_t unit;
  const char* factor;
  int64_t width, height;  // 0: refused
};

TEST(TargetSize, FollowsTheFloatRoundedPhysicalSize) {
  const SizeCase cases[] = {
      {"3.05", "3.16", "900", 1, "1.0", 2744, 2844},   // not 2745: the float rounding counts
      {"25.4", "25.4", "600", 0, "1.0", 600, 600},     // millimetres
      {"2", "2", "0", 1, "1.0", 600, 600},             // 0 dots per inch read as 300
      {"2", "1", "900", -1, "1.0", 1800, 900},         // no unit chosen: inches
      {"1", "1", "1200", 1, "0.5", 600, 600},          // the correction factor applies
      {"0", "3", "900", 1, "1.0", 120, 80},            // zero width keeps the source size
      {"3", "abc", "900", 1, "1.0", 120, 80},          // so does a text that is no number
      {"nan", "3", "900", 1, "1.0", 120, 80},          // and one that is not a number at all
      {"-1", "3", "900", 1, "1.0", 0, 0},              // negative dots
      {"0.0001", "3", "900", 1, "1.0", 0, 0},          // truncated to no dot
      {"72.8167", "1", "900", 1, "1.0", 65535, 900},     // the largest side
      {"72.818", "1", "900", 1, "1.0", 0, 0},           // too many dots
      {"inf", "1", "900", 1, "1.0", 0, 0},
      {"1e300", "1", "900", 1, "1e300", 0, 0},
  };
  for (const SizeCase& c : cases) {
    WindowModel w = StartWindow();
    w.setText(Control::Breite, c.breite);
    w.setText(Control::Hoehe, c.hoehe);
    w.setText(Control::DotProInch, c.dpi);
    w.setText(Control::BrKorrekturT, c.factor);
    w.setText(Control::HoKorrekturT, c.factor);
    w.setItemIndex(Control::MM_INCH, c.unit);
    const auto size = ComputeTargetSize(ReadJobSettings(w), 120, 80);
    if (c.width == 0) {
      EXPECT_FALSE(size.has_value()) << c.breite << " x " << c.hoehe;
    } else {
      ASSERT_TRUE(size.has_value()) << c.breite << " x " << c.hoehe;
      EXPECT_EQ(size->width, c.width) << c.breite;
      EXPECT_EQ(size->height, c.height) << c.hoehe;
    }
  }
}

TEST(TargetSize, KeepsOnlyASourceWithinTheRasterLimits) {
  WindowModel w = StartWindow();
  w.setText(Control::Breite, "0");
  const JobSettings s = ReadJobSettings(w);
  EXPECT_TRUE(ComputeTargetSize(s, 65535, 1).has_value());
  EXPECT_FALSE(ComputeTargetSize(s, 65536, 1).has_value());
  EXPECT_FALSE(ComputeTargetSize(s, 0, 5).has_value());
}

}  // namespace
}  // namespace pcb
