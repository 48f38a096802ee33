#pragma once
// The setting and status controls of the main window, with their names and start values.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pcb {

enum class ControlKind : uint8_t { Edit, CheckBox, ComboBox, Label };

enum class Control : uint8_t {
  // edit boxes
  Breite, BrKorrekturT, Hoehe, HoKorrekturT, DotProInch, SauberMinTVor, MinimumPixelE,
  MinimumPixelAbstandE, AnzahlT, SauberMinT, WeissePixelUebernehmenT, MinimumWeissT, LoopAnzahlE,
  Schwelle, Bohrdatei, BohrMarke, Konturdatei,
  // check boxes
  WeissLoeschen, NurModulo8Pixel, Invers, Spiegeln, SpitzenTrennen, Genausetzen, HorizontalAus,
  VertikalAus, X_Minus, X_Plus, Y_Minus, Y_Plus, Pixel, Glaetten1, Glaetten2, Glaetten3,
  Glaetten4, KreisZu, NurBMPFile, Dreh90Grad, LetztesFileLaden,
  // combo boxes
  MM_INCH, RundungsModusHorizont, RundungsModusVertikal, PixelSetMode, AllePixelGlaetten,
  Bohrloecher,
  // labels whose caption the work changes
  X_Dot, Y_Dot, Meldung1, Meldung2,
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::Meldung2) + 1;

struct ControlInfo {
  Control id;
  std::string_view name;
  ControlKind kind;
  std::string_view startText;  // edit text or label caption
  bool startChecked;           // check boxes
  int32_t startIndex;          // combo boxes
  std::span<const std::string_view> items;
};

namespace control_items {
inline constexpr std::array<std::string_view, 2> kUnit{"MM", "INCH"};
inline constexpr std::array<std::string_view, 2> kRounding{"Nicht runden", "Runden"};
inline constexpr std::array<std::string_view, 3> kPixelSet{"Vertikal", "Horizontal", "H-V"};
inline constexpr std::array<std::string_view, 2> kSmoothScope{"Alle Pixel", "Nur einen Pixel"};
inline constexpr std::array<std::string_view, 3> kDrillMarks{"keine", "wie gebohrt", "Markierung Ø mm"};
}  // namespace control_items

// One entry per Control, in enum order.
const std::array<ControlInfo, kControlCount>& ControlTable();

inline const ControlInfo& InfoOf(Control c) { return ControlTable()[static_cast<std::size_t>(c)]; }

std::optional<Control> ControlByName(std::string_view name);

}  // namespace pcb
