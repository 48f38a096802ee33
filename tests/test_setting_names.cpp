// The names --set takes, as `--list-settings` shows them and as a mistyped one is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_runner.h"
#include "form/setting_names.h"

namespace pcb {
namespace {

TEST(SettingNames, TheListHasEverySettingWithItsStartValueAndLabel) {
  const std::string list = SettingsListText();
  std::vector<std::string> lines;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t settings = 0;
  for (const ControlInfo& info : ControlTable()) {
    if (!IsSetting(info.id)) {
      // A control that is not a setting must not be offered, so its name followed by "=" may not
      // occur anywhere in the list.
      EXPECT_EQ(list.find(std::string(info.name) + "="), std::string::npos) << info.name;
      continue;
    }
    ++settings;
    const std::string start = StartAssignment(info.id);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // The added space makes the whole value match; without it "Dreh90Grad=1" would also accept a
      // line starting "Dreh90Grad=10".
      return l.starts_with(start + " ");
    });
    ASSERT_NE(line, lines.end()) << start;
    // An empty label would be found in any line, so the search below would prove nothing.
    EXPECT_FALSE(WindowLabelOf(info.id).empty()) << info.name;
    EXPECT_NE(line->find(WindowLabelOf(info.id)), std::string::npos) << *line;
    EXPECT_NE(line->find(ValueKindOf(info.id)), std::string::npos) << *line;
  }
  EXPECT_EQ(lines.size(), settings + 1);  // and the heading
  EXPECT_EQ(StartAssignment(Control::Schwelle), "Schwelle=");
  EXPECT_EQ(StartAssignment(Control::Dreh90Grad), "Dreh90Grad=1");
  EXPECT_EQ(StartAssignment(Control::MM_INCH), "MM_INCH=1");
  EXPECT_EQ(ValueKindOf(Control::MM_INCH), "Eintrag 0 MM, 1 INCH");
}

TEST(SettingNames, AMistypedNameFindsTheNearest) {
  struct Case {
    std::string_view typed;
    std::vector<std::string_view> nearest;
  };
  // The cases cover a missing last letter, wrong capitals, a part shared by two names, a cut-off
  // name and a word close to none.
  for (const Case& c : {Case{"Breit", {"Breite"}}, Case{"hoehe", {"Hoehe"}},
                        Case{"korrektur", {"BrKorrekturT", "HoKorrekturT"}},
                        Case{"Dreh90", {"Dreh90Grad"}}, Case{"xyzzyabc", {}}}) {
    const std::vector<std::string_view> found = NearestSettingNames(c.typed);
    // More names than listed may come back; only the leading ones and their order are fixed.
    ASSERT_GE(found.size(), c.nearest.size()) << c.typed;
    for (std::size_t i = 0; i < c.nearest.size(); ++i) EXPECT_EQ(found[i], c.nearest[i]) << c.typed;
    if (c.nearest.empty()) {
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(found.empty()) << c.typed << ": " << found.front();
    }
  }
}

TEST(SettingNames, TheProgramListsThemAndAnswersAnUnknownName) {
  test::ScratchFolder dir;
  const test::CommandResult list = test::RunPcbprint({"--list-settings"}, dir);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, SettingsListText());
  EXPECT_EQ(list.err, "");
  const test::CommandResult help = test::RunPcbprint({"--help"}, dir);
  EXPECT_NE(help.out.find("pcbprint --list-settings"), std::string::npos);
  const test::CommandResult typo =
      test::RunPcbprint({"convert", dir.file("a.bmp"), dir.file("b.bmp"), "--set", "Breit=3"}, dir);
  // The test never creates a.bmp, yet the exact error text names only the unknown field, so the
  // setting name is reported rather than the absent input.
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(typo.err,
            "pcbprint: unbekanntes Feld Breit\nAufruf und Optionen: pcbprint --help\n"
            "Hinweis: ähnliche Namen: Breite; alle Namen: pcbprint --list-settings\n");
}

}  // namespace
}  // namespace pcb
