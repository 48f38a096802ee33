/*
 * Pins the settings format from both ends: the bytes FormatSettingsFile makes of a WindowModel,
 * and what ApplySettingsData puts back into one. The steps between, finding a key, cutting out its
 * value and reading a number, are tested alone on small tables. Expected windows start from
 * StartedWindow and are compared whole through Snapshot, so a control changed by mistake shows
 * too. Random rounds use fixed seeds, so a failing round comes again on the next run. The last
 * three tests cut saved text short to stand for older files, whose missing settings go back to
 * their start values.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace pcb {
namespace {

using test::Bytes;
using test::Snapshot;

// What a freshly started window saves, key and value of each line, stated independently of
// the table in the code.
constexpr std::string_view kStartLines[] = {
    "[Form1->MinimumPixelE->Text]24",
    "[Form1->SauberMinT->Text]9",
    "[Form1->SauberMinTVor->Text]1",
    "[Form1->MinimumPixelAbstandE->Text]13",
    "[Form1->AnzahlT->Text)1",
    "[Form1->Breite->Text]3.05",
    "[Form1->Hoehe->Text]3.16",
    "[Form1->WeissePixelUebernehmenT->Text]1",
    "[Form1->MinimumWeissT->Text]0",
    "[Form1->BrKorrekturT->Text]1.0",
    "[Form1->HoKorrekturT->Text]1.0",
    "[Form1->LoopAnzahlE->Text]4",
    "[Form1->DotProInch->Text]900",
    "[Form1->Spiegeln->Checked]0",
    "[Form1->NurBMPFile->Checked]1",
    "[Form1->Genausetzen->Checked]0",
    "[Form1->WeissLoeschen->Checked]1",
    "[Form1->Genausetzen->Checked]0",
    "[Form1->HorizontalAus->Checked]0",
    "[Form1->VertikalAus->Checked]0",
    "[Form1->Y_Plus->Checked]0",
    "[Form1->Y_Minus->Checked]0",
    "[Form1->X_Plus->Checked]0",
    "[Form1->X_Minus->Checked]0",
    "[Form1->Glaetten1->Checked]1",
    "[Form1->Glaetten2->Checked]1",
    "[Form1->Glaetten3->Checked]1",
    "[Form1->Glaetten4->Checked]0",
    "[Form1->KreisZu->Checked]1",
    "[Form1->SpitzenTrennen->Checked]1",
    "[Form1->NurModulo8Pixel->Checked]0",
    "[Form1->Dreh90Grad->Checked]1",
    "[Form1->MM_INCH->ItemIndex]1",
    "[Form1->RundungsModusHorizont->ItemIndex]1",
    "[Form1->RundungsModusVertikal->ItemIndex]1",
    "[Form1->PixelSetMode->ItemIndex]1",
    "[Form1->AllePixelGlaetten->ItemIndex]0",
    "[Form1->Schwelle->Text]",
    "[Form1->Bohrdatei->Text]",
    "[Form1->Bohrloecher->ItemIndex]1",
    "[Form1->BohrMarke->Text]0.5",
    "[Form1->Konturdatei->Text]",
};

// The byte 0x0F closes the value and CRLF closes the line, so each line is three bytes longer than
// key and value: "[Form1->Breite->Text]3.05" has 25 bytes and becomes 28.
std::string Line(std::string_view keyAndValue) {
  return std::string(keyAndValue) + "\x0F\r\n";
}

// Gives a fresh model on each call, so a test may change its copy without touching the expected
// one.
WindowModel StartedWindow() {
  WindowModel model;
  PutStartValues(model);
  return model;
}

// Built from the byte range, not from a C string, so a NUL inside a value does not cut the text
// short.
std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Compares the whole file byte for byte, so the order of the lines counts as much as their
// content.
TEST(SettingsFile, StartedWindowSavesTheTableWithStartValues) {
  std::string expected;
  for (const std::string_view line : kStartLines) expected += Line(line);

  const FormattedSettings formatted = FormatSettingsFile(StartedWindow());
  ASSERT_TRUE(formatted.ok());
  // 42 lines with three closing bytes each make 126 bytes; the remaining 1238 are keys and values.
  // A changed start value or key moves this number together with kStartLines.
  EXPECT_EQ(formatted.bytes.size(), 1364u);
  EXPECT_EQ(AsText(formatted.bytes), expected);
  EXPECT_EQ(std::count(formatted.bytes.begin(), formatted.bytes.end(), '\n'), 42);

  // The key of Genausetzen stands in the table twice, at the zero-based places 15 and 17. Dropping
  // one as a duplicate would take a line out of the saved file, so both the places and the count
  // are held here.
  std::size_t genausetzen = 0;
  for (std::size_t i = 0; i < SettingsTable.size(); ++i) {
    if (SettingsTable[i].key == "[Form1->Genausetzen->Checked]") {
      EXPECT_TRUE(i == 15 || i == 17) << i;
      ++genausetzen;
    }
  }
  EXPECT_EQ(genausetzen, 2u);
}

// An empty text still gets its line, with the separator directly after the key. An index is
// written as an unsigned 32-bit number: -1 becomes 2^32 - 1 = 4294967295, and 7 is written as it
// stands. A tick is written as 1.
TEST(SettingsFile, LinesOfEachKind) {
  WindowModel model = StartedWindow();
  model.setText(Control::MinimumPixelE, "");
  model.setItemIndex(Control::MM_INCH, -1);
  model.setItemIndex(Control::PixelSetMode, 7);
  model.setChecked(Control::Spiegeln, true);
  const std::string text = AsText(FormatSettingsFile(model).bytes);
  for (const std::string_view line :
       {"[Form1->MinimumPixelE->Text]\x0F\r\n", "[Form1->MM_INCH->ItemIndex]4294967295\x0F\r\n",
        "[Form1->PixelSetMode->ItemIndex]7\x0F\r\n", "[Form1->Spiegeln->Checked]1\x0F\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// A text holding CR, LF or 0x0F would end its own line or value early when read back, so the
// formatter refuses the window instead of writing it. Other bytes, NUL and those above 0x7F among
// them, pass.
TEST(SettingsFile, TextsTheFormatCannotCarryAreRefused) {
  const std::size_t breiteKey = std::string_view("[Form1->Breite->Text]").size();
  // The limit covers the key, the value and the three closing bytes. With the 21 bytes of the
  // Breite key, the longest value is kMaxSettingLine - 24; one more digit must be refused.
  const std::string longest(kMaxSettingLine - breiteKey - 3, '7');
  struct Case {
    std::string text;
    SettingsRefusal refusal;
  };
  const Case cases[] = {
      {"3.05\r", SettingsRefusal::LineEndOrSeparator},
      {"3\n05", SettingsRefusal::LineEndOrSeparator},
      {std::string("\x0F"), SettingsRefusal::LineEndOrSeparator},
      {longest, SettingsRefusal::None},
      {longest + "7", SettingsRefusal::LineTooLong},
      {std::string("a\0b\x80\xFF\x7F", 6), SettingsRefusal::None},
  };
  for (const Case& c : cases) {
    // A new window for each case keeps a refused text from reaching the next one.
    WindowModel model = StartedWindow();
    model.setText(Control::Breite, c.text);
    const FormattedSettings formatted = FormatSettingsFile(model);
    EXPECT_EQ(formatted.refusal, c.refusal) << c.text.size();
    // A refusal gives no bytes at all, not the lines formatted up to the refused one, so a caller
    // can't write half a file.
    EXPECT_EQ(formatted.bytes.empty(), c.refusal != SettingsRefusal::None);
    if (c.refusal != SettingsRefusal::None) {
      EXPECT_EQ(formatted.refusedControl, Control::Breite);
    }
  }

  // The first control in file order is named, not the first in the window.
  WindowModel model = StartedWindow();
  model.setText(Control::Breite, "\n");
  model.setText(Control::DotProInch, "\n");
  // Set last, yet its line is at place 4, ahead of Breite at 5 and DotProInch at 12. The two kinds
  // of refusal differ, so the result also tells which line was reached first. The text alone fills
  // the limit before its key is added.
  model.setText(Control::AnzahlT, std::string(kMaxSettingLine, '1'));
  const FormattedSettings formatted = FormatSettingsFile(model);
  EXPECT_EQ(formatted.refusal, SettingsRefusal::LineTooLong);
  EXPECT_EQ(formatted.refusedControl, Control::AnzahlT);
}

// The result is the index just past the key, where the value starts: for "[K]1" it is 3, not 0.
std::optional<std::size_t> Find(std::string_view data, std::string_view key) {
  const std::vector<uint8_t> bytes = Bytes(data);  // exact size: ASan sees any read beyond
  return FindSettingKey(bytes, key);
}

// Before a key, bytes are skipped that are at most 32 when read as signed: blanks, control bytes
// and everything from 0x80 up, as that is negative. In "\r\n\r\n\n [K]x" six bytes are skipped and
// three belong to the key, which gives 9. A key behind any other byte on its line doesn't count,
// and the search goes on after the next LF.
TEST(SettingsFile, KeysCountOnlyAtTheStartOfALine) {
  constexpr std::string_view key = "[K]";
  struct Case {
    std::string data;
    std::optional<std::size_t> pos;
  };
  const Case cases[] = {
      {"[K]1", 3},
      {"[K]", 3},
      {"  \t[K]", 6},
      {"\r\n\r\n\n [K]x", 9},
      {std::string("\0\x1F\x80\xFF\xC3\xA4[K]", 9), 9},
      {"\x7F[K]", std::nullopt},  // DEL is not skipped
      {"x[K]", std::nullopt},
      {"x[K]\n[K]", 8},
      {"x\r[K]", std::nullopt},  // a lone CR does not end a line
      {"x\r\n\t[K]", 7},
      {"[k]", std::nullopt},
      {"[K", std::nullopt},
      {"ab\n[K", std::nullopt},
      {"", std::nullopt},
      {" \n\t\r ", std::nullopt},
      {"[K]a\n[K]b", 3},
      {"a\nb\nc", std::nullopt},
      {"[K)\n[K]", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.data, key), c.pos) << c.data;
}

// Plain form of the key search: try every line start in order, skipping from there.
std::optional<std::size_t> FindSettingKeyReference(std::span<const uint8_t> data,
                                                   std::string_view key) {
  // The end of the data is tried as a start too, which covers empty data and a file ending in LF;
  // no key fits there, so the loop simply runs out.
  for (std::size_t start = 0; start <= data.size(); ++start) {
    // Only the beginning of the data or the byte after an LF starts a line, which is why a CR
    // alone opens none.
    if (start > 0 && data[start - 1] != '\n') continue;
    // The skip may run over line ends into later lines. That loses nothing, as it passes only
    // skippable bytes and stops at the first byte that could begin a key.
    std::size_t p = start;
    while (p < data.size() && static_cast<int8_t>(data[p]) <= 32) ++p;
    // The length is checked first, so the view made next never reaches past the data. p is at most
    // data.size(), so the subtraction can't wrap.
    if (data.size() - p >= key.size() &&
        std::string_view(reinterpret_cast<const char*>(data.data()) + p, key.size()) == key) {
      return p + key.size();
    }
  }
  return std::nullopt;
}

// The plain form is slow but easy to check by eye; a faster search has to give the same position,
// or the same lack of one, on each of 3000 mixtures.
TEST(SettingsFile, KeySearchMatchesThePlainFormOnRandomData) {
  std::mt19937 random(7);
  const std::string_view key = "[Form1->Breite->Text]";
  // Pieces that make hits, near misses, line ends and skipped bytes likely.
  const std::string pieces[] = {std::string(key), "[Form1->Breite->Text", "\n", "\r",
                                " ", "\t", "\x80", "\x7F", "x", std::string(1, '\0'), "\x0F"};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data;
    // Zero to eleven pieces, so empty data is drawn as well.
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      // About one piece in four is a single byte of any value, which reaches bytes the list of
      // pieces doesn't name.
      if (random() % 4 == 0) {
        data.push_back(static_cast<uint8_t>(random()));
      } else {
        const std::string& piece = pieces[random() % std::size(pieces)];
        data.insert(data.end(), piece.begin(), piece.end());
      }
    }
    ASSERT_EQ(FindSettingKey(data, key), FindSettingKeyReference(data, key))
        << std::string(data.begin(), data.end());
  }
}

// The value runs from the given position to the next 0x0F, which must come before any CR or LF. A
// separator directly at the position gives an empty value, which is not the same as none: "K\x0F"
// yields "", while "K24" yields nothing. A position at or past the end also yields nothing.
TEST(SettingsFile, ValueEndsAtTheSeparator) {
  struct Case {
    std::string data;
    std::size_t pos;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"K24\x0F\r\n", 1, "24"},
      {"K\x0F", 1, ""},
      {"K24\r\n", 1, std::nullopt},
      {"K24", 1, std::nullopt},
      {"K24\n\x0F", 1, std::nullopt},
      {"K24\r\x0F", 1, std::nullopt},
      {"K", 1, std::nullopt},
      {"K", 2, std::nullopt},
      {std::string("K\0 \x80\x0F", 5), 1, std::string("\0 \x80", 3)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Bytes(c.data);
    const auto value = ExtractSettingValue(bytes, c.pos);
    // Stops the test on a mismatch, so c.value is known to be set where it is read below.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.data;
    if (value) {
      EXPECT_EQ(std::string(value->begin(), value->end()), *c.value);
    }
  }
}

// Leading white space and one sign are taken, then digits up to the first other byte; without
// digits the number is 0. A minus negates modulo 2^32, so "-1" gives 4294967295 and "-4294967295"
// gives 1. Too large a number becomes the largest value whatever its sign, which is why
// "-4294967296" doesn't come out as 0.
TEST(SettingsFile, NumbersOfIndicesAndChecks) {
  struct Case {
    std::string_view text;
    uint32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"", 0},
      {"a", 0},
      {"1abc", 1},
      {"007", 7},
      {"  \t\v\f7", 7},
      {"+3", 3},
      {"-1", 4294967295u},
      {"-0", 0},
      {"4294967295", 4294967295u},
      {"-4294967295", 1},
      {"4294967296", 4294967295u},  // above the range: the largest value
      {"99999999999999999999999999", 4294967295u},
      {"-4294967296", 4294967295u},
      {"+-1", 0},
      {"- 1", 0},
      {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(SettingNumber(Bytes(c.text)), c.value) << c.text;
}

TEST(SettingsFile, SavedStateReadsBackExactly) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    WindowModel saved = StartedWindow();
    // Walks the table rather than a list of controls, so a newly added entry takes part by itself.
    // Genausetzen is drawn twice, and the second draw is the one that is saved.
    for (const SettingEntry& entry : SettingsTable) {
      switch (entry.kind) {
        case SettingKind::Text: {
          std::string text(random() % 12, ' ');
          for (char& c : text) {
            // Drawn again until the byte is none of the three the formatter refuses; otherwise the
            // ok() check below would fail on some rounds.
            do {
              c = static_cast<char>(random());
            } while (c == '\r' || c == '\n' || c == '\x0F');
          }
          saved.setText(entry.control, text);
          break;
        }
        case SettingKind::Checked:
          saved.setChecked(entry.control, random() % 2 == 1);
          break;
        case SettingKind::ItemIndex:
          // Gives -1 to 4. The cast comes before the subtraction so that 0 becomes -1 in signed
          // arithmetic; in the file it passes through 4294967295.
          saved.setItemIndex(entry.control, static_cast<int32_t>(random() % 6) - 1);
          break;
      }
    }
    const FormattedSettings formatted = FormatSettingsFile(saved);
    ASSERT_TRUE(formatted.ok());

    WindowModel loaded = StartedWindow();
    // The count includes both lines of Genausetzen, as it counts table entries and not controls.
    EXPECT_EQ(ApplySettingsData(loaded, formatted.bytes), kSettingCount);
    ASSERT_EQ(Snapshot(loaded), Snapshot(saved)) << round;
  }
}

// Applies `data` to a started window; gives the window and the entries applied.
std::pair<WindowModel, std::size_t> Loaded(std::string_view data) {
  WindowModel model = StartedWindow();
  const std::vector<uint8_t> bytes = Bytes(data);
  const std::size_t applied = ApplySettingsData(model, bytes);
  return {std::move(model), applied};
}

TEST(SettingsFile, StartFileLoadsWithoutChange) {
  const FormattedSettings formatted = FormatSettingsFile(StartedWindow());
  const auto [model, applied] = Loaded(AsText(formatted.bytes));
  // The equal snapshots alone would also hold if the loader had found nothing, so the count is
  // what proves that the lines were read.
  EXPECT_EQ(applied, kSettingCount);
  EXPECT_EQ(Snapshot(model), Snapshot(StartedWindow()));
}

TEST(SettingsFile, LinesWithoutSeparatorApplyNothing) {
  std::string data;
  for (const std::string_view line : kStartLines) data += std::string(line) + "\r\n";
  const auto [model, applied] = Loaded(data);
  // The lines carry the start values, so the window would look the same had they been applied; the
  // zero is what shows that a value without its separator is passed over.
  EXPECT_EQ(applied, 0u);
  EXPECT_EQ(Snapshot(model), Snapshot(StartedWindow()));
}

// Settings absent from the file stay at their start values, and only the one line found is
// counted.
TEST(SettingsFile, OneLineChangesOneControl) {
  const auto [model, applied] = Loaded("[Form1->Breite->Text]12.5\x0F\r\n");
  EXPECT_EQ(applied, 1u);
  WindowModel expected = StartedWindow();
  expected.setText(Control::Breite, "12.5");
  EXPECT_EQ(Snapshot(model), Snapshot(expected));
}

TEST(SettingsFile, LooseLayoutIsAccepted) {
  // Reversed order, indented, blank lines and foreign lines between, LF-only line ends.
  std::string data = "; a note\n\n";
  for (auto it = std::rbegin(kStartLines); it != std::rend(kStartLines); ++it) {
    // Every second line, beginning with the first one written, is indented, so keys are met both
    // at the very start of a line and behind skipped bytes.
    data += (it - std::rbegin(kStartLines)) % 2 == 0 ? " \t" : "";
    data += std::string(*it) + "\x0F\n\r\n\tother text\r\n";
  }
  // Starting from empty instead of from StartedWindow means that a start value such as 3.05 can
  // only have come from the file.
  WindowModel changed;  // everything empty, unticked, nothing selected
  const std::vector<uint8_t> bytes = Bytes(data);
  EXPECT_EQ(ApplySettingsData(changed, bytes), kSettingCount);
  // Text, tick and index are compared for each control whatever its kind, so a value put into the
  // wrong property shows up too.
  for (const SettingEntry& entry : SettingsTable) {
    const WindowModel start = StartedWindow();
    EXPECT_EQ(changed.text(entry.control), start.text(entry.control)) << entry.key;
    EXPECT_EQ(changed.checked(entry.control), start.checked(entry.control)) << entry.key;
    EXPECT_EQ(changed.itemIndex(entry.control), start.itemIndex(entry.control)) << entry.key;
  }
}

// Each case names the number of entries applied and the change it makes to a started window. The
// first line with a key wins over later ones, a nonzero number ticks a box, and a value without
// digits unticks it. The key of AnzahlT ends in a round bracket; spelled with a square one it is
// not found.
TEST(SettingsFile, SpecialLines) {
  struct Case {
    std::string data;
    std::size_t applied;
    void (*expect)(WindowModel&);
  };
  const Case cases[] = {
      {"x [Form1->Breite->Text]9\x0F\r\n", 0, [](WindowModel&) {}},
      {"[Form1->Breite->Text]1\x0F\r\n[Form1->Breite->Text]2\x0F\r\n", 1,
       [](WindowModel& m) { m.setText(Control::Breite, "1"); }},
      {"[Form1->Breite->Text]\x0F\r\n", 1, [](WindowModel& m) { m.setText(Control::Breite, ""); }},
      {"[Form1->AnzahlT->Text)5\x0F\r\n", 1,
       [](WindowModel& m) { m.setText(Control::AnzahlT, "5"); }},
      {"[Form1->AnzahlT->Text]5\x0F\r\n", 0, [](WindowModel&) {}},
      {"[Form1->MM_INCH->ItemIndex]4294967295\x0F\r\n", 1,
       [](WindowModel& m) { m.setItemIndex(Control::MM_INCH, -1); }},
      {"[Form1->MM_INCH->ItemIndex]-1\x0F\r\n", 1,
       [](WindowModel& m) { m.setItemIndex(Control::MM_INCH, -1); }},
      // An index beyond the list is kept as it is; the box then shows no text.
      {"[Form1->PixelSetMode->ItemIndex]9\x0F\r\n", 1,
       [](WindowModel& m) { m.setItemIndex(Control::PixelSetMode, 9); }},
      {"[Form1->AllePixelGlaetten->ItemIndex]1\x0F\r\n", 1,
       [](WindowModel& m) { m.setItemIndex(Control::AllePixelGlaetten, 1); }},
      {"[Form1->Spiegeln->Checked]2\x0F\r\n", 1,
       [](WindowModel& m) { m.setChecked(Control::Spiegeln, true); }},
      {"[Form1->NurBMPFile->Checked]0\x0F\r\n", 1,
       [](WindowModel& m) { m.setChecked(Control::NurBMPFile, false); }},
      {"[Form1->NurBMPFile->Checked]\x0F\r\n", 1,
       [](WindowModel& m) { m.setChecked(Control::NurBMPFile, false); }},
      {"[Form1->NurBMPFile->Checked]j\x0F\r\n", 1,
       [](WindowModel& m) { m.setChecked(Control::NurBMPFile, false); }},
      {"[Form1->NurBMPFile->Checked] 1x\x0F\r\n", 1,
       [](WindowModel& m) { m.setChecked(Control::NurBMPFile, true); }},
      // The repeated key is read from its first line for both entries.
      {"[Form1->Genausetzen->Checked]1\x0F\r\n[Form1->Genausetzen->Checked]0\x0F\r\n", 2,
       [](WindowModel& m) { m.setChecked(Control::Genausetzen, true); }},
      // A value must end on its own line.
      {"[Form1->Breite->Text]9\r\n\x0F\r\n", 0, [](WindowModel&) {}},
      {"[Form1->Breite->Text]9", 0, [](WindowModel&) {}},
      // Texts keep every byte, NUL and bytes above 0x7F included; skipped bytes before a key.
      {std::string("\0\x80[Form1->Breite->Text]\0\xC3\xA4 \x0F", 28), 1,
       [](WindowModel& m) { m.setText(Control::Breite, std::string("\0\xC3\xA4 ", 4)); }},
  };
  for (const Case& c : cases) {
    const auto [model, applied] = Loaded(c.data);
    WindowModel expected = StartedWindow();
    // Turns the started window into the expected one; cases that apply nothing leave it as it is.
    c.expect(expected);
    EXPECT_EQ(applied, c.applied) << c.data;
    EXPECT_EQ(Snapshot(model), Snapshot(expected)) << c.data;
  }
}

// Beyond the long value, the point is that the loader comes back at all, with no more entries than
// the table has. Which of the damaged lines it still accepts is left open.
TEST(SettingsFile, LoaderCopesWithAnyBytes) {
  EXPECT_EQ(Loaded("").second, 0u);

  // A value far longer than any line the saver writes is still taken whole.
  const std::string huge(30000, 'h');
  const auto [model, applied] = Loaded("[Form1->Hoehe->Text]" + huge + "\x0F");
  EXPECT_EQ(applied, 1u);
  EXPECT_EQ(model.text(Control::Hoehe), huge);

  std::mt19937 random(3);
  const std::vector<uint8_t> start = FormatSettingsFile(StartedWindow()).bytes;
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> data;
    if (round % 2 == 0) {
      // Zero to 2999 bytes of pure noise, where a key is very unlikely; the other rounds supply
      // data with real keys.
      data.resize(random() % 3000);
      for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    } else {
      // A real file cut at a random place, with some bytes changed.
      data.assign(start.begin(), start.begin() + random() % start.size());
      // Changes up to five bytes, as a place may be drawn twice. The cut can leave nothing, and
      // the check for empty keeps the remainder from dividing by zero.
      for (int i = 0; i < 5 && !data.empty(); ++i) {
        data[random() % data.size()] = static_cast<uint8_t>(random());
      }
    }
    WindowModel target = StartedWindow();
    EXPECT_LE(ApplySettingsData(target, data), kSettingCount);
  }
}

// Guards the order of the file: a setting added later goes behind the old ones, so the old part of
// the text stays byte for byte the same.
TEST(SettingsFile, TheThresholdComesAfterTheOldLinesAndOldFilesMeanPureBlack) {
  WindowModel saved = StartedWindow();
  saved.setText(Control::Schwelle, "128");
  const std::vector<uint8_t> file = FormatSettingsFile(saved).bytes;
  const std::string text = AsText(file);
  EXPECT_NE(text.find(Line("[Form1->Schwelle->Text]128") + Line("[Form1->Bohrdatei->Text]")), std::string::npos)
      << text;
  // The first 37 lines are what a file saved before the threshold holds.
  std::string old;
  // 42 lines less the last five, which are Schwelle, the three drill lines and Konturdatei, leave
  // the places 0 to 36.
  for (std::size_t i = 0; i + 5 < std::size(kStartLines); ++i) old += Line(kStartLines[i]);
  EXPECT_TRUE(text.starts_with(old));

  WindowModel loaded = StartedWindow();
  EXPECT_EQ(ApplySettingsData(loaded, file), kSettingCount);
  EXPECT_EQ(loaded.text(Control::Schwelle), "128");
  // An old file loaded into a window with a threshold set: the threshold goes, as the file
  // knew none; every other value is the file's.
  EXPECT_EQ(ApplySettingsData(loaded, std::vector<uint8_t>(old.begin(), old.end())),
            kSettingCount - 5);
  // The load before had put "128" here, so the empty text shows that a missing line resets its
  // setting instead of leaving it alone. Such a reset is not counted: of 42 entries, 37 are
  // applied.
  EXPECT_EQ(loaded.text(Control::Schwelle), "");
  EXPECT_EQ(Snapshot(loaded), Snapshot(StartedWindow()));
}

TEST(SettingsFile, TheDrillLinesComeLastAndFilesSavedBeforeLoadUnchanged) {
  WindowModel saved = StartedWindow();
  saved.setText(Control::Bohrdatei, "/boards/board.drl");
  saved.setItemIndex(Control::Bohrloecher, 2);
  saved.setText(Control::BohrMarke, "0.6");
  saved.setText(Control::Schwelle, "90");
  const std::vector<uint8_t> file = FormatSettingsFile(saved).bytes;
  const std::string text = AsText(file);
  EXPECT_NE(text.find(Line("[Form1->Schwelle->Text]90") + Line("[Form1->Bohrdatei->Text]/boards/board.drl") +
                      Line("[Form1->Bohrloecher->ItemIndex]2") + Line("[Form1->BohrMarke->Text]0.6")),
            std::string::npos)
      << text;
  WindowModel loaded = StartedWindow();
  EXPECT_EQ(ApplySettingsData(loaded, file), kSettingCount);
  EXPECT_EQ(Snapshot(loaded), Snapshot(saved));
  // A file of the lines before them: every value as before, the drill settings as they start.
  const std::size_t drillLines = text.find("[Form1->Bohrdatei->Text]");
  // Without a match, substr would get npos as its length and return the whole text, and the
  // shortened file would be no shorter.
  ASSERT_NE(drillLines, std::string::npos);
  const std::string before = text.substr(0, drillLines);
  EXPECT_EQ(ApplySettingsData(loaded, std::vector<uint8_t>(before.begin(), before.end())), kSettingCount - 4);
  // Copied from saved and not from a started window, because the threshold of 90 lies in the part
  // that is kept and has to survive.
  WindowModel expected = saved;
  expected.setText(Control::Bohrdatei, "");
  expected.setItemIndex(Control::Bohrloecher, 1);
  expected.setText(Control::BohrMarke, "0.5");
  // Already empty in saved; set here so that all four entries missing from the shortened text are
  // stated.
  expected.setText(Control::Konturdatei, "");
  EXPECT_EQ(Snapshot(loaded), Snapshot(expected));
}

TEST(SettingsFile, TheOutlineLineComesAfterTheDrillLinesAndFilesWithoutItLoad) {
  WindowModel saved = StartedWindow();
  saved.setText(Control::Bohrdatei, "/boards/board.drl");
  saved.setText(Control::Konturdatei, "/boards/board-Edge_Cuts.gbr");
  const std::vector<uint8_t> file = FormatSettingsFile(saved).bytes;
  const std::string text = AsText(file);
  // Matching the end of the text pins Konturdatei as the last line, with the mark's unchanged
  // start value of 0.5 directly before it.
  EXPECT_TRUE(text.ends_with(Line("[Form1->BohrMarke->Text]0.5") +
                             Line("[Form1->Konturdatei->Text]/boards/board-Edge_Cuts.gbr")))
      << text;
  WindowModel loaded = StartedWindow();
  EXPECT_EQ(ApplySettingsData(loaded, file), kSettingCount);
  EXPECT_EQ(Snapshot(loaded), Snapshot(saved));
  // A file with the drill lines but saved before the outline: the drill file stays, the
  // outline is as it starts.
  const std::size_t outlineLine = text.find("[Form1->Konturdatei->Text]");
  ASSERT_NE(outlineLine, std::string::npos);
  const std::string before = text.substr(0, outlineLine);
  // Only the last line is cut off, so 41 of the 42 entries are applied and the drill lines are
  // among them.
  EXPECT_EQ(ApplySettingsData(loaded, std::vector<uint8_t>(before.begin(), before.end())), kSettingCount - 1);
  EXPECT_EQ(loaded.text(Control::Bohrdatei), "/boards/board.drl");
  EXPECT_EQ(loaded.text(Control::Konturdatei), "");
}

}  // namespace
}  // namespace pcb
