#pragma once
// The settings file: one line per table entry, key, value, the separator 0x0F and CR LF.
// Files written earlier carry these exact keys, odd ones included, so the table is the format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "form/controls.h"
#include "form/window_model.h"

namespace pcb {

enum class SettingKind : uint8_t { Text, ItemIndex, Checked };

struct SettingEntry {
  std::string_view key;
  Control control;
  SettingKind kind;
};

inline constexpr uint8_t kSettingSeparator = 0x0F;
// The longest line the format carries, key and line end included.
inline constexpr std::size_t kMaxSettingLine = 20000;
inline constexpr std::size_t kSettingCount = 42;

// In file order. The AnzahlT key ends in ")" and Genausetzen is stored twice; both are kept
// because existing files hold them. Settings added later come after the first 37 lines, so
// that a file saved before them loads as it always did.
inline constexpr std::array<SettingEntry, kSettingCount> SettingsTable{{
    {"[Form1->MinimumPixelE->Text]", Control::MinimumPixelE, SettingKind::Text},
    {"[Form1->SauberMinT->Text]", Control::SauberMinT, SettingKind::Text},
    {"[Form1->SauberMinTVor->Text]", Control::SauberMinTVor, SettingKind::Text},
    {"[Form1->MinimumPixelAbstandE->Text]", Control::MinimumPixelAbstandE, SettingKind::Text},
    {"[Form1->AnzahlT->Text)", Control::AnzahlT, SettingKind::Text},
    {"[Form1->Breite->Text]", Control::Breite, SettingKind::Text},
    {"[Form1->Hoehe->Text]", Control::Hoehe, SettingKind::Text},
    {"[Form1->WeissePixelUebernehmenT->Text]", Control::WeissePixelUebernehmenT,
     SettingKind::Text},
    {"[Form1->MinimumWeissT->Text]", Control::MinimumWeissT, SettingKind::Text},
    {"[Form1->BrKorrekturT->Text]", Control::BrKorrekturT, SettingKind::Text},
    {"[Form1->HoKorrekturT->Text]", Control::HoKorrekturT, SettingKind::Text},
    {"[Form1->LoopAnzahlE->Text]", Control::LoopAnzahlE, SettingKind::Text},
    {"[Form1->DotProInch->Text]", Control::DotProInch, SettingKind::Text},
    {"[Form1->Spiegeln->Checked]", Control::Spiegeln, SettingKind::Checked},
    {"[Form1->NurBMPFile->Checked]", Control::NurBMPFile, SettingKind::Checked},
    {"[Form1->Genausetzen->Checked]", Control::Genausetzen, SettingKind::Checked},
    {"[Form1->WeissLoeschen->Checked]", Control::WeissLoeschen, SettingKind::Checked},
    {"[Form1->Genausetzen->Checked]", Control::Genausetzen, SettingKind::Checked},
    {"[Form1->HorizontalAus->Checked]", Control::HorizontalAus, SettingKind::Checked},
    {"[Form1->VertikalAus->Checked]", Control::VertikalAus, SettingKind::Checked},
    {"[Form1->Y_Plus->Checked]", Control::Y_Plus, SettingKind::Checked},
    {"[Form1->Y_Minus->Checked]", Control::Y_Minus, SettingKind::Checked},
    {"[Form1->X_Plus->Checked]", Control::X_Plus, SettingKind::Checked},
    {"[Form1->X_Minus->Checked]", Control::X_Minus, SettingKind::Checked},
    {"[Form1->Glaetten1->Checked]", Control::Glaetten1, SettingKind::Checked},
    {"[Form1->Glaetten2->Checked]", Control::Glaetten2, SettingKind::Checked},
    {"[Form1->Glaetten3->Checked]", Control::Glaetten3, SettingKind::Checked},
    {"[Form1->Glaetten4->Checked]", Control::Glaetten4, SettingKind::Checked},
    {"[Form1->KreisZu->Checked]", Control::KreisZu, SettingKind::Checked},
    {"[Form1->SpitzenTrennen->Checked]", Control::SpitzenTrennen, SettingKind::Checked},
    {"[Form1->NurModulo8Pixel->Checked]", Control::NurModulo8Pixel, SettingKind::Checked},
    {"[Form1->Dreh90Grad->Checked]", Control::Dreh90Grad, SettingKind::Checked},
    {"[Form1->MM_INCH->ItemIndex]", Control::MM_INCH, SettingKind::ItemIndex},
    {"[Form1->RundungsModusHorizont->ItemIndex]", Control::RundungsModusHorizont,
     SettingKind::ItemIndex},
    {"[Form1->RundungsModusVertikal->ItemIndex]", Control::RundungsModusVertikal,
     SettingKind::ItemIndex},
    {"[Form1->PixelSetMode->ItemIndex]", Control::PixelSetMode, SettingKind::ItemIndex},
    {"[Form1->AllePixelGlaetten->ItemIndex]", Control::AllePixelGlaetten, SettingKind::ItemIndex},
    {"[Form1->Schwelle->Text]", Control::Schwelle, SettingKind::Text},
    {"[Form1->Bohrdatei->Text]", Control::Bohrdatei, SettingKind::Text},
    {"[Form1->Bohrloecher->ItemIndex]", Control::Bohrloecher, SettingKind::ItemIndex},
    {"[Form1->BohrMarke->Text]", Control::BohrMarke, SettingKind::Text},
    {"[Form1->Konturdatei->Text]", Control::Konturdatei, SettingKind::Text},
}};

// Why a window's state cannot be written: the format has no quoting, so a text holding a line
// end or the separator would not read back, and a line has a fixed maximum length.
enum class SettingsRefusal : uint8_t {
  None,
  LineEndOrSeparator,  // the text holds CR, LF or 0x0F
  LineTooLong,         // key, text and line end exceed kMaxSettingLine
};

struct FormattedSettings {
  std::vector<uint8_t> bytes;  // the whole file; empty when refused
  SettingsRefusal refusal = SettingsRefusal::None;
  Control refusedControl = Control::Breite;  // the first control refused, when refused

  bool ok() const { return refusal == SettingsRefusal::None; }
};

// The file for the window's current state, or the first entry (in table order) it cannot carry.
FormattedSettings FormatSettingsFile(const WindowModel& model);

// Position right after `key` at the start of a line, leading bytes that read as signed 8-bit
// values of 32 or less skipped; the first such line wins.
std::optional<std::size_t> FindSettingKey(std::span<const uint8_t> data, std::string_view key);

// The value from `pos` up to the separator; nullopt when a CR, LF or the data's end comes first.
std::optional<std::span<const uint8_t>> ExtractSettingValue(std::span<const uint8_t> data,
                                                            std::size_t pos);

// Leading white space, an optional sign (minus negates modulo 2^32), then decimal digits up to
// the first non-digit; no digits give 0. A magnitude above 4294967295 gives 4294967295 whatever
// the sign, as the C library's unsigned conversion does where unsigned long has 32 bits.
uint32_t SettingNumber(std::span<const uint8_t> value);

// Applies every entry whose key and value are found; values applied before a missing entry
// stay. A file without the Schwelle line was saved before there was a threshold, so it
// empties the threshold: black is pure black, as that file meant. Returns how many entries
// were applied (a repeated key counts each time).
std::size_t ApplySettingsData(WindowModel& model, std::span<const uint8_t> data);

}  // namespace pcb
