#include "cli/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "filters/resample.h"
#include "filters/width_check.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "form/window_model.h"
#include "io/replacing_file.h"
#include "io/whole_file.h"
#include "job/calibration.h"
#include "job/changes_picture.h"
#include "job/conversion_pass.h"
#include "job/pass_hooks.h"
#include "job/print_command.h"
#include "job/result_capture.h"
#include "job/session.h"
#include "job/settings_commands.h"
#include "job/size_from_file.h"
#include "job/source_input.h"
#include "job/user_interface.h"
#include "picture_io/byte_order.h"
#include "picture_io/resolution_units.h"
#include "picture_io/source_bitmap.h"
#include "picture_io/source_reader.h"

namespace pcb {
namespace {

constexpr std::string_view kUsage =
    "Aufruf:\n"
    "  pcbprint                     öffnet das Programmfenster\n"
    "  pcbprint convert EINGABE AUSGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                   [--threshold N] [--size-from-file] [--yes] [--save-settings DATEI]\n"
    "                   [--changes BILD.png]\n"
    "  pcbprint print EINGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                 [--threshold N] [--size-from-file] [--printer NAME] [--pdf DATEI]\n"
    "                 [--changes BILD.png]\n"
    "  pcbprint calibrate [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                     [--printer NAME | --pdf DATEI]\n"
    "  pcbprint calibrate --measured-width MM --measured-height MM [--settings DATEI]\n"
    "                     [--set NAME=WERT]... [--save-settings DATEI]\n"
    "  pcbprint check EINGABE [--settings DATEI] [--set NAME=WERT]... [--invert] [--threshold N]\n"
    "                 [--as-is] [--min-track MM] [--min-gap MM] [--json DATEI]\n"
    "  pcbprint DATEI               öffnet das Programmfenster mit DATEI als Vorlage\n"
    "  pcbprint --help\n"
    "  pcbprint --version\n"
    "\n"
    "convert wandelt die Bilddatei EINGABE mit den Einstellungen des Fensters in eine\n"
    "1-Bit-BMP-Datei AUSGABE der eingestellten Größe um, wie der Knopf BMPDrucken mit\n"
    "\"In BMP File\". print druckt das Ergebnis stattdessen in exakter Größe: auf dem\n"
    "Standarddrucker, auf der Druckerwarteschlange NAME (--printer) oder als PDF-Datei auf\n"
    "einer A4-Seite (--pdf). Ein Bild, das größer als der bedruckbare Bereich des Papiers\n"
    "ist, wird nicht gedruckt.\n"
    "\n"
    "calibrate druckt eine Kalibrierseite auf demselben Weg: einen Rahmen von außen\n"
    "180 x 250 mm mal den Korrekturfaktoren (BrKorrekturT wirkt entlang der Breite der Seite,\n"
    "HoKorrekturT entlang ihrer Höhe, mit \"Drehen 90 Grad\" umgekehrt), mm-Skalen,\n"
    "Testfelder für Bahnen und Abstände, Keile und eine Doppelspirale. Mit den gemessenen\n"
    "Außenmaßen des Rahmens in mm (Dezimalpunkt oder -komma) berechnet calibrate die neuen\n"
    "Faktoren, zeigt sie mit ihrer Änderung in Prozent und speichert mit --save-settings\n"
    "die Einstellungen mit den neuen Faktoren. Ein Maß, das keine Zahl ist, nicht über 0\n"
    "liegt oder mehr als 5 % vom gedruckten Maß abweicht, wird abgelehnt (Rückgabewert 2).\n"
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
    "  --measured-width MM, --measured-height MM\n"
    "                         die gemessene Breite und Höhe des Rahmens, nur zusammen\n"
    "  --changes BILD.png     schreibt zusätzlich ein Farbbild in Ergebnisgröße: weiss und\n"
    "                         schwarz, wo die Bereinigung nichts geändert hat, rot (255,51,0)\n"
    "                         wo sie Schwarz entfernt, blau (0,102,255) wo sie Schwarz\n"
    "                         ergänzt hat; verglichen wird mit demselben Befehl ohne\n"
    "                         SpitzenTrennen, SauberMinTVor, SauberMinT, PixelSetMode,\n"
    "                         WeissePixelUebernehmenT und MinimumWeissT\n"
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
    "2 falscher Aufruf, ein Feld ohne gültige ganze Zahl oder ein abgelehntes Maß.\n"
    "\n"
    "check wandelt EINGABE genau wie convert um (ohne Rückfrage, ohne etwas zu speichern) und\n"
    "misst das Ergebnis: die schmalste schwarze Leiterbahn und den schmalsten weißen Abstand,\n"
    "in Punkten und in mm (Punkte × 25,4 / dpi), mit der Stelle (x von links, y von oben, in\n"
    "Punkten des gemessenen Bildes), und wie viele Stellen unter den Grenzen liegen.\n"
    "  --as-is                misst EINGABE so, wie sie ist, mit der Auflösung aus ihrem\n"
    "                         Dateikopf (ohne Angabe dort: DotProInch der Einstellungen)\n"
    "  --min-track MM         Grenze für Leiterbahnen, Vorgabe 0.2\n"
    "  --min-gap MM           Grenze für Abstände, Vorgabe 0.2\n"
    "  --json DATEI           schreibt das Ergebnis auch als JSON in DATEI\n"
    "Die Breite an einer Stelle ist der Durchmesser der größten Kreisscheibe, die dort ganz\n"
    "in der Farbe liegt: ein gerades Band aus n ganzen Zeilen oder Spalten misst n Punkte,\n"
    "schräg auf einen Punkt genau. Unter der Grenze liegt, was keine Kreisscheibe von der\n"
    "Größe der Grenze überdeckt, die ganz in der Farbe liegt (ein Band, eine Engstelle, eine\n"
    "Spitze); ein Rest an einer Ecke, der nicht tiefer reicht als an einer rechtwinkligen Ecke\n"
    "(0,41 × halbe Grenze, dazu 1,5 Punkte für die Stufen schräger Kanten) und nur an einer\n"
    "Seite an das Überdeckte grenzt, zählt nicht: Ecken von 90 Grad und mehr machen nichts\n"
    "schmal, Spitzen ab etwa 60 Grad abwärts schon (dazwischen je nach Grenze).\n"
    "Eine Stelle unter der Grenze ist eine zusammenhängende Gruppe solcher Punkte; ihre Breite\n"
    "ist die schmalste Mittelachse darin. Gibt es Stellen unter der Grenze, ist die schmalste\n"
    "Stelle die schmalste unter ihnen, sonst die schmalste Mittelachse abseits der Ecken.\n"
    "Außerhalb des Bildes ist alles weiß und unbegrenzt: der Bildrand bildet keinen Abstand,\n"
    "Schwarz am Rand ist dort begrenzt. Ein einzelner Punkt misst 1. Ohne Schwarz gibt es keine\n"
    "Leiterbahn, ohne Weiß zwischen schwarzen Flächen keinen Abstand (\"keine\", in JSON null).\n"
    "Rückgabewert von check: 0 keine Stelle unter den Grenzen, 3 einige, 1 Fehler,\n"
    "2 falscher Aufruf.\n";

struct Arguments {
  bool print = false;
  bool calibrate = false;
  std::optional<std::string> measuredWidth;
  std::optional<std::string> measuredHeight;
  bool check = false;
  bool asIs = false;
  double minTrackMm = 0.2;
  double minGapMm = 0.2;
  std::optional<std::string> jsonFile;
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
  std::optional<std::string> changesFile;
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

// A limit in millimetres, with a point or a comma.
double ParseLimit(const std::string& option, const std::string& text) {
  std::string number = text;
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      !std::isfinite(value) || value <= 0) {
    throw UsageError(option + " braucht eine positive Zahl (mm): " + text);
  }
  return value;
}

Arguments Parse(const std::vector<std::string>& args) {
  Arguments a;
  a.calibrate = args.at(0) == "calibrate";
  a.print = args.at(0) == "print";
  const bool printer = a.print || a.calibrate;
  a.check = args.at(0) == "check";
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
    } else if (arg == "--threshold" && !a.calibrate) {
      const std::string& n = value();
      int32_t v = -1;
      try {
        v = ParseStrictInteger(n);
      } catch (const IntegerConversionError&) {
      }
      if (v < 0 || v > 255) throw UsageError("--threshold nimmt 0 bis 255: " + n);
      a.threshold = n;
    } else if (arg == "--size-from-file" && !a.calibrate && !a.check) {
      a.sizeFromFile = true;
    } else if (arg == "--as-is" && a.check) {
      a.asIs = true;
    } else if (arg == "--min-track" && a.check) {
      a.minTrackMm = ParseLimit(arg, value());
    } else if (arg == "--min-gap" && a.check) {
      a.minGapMm = ParseLimit(arg, value());
    } else if (arg == "--json" && a.check) {
      a.jsonFile = value();
    } else if (arg == "--yes" && !a.print && !a.calibrate && !a.check) {
      a.yes = true;
    } else if (arg == "--save-settings" && !a.print && !a.check) {
      a.saveSettingsFile = value();
    } else if (arg == "--changes" && !a.calibrate && !a.check) {
      a.changesFile = value();
    } else if (arg == "--printer" && printer) {
      a.printTarget.printerName = value();
    } else if (arg == "--pdf" && printer) {
      a.printTarget.pdfPath = value();
    } else if (arg == "--measured-width" && a.calibrate) {
      a.measuredWidth = value();
    } else if (arg == "--measured-height" && a.calibrate) {
      a.measuredHeight = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unbekannte Option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (a.calibrate) {
    if (!positional.empty()) throw UsageError("calibrate nimmt keine Datei: " + positional[0]);
    if (a.measuredWidth.has_value() != a.measuredHeight.has_value()) {
      throw UsageError("--measured-width und --measured-height gehören zusammen");
    }
    const bool measured = a.measuredWidth.has_value();
    if (measured && (!a.printTarget.printerName.empty() || !a.printTarget.pdfPath.empty())) {
      throw UsageError("mit gemessenen Maßen wird nichts gedruckt: ohne --printer und --pdf");
    }
    if (!a.printTarget.printerName.empty() && !a.printTarget.pdfPath.empty()) {
      throw UsageError("--printer oder --pdf, nicht beide");
    }
    if (!measured && a.saveSettingsFile) {
      throw UsageError("--save-settings nur mit --measured-width und --measured-height");
    }
    return a;
  }
  const std::size_t wanted = a.print || a.check ? 1 : 2;
  if (positional.size() != wanted) {
    throw UsageError(a.print   ? "print braucht genau eine EINGABE"
                     : a.check ? "check braucht genau eine EINGABE"
                               : "convert braucht EINGABE und AUSGABE");
  }
  a.input = positional[0];
  if (!a.print && !a.check) a.output = positional[1];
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

// Keeps a copy of the last pass's raster while it is saved or printed as usual, or, when it
// replaces the output, instead of that.
class ResultCopy final : public ResultSink {
 public:
  std::optional<MonoRaster> raster;
  uint32_t dotsPerInch = 0;
  bool replaces = false;
  bool replacesOutput() const override { return replaces; }
  void takeResult(const MonoRaster& r, uint32_t dpi) override {
    raster = r;
    dotsPerInch = dpi;
  }
};

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The changes picture of a command that succeeded: the same command once more with the
// clean-up switched off, compared dot by dot. False after a message.
bool WriteChanges(const std::string& path, const WindowModel& before, const std::string& input,
                  PrintSystem& printers, const ResultCopy& result) {
  WindowModel plain = before;
  SwitchOffCleanUp(plain);
  const CapturedResult reference = CaptureResult(std::move(plain), input, printers);
  if (!result.raster || !reference.raster) {
    PrintLine("Änderungsbild " + path + " nicht erzeugt: " + reference.message);
    return false;
  }
  const ChangesOutcome outcome =
      WriteChangesPicture(path, *result.raster, *reference.raster, result.dotsPerInch);
  if (outcome == ChangesOutcome::Written) return true;
  PrintLine(ChangesFailureMessage(outcome, path, *result.raster, *reference.raster));
  return false;
}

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

// The window's start values, then the settings file, the --set assignments and --invert.
// False when the settings file could not be loaded: going on with other settings would give a
// wrong result.
bool PrepareSettings(const Arguments& a, Session& session, ScriptedAnswers& answers) {
  WindowModel& window = session.window();
  if (a.settingsFile) {
    answers.openAnswer = *a.settingsFile;
    if (LoadParameterClick(session) != SettingsOutcome::Loaded) return false;
  }
  for (const auto& [name, value] : a.sets) ApplySet(window, name, value);
  if (a.invert) window.setChecked(Control::Invers, true);
  if (a.threshold) window.setText(Control::Schwelle, *a.threshold);
  return true;
}

bool SaveSettingsTo(const std::string& path, Session& session, ScriptedAnswers& answers) {
  answers.saveAnswer = path;
  answers.yes = true;  // the option names the file to replace
  return SaveParameterClick(session) == SettingsOutcome::Saved;
}

// Today as the page shows it, e.g. 2025-03-01.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

int RunCalibrate(const Arguments& a, const PrintSystemFactory& makePrinters) {
  WindowModel window;
  ScriptedAnswers answers;
  const bool measured = a.measuredWidth.has_value();
  std::unique_ptr<PrintSystem> printers =
      measured ? std::make_unique<NoPrintSystem>() : makePrinters(a.printTarget);
  Session session{UserInterface{window, answers, answers, answers, *printers}, {}, false};
  FormCreate(session);
  StatusLines statusLines(window);
  window.setObserver(&statusLines);
  int status = 0;
  if (!PrepareSettings(a, session, answers)) {
    status = 1;
  } else if (!measured) {
    status = PrintCalibrationPage(session, Today()).outcome == CalibrationOutcome::Sent ? 0 : 1;
  } else {
    const JobSettings settings = ReadJobSettings(window);
    const CalibratedFactors factors =
        ComputeCalibratedFactors(settings, *a.measuredWidth, *a.measuredHeight);
    if (!factors.ok()) {
      std::fprintf(stderr, "%s\n", factors.error.c_str());
      status = 2;  // a measurement refused is a wrong call: nothing is saved
    } else {
      const std::string report = FactorReport(settings, factors);
      std::printf("%s\n", report.c_str());
      window.setText(Control::BrKorrekturT, factors.brText);
      window.setText(Control::HoKorrekturT, factors.hoText);
      if (a.saveSettingsFile && !SaveSettingsTo(*a.saveSettingsFile, session, answers)) {
        status = 1;
      }
    }
  }
  window.setObserver(nullptr);
  return status;
}

int RunCommand(const Arguments& a, const PrintSystemFactory& makePrinters) {
  if (a.calibrate) return RunCalibrate(a, makePrinters);
  WindowModel window;
  ScriptedAnswers answers;
  std::unique_ptr<PrintSystem> printers =
      a.print ? makePrinters(a.printTarget) : std::make_unique<NoPrintSystem>();
  Session session{UserInterface{window, answers, answers, answers, *printers}, {}, false};
  FormCreate(session);
  StatusLines statusLines(window);
  window.setObserver(&statusLines);

  if (!PrepareSettings(a, session, answers)) return 1;
  window.setChecked(Control::NurBMPFile, !a.print);

  answers.openAnswer = a.input;
  // Nothing is converted at a size the file does not state.
  if (a.sizeFromFile && SizeFromFileClick(session) != SizeOutcome::Set) return 1;
  answers.saveAnswer = a.output;
  answers.yes = a.yes;
  // The comparison runs the command as it was before this run changed any text.
  WindowModel before = window;
  before.setObserver(nullptr);
  ResultCopy result;
  if (a.changesFile) session.resultSink = &result;
  const PassOutcome outcome = BMPDruckenClick(session);
  session.resultSink = nullptr;
  bool succeeded = outcome == (a.print ? PassOutcome::Printed : PassOutcome::Saved);
  if (succeeded && a.changesFile) {
    succeeded = WriteChanges(*a.changesFile, before, a.input, *printers, result);
  }

  const bool settingsSaved =
      !a.saveSettingsFile || SaveSettingsTo(*a.saveSettingsFile, session, answers);
  window.setObserver(nullptr);
  return succeeded && settingsSaved ? 0 : 1;
}

// The picture a check measures and its resolution; nothing after a message on stderr.
struct MeasuredPicture {
  MonoRaster raster;
  uint32_t dotsPerInch = 0;
};

void ReportFailure(const std::string& file, std::string_view message) {
  std::fprintf(stderr, "pcbprint: %s: %.*s\n", file.c_str(), static_cast<int>(message.size()),
               message.data());
}

// The input as it stands, at its own size.
std::optional<MeasuredPicture> ReadAsIs(const std::string& path, bool invert, BlackRule rule,
                                        uint32_t fallbackDotsPerInch) {
  WholeFile file = ReadWholeFile(path);
  switch (file.status) {
    case ReadStatus::Ok:
      break;
    case ReadStatus::OpenFailed:
      ReportFailure(path, "Datei kann nicht geöffnet werden");
      return std::nullopt;
    case ReadStatus::NoMemory:
      ReportFailure(path, "Zu wenig Speicher");
      return std::nullopt;
    case ReadStatus::ReadFailed:
      ReportFailure(path, "Fehler beim Dateilesen");
      return std::nullopt;
  }
  PictureRead read = ReadSourcePicture(std::move(file.bytes), rule);
  if (const char* refusal = PictureStatusMessage(read.status)) {
    ReportFailure(path, refusal);
    return std::nullopt;
  }
  SourceBitmap source = std::move(read.source);
  if (!source.hasHeader()) {
    ReportFailure(path, "Dateiformat wird nicht unterstützt");
    return std::nullopt;
  }
  FillInImageSize(source);
  if (!IsReadableSource(source)) {
    ReportFailure(path, "Dateiformat wird nicht unterstützt");
    return std::nullopt;
  }
  // Pixels per metre of the header; 0 says nothing.
  const std::span<const uint8_t> b = source.bytes();
  const uint32_t perMetre = ReadLE32(b, kBmpXResolutionAt);
  MeasuredPicture picture;
  picture.dotsPerInch = perMetre == 0 ? fallbackDotsPerInch : NearestDotsPerInch(perMetre);
  if (picture.dotsPerInch == 0) {
    ReportFailure(path, "keine Auflösung im Dateikopf und DotProInch ist 0");
    return std::nullopt;
  }
  picture.raster = MonoRaster(static_cast<uint32_t>(source.width()),
                              static_cast<uint32_t>(source.height()));
  ResampleSettings settings;
  settings.invert = invert;
  ResampleToRaster(source, picture.raster, settings);
  return picture;
}

std::string Millimetres(uint32_t dots, uint32_t dotsPerInch, char point) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", dots * kMillimetresPerInch / dotsPerInch);
  std::string s = text;
  for (char& c : s) {
    if (c == '.') c = point;
  }
  return s;
}

std::string LimitText(double mm) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", mm);
  std::string s = text;
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

std::string ReportLine(std::string_view name, std::string_view none, const WidthMeasure& m,
                       uint32_t dotsPerInch, double limitMm) {
  std::string line(name);
  line += ": ";
  if (!m.narrowest) {
    line += none;
  } else {
    const NarrowestPoint& n = *m.narrowest;
    line += "schmalste Stelle " + CountText(n.width, "Punkt", "Punkte") + " = " +
            Millimetres(n.width, dotsPerInch, ',') + " mm bei x " + std::to_string(n.x) +
            ", y " + std::to_string(n.y);
  }
  line += "; " + CountText(m.placesBelow.size(), "Stelle", "Stellen") + " unter " + LimitText(limitMm) +
          " mm\n";
  return line;
}

std::string JsonPart(const WidthMeasure& m, uint32_t dotsPerInch) {
  std::string json = "{\"min_dots\": ";
  if (!m.narrowest) {
    json += "null, \"min_mm\": null, \"at\": null";
  } else {
    const NarrowestPoint& n = *m.narrowest;
    json += std::to_string(n.width) + ", \"min_mm\": " + Millimetres(n.width, dotsPerInch, '.') +
            ", \"at\": [" + std::to_string(n.x) + ", " + std::to_string(n.y) + "]";
  }
  return json + ", \"places_below\": " + std::to_string(m.placesBelow.size()) + "}";
}

bool WriteJson(const std::string& path, const std::string& json) {
  std::optional<ReplacingFile> file = ReplacingFile::open(path);
  if (!file) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(json.data()),
                                       json.size());
  return file->write(bytes) == bytes.size() && file->commit();
}

int RunCheck(const Arguments& a) {
  WindowModel window;
  ScriptedAnswers answers;
  NoPrintSystem printers;
  Session session{UserInterface{window, answers, answers, answers, printers}, {}, false};
  FormCreate(session);
  if (a.settingsFile) {
    answers.openAnswer = *a.settingsFile;
    if (LoadParameterClick(session) != SettingsOutcome::Loaded) {
      ReportFailure(*a.settingsFile, window.text(Control::Meldung2));
      return 1;
    }
  }
  for (const auto& [name, value] : a.sets) ApplySet(window, name, value);
  if (a.invert) window.setChecked(Control::Invers, true);
  if (a.threshold) window.setText(Control::Schwelle, *a.threshold);

  std::optional<MeasuredPicture> picture;
  if (a.asIs) {
    const auto dpi = static_cast<uint32_t>(ParseStrictInteger(window.text(Control::DotProInch)));
    BlackRule rule;
    if (!window.text(Control::Schwelle).empty()) {
      const int32_t threshold = ParseStrictInteger(window.text(Control::Schwelle));
      if (threshold < 0 || threshold > 255) {
        ReportFailure(a.input, kThresholdOutOfRange);
        return 1;
      }
      rule.threshold = static_cast<uint8_t>(threshold);
    }
    picture = ReadAsIs(a.input, window.checked(Control::Invers), rule, dpi);
  } else {
    // The conversion runs as convert runs it; its last pass hands the result over instead of
    // asking where to save it.
    window.setChecked(Control::NurBMPFile, true);
    ResultCopy result;
    result.replaces = true;
    session.resultSink = &result;
    answers.openAnswer = a.input;
    const PassOutcome outcome = BMPDruckenClick(session);
    session.resultSink = nullptr;
    if (outcome == PassOutcome::Captured && result.raster) {
      picture = MeasuredPicture{std::move(*result.raster), result.dotsPerInch};
    } else {
      ReportFailure(a.input, window.text(Control::Meldung1));
    }
  }
  if (!picture) return 1;
  if (picture->dotsPerInch == 0) {
    ReportFailure(a.input, "DotProInch ist 0: keine Angabe in mm möglich");
    return 1;
  }

  const double dotsPerMm = picture->dotsPerInch / kMillimetresPerInch;
  const WidthCheck result =
      CheckWidths(picture->raster, a.minTrackMm * dotsPerMm, a.minGapMm * dotsPerMm);
  const uint32_t dpi = picture->dotsPerInch;
  if (a.jsonFile) {
    const std::string json = "{\"dpi\": " + std::to_string(dpi) +
                             ", \"track\": " + JsonPart(result.track, dpi) +
                             ", \"gap\": " + JsonPart(result.gap, dpi) + "}\n";
    if (!WriteJson(*a.jsonFile, json)) {
      ReportFailure(*a.jsonFile, "Datei kann nicht geschrieben werden");
      return 1;
    }
  }
  std::string report = "Geprüft: " + std::to_string(picture->raster.width()) + " x " +
                       std::to_string(picture->raster.height()) + " Punkte bei " +
                       std::to_string(dpi) + " dpi\n";
  report += ReportLine("Leiterbahn", "keine (kein Schwarz im Bild)", result.track, dpi,
                       a.minTrackMm);
  report += ReportLine("Abstand", "keiner (kein Weiß zwischen schwarzen Flächen)", result.gap,
                       dpi, a.minGapMm);
  std::fwrite(report.data(), 1, report.size(), stdout);
  const bool below = !result.track.placesBelow.empty() || !result.gap.placesBelow.empty();
  return below ? 3 : 0;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::fputs("pcbprint " PCBPRINT_VERSION "\n", stdout);
    return 0;
  }
  try {
    if (args.empty() || (args[0] != "convert" && args[0] != "print" && args[0] != "calibrate" &&
                         args[0] != "check")) {
      throw UsageError(args.empty() ? "kein Befehl" : "unbekannter Befehl " + args[0]);
    }
    const Arguments arguments = Parse(args);
    if (arguments.check) return RunCheck(arguments);
    return RunCommand(arguments, makePrinters);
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
