// What the window marks in a field: only texts that are read otherwise than they read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "form/field_hints.h"

namespace pcb {
namespace {

TEST(FieldHints, OnlyTextsReadOtherwiseAreMarked) {
  struct Case {
    Control control;
    std::string text;
    std::optional<std::string> note;  // none: no mark
  };
  const Case cases[] = {
      {Control::Breite, "4.555", std::nullopt},
      {Control::Breite, "4,555", "nur \"4\" gelesen: 4"},
      {Control::Breite, "", "leer: gelesen als 0"},
      {Control::DotProInch, "0", "0 wird als 300 gelesen"},
      {Control::LoopAnzahlE, "256", "nur die unteren 8 Bit zählen: gelesen als 0"},
      {Control::Schwelle, "", std::nullopt},
      // A file name is no number, and the mark's diameter takes a point or a comma.
      {Control::Bohrdatei, "", std::nullopt},
      {Control::Bohrdatei, "/boards/board.drl", std::nullopt},
      {Control::Konturdatei, "/boards/board-Edge_Cuts.gbr", std::nullopt},
      {Control::BohrMarke, "0.5", std::nullopt},
      {Control::BohrMarke, "0,5", std::nullopt},
      {Control::BohrMarke, "0.5mm", "nur \"0.5\" gelesen: 0.5"},
      {Control::BohrMarke, "", "kein Durchmesser: die Löcher bleiben wie gebohrt"},
      {Control::BohrMarke, "0", "kein Durchmesser: die Löcher bleiben wie gebohrt"},
  };
  for (const Case& c : cases) {
    const std::optional<FieldHint> hint = HintFor(c.control, c.text);
    ASSERT_EQ(hint.has_value(), c.note.has_value()) << c.text << (hint ? ": " + hint->note : "");
    if (hint) {
      EXPECT_EQ(hint->note, *c.note) << c.text;
    }
  }
}

}  // namespace
}  // namespace pcb
