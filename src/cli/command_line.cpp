#include "cli/command_line.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "form/number_text.h"
#include "job/print_command.h"
#include "job/session.h"
#include "job/settings_commands.h"
#include "job/size_from_file.h"
#include "job/user_interface.h"
#include "form/window_model.h"

namespace pcb {
namespace {

constexpr std::string_view kUsage =
    "Aufruf:\n"
    "  pcbprint                     öffnet das Programmfenster\n"
    "  pcbprint convert EINGABE AUSGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                   [--threshold N] [--size-from-file] [--yes] [--save-settings DATEI]\n"
    "  pcbprint print EINGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                 [--threshold N] [--size-from-file] [--printer NAME] [--pdf DATEI]\n"
    "  pcbprint --help\n"
    "\n"
    "convert wandelt die Bilddatei EINGABE mit den Einstellungen des Fensters in eine\n"
    "1-Bit-BMP-Datei AUSGABE der eingestellten Größe um, wie der Knopf BMPDrucken mit\n"
    "\"In BMP File\". print druckt das Ergebnis stattdessen in exakter Größe: auf dem\n"
    "Standarddrucker, auf der Druckerwarteschlange NAME (--printer) oder als PDF-Datei auf\n"
    "einer A4-Seite (--pdf).\n"
    "\n"
    "Die Einstellungen beginnen mit den Startwerten des Fensters.\n"
    "  --settings DATEI       lädt eine mit DatenSave gespeicherte Einstellungsdatei\n"
    "  --set NAME=WERT        setzt ein Feld nach seinem Namen, der Reihe nach: ein Textfeld\n"
    "                         auf WERT (auch leer), ein Kontrollkästchen auf 1 oder 0, eine\n"
    "                         Auswahlliste auf die Nummer des Eintrags (-1: keiner), z. B.\n"
    "                         --set Breite=4.555 --set MM_INCH=0 --set LoopAnzahlE=1\n"
    "  --invert               kreuzt \"Invers\" an\n"
    "  --threshold N          Schwelle N (0 bis 255) für Bilder mit grauen Kanten: schwarz\n"
    "                         ist, was über Weiß gelegt eine Helligkeit unter N hat; setzt\n"
    "                         das Feld Schwelle (leer: nur reines Schwarz ist schwarz)\n"
    "  --size-from-file       setzt BildBreite und BildHöhe aus der Auflösung, die EINGABE\n"
    "                         nennt (PNG pHYs, TIFF-Auflösung, BMP Pixel je Meter), in der\n"
    "                         Einheit von MM_INCH, nach dem Beschneiden wie beim Wandeln;\n"
    "                         bei DotProInch gleich dieser Auflösung hat das Ergebnis genau\n"
    "                         die Pixel der Datei. Ohne Auflösung in der Datei: Abbruch\n"
    "  --yes                  überschreibt eine vorhandene AUSGABE ohne Rückfrage\n"
    "  --save-settings DATEI  speichert die Einstellungen nach dem Befehl in DATEI\n"
    "\n"
    "Gelesen werden, am Inhalt erkannt und nicht am Namen:\n"
    "  BMP   1, 2, 4, 8 Bit mit Palette, RLE4, RLE8, 16 und 32 Bit (auch mit Bitfeldern),\n"
    "        24 Bit; Zeilen von unten nach oben oder von oben nach unten gespeichert\n"
    "  PNG   alle Farbarten und Bittiefen, mit Transparenz, auch interlaced\n"
    "  TIFF  das erste Bild: 1 Bit (CCITT Gruppe 3 und 4, PackBits, LZW, Deflate,\n"
    "        unkomprimiert), 8 Bit Grau, Palette, RGB, mit oder ohne Alpha, Streifen oder Kacheln\n"
    "  PNM   PBM, PGM, PPM (P1 bis P6, Text und binär, bis 16 Bit)\n"
    "Schwarz ist ein 1-Bit-BMP-Pixel mit dem Bit 0 (gleich, was die Palette sagt), sonst ein\n"
    "Pixel, das nach seiner Transparenz über Weiß gelegt reines Schwarz 0,0,0 ist (mit\n"
    "--threshold: dunkler als N); --invert kehrt das um.\n"
    "\n"
    "Jede Meldung des Programms erscheint als eine Zeile auf der Fehlerausgabe.\n"
    "Rückgabewert: 0 Ergebnis gespeichert oder gedruckt, 1 mit einer Fehlermeldung beendet,\n"
    "2 falscher Aufruf oder ein Feld ohne gültige ganze Zahl.\n";

struct Arguments {
  bool print = false;
  std::string input;
  std::string output;
  std::optional<std::string> settingsFile;
  std::optional<std::string> saveSettingsFile;
  std::vector<std::pair<std::string, std::string>> sets;
  bool invert = false;
  std::optional<std::string> threshold;
  bool sizeFromFile = false;
  bool yes = false;
  PrintTarget printTarget;
};

class UsageError {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

void ApplySet(WindowModel& window, const std::string& name, const std::string& value) {
  const std::optional<Control> control = ControlByName(name);
  if (!control || InfoOf(*control).kind == ControlKind::Label) {
    throw UsageError("unbekanntes Feld " + name);
  }
  switch (InfoOf(*control).kind) {
    case ControlKind::Edit:
      window.setText(*control, value);
      break;
    case ControlKind::CheckBox:
      if (value != "0" && value != "1") throw UsageError(name + " nimmt 1 oder 0: " + value);
      window.setChecked(*control, value == "1");
      break;
    case ControlKind::ComboBox:
      try {
        window.setItemIndex(*control, ParseStrictInteger(value));
      } catch (const IntegerConversionError&) {
        throw UsageError(name + " nimmt eine Eintragsnummer: " + value);
      }
      break;
    case ControlKind::Label:
      break;
  }
}

Arguments Parse(const std::vector<std::string>& args) {
  Arguments a;
  a.print = args.at(0) == "print";
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " braucht einen Wert");
      return args[++i];
    };
    if (arg == "--settings") {
      a.settingsFile = value();
    } else if (arg == "--set") {
      const std::string& assignment = value();
      const std::size_t eq = assignment.find('=');
      if (eq == std::string::npos) throw UsageError("--set braucht NAME=WERT: " + assignment);
      a.sets.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
      // A wrong name or value is a usage error before anything is loaded or converted.
      WindowModel scratch;
      ApplySet(scratch, a.sets.back().first, a.sets.back().second);
    } else if (arg == "--invert") {
      a.invert = true;
    } else if (arg == "--threshold") {
      const std::string& n = value();
      int32_t v = -1;
      try {
        v = ParseStrictInteger(n);
      } catch (const IntegerConversionError&) {
      }
      if (v < 0 || v > 255) throw UsageError("--threshold nimmt 0 bis 255: " + n);
      a.threshold = n;
    } else if (arg == "--size-from-file") {
      a.sizeFromFile = true;
    } else if (arg == "--yes" && !a.print) {
      a.yes = true;
    } else if (arg == "--save-settings" && !a.print) {
      a.saveSettingsFile = value();
    } else if (arg == "--printer" && a.print) {
      a.printTarget.printerName = value();
    } else if (arg == "--pdf" && a.print) {
      a.printTarget.pdfPath = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unbekannte Option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  const std::size_t wanted = a.print ? 1 : 2;
  if (positional.size() != wanted) {
    throw UsageError(a.print ? "print braucht genau eine EINGABE"
                             : "convert braucht EINGABE und AUSGABE");
  }
  a.input = positional[0];
  if (!a.print) a.output = positional[1];
  return a;
}


// Answers every dialog from the command line.
class ScriptedAnswers final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  std::string openAnswer;
  std::string saveAnswer;
  bool yes = false;

  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return openAnswer; }
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return saveAnswer; }
  bool askYesNo(std::string_view, std::string_view) override { return yes; }
  void processPendingMessages() override {}
};

// Each message shown in a status label is one line on stderr.
class StatusLines final : public ModelObserver {
 public:
  explicit StatusLines(const WindowModel& window) : window_(window) {}
  void controlChanged(Control c) override {
    if (c != Control::Meldung1 && c != Control::Meldung2) return;
    const std::string& text = window_.text(c);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  const WindowModel& window_;
};

int RunCommand(const Arguments& a, const PrintSystemFactory& makePrinters) {
  WindowModel window;
  ScriptedAnswers answers;
  std::unique_ptr<PrintSystem> printers =
      a.print ? makePrinters(a.printTarget) : std::make_unique<NoPrintSystem>();
  Session session{UserInterface{window, answers, answers, answers, *printers}, {}, false};
  FormCreate(session);
  StatusLines statusLines(window);
  window.setObserver(&statusLines);

  if (a.settingsFile) {
    answers.openAnswer = *a.settingsFile;
    if (LoadParameterClick(session) != SettingsOutcome::Loaded) return 1;  // going on with other settings would give a wrong result
  }
  for (const auto& [name, value] : a.sets) ApplySet(window, name, value);
  if (a.invert) window.setChecked(Control::Invers, true);
  if (a.threshold) window.setText(Control::Schwelle, *a.threshold);
  window.setChecked(Control::NurBMPFile, !a.print);

  answers.openAnswer = a.input;
  // Nothing is converted at a size the file does not state.
  if (a.sizeFromFile && SizeFromFileClick(session) != SizeOutcome::Set) return 1;
  answers.saveAnswer = a.output;
  answers.yes = a.yes;
  const PassOutcome outcome = BMPDruckenClick(session);
  const bool succeeded = outcome == (a.print ? PassOutcome::Printed : PassOutcome::Saved);

  bool settingsSaved = true;
  if (a.saveSettingsFile) {
    answers.saveAnswer = *a.saveSettingsFile;
    answers.yes = true;  // the option names the file to replace
    settingsSaved = SaveParameterClick(session) == SettingsOutcome::Saved;
  }
  window.setObserver(nullptr);
  return succeeded && settingsSaved ? 0 : 1;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  try {
    if (args.empty() || (args[0] != "convert" && args[0] != "print")) {
      throw UsageError(args.empty() ? "kein Befehl" : "unbekannter Befehl " + args[0]);
    }
    return RunCommand(Parse(args), makePrinters);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "pcbprint: %s\nAufruf und Optionen: pcbprint --help\n",
                 e.message().c_str());
    return 2;
  } catch (const IntegerConversionError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Zu wenig Speicher\n");
    return 1;
  } catch (const std::exception& e) {
    // A failure of the printing layer ends the command, as the window's error box does.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace pcb
