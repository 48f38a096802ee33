// Which arguments open the window, with which settings file and which board.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job/window_start.h"

namespace pcb {
namespace {

bool Command(const std::string& word) { return word == "convert" || word == "check"; }

TEST(WindowStart, SettingsAndBoardOpenTogether) {
  struct Case {
    std::vector<std::string> args;
    bool window;
    std::optional<std::string> settings;
    std::optional<std::string> source;
  };
  const Case cases[] = {
      {{}, true, std::nullopt, std::nullopt},
      {{"board.bmp"}, true, std::nullopt, "board.bmp"},
      {{"--settings", "drucker.ini"}, true, "drucker.ini", std::nullopt},
      {{"--settings", "drucker.ini", "board.bmp"}, true, "drucker.ini", "board.bmp"},
      {{"--settings", "einstellungen", "platinen/board.bmp"}, true, "einstellungen",
       "platinen/board.bmp"},
      // As the desktop passes them, in any order.
      {{"board.png", "drucker.INI"}, true, "drucker.INI", "board.png"},
      {{"drucker.txt", "board.bmp"}, true, "drucker.txt", "board.bmp"},
      {{"a.bmp", "b.bmp"}, false, std::nullopt, std::nullopt},
      {{"--settings", "a.ini", "b.ini", "board.bmp"}, false, std::nullopt, std::nullopt},
      {{"convert"}, false, std::nullopt, std::nullopt},
      {{"--settings", "a.ini", "convert"}, false, std::nullopt, std::nullopt},
      {{"konvert"}, false, std::nullopt, std::nullopt},  // a mistyped command
      {{"--help"}, false, std::nullopt, std::nullopt},
      {{"--settings"}, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<WindowStart> start = WindowStartOf(c.args, Command);
    const std::string what = c.args.empty() ? "(nichts)" : c.args.front();
    ASSERT_EQ(start.has_value(), c.window) << what;
    if (!start) continue;
    EXPECT_EQ(start->settingsFile, c.settings) << what;
    EXPECT_EQ(start->source, c.source) << what;
  }
}

}  // namespace
}  // namespace pcb
