/*
 * Joins the control table with the window's labels to describe the settings a user can name. The
 * list goes through the table in its order, leaves out controls of kind Label, and builds one line
 * from the start assignment, the kind of value and the window's label. The search goes through the
 * same table and scores every remaining name by edit distance to the typed one. Nothing here keeps
 * state; both work from the table and the constant label list alone.
 */
#include "form/setting_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace pcb {
namespace {

using C = Control;

// Both the control and its label are compile-time constants; the views point at string literals,
// so a label handed out stays valid for the whole run.
struct Label {
  Control control;
  std::string_view label;
};

// As the window draws them (the window's own spellings kept, "Kanten gllätten" included); a
// test of the window checks each against it.
constexpr std::array kLabels{
    Label{C::Breite, "BildBreite"},
    Label{C::BrKorrekturT, "* Korr. (bei BildBreite)"},
    Label{C::Hoehe, "BildHöhe"},
    Label{C::HoKorrekturT, "* Korr. (bei BildHöhe)"},
    Label{C::DotProInch, "DOT/INCH"},
    Label{C::SauberMinTVor, "Schwarz unter Min. löschen"},
    Label{C::MinimumPixelE, "Schwarz ergänzen auf Min."},
    Label{C::MinimumPixelAbstandE, "bei Min.Abstand zwischen Schwarz"},
    Label{C::AnzahlT, "Anzahl"},
    Label{C::SauberMinT, "Schwarz unter Min.löschen"},
    Label{C::WeissePixelUebernehmenT, "Kanten gllätten"},
    Label{C::MinimumWeissT, "Weiss auf Min.ergänzen"},
    Label{C::LoopAnzahlE, "LoopAnzahl"},
    Label{C::Schwelle, "Schwelle"},
    Label{C::WeissLoeschen, "Weisser Umrand löschen"},
    Label{C::NurModulo8Pixel, "Pixelbreite Modulo 8"},
    Label{C::Invers, "Invers"},
    Label{C::Spiegeln, "Spiegeln"},
    Label{C::SpitzenTrennen, "SpitzenTrennen"},
    Label{C::Genausetzen, "Genausetzen"},
    Label{C::HorizontalAus, "AUS (bei BildBreite)"},
    Label{C::VertikalAus, "AUS (bei BildHöhe)"},
    Label{C::X_Minus, "Prüfpixel, links"},
    Label{C::X_Plus, "Prüfpixel, rechts"},
    Label{C::Y_Minus, "Prüfpixel, oben"},
    Label{C::Y_Plus, "Prüfpixel, unten"},
    Label{C::Pixel, "Prüfpixel, Mitte"},
    Label{C::Glaetten1, "Kanten gllätten, Ecke unten rechts"},
    Label{C::Glaetten2, "Kanten gllätten, Ecke unten links"},
    Label{C::Glaetten3, "Kanten gllätten, Ecke oben rechts"},
    Label{C::Glaetten4, "Kanten gllätten, Ecke oben links"},
    Label{C::KreisZu, "KreisZu"},
    Label{C::NurBMPFile, "In BMP File"},
    Label{C::Dreh90Grad, "Drehen 90 Grad"},
    Label{C::LetztesFileLaden, "Immer letztes Out.BMP laden"},
    Label{C::MM_INCH, "Einheit (MM oder INCH)"},
    Label{C::RundungsModusHorizont, "Runden (X)"},
    Label{C::RundungsModusVertikal, "Runden (Y)"},
    Label{C::PixelSetMode, "Anfang:"},
    Label{C::AllePixelGlaetten, "Kanten gllätten (Auswahl)"},
    Label{C::Bohrdatei, "Bohrdatei"},
    Label{C::Bohrloecher, "Bohrlöcher"},
    Label{C::BohrMarke, "Bohrlöcher, Markierung Ø mm"},
    Label{C::Konturdatei, "Kontur"},
};

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF, which UTF-8 bytes can be where char is signed.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Levenshtein distance in bytes, with one row of the table kept instead of all: after round i,
// row[j] is the cost of turning the first i bytes of a into the first j of b. "breit" to "breite"
// gives 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous round's row[j - 1], which the inner loop has overwritten by the time it
    // is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The cheapest of dropping a byte of a, inserting one of b, or replacing one, which is free
      // when they match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A text already as wide as the column comes back unchanged, without a separating blank. "Höhe" is
// 5 bytes but 4 columns, so width 12 adds 8 blanks.
std::string Padded(std::string text, std::size_t width) {
  // Counted in characters: UTF-8 continuation bytes take no column.
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

}  // namespace

// Linear search; a control without an entry gives an empty view.
std::string_view WindowLabelOf(Control control) {
  for (const Label& l : kLabels) {
    if (l.control == control) return l.label;
  }
  return {};
}

bool IsSetting(Control control) { return InfoOf(control).kind != ControlKind::Label; }

// A control of kind Label leaves the value empty, so the result ends in the equals sign.
std::string StartAssignment(Control control) {
  const ControlInfo& info = InfoOf(control);
  std::string value;
  switch (info.kind) {
    case ControlKind::Edit:
      value = std::string(info.startText);
      break;
    case ControlKind::CheckBox:
      value.push_back(info.startChecked ? '1' : '0');
      break;
    case ControlKind::ComboBox:
      value = std::to_string(info.startIndex);
      break;
    case ControlKind::Label:
      break;
  }
  // Appended apart: gcc 12 warns falsely about a temporary string joined in one expression.
  std::string assignment(info.name);
  assignment += '=';
  assignment += value;
  return assignment;
}

std::string ValueKindOf(Control control) {
  const ControlInfo& info = InfoOf(control);
  switch (info.kind) {
    case ControlKind::Edit:
      return "Text";
    case ControlKind::CheckBox:
      return "1 oder 0";
    case ControlKind::ComboBox: {
      std::string kind = "Eintrag";
      // Numbered from 0, the same numbering StartAssignment uses for the start item.
      for (std::size_t i = 0; i < info.items.size(); ++i) {
        kind += (i == 0 ? " " : ", ") + std::to_string(i) + " " + std::string(info.items[i]);
      }
      return kind;
    }
    case ControlKind::Label:
      break;
  }
  return {};
}

std::string SettingsListText() {
  std::string text = Padded("--set NAME=Startwert", 36) + Padded("Art", 12) + "Im Fenster\n";
  for (const ControlInfo& info : ControlTable()) {
    if (!IsSetting(info.id)) continue;
    std::string kind = ValueKindOf(info.id);
    std::string line = Padded(StartAssignment(info.id), 36);
    // A combo box's item list would overflow the 12-column field, so it moves behind the label and
    // "Auswahl" fills the column.
    if (info.kind == ControlKind::ComboBox) {
      line += Padded("Auswahl", 12) + std::string(WindowLabelOf(info.id)) + "; " + kind;
    } else {
      line += Padded(kind, 12) + std::string(WindowLabelOf(info.id));
    }
    text += line + "\n";
  }
  return text;
}

std::vector<std::string_view> NearestSettingNames(std::string_view name) {
  const std::string wanted = Lower(name);
  std::vector<std::pair<std::size_t, std::string_view>> scored;
  for (const ControlInfo& info : ControlTable()) {
    if (!IsSetting(info.id)) continue;
    const std::string candidate = Lower(info.name);
    // "Korrektur" is 3 edits from "BrKorrekturT"; the containment rule below lowers that to 1,
    // while an exact match keeps 0.
    std::size_t distance = EditDistance(wanted, candidate);
    // A name typed in part ("Korrektur") is near the names that hold it.
    if (!wanted.empty() && candidate.find(wanted) != std::string::npos) distance = std::min(distance, std::size_t{1});
    // Stores the table's own spelling; the lowered copy serves only for comparing.
    scored.emplace_back(distance, info.name);
  }
  // Stable, so names at equal distance stay in table order, which also decides who gets the last
  // of the three places.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> nearest;
  // Distances ascend, so the first one over the limit ends the loop. The limit is 2 for up to 5
  // bytes typed, and 6 for 12.
  for (const auto& [distance, candidate] : scored) {
    // Farther than half the name is no likely slip.
    if (nearest.size() == 3 || distance > std::max<std::size_t>(2, wanted.size() / 2)) break;
    nearest.push_back(candidate);
  }
  return nearest;
}

}  // namespace pcb
