/*
 * Turns the window's texts, checks and list choices into one settings record, then works out sizes
 * in dots from it. ReadJobSettings takes a snapshot, so later edits in the window do not reach a
 * record already read. ComputeTargetSize and MillimetresInDots share one conversion to inches, so
 * both round alike before they multiply by the resolution and truncate. Sizes that do not fit a
 * raster come back as nothing rather than being clamped.
 */
#include "form/job_settings.h"

#include <algorithm>
#include <cmath>

#include "form/number_text.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

// Bit 0 is plus and bit 1 is minus, so both checked give 3 and neither gives 0.
uint8_t CheckMode(bool plus, bool minus) {
  return static_cast<uint8_t>((plus ? 1 : 0) | (minus ? 2 : 0));
}

// Keeps the value modulo 256: 260 becomes 4 and −1 becomes 255.
uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v)); }

// The physical size passes through a 32-bit float; the unit factor is applied in extended
// precision like the resampler's divisions, and rounded to float again.
float SizeInInches(double size, double factor, bool millimetres) {
  // Each of the two steps rounds to float. Merging them could change the last bit of the result
  // and, after truncation, the size by a whole dot.
  float inches = static_cast<float>(static_cast<long double>(size) * factor);
  if (millimetres) {
    inches = static_cast<float>(static_cast<long double>(inches) * 0.039370078740157482516L);
  }
  return inches;
}

}  // namespace

JobSettings ReadJobSettings(const WindowModel& w) {
  // A failed conversion throws out of ReadJobSettings, so the caller gets no half-filled record.
  auto integer = [&w](Control c) { return ParseStrictInteger(w.text(c)); };
  JobSettings s;
  // Converted in this order, so the first failing text is the one reported.
  s.MinimumPixelE = integer(Control::MinimumPixelE);
  s.SauberMinT = Low8(integer(Control::SauberMinT));
  s.SauberMinTVor = Low8(integer(Control::SauberMinTVor));
  s.MinimumPixelAbstandE = integer(Control::MinimumPixelAbstandE);
  s.AnzahlT = Low8(integer(Control::AnzahlT));
  s.MinimumWeissT = integer(Control::MinimumWeissT);
  s.WeissePixelUebernehmenT = integer(Control::WeissePixelUebernehmenT);
  const auto dpi = static_cast<uint32_t>(integer(Control::DotProInch));
  s.DotProInch = dpi == 0 ? 300 : dpi;
  // An empty text must skip the conversion: it leaves Schwelle without a value, which is different
  // from a threshold of 0.
  if (!w.text(Control::Schwelle).empty()) s.Schwelle = integer(Control::Schwelle);

  s.Breite = ParseDecimal(w.text(Control::Breite));
  s.Bohrdatei = std::string(w.text(Control::Bohrdatei));
  s.Bohrloecher = w.itemIndex(Control::Bohrloecher);
  // A new field: a decimal comma reads as the point, as the command line's diameters do.
  std::string mark(w.text(Control::BohrMarke));
  // Works on a copy, so the window keeps the text as typed; "0,5" is parsed as "0.5". The four
  // size fields get no such replacement.
  std::replace(mark.begin(), mark.end(), ',', '.');
  s.BohrMarke = ParseDecimal(mark);
  s.Konturdatei = std::string(w.text(Control::Konturdatei));
  s.BrKorrekturT = ParseDecimal(w.text(Control::BrKorrekturT));
  s.Hoehe = ParseDecimal(w.text(Control::Hoehe));
  s.HoKorrekturT = ParseDecimal(w.text(Control::HoKorrekturT));

  s.WeissLoeschen = w.checked(Control::WeissLoeschen);
  s.NurModulo8Pixel = w.checked(Control::NurModulo8Pixel);
  s.SpitzenTrennen = w.checked(Control::SpitzenTrennen);
  s.Genausetzen = w.checked(Control::Genausetzen);
  s.HorizontalAus = w.checked(Control::HorizontalAus);
  s.VertikalAus = w.checked(Control::VertikalAus);
  s.Glaetten1 = w.checked(Control::Glaetten1);
  s.Glaetten2 = w.checked(Control::Glaetten2);
  s.Glaetten3 = w.checked(Control::Glaetten3);
  s.Glaetten4 = w.checked(Control::Glaetten4);
  s.KreisZu = w.checked(Control::KreisZu);
  s.Dreh90Grad = w.checked(Control::Dreh90Grad);
  s.LetztesFileLaden = w.checked(Control::LetztesFileLaden);

  // The enums have a fixed underlying type, so any index, even −1, is stored unchanged. Code using
  // them must handle values without a name.
  s.MM_INCH = SizeUnit{w.itemIndex(Control::MM_INCH)};
  s.RundungsModusHorizont = Rounding{w.itemIndex(Control::RundungsModusHorizont)};
  s.RundungsModusVertikal = Rounding{w.itemIndex(Control::RundungsModusVertikal)};
  s.PixelSetMode = WideningOrder{w.itemIndex(Control::PixelSetMode)};

  s.RowCheckMode = CheckMode(w.checked(Control::Y_Plus), w.checked(Control::Y_Minus));
  s.ColumnCheckMode = CheckMode(w.checked(Control::X_Plus), w.checked(Control::X_Minus));
  return s;
}

std::optional<TargetSize> ComputeTargetSize(const JobSettings& s, int32_t sourceWidth,
                                            int32_t sourceHeight) {
  const bool millimetres = s.MM_INCH == SizeUnit::Millimetres;
  const float w = SizeInInches(s.Breite, s.BrKorrekturT, millimetres);
  const float v = SizeInInches(s.Hoehe, s.HoKorrekturT, millimetres);

  TargetSize size;
  // One unusable side is enough to take both from the source; the other side is not scaled in
  // proportion.
  if (w == 0 || v == 0 || std::isnan(w) || std::isnan(v)) {
    size = {sourceWidth, sourceHeight};
  } else {
    // Exact in double for any resolution below 2^29; checked before the truncation so that
    // no out-of-range value is converted.
    const double width = static_cast<double>(s.DotProInch) * w;
    const double height = static_cast<double>(s.DotProInch) * v;
    constexpr double kLimit = static_cast<double>(kMaxRasterSide) + 1.0;
    // The negated comparisons also refuse not-a-number and infinity. Values between −1 and 1 pass
    // here, truncate to 0 and are refused by the check below.
    if (!(width < kLimit) || !(height < kLimit) || !(width > -1.0) || !(height > -1.0)) {
      return std::nullopt;
    }
    // Truncation follows the float, not the typed decimal: 3.05 inches is stored slightly below
    // 3.05, so at 900 dots per inch it gives 2744.99996 and becomes 2744.
    size = {static_cast<int64_t>(width), static_cast<int64_t>(height)};
  }
  // Needed for the source's size too, which reaches this point without any range check.
  if (size.width < 1 || size.height < 1 || size.width > kMaxRasterSide ||
      size.height > kMaxRasterSide) {
    return std::nullopt;
  }
  return size;
}

// For example, 0.5 mm with factor 1 at 900 dots per inch is about 17.7 dots and gives 17.
std::optional<int64_t> MillimetresInDots(double millimetres, double factor, uint32_t dotsPerInch) {
  const float inches = SizeInInches(millimetres, factor, true);
  const double dots = static_cast<double>(dotsPerInch) * inches;
  constexpr double kLimit = static_cast<double>(kMaxRasterSide) + 1.0;
  if (!(dots >= 1.0) || !(dots < kLimit)) return std::nullopt;
  return static_cast<int64_t>(dots);
}

}  // namespace pcb
