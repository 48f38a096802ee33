/*
 * Drives SaveParameterClick and LoadParameterClick through a Session with a scripted user, then
 * checks the returned outcome, the texts in Meldung1 and Meldung2, and the files left in a scratch
 * folder. A test sets the user's answers before the click; a dialog without an answer counts as
 * cancelled. Model and message texts persist from click to click, so tests that loop over cases
 * call PutStartValues before each one. SavedFileLoadsBack joins both commands by saving a changed
 * model, resetting it and loading it again.
 */
#include <gtest/gtest.h>

#include <random>

#include <filesystem>
#include <string>
#include <vector>

#include "job/settings_commands.h"
#include "job/print_system.h"
#include "settings/settings_file.h"
#include "settings_test_support.h"
#include "session_harness.h"

namespace pcb {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::Snapshot;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

class SettingsCommands : public ::testing::Test {
 protected:
  SettingsCommands() {
    PutStartValues(model);
    // The overwrite question is answered yes unless a test changes this, so only
    // OverwriteQuestionDecides meets a refusal.
    user.answerYes = true;
  }

  std::string meldung1() const { return model.text(Control::Meldung1); }
  std::string meldung2() const { return model.text(Control::Meldung2); }
  // Formats a fresh model, so the expected bytes do not depend on what a test or a click has done
  // to the fixture's own model.
  std::vector<uint8_t> startFile() const {
    WindowModel start;
    PutStartValues(start);
    return FormatSettingsFile(start).bytes;
  }

  WindowModel model;
  test::ScriptedUi user;
  NoPrintSystem printers;
  // Must stay below model, user and printers: members are initialised in declaration order, and
  // the session is built from those three. The one scripted user fills three of its places.
  Session session{{model, user, user, user, printers}, {}, false};
  test::ScratchFolder folder;
};

TEST_F(SettingsCommands, SaveAfterStartWritesTheWholeTable) {
  const std::string path = folder.file("konfig.TXT");
  user.saveAnswer = path;
  EXPECT_EQ(SaveParameterClick(session), SettingsOutcome::Saved);

  ASSERT_EQ(user.saveSetups.size(), 1u);
  EXPECT_EQ(user.saveSetups[0].fileName, "*.TXT");
  EXPECT_EQ(user.saveSetups[0].defaultExtension, "TXT");
  EXPECT_EQ(user.saveSetups[0].title, "Konfiguration in Datei abspeichern");
  EXPECT_EQ(user.pumpsBeforeDialog, std::vector<int>{1});
  EXPECT_TRUE(user.questions.empty()) << "a new file needs no question";

  const std::vector<uint8_t> written = ReadFileBytes(path);
  // The fixed size catches a format change that the next comparison would miss, since both of its
  // sides could change together.
  EXPECT_EQ(written.size(), 1364u);
  EXPECT_EQ(written, startFile());
  EXPECT_EQ(meldung2(), "Konfiguration wurde  abgespeichert in " + path);
  EXPECT_EQ(meldung1(), "");
  // The folder holds the target and nothing else, so no helper file may remain after a save.
  EXPECT_EQ(folder.entries(), Names{"konfig.TXT"});
}

TEST_F(SettingsCommands, SaveCancelledWritesNothing) {
  EXPECT_EQ(SaveParameterClick(session), SettingsOutcome::Cancelled);
  EXPECT_EQ(meldung2(), "Konfiguration wurde nicht abgespeichert");
  EXPECT_EQ(folder.entries(), Names{});
}

TEST_F(SettingsCommands, OverwriteQuestionDecides) {
  const std::string path = folder.file("alt.txt");
  // Longer than the 1364 bytes of a saved start state, so a save that wrote over the file without
  // shortening it would leave a tail of 'o' bytes.
  const std::vector<uint8_t> old(5000, 'o');
  WriteFileBytes(path, old);
  user.saveAnswer = path;

  user.answerYes = false;
  // Answering no gives the same outcome and message as cancelling the dialog, and the old bytes
  // stay.
  EXPECT_EQ(SaveParameterClick(session), SettingsOutcome::Cancelled);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.questions[0].first, "Soll das File überschrieben werden...");
  EXPECT_EQ(user.questions[0].second, "Das File existiert schon!");
  EXPECT_EQ(meldung2(), "Konfiguration wurde nicht abgespeichert");
  EXPECT_EQ(ReadFileBytes(path), old);

  user.answerYes = true;
  SaveParameterClick(session);
  EXPECT_EQ(ReadFileBytes(path), startFile()) << "the longer old file is gone whole";
  EXPECT_EQ(meldung2(), "Konfiguration wurde  abgespeichert in " + path);
  EXPECT_EQ(folder.entries(), Names{"alt.txt"});
}

TEST_F(SettingsCommands, FileThatCannotBeCreated) {
  // The subfolder "fehlt" is never made, so the target cannot be created. This failure is shown in
  // Meldung1, with the path and the text joined without a space, and Meldung2 stays empty.
  const std::string path = folder.file("fehlt/konfig.txt");
  user.saveAnswer = path;
  EXPECT_EQ(SaveParameterClick(session), SettingsOutcome::Failed);
  EXPECT_EQ(meldung1(), path + "kann nicht geöffnet werden");
  EXPECT_EQ(meldung2(), "");
  EXPECT_EQ(folder.entries(), Names{});
}

TEST_F(SettingsCommands, ShortWriteKeepsTheOldFile) {
  const std::string path = folder.file("konfig.txt");
  const std::vector<uint8_t> old(2000, 'o');
  WriteFileBytes(path, old);
  user.saveAnswer = path;
  {
    // 500 bytes is less than the 1364 the save needs, so the write breaks off part way. The inner
    // block confines the limit to the click. Afterwards the old file must be intact and no partial
    // file may be left beside it.
    test::FileSizeLimit limit(500);
    EXPECT_EQ(SaveParameterClick(session), SettingsOutcome::Failed);
  }
  EXPECT_EQ(meldung1(), "Konfiguration wurde nicht abgespeichert - Ziel zerstört??");
  EXPECT_EQ(meldung2(), "");
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(folder.entries(), Names{"konfig.txt"});
}

TEST_F(SettingsCommands, TextTheFileCannotCarryIsRefusedBeforeTheDialog) {
  const std::string path = folder.file("konfig.txt");
  WriteFileBytes(path, Bytes("old"));
  user.saveAnswer = path;
  struct Case {
    Control control;
    std::string text;
    std::string message;
  };
  // 0x0F closes a value in the file, as the loading tests show, so a text holding it or a line end
  // could not be read back as it was. The third case is refused for its length alone, 20000
  // characters.
  const Case cases[] = {
      {Control::Breite, "3.05\r\n",
       "Konfiguration wurde nicht abgespeichert - Text von Breite enthält Zeilenende oder "
       "Trennzeichen"},
      {Control::DotProInch, "9\x0F",
       "Konfiguration wurde nicht abgespeichert - Text von DotProInch enthält Zeilenende oder "
       "Trennzeichen"},
      {Control::MinimumWeissT, std::string(20000, '0'),
       "Konfiguration wurde nicht abgespeichert - Text von MinimumWeissT ist zu lang"},
  };
  for (const Case& c : cases) {
    // Puts the previous case's bad text back to its start value; otherwise that field could be
    // reported again in place of the current one.
    PutStartValues(model);
    model.setText(c.control, c.text);
    SaveParameterClick(session);
    EXPECT_EQ(meldung2(), c.message);
  }
  // Checked once after the loop: none of the three refusals may have opened the save dialog.
  EXPECT_TRUE(user.saveSetups.empty());
  EXPECT_EQ(ReadFileBytes(path), Bytes("old"));
}

TEST_F(SettingsCommands, LoadDialogAndItsCancel) {
  EXPECT_EQ(LoadParameterClick(session), SettingsOutcome::Cancelled);
  ASSERT_EQ(user.openSetups.size(), 1u);
  EXPECT_EQ(user.openSetups[0].fileName, "*.txt");
  EXPECT_EQ(user.openSetups[0].defaultExtension, "");
  EXPECT_EQ(user.openSetups[0].title, "Datei öffnen");
  EXPECT_EQ(user.pumpsBeforeDialog, std::vector<int>{1});
  EXPECT_EQ(meldung2(), "Keine Konfig Datei wurde eingelesen");
}

TEST_F(SettingsCommands, SavedFileLoadsBack) {
  const std::string path = folder.file("rund.txt");
  model.setText(Control::Breite, "2,5 \xC3\xA4");
  model.setText(Control::LoopAnzahlE, "");
  model.setChecked(Control::Spiegeln, true);
  // An index of -1 means that no entry is chosen; like the empty text and the non-ASCII letter
  // above, it has to survive the round trip.
  model.setItemIndex(Control::MM_INCH, -1);
  model.setItemIndex(Control::PixelSetMode, 2);
  user.saveAnswer = path;
  SaveParameterClick(session);
  // Taken after the save, so it already holds the save message in Meldung2.
  const auto saved = Snapshot(model);

  PutStartValues(model);
  model.setChecked(Control::Invers, true);  // not in the file: stays
  user.openAnswer = path;
  LoadParameterClick(session);
  EXPECT_EQ(meldung2(), "Konfiguration " + path + "wurde  geladen ");

  auto expected = saved;
  // These two may differ from the saved state: Invers keeps the value set after the reset, and
  // Meldung2 now shows the load message. Copying their current values leaves every other control
  // to be compared strictly.
  for (const Control c : {Control::Invers, Control::Meldung2}) {
    expected[static_cast<std::size_t>(c)] = Snapshot(model)[static_cast<std::size_t>(c)];
  }
  EXPECT_EQ(Snapshot(model), expected);
  EXPECT_TRUE(model.checked(Control::Invers));
  EXPECT_EQ(model.text(Control::Breite), "2,5 \xC3\xA4");
  EXPECT_EQ(model.itemIndex(Control::MM_INCH), -1);
}

TEST_F(SettingsCommands, LoadMessages) {
  // A folder in place of a file must give the same message as a missing file.
  std::filesystem::create_directory(folder.file("ordner"));
  WriteFileBytes(folder.file("leer.txt"), {});
  // The value lacks its closing 0x0F, so the line does not count as an entry.
  WriteFileBytes(folder.file("ohne.txt"), Bytes("[Form1->Breite->Text]9\r\n"));
  // A blank line and spaces before the bracket do not stop the entry from being found.
  WriteFileBytes(folder.file("breite.txt"), Bytes("\r\n  [Form1->Breite->Text]9\x0F\r\n"));
  struct Case {
    std::string name;
    std::string message;
    SettingsOutcome outcome;
  };
  const Case cases[] = {
      {"fehlt.txt", "Konfig Datei kann nicht geöffnet werden", SettingsOutcome::Failed},
      {"ordner", "Konfig Datei kann nicht geöffnet werden", SettingsOutcome::Failed},
      {"leer.txt", "Keine Konfig  Daten im File", SettingsOutcome::Failed},
      {"ohne.txt", "Keine Daten für die Konfiguration gefunden", SettingsOutcome::NoEntries},
      {"breite.txt", "Konfiguration " + folder.file("breite.txt") + "wurde  geladen ",
       SettingsOutcome::Loaded},
  };
  for (const Case& c : cases) {
    PutStartValues(model);
    const auto before = Snapshot(model);
    user.openAnswer = folder.file(c.name);
    EXPECT_EQ(LoadParameterClick(session), c.outcome) << c.name;
    EXPECT_EQ(meldung2(), c.message) << c.name;
    EXPECT_EQ(meldung1(), "");

    auto expected = before;
    // Comparing the whole model shows that a failed load changes nothing but the message, and that
    // the good file changes only Breite besides.
    expected[static_cast<std::size_t>(Control::Meldung2)].text = c.message;
    if (c.name == "breite.txt") expected[static_cast<std::size_t>(Control::Breite)].text = "9";
    EXPECT_EQ(Snapshot(model), expected) << c.name;
  }
}

TEST_F(SettingsCommands, LargeFilesAndNulBytesLoadWithoutHarm) {
  // 100 MB of noise before the one line that counts: read whole, searched line by line.
  std::vector<uint8_t> data(100u << 20);
  std::mt19937 random(11);
  // One random byte in every 4096; the rest stay zero, so the search also has to get past long
  // runs of NUL bytes.
  for (std::size_t i = 0; i < data.size(); i += 4096) data[i] = static_cast<uint8_t>(random());
  // The leading line break ends the noise, so that the entry starts a line of its own.
  const std::vector<uint8_t> line = Bytes("\n[Form1->Breite->Text]7\x0F\r\n");
  data.insert(data.end(), line.begin(), line.end());
  WriteFileBytes(folder.file("gross.txt"), data);
  PutStartValues(model);
  user.openAnswer = folder.file("gross.txt");
  LoadParameterClick(session);
  EXPECT_EQ(model.text(Control::Breite), "7");
  EXPECT_EQ(meldung2(), "Konfiguration " + folder.file("gross.txt") + "wurde  geladen ");

  // A value holding NUL bytes is taken byte for byte.
  const std::string value("3\0" "1\0", 4);
  // The value is the four bytes '3', NUL, '1', NUL. Its length is passed explicitly because a
  // plain literal would end at the first NUL, and the literal is split because "\01" would be read
  // as a single escape.
  WriteFileBytes(folder.file("nul.txt"), Bytes("[Form1->Hoehe->Text]" + value + "\x0F\r\n"));
  user.openAnswer = folder.file("nul.txt");
  LoadParameterClick(session);
  EXPECT_EQ(model.text(Control::Hoehe), value);
}

}  // namespace
}  // namespace pcb
