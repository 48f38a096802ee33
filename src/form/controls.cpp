/*
 * Holds the start state of the window's controls in one compile-time table and answers lookups by
 * enum value or by name. Small builders fill the table, each setting the kind and leaving the
 * columns that kind does not use at neutral values. An enum value serves directly as the index of
 * its entry, so the table must follow the enum's order, and a compile-time check enforces this.
 * The data is constant and its texts are literals, so views taken from it stay valid for the whole
 * run.
 */
#include "form/controls.h"

namespace pcb {
namespace {

using K = ControlKind;
using C = Control;
namespace items = control_items;

// The index of -1 stands for no item, since an edit box has no list.
constexpr ControlInfo Edit(C id, std::string_view name, std::string_view text) {
  return {id, name, K::Edit, text, false, -1, {}};
}
constexpr ControlInfo Check(C id, std::string_view name, bool checked) {
  return {id, name, K::CheckBox, {}, checked, -1, {}};
}
// The index counts from 0, so MM_INCH with 1 starts on "INCH". The entry keeps only a view of the
// list, which must therefore outlive the table, as the arrays in control_items do.
constexpr ControlInfo Combo(C id, std::string_view name, std::span<const std::string_view> list,
                            int32_t index) {
  return {id, name, K::ComboBox, {}, false, index, list};
}
constexpr ControlInfo Caption(C id, std::string_view name, std::string_view text) {
  return {id, name, K::Label, text, false, -1, {}};
}

// A forgotten entry leaves a value-initialised last element with id 0, which is Breite, so the
// order check fails; one entry too many does not compile.
constexpr std::array<ControlInfo, kControlCount> kTable{{
    Edit(C::Breite, "Breite", "3.05"),
    Edit(C::BrKorrekturT, "BrKorrekturT", "1.0"),
    Edit(C::Hoehe, "Hoehe", "3.16"),
    Edit(C::HoKorrekturT, "HoKorrekturT", "1.0"),
    Edit(C::DotProInch, "DotProInch", "900"),
    Edit(C::SauberMinTVor, "SauberMinTVor", "1"),
    Edit(C::MinimumPixelE, "MinimumPixelE", "24"),
    Edit(C::MinimumPixelAbstandE, "MinimumPixelAbstandE", "13"),
    Edit(C::AnzahlT, "AnzahlT", "1"),
    Edit(C::SauberMinT, "SauberMinT", "9"),
    Edit(C::WeissePixelUebernehmenT, "WeissePixelUebernehmenT", "1"),
    Edit(C::MinimumWeissT, "MinimumWeissT", "0"),
    Edit(C::LoopAnzahlE, "LoopAnzahlE", "4"),
    // Empty: black is pure black only, as files have always been read.
    Edit(C::Schwelle, "Schwelle", ""),
    // The drill file drawn white into a Gerber layer (empty: none), and the diameter of the
    // centre marks when Bohrloecher asks for marks.
    Edit(C::Bohrdatei, "Bohrdatei", ""),
    Edit(C::BohrMarke, "BohrMarke", "0.5"),
    // The Gerber file whose extent is a layer's box (empty: the layer's own extent).
    Edit(C::Konturdatei, "Konturdatei", ""),
    Check(C::WeissLoeschen, "WeissLoeschen", true),
    Check(C::NurModulo8Pixel, "NurModulo8Pixel", false),
    Check(C::Invers, "Invers", false),
    Check(C::Spiegeln, "Spiegeln", false),
    Check(C::SpitzenTrennen, "SpitzenTrennen", true),
    Check(C::Genausetzen, "Genausetzen", false),
    Check(C::HorizontalAus, "HorizontalAus", false),
    Check(C::VertikalAus, "VertikalAus", false),
    Check(C::X_Minus, "X_Minus", false),
    Check(C::X_Plus, "X_Plus", false),
    Check(C::Y_Minus, "Y_Minus", false),
    Check(C::Y_Plus, "Y_Plus", false),
    Check(C::Pixel, "Pixel", true),
    Check(C::Glaetten1, "Glaetten1", true),
    Check(C::Glaetten2, "Glaetten2", true),
    Check(C::Glaetten3, "Glaetten3", true),
    Check(C::Glaetten4, "Glaetten4", false),
    Check(C::KreisZu, "KreisZu", true),
    Check(C::NurBMPFile, "NurBMPFile", true),
    Check(C::Dreh90Grad, "Dreh90Grad", true),
    Check(C::LetztesFileLaden, "LetztesFileLaden", false),
    Combo(C::MM_INCH, "MM_INCH", items::kUnit, 1),
    Combo(C::RundungsModusHorizont, "RundungsModusHorizont", items::kRounding, 1),
    Combo(C::RundungsModusVertikal, "RundungsModusVertikal", items::kRounding, 1),
    Combo(C::PixelSetMode, "PixelSetMode", items::kPixelSet, 1),
    Combo(C::AllePixelGlaetten, "AllePixelGlaetten", items::kSmoothScope, 0),
    Combo(C::Bohrloecher, "Bohrloecher", items::kDrillMarks, 1),
    Caption(C::X_Dot, "X_Dot", "X_Dot"),
    Caption(C::Y_Dot, "Y_Dot", "Y_Dot"),
    Caption(C::Meldung1, "Meldung1", ""),
    Caption(C::Meldung2, "Meldung2", ""),
}};

// Compares ids only, not names or kinds. Swapping the first two entries would put id 1 at position
// 0 and return false.
constexpr bool TableInEnumOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<std::size_t>(kTable[i].id) != i) return false;
  }
  return true;
}
// InfoOf indexes without comparing the id, so a misplaced entry would hand out another control's
// data.
static_assert(TableInEnumOrder());

}  // namespace

const std::array<ControlInfo, kControlCount>& ControlTable() { return kTable; }

// The match is exact, including case; an empty or unknown name gives nothing.
std::optional<Control> ControlByName(std::string_view name) {
  for (const ControlInfo& info : kTable) {
    if (info.name == name) return info.id;
  }
  return std::nullopt;
}

}  // namespace pcb
