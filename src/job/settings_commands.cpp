/*
 * Saves the window's settings to a file and loads them back, telling the result of each run as a
 * status text and an outcome. Saving forms the bytes, asks for a name, asks again before replacing
 * a file, and makes the commit its last step. Loading asks for a name, reads the file whole and
 * applies its entries to the window. Messages go to Meldung2, except that a failure to open or
 * write the target goes to Meldung1.
 */
#include "job/settings_commands.h"

#include <new>
#include <optional>
#include <string>

#include "io/whole_file.h"
#include "io/replacing_file.h"
#include "job/status_texts.h"
#include "settings/settings_file.h"

namespace pcb {
namespace {

constexpr std::string_view kNotSaved = "Konfiguration wurde nicht abgespeichert";

// Names the control whose text stopped the save, so that the user can find it. Any refusal other
// than LineTooLong gets the wording about line ends and separators, so a new SettingsRefusal value
// needs a branch of its own here.
std::string RefusalMessage(const FormattedSettings& formatted) {
  std::string message(kNotSaved);
  message += " - Text von ";
  message += InfoOf(formatted.refusedControl).name;
  message += formatted.refusal == SettingsRefusal::LineTooLong
                 ? " ist zu lang"
                 : " enthält Zeilenende oder Trennzeichen";
  return message;
}

// Nothing means that the read succeeded. The views point to string literals and stay valid after
// the return.
std::optional<std::string_view> ReadFailureMessage(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return std::nullopt;
    case ReadStatus::OpenFailed:
      return "Konfig Datei kann nicht geöffnet werden";
    case ReadStatus::NoMemory:
      return "Zu wenig HeapSpeicher für Konfigdaten";
    case ReadStatus::ReadFailed:
      return "Fehler beim Konfigdatei Lesen";
  }
  // Reached only with a value outside the enumerators; without a default label the compiler can
  // still warn when a new one is not handled.
  return "Fehler beim Konfigdatei Lesen";
}

}  // namespace

SettingsOutcome SaveParameterClick(Session& session) {
  // The whole file is formed first: a text the format cannot carry stops the save before the
  // user is asked for a name, and nothing on disk changes.
  FormattedSettings formatted;
  try {
    formatted = FormatSettingsFile(session.window());
  } catch (const std::bad_alloc&) {
    session.showStatus(Control::Meldung2, "Zu wenig HeapSpeicher");
    return SettingsOutcome::Failed;
  }
  if (!formatted.ok()) {
    session.showStatus(Control::Meldung2, RefusalMessage(formatted));
    return SettingsOutcome::Failed;
  }

  session.ui.pump.processPendingMessages();
  const std::optional<std::string> path = session.ui.dialogs.runSaveDialog(
      {.fileName = "*.TXT", .defaultExtension = "TXT",
       .title = "Konfiguration in Datei abspeichern"});
  if (!path) {
    session.showStatus(Control::Meldung2, kNotSaved);
    return SettingsOutcome::Cancelled;
  }
  if (FileExists(*path) &&
      !session.ui.question.askYesNo(kReplaceQuestion, kReplaceCaption)) {
    session.showStatus(Control::Meldung2, kNotSaved);
    return SettingsOutcome::Cancelled;
  }

  std::optional<ReplacingFile> file = ReplacingFile::open(*path);
  if (!file) {
    session.showStatus(Control::Meldung1, *path + "kann nicht geöffnet werden");
    return SettingsOutcome::Failed;
  }
  // A short write or a failed commit leaves the old file as it was and no partial file.
  if (file->write(formatted.bytes) != formatted.bytes.size() || !file->commit()) {
    session.showStatus(Control::Meldung1,
                       "Konfiguration wurde nicht abgespeichert - Ziel zerstört??");
    return SettingsOutcome::Failed;
  }
  session.showStatus(Control::Meldung2, "Konfiguration wurde  abgespeichert in " + *path);
  return SettingsOutcome::Saved;
}

// Every outcome is told in Meldung2, which SettingsFromFile relies on when it passes the text to
// its caller.
SettingsOutcome LoadParameterClick(Session& session) {
  session.ui.pump.processPendingMessages();
  const std::optional<std::string> path = session.ui.dialogs.runOpenDialog(
      {.fileName = "*.txt", .defaultExtension = "", .title = "Datei öffnen"});
  if (!path) {
    session.showStatus(Control::Meldung2, "Keine Konfig Datei wurde eingelesen");
    return SettingsOutcome::Cancelled;
  }

  const WholeFile file = ReadWholeFile(*path);
  if (const auto failure = ReadFailureMessage(file.status)) {
    session.showStatus(Control::Meldung2, *failure);
    return SettingsOutcome::Failed;
  }
  // An empty file reads without error, so it needs its own test; a file with bytes but no usable
  // entry ends in NoEntries below.
  if (file.bytes.empty()) {
    session.showStatus(Control::Meldung2, "Keine Konfig  Daten im File");
    return SettingsOutcome::Failed;
  }

  // One applied entry is enough for Loaded.
  if (ApplySettingsData(session.window(), file.bytes) > 0) {
    session.showStatus(Control::Meldung2, "Konfiguration " + *path + "wurde  geladen ");
    return SettingsOutcome::Loaded;
  }
  session.showStatus(Control::Meldung2, "Keine Daten für die Konfiguration gefunden");
  return SettingsOutcome::NoEntries;
}

}  // namespace pcb
