#pragma once
// Every processing setting as one pass uses it, read afresh from the window at its start.

#include <cstdint>
#include <optional>
#include <string>

#include "form/window_model.h"

namespace pcb {

// Sizes in the window are millimetres or inches; one inch is exactly this many millimetres.
inline constexpr double kMillimetresPerInch = 25.4;

// The choices of the combo boxes, by item index. A settings file may select any index, or
// none (−1); an index without a name here acts as the comment of each field says.
enum class SizeUnit : int32_t { Millimetres = 0, Inches = 1 };  // others: inches
enum class Rounding : int32_t { Truncate = 0, HalfUp = 1 };      // others: truncate
enum class WideningOrder : int32_t {                             // others: no widening
  VerticalFirst = 0,
  HorizontalFirst = 1,
  BothAtOnce = 2,
};

struct JobSettings {
  double Breite = 0;
  double BrKorrekturT = 0;
  double Hoehe = 0;
  double HoKorrekturT = 0;
  uint32_t DotProInch = 300;  // effective: a text of 0 reads as 300
  uint8_t SauberMinTVor = 0;
  int32_t MinimumPixelE = 0;
  int32_t MinimumPixelAbstandE = 0;
  uint8_t AnzahlT = 0;
  uint8_t SauberMinT = 0;
  int32_t WeissePixelUebernehmenT = 0;
  int32_t MinimumWeissT = 0;
  // Luminance below which a decoded pixel is black; nothing: only pure black is black.
  // The pass refuses a value outside 0 to 255.
  std::optional<int32_t> Schwelle;

  bool WeissLoeschen = false;
  bool NurModulo8Pixel = false;
  bool SpitzenTrennen = false;
  bool Genausetzen = false;
  bool HorizontalAus = false;
  bool VertikalAus = false;
  bool Glaetten1 = false;
  bool Glaetten2 = false;
  bool Glaetten3 = false;
  bool Glaetten4 = false;
  bool KreisZu = false;
  bool Dreh90Grad = false;
  bool LetztesFileLaden = false;

  SizeUnit MM_INCH{-1};
  Rounding RundungsModusHorizont{-1};
  Rounding RundungsModusVertikal{-1};
  WideningOrder PixelSetMode{-1};

  // The drill file for a Gerber layer (empty: none); Bohrloecher 0 no holes, 2 centre marks
  // of BohrMarke mm, others as drilled.
  std::string Bohrdatei;
  int32_t Bohrloecher = 1;
  double BohrMarke = 0;
  // The outline whose extent is a Gerber layer's box (empty: the layer's own extent).
  std::string Konturdatei;

  uint8_t RowCheckMode = 0;     // 1: Y_Plus, 2: Y_Minus, 3: both
  uint8_t ColumnCheckMode = 0;  // 1: X_Plus, 2: X_Minus, 3: both
};

// Throws IntegerConversionError for the first integer text that does not convert.
JobSettings ReadJobSettings(const WindowModel& window);

// Target size in dots. Width or height of zero (or not a number) keeps the source's size.
struct TargetSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The size the settings ask for, given the source's size after fix-ups and trimming; nothing
// when a side would be below 1 or above 65535 dots (or is no finite number).
std::optional<TargetSize> ComputeTargetSize(const JobSettings& settings, int32_t sourceWidth,
                                            int32_t sourceHeight);

// The dots a length of `millimetres` × `factor` covers at `dotsPerInch`, by the rule of the
// target size: through a 32-bit float of inches, times the resolution, truncated. Nothing when
// that is below 1 or above 65535 dots, or no finite number.
std::optional<int64_t> MillimetresInDots(double millimetres, double factor, uint32_t dotsPerInch);

}  // namespace pcb
