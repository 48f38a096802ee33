/*
 * Finds the edit boxes whose text will count as something other than what it shows. Each edit maps
 * to one reading rule; its text is parsed by that rule, and a note is built when part of it is
 * dropped, replaced or refused. The special cases mirror ReadJobSettings (the comma in BohrMarke,
 * the low eight bits, 0 as 300), so a change there needs the same change here.
 */
#include "form/field_hints.h"

#include <cstdint>
#include <cstdio>

#include "form/number_text.h"

namespace pcb {
namespace {

enum class Rule : uint8_t { Decimal, Integer, LowByte, Resolution, Diameter, FileName };

// Edits not named here, Schwelle among them, fall to the full integer rule, so a new decimal or
// file name edit needs its own case.
Rule RuleOf(Control c) {
  switch (c) {
    case Control::Breite:
    case Control::BrKorrekturT:
    case Control::Hoehe:
    case Control::HoKorrekturT:
      return Rule::Decimal;
    case Control::SauberMinTVor:
    case Control::SauberMinT:
    case Control::AnzahlT:
    case Control::LoopAnzahlE:
      return Rule::LowByte;
    case Control::DotProInch:
      return Rule::Resolution;
    case Control::BohrMarke:
      return Rule::Diameter;
    case Control::Bohrdatei:
    case Control::Konturdatei:
      return Rule::FileName;
    default:
      return Rule::Integer;
  }
}

std::string NumberText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

// Also true when nothing is left from that position, so a fully consumed text gives no hint.
bool OnlyBlanks(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t') return false;
  }
  return true;
}

}  // namespace

std::optional<FieldHint> HintFor(Control edit, const std::string& text) {
  const Rule rule = RuleOf(edit);
  if (rule == Rule::FileName) return std::nullopt;
  if (rule == Rule::Diameter) {
    // Read with a point or a comma; a mark of no size leaves the holes as drilled.
    std::string number = text;
    // Swapping one character for another keeps the length, so the consumed count also fits the
    // original text and the note can quote the comma as typed.
    for (char& c : number) {
      if (c == ',') c = '.';
    }
    const DecimalReading reading = ReadDecimal(number);
    // The negated comparison catches not-a-number along with zero and negative values.
    if (reading.consumed == 0 || !(reading.value > 0)) {
      return FieldHint{edit, "kein Durchmesser: die Löcher bleiben wie gebohrt"};
    }
    if (OnlyBlanks(number, reading.consumed)) return std::nullopt;
    return FieldHint{edit, "nur \"" + text.substr(0, reading.consumed) + "\" gelesen: " +
                               NumberText(reading.value)};
  }
  if (rule == Rule::Decimal) {
    // The comma is not replaced here, unlike for the diameter, so "4,555" yields a note that only
    // "4" was read.
    const DecimalReading reading = ReadDecimal(text);
    if (text.empty()) return FieldHint{edit, "leer: gelesen als 0"};
    if (reading.consumed == 0) return FieldHint{edit, "keine Zahl: gelesen als 0"};
    if (OnlyBlanks(text, reading.consumed)) return std::nullopt;
    return FieldHint{edit, "nur \"" + text.substr(0, reading.consumed) + "\" gelesen: " +
                               NumberText(reading.value)};
  }
  // An empty Schwelle is no threshold at all: only pure black is black.
  if (edit == Control::Schwelle && text.empty()) return std::nullopt;
  int32_t value = 0;
  try {
    // Text that does not convert throws, and the exception's message becomes the note.
    value = ParseStrictInteger(text);
  } catch (const IntegerConversionError& e) {
    return FieldHint{edit, e.what()};
  }
  if (rule == Rule::LowByte && (value < 0 || value > 255)) {
    // 300 is noted as 44 (300 − 256) and −1 as 255.
    return FieldHint{edit, "nur die unteren 8 Bit zählen: gelesen als " +
                               std::to_string(static_cast<uint8_t>(static_cast<uint32_t>(value)))};
  }
  if (rule == Rule::Resolution && value == 0) return FieldHint{edit, "0 wird als 300 gelesen"};
  return std::nullopt;
}

std::vector<FieldHint> FieldHints(const WindowModel& window) {
  std::vector<FieldHint> hints;
  for (const ControlInfo& info : ControlTable()) {
    if (info.kind != ControlKind::Edit) continue;
    if (std::optional<FieldHint> hint = HintFor(info.id, window.text(info.id))) {
      hints.push_back(std::move(*hint));
    }
  }
  return hints;
}

}  // namespace pcb
