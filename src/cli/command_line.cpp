/*
 * Turns an argument list into one run of a verb and its exit status. The first word chooses the
 * verb, a table of options fills one Arguments value, and the verb's function drives a model of
 * the form through its click handlers, with the dialogs answered from the arguments. Names, values
 * and combinations are checked while parsing, before a verb starts. A wrong call is thrown as
 * UsageError from any depth and becomes status 2 at the top. Messages, failures and hints go to
 * stderr; reports, lists and the help go to stdout.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_hints.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "form/setting_names.h"
#include "form/window_model.h"
#include "job/calibration.h"
#include "job/changes_picture.h"
#include "job/check_command.h"
#include "job/conversion_pass.h"
#include "job/pass_hooks.h"
#include "job/print_command.h"
#include "job/result_capture.h"
#include "job/session.h"
#include "job/settings_commands.h"
#include "job/sheet_command.h"
#include "job/size_from_file.h"
#include "job/status_texts.h"
#include "job/user_interface.h"
#include "job/source_input.h"
#include "job/vector_source.h"
#include "io/whole_file.h"

namespace pcb {
namespace {

// Written out as it stands by the help words. It repeats option names, ranges, defaults and exit
// statuses that the code below fixes on its own, so a change to kOptions, to a limit or to a
// returned status needs the same change here.
constexpr std::string_view kUsage =
    "Aufruf:\n"
    "  pcbprint                     öffnet das Programmfenster\n"
    "  pcbprint convert EINGABE AUSGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                   [--threshold N] [--size-from-file] [--yes] [--save-settings DATEI]\n"
    "                   [--changes BILD.png] [--outline DATEI] [--drill DATEI]\n"
    "                   [--drill-marks none|full|MM] [--page N]\n"
    "  pcbprint print EINGABE [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                 [--threshold N] [--size-from-file] [--printer NAME] [--pdf DATEI]\n"
    "                 [--changes BILD.png] [--outline DATEI] [--drill DATEI]\n"
    "                 [--drill-marks none|full|MM] [--page N]\n"
    "  pcbprint calibrate [--settings DATEI] [--set NAME=WERT]... [--invert]\n"
    "                     [--printer NAME | --pdf DATEI]\n"
    "  pcbprint calibrate --measured-width MM --measured-height MM [--settings DATEI]\n"
    "                     [--set NAME=WERT]... [--save-settings DATEI]\n"
    "  pcbprint check EINGABE [--settings DATEI] [--set NAME=WERT]... [--invert] [--threshold N]\n"
    "                 [--as-is] [--min-track MM] [--min-gap MM] [--json DATEI]\n"
    "                 [--outline DATEI] [--drill DATEI] [--drill-marks none|full|MM]\n"
    "                 [--page N]\n"
    "  pcbprint sheet EINTRAG... (--printer NAME | --pdf DATEI | --bmp DATEI)\n"
    "                 [--paper A4|A3|Letter|BxH] [--gap MM] [--pocket] [--no-marks]\n"
    "                 EINTRAG: EINGABE [--settings DATEI] [--set NAME=WERT]... [--copies N]\n"
    "                          [--label TEXT] [--outline DATEI]\n"
    "  pcbprint DATEI               öffnet das Programmfenster mit DATEI als Vorlage\n"
    "  pcbprint --settings EINSTELLUNGEN [DATEI]\n"
    "                               öffnet es mit den Einstellungen aus EINSTELLUNGEN, wie\n"
    "                               DatenLoad sie lädt (eine Datei .ini oder .txt auch ohne\n"
    "                               --settings)\n"
    "  pcbprint --list-settings     zeigt alle Namen für --set mit Art, Startwert und Feld\n"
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
    "                         --set Breite=4.555 --set MM_INCH=0 --set LoopAnzahlE=1;\n"
    "                         alle Namen mit ihrem Feld im Fenster: pcbprint --list-settings\n"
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
    "  Gerber  RS-274X (auch ältere Formen) einer Lage: gezeichnet statt umgerechnet, direkt\n"
    "        in den Punkten des Ziels, schwarz ist die dunkle Fläche\n"
    "  Excellon  Bohrdatei; allein gelesen werden die Löcher schwarz auf Weiß gezeichnet\n"
    "  PDF   eine Seite (--page N, Vorgabe 1) in ihrer Größe, gezeichnet wie Gerber\n"
    "  SVG   in der Größe aus width und height (mm, cm, in, pt; sonst 96 px je Zoll), ohne\n"
    "        Verweise auf andere Dateien, gezeichnet wie Gerber\n"
    "Eine Zeichnung (Gerber, Excellon, PDF, SVG) hat ihre eigene Größe: ohne --set Breite und\n"
    "--set Hoehe werden BildBreite und BildHöhe aus ihrem Rahmen gesetzt, eine andere Größe\n"
    "streckt die Zeichnung; WeissLoeschen lässt den Rahmen von Gerber und Excellon, wie er\n"
    "ist, und beschneidet PDF- und SVG-Seiten auf das Gezeichnete.\n"
    "  --page N               die Seite N einer PDF-Datei\n"
    "  --outline DATEI        der Rahmen ist die Ausdehnung dieser Gerber-Datei (etwa der\n"
    "                         Platinenkontur), die selbst nicht gezeichnet wird: alle Lagen\n"
    "                         über derselben Kontur werden gleich groß und deckungsgleich\n"
    "  --drill DATEI          zeichnet die Löcher dieser Excellon-Datei weiß in die Lage\n"
    "  --drill-marks none|full|MM\n"
    "                         Löcher: keine, wie gebohrt (Vorgabe) oder als Markierung von\n"
    "                         MM Durchmesser, die den Bohrer führt (kleinere wie gebohrt)\n"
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
    "2 falscher Aufruf.\n"
    "\n"
    "sheet setzt mehrere Platinen auf einen Bogen: jeder EINTRAG wird genau wie mit convert\n"
    "gewandelt, Punkt für Punkt, alle mit derselben Auflösung, und Reihe für Reihe in\n"
    "--gap mm Abstand (Vorgabe 6) auf den bedruckbaren Bereich gesetzt; bei --pdf und --bmp\n"
    "ist das das Papier (--paper, Vorgabe A4, oder Breite x Höhe in mm) weniger 5 mm an jeder\n"
    "Seite, bei --printer der bedruckbare Bereich des Druckers. Das Papier wird gedreht, wenn\n"
    "so mehr Platinen darauf passen. Jede Platine bekommt außerhalb ihrer Ecken vier\n"
    "Passmarken (Kreuz und Kreis, 3 mm vom Rand der Platine) und darunter eine Beschriftung:\n"
    "--label TEXT oder den Dateinamen, das Datum, die Auflösung und die Korrekturfaktoren.\n"
    "Was nicht mehr passt, wird weggelassen und genannt. --settings und --set vor der ersten\n"
    "EINGABE gelten für alle Einträge, nach einer EINGABE nur für sie (ihr --settings tritt\n"
    "an die Stelle des gemeinsamen); --copies N (1 bis 100) setzt sie N-mal auf den Bogen.\n"
    "Gerber-Lagen nehmen die Größe ihrer Zeichnung oder, mit --outline, ihrer Kontur; die\n"
    "Bohrdatei gibt --set Bohrdatei=DATEI, die Kontur auch --set Konturdatei=DATEI.\n"
    "--bmp schreibt den Bogen als 1-Bit-BMP-Datei mit der Auflösung im Dateikopf, --pdf als\n"
    "PDF-Seite in exakter Größe wie print --pdf. --no-marks lässt die Passmarken weg.\n"
    "\n"
    "Zweiseitige Platinen (--pocket): genau zwei Einträge, erst die Oberseite, dann die\n"
    "Unterseite, beide von oben gesehen, wie ein Layoutprogramm sie schreibt, und gleich groß.\n"
    "Die Unterseite wird links-rechts gespiegelt und spiegelbildlich zur Oberseite an eine\n"
    "gestrichelte Falzlinie gesetzt. Gefaltet liegt jeder Punkt der Unterseite unter demselben\n"
    "Punkt der Oberseite: die Platine wird in die Tasche geschoben. Ohne Spiegeln liegt\n"
    "die bedruckte Seite dann außen, von der Platine abgewandt: so nur für Film, mit der\n"
    "Filmdicke zwischen Druck und Kupfer. Mit --set Spiegeln=1 vor der ersten EINGABE (für\n"
    "beide Lagen) liegt die bedruckte Seite innen, am Kupfer: so für Film, Druck auf\n"
    "Kupfer, und für Tonertransfer, bei dem der Toner aufs Kupfer gebügelt wird.\n";

// A verb's position is its bit number in Verbs, so the uint8_t has room for eight.
enum class Verb : uint8_t { Convert, Print, Calibrate, Check, Sheet };

// The verbs as a set, one bit each.
using Verbs = uint8_t;
// Check has the value 3, so its bit is 1 << 3 = 8; Sheet has 4 and gets 16.
constexpr Verbs Bit(Verb v) { return static_cast<Verbs>(1u << static_cast<unsigned>(v)); }
constexpr Verbs kConvert = Bit(Verb::Convert);
constexpr Verbs kPrint = Bit(Verb::Print);
constexpr Verbs kCalibrate = Bit(Verb::Calibrate);
constexpr Verbs kCheck = Bit(Verb::Check);
constexpr Verbs kSheet = Bit(Verb::Sheet);
// Sheet is left out in spite of the name (1 + 2 + 4 + 8 = 15). Options that sheet takes as well
// add kSheet in their row; --invert, which uses this set alone, is therefore unknown to sheet.
constexpr Verbs kEveryVerb = kConvert | kPrint | kCalibrate | kCheck;

struct VerbName {
  std::string_view name;
  Verb verb;
};

constexpr VerbName kVerbs[] = {
    {"convert", Verb::Convert},
    {"print", Verb::Print},
    {"calibrate", Verb::Calibrate},
    {"check", Verb::Check},
    {"sheet", Verb::Sheet},
};

// The match is exact and sees case, so "Print" is no verb.
std::optional<Verb> VerbNamed(std::string_view name) {
  for (const VerbName& v : kVerbs) {
    if (v.name == name) return v.verb;
  }
  return std::nullopt;
}

// Tested on the first word alone. Behind a verb, --help is looked up in kOptions like any option
// and refused as unknown.
bool IsHelpWord(std::string_view word) {
  return word == "--help" || word == "-h" || word == "help";
}

// One board of a sheet: its file and the options after it.
struct SheetEntryArguments {
  std::string input;
  // Takes the place of the common settings file for this board; unset keeps the common one.
  std::optional<std::string> settingsFile;
  // Applied after the common assignments, so for the same name the one given here wins.
  std::vector<std::pair<std::string, std::string>> sets;
  uint32_t copies = 1;
  std::string label;
  // Unset keeps the outline given for all entries.
  std::optional<std::string> outline;
};

// What the line asked for, in one type for all verbs. A field whose option the verb does not take
// keeps its start value, so code shared by the verbs may read it without asking which verb runs.
struct Arguments {
  Verb verb = Verb::Convert;
  // Both measurements stay as typed; ComputeCalibratedFactors reads them and words the refusal.
  std::optional<std::string> measuredWidth;
  std::optional<std::string> measuredHeight;
  // Also holds the input path of convert and print, which is why input() reads it from here.
  CheckRequest check;
  std::string output;
  std::optional<std::string> settingsFile;
  std::optional<std::string> saveSettingsFile;
  // In the order of the line, since a later assignment to a field replaces an earlier one.
  std::vector<std::pair<std::string, std::string>> sets;
  bool invert = false;
  // The text as typed, already checked to be 0 to 255, because it goes into a text field of the
  // window.
  std::optional<std::string> threshold;
  bool sizeFromFile = false;
  bool yes = false;
  PrintTarget printTarget;
  std::optional<std::string> changesFile;
  VectorFiles vector;
  uint32_t page = 1;
  std::optional<std::string> drill;
  // The entry number for Bohrloecher and the text for BohrMarke; the text counts with number 2
  // alone.
  std::optional<std::pair<int32_t, std::string>> drillMarks;
  // The words that are neither options nor their values. For a sheet they are listed here too, but
  // RunSheetVerb works from sheetEntries.
  std::vector<std::string> positional;
  std::vector<SheetEntryArguments> sheetEntries;
  std::string bmpPath;
  // Unset means A4, unless a printer is named.
  std::optional<PaperSize> paper;
  double gapMm = 6;
  bool pocket = false;
  bool marks = true;

  const std::string& input() const { return check.input; }
  // The entry a sheet's option after an input belongs to; none before the first input.
  SheetEntryArguments* sheetEntry() {
    // Points into the vector and holds only until the next input adds an entry, so callers ask
    // again instead of keeping it.
    return verb == Verb::Sheet && !sheetEntries.empty() ? &sheetEntries.back() : nullptr;
  }
};

// A mistake in the call. RunCommandLine turns it into the message, a pointer to --help and status
// 2. It does not derive from std::exception, so a handler for that type does not catch it.
class UsageError {
 public:
  explicit UsageError(std::string message, std::string hint = {})
      : message_(std::move(message)), hint_(std::move(hint)) {}
  const std::string& message() const { return message_; }
  // Said after the message, as a hint.
  const std::string& hint() const { return hint_; }

 private:
  std::string message_;
  std::string hint_;
};

// The names nearest to a mistyped one, and where all are listed.
std::string UnknownSettingHint(const std::string& name) {
  // With two near names this gives "ähnliche Namen: A, B; alle Namen: ..."; with none, just the
  // part after the semicolon.
  std::string hint;
  for (const std::string_view near : NearestSettingNames(name)) {
    hint += (hint.empty() ? "ähnliche Namen: " : ", ") + std::string(near);
  }
  return hint + (hint.empty() ? "" : "; ") + "alle Namen: pcbprint --list-settings";
}

// Sets one field by its name; what it accepts depends on the control's kind. SetAssignment first
// runs it on a throwaway window for its errors alone, and Prepare later runs it on the window the
// command uses, so it must depend on nothing but its arguments.
void ApplySet(WindowModel& window, const std::string& name, const std::string& value) {
  const std::optional<Control> control = ControlByName(name);
  // A label has a name too, but it cannot be set, so it is refused like a name that does not
  // exist.
  if (!control || InfoOf(*control).kind == ControlKind::Label) {
    throw UsageError("unbekanntes Feld " + name, UnknownSettingHint(name));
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
      // Left alone, the conversion error would reach the user without the name of the field; the
      // usage error gives both name and value.
      try {
        window.setItemIndex(*control, ParseStrictInteger(value));
      } catch (const IntegerConversionError&) {
        throw UsageError(name + " nimmt eine Eintragsnummer: " + value);
      }
      break;
    // Not reached, since labels were refused above.
    case ControlKind::Label:
      break;
  }
}

// A limit in millimetres, with a point or a comma.
double ParseLimit(std::string_view option, const std::string& text) {
  // from_chars knows the point alone, whatever the locale, so commas are replaced in a copy and
  // the message can still show what was typed: "0,2" is read as 0.2.
  std::string number = text;
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end test refuses trailing text: in "0.2mm" the reading stops after three characters. The
  // finite test is needed because from_chars also accepts "inf" and "nan", and a nan would pass
  // the comparison with 0.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      !std::isfinite(value) || value <= 0) {
    throw UsageError(std::string(option) + " braucht eine positive Zahl (mm): " + text);
  }
  return value;
}

// Splits at the first '=', so a value may contain further ones or be empty: "Breite=" gives the
// name Breite and an empty text.
void SetAssignment(Arguments& a, const std::string& assignment) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) throw UsageError("--set braucht NAME=WERT: " + assignment);
  // Behind a sheet's input the assignment belongs to the entry opened last; otherwise it goes with
  // the common ones.
  auto& sets = a.sheetEntry() != nullptr ? a.sheetEntry()->sets : a.sets;
  sets.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
  // A wrong name or value is a usage error before anything is loaded or converted.
  WindowModel scratch;
  ApplySet(scratch, sets.back().first, sets.back().second);
}

// Goes to the sheet entry opened last, or to the whole command when there is none. A second
// --settings for the same target replaces the first.
void SetSettingsFile(Arguments& a, const std::string& path) {
  (a.sheetEntry() != nullptr ? a.sheetEntry()->settingsFile : a.settingsFile) = path;
}

// A sheet's outline before the first input goes with every entry, after one with that one.
void SetOutline(Arguments& a, const std::string& path) {
  if (a.sheetEntry() != nullptr) {
    a.sheetEntry()->outline = path;
  } else {
    // An empty path stands for no outline here. An entry needs the optional instead, to tell "not
    // given" from a path that replaces the common one.
    a.vector.outline = path;
  }
}

// For options that describe a single board. Before the first input they are refused, not applied
// to all entries as --set is. The reference holds until the next input is added.
SheetEntryArguments& EntryFor(Arguments& a, std::string_view option) {
  if (a.sheetEntry() == nullptr) {
    throw UsageError(std::string(option) + " gehört hinter eine EINGABE");
  }
  return *a.sheetEntry();
}

// An option's whole number from `lowest` to `highest`; anything else is the usage error.
int32_t IntegerWithin(const std::string& text, int32_t lowest, int32_t highest,
                      const std::string& refusal) {
  // Text that is no number and a number out of range end in the same refusal. What was typed is
  // appended directly, so `refusal` has to end with its own colon and blank.
  int32_t v = 0;
  try {
    v = ParseStrictInteger(text);
  } catch (const IntegerConversionError&) {
    throw UsageError(refusal + text);
  }
  if (v < lowest || v > highest) throw UsageError(refusal + text);
  return v;
}

void SetCopies(Arguments& a, const std::string& n) {
  // Checked before the entry is looked up, so a bad count in front of any input is reported as a
  // bad count.
  const int32_t v = IntegerWithin(n, 1, 100, "--copies nimmt 1 bis 100: ");
  EntryFor(a, "--copies").copies = static_cast<uint32_t>(v);
}

void SetPaper(Arguments& a, const std::string& text) {
  a.paper = ParsePaperSize(text);
  // Must not pass in silence: RunSheetVerb takes an unset paper for A4.
  if (!a.paper) {
    throw UsageError("--paper: keine Papiergröße: " + text +
                     " (A4, A3, Letter oder Breite x Höhe in mm, z. B. 200x150)");
  }
}

// Reads like ParseLimit, comma included, but allows 0 and ends at 100.
void SetGap(Arguments& a, const std::string& text) {
  std::string number = text;
  std::replace(number.begin(), number.end(), ',', '.');
  double value = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The range is written as a negation so that nan, for which both comparisons are false, is
  // refused as well; inf fails the upper end.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      !(value >= 0 && value <= 100)) {
    throw UsageError("--gap nimmt 0 bis 100 mm: " + text);
  }
  a.gapMm = value;
}

// The number is parsed for its range alone. The text is what is kept, because Prepare writes it
// into the Schwelle field.
void SetThreshold(Arguments& a, const std::string& n) {
  IntegerWithin(n, 0, 255, "--threshold nimmt 0 bis 255: ");
  a.threshold = n;
}

// The choice of Bohrloecher, and for marks the text of BohrMarke.
void SetDrillMarks(Arguments& a, const std::string& v) {
  // The numbers are entries of the Bohrloecher list: 0 draws no holes, 1 draws them as drilled, 2
  // draws marks of the diameter given.
  if (v == "none") {
    a.drillMarks = {0, {}};
  } else if (v == "full") {
    a.drillMarks = {1, {}};
  } else {
    // ParseLimit serves as a test and its value is dropped. Its own message speaks of a number
    // alone, so it is replaced by one that also names the two words. The diameter is kept as
    // typed, with its comma if it has one.
    try {
      ParseLimit("--drill-marks", v);
    } catch (const UsageError&) {
      throw UsageError("--drill-marks nimmt none, full oder einen Durchmesser in mm: " + v);
    }
    a.drillMarks = {2, v};
  }
}

void SetPage(Arguments& a, const std::string& n) {
  // The file has not been opened yet, so a page beyond its end cannot be noticed here; the upper
  // limit is just the largest number the type holds.
  const int32_t v = IntegerWithin(n, 1, INT32_MAX, "--page nimmt eine Seitenzahl ab 1: ");
  a.page = static_cast<uint32_t>(v);
}

// Whether a value follows an option on the line.
enum class Takes : uint8_t { Flag, Value };

// An option: the verbs that take it, whether a value follows it, and what it sets. For any
// other verb it is an unknown option. A new option is one more row.
struct Option {
  std::string_view name;
  Verbs verbs;
  Takes takes;
  // A plain function pointer, so the lambdas in the table must capture nothing. A flag is handed
  // an empty string.
  void (*apply)(Arguments&, const std::string& value);
};

using Text = const std::string&;
// OptionFor takes the first row that fits, so two rows of the same name must not share a verb.
// Given twice on the line, an option keeps its last value, except for --set, which collects. The
// names handed to ParseLimit and EntryFor are for the messages and have to follow a renamed row by
// hand.
constexpr Option kOptions[] = {
    {"--settings", kEveryVerb | kSheet, Takes::Value, SetSettingsFile},
    {"--set", kEveryVerb | kSheet, Takes::Value, SetAssignment},
    {"--invert", kEveryVerb, Takes::Flag, [](Arguments& a, Text) { a.invert = true; }},
    {"--threshold", kConvert | kPrint | kCheck, Takes::Value, SetThreshold},
    {"--size-from-file", kConvert | kPrint, Takes::Flag,
     [](Arguments& a, Text) { a.sizeFromFile = true; }},
    {"--as-is", kCheck, Takes::Flag, [](Arguments& a, Text) { a.check.asIs = true; }},
    {"--min-track", kCheck, Takes::Value,
     [](Arguments& a, Text v) { a.check.minTrackMm = ParseLimit("--min-track", v); }},
    {"--min-gap", kCheck, Takes::Value,
     [](Arguments& a, Text v) { a.check.minGapMm = ParseLimit("--min-gap", v); }},
    {"--json", kCheck, Takes::Value, [](Arguments& a, Text v) { a.check.jsonFile = v; }},
    {"--yes", kConvert, Takes::Flag, [](Arguments& a, Text) { a.yes = true; }},
    {"--save-settings", kConvert | kCalibrate, Takes::Value,
     [](Arguments& a, Text v) { a.saveSettingsFile = v; }},
    {"--changes", kConvert | kPrint, Takes::Value,
     [](Arguments& a, Text v) { a.changesFile = v; }},
    {"--page", kConvert | kPrint | kCheck, Takes::Value, SetPage},
    {"--printer", kPrint | kCalibrate | kSheet, Takes::Value,
     [](Arguments& a, Text v) { a.printTarget.printerName = v; }},
    {"--pdf", kPrint | kCalibrate | kSheet, Takes::Value,
     [](Arguments& a, Text v) { a.printTarget.pdfPath = v; }},
    {"--bmp", kSheet, Takes::Value, [](Arguments& a, Text v) { a.bmpPath = v; }},
    {"--paper", kSheet, Takes::Value, SetPaper},
    {"--gap", kSheet, Takes::Value, SetGap},
    {"--pocket", kSheet, Takes::Flag, [](Arguments& a, Text) { a.pocket = true; }},
    {"--no-marks", kSheet, Takes::Flag, [](Arguments& a, Text) { a.marks = false; }},
    {"--copies", kSheet, Takes::Value, SetCopies},
    {"--label", kSheet, Takes::Value,
     [](Arguments& a, Text v) { EntryFor(a, "--label").label = v; }},
    {"--measured-width", kCalibrate, Takes::Value,
     [](Arguments& a, Text v) { a.measuredWidth = v; }},
    {"--measured-height", kCalibrate, Takes::Value,
     [](Arguments& a, Text v) { a.measuredHeight = v; }},
    {"--outline", kConvert | kPrint | kCheck | kSheet, Takes::Value, SetOutline},
    {"--drill", kConvert | kPrint | kCheck, Takes::Value, [](Arguments& a, Text v) { a.drill = v; }},
    {"--drill-marks", kConvert | kPrint | kCheck, Takes::Value, SetDrillMarks},
};

// Name and verb must both fit. For --copies after convert the bits are 16 & 1 = 0, so nothing is
// found and Parse calls the option unknown.
const Option* OptionFor(std::string_view name, Verb verb) {
  for (const Option& option : kOptions) {
    if (option.name == name && (option.verbs & Bit(verb)) != 0) return &option;
  }
  return nullptr;
}

// Without measurements calibrate prints a page; with both it computes factors and prints nothing.
// These tests keep the options of one way out of the other, where RunCalibrate would pass over
// them without a word.
void CheckCalibrateArguments(const Arguments& a) {
  if (!a.positional.empty()) throw UsageError("calibrate nimmt keine Datei: " + a.positional[0]);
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
}

// Runs after the last word, since an entry's copies and the destination may stand anywhere behind
// the verb.
void CheckSheetArguments(const Arguments& a) {
  if (a.sheetEntries.empty()) throw UsageError("sheet braucht mindestens eine EINGABE");
  // Counts the destinations named. Exactly one is asked for, so unlike print and calibrate a sheet
  // does not go to a printer that was not named.
  const int outputs = (a.printTarget.printerName.empty() ? 0 : 1) +
                      (a.printTarget.pdfPath.empty() ? 0 : 1) + (a.bmpPath.empty() ? 0 : 1);
  if (outputs != 1) throw UsageError("sheet braucht genau eines von --printer, --pdf und --bmp");
  if (a.pocket && a.sheetEntries.size() != 2) {
    throw UsageError("--pocket braucht genau zwei Einträge: Oberseite und Unterseite");
  }
  // Each copy of the top side needs its bottom side across the fold. Without --copies both counts
  // are 1 and agree.
  if (a.pocket && a.sheetEntries[0].copies != a.sheetEntries[1].copies) {
    throw UsageError("--pocket: beide Lagen brauchen gleich viele --copies");
  }
}

// The files a verb names on the line, in order.
void TakeFiles(Arguments& a) {
  // Called once the whole line is read, because counts and combinations cannot be judged earlier.
  // Sheet and calibrate only need checking here; the other verbs get their paths from the
  // positional words.
  switch (a.verb) {
    case Verb::Sheet:
      CheckSheetArguments(a);
      return;
    case Verb::Calibrate:
      CheckCalibrateArguments(a);
      return;
    case Verb::Print:
    case Verb::Check:
      if (a.positional.size() != 1) {
        throw UsageError(a.verb == Verb::Print ? "print braucht genau eine EINGABE"
                                               : "check braucht genau eine EINGABE");
      }
      a.check.input = a.positional[0];
      return;
    case Verb::Convert:
      if (a.positional.size() != 2) throw UsageError("convert braucht EINGABE und AUSGABE");
      a.check.input = a.positional[0];
      a.output = a.positional[1];
      return;
  }
}

// Reads the words behind the verb, which is args[0]. A word is first looked up as an option of
// this verb, then refused if it looks like one, and otherwise taken as a file. What the options
// exclude among each other is left to TakeFiles at the end.
Arguments Parse(Verb verb, const std::vector<std::string>& args) {
  Arguments a;
  a.verb = verb;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (const Option* option = OptionFor(arg, verb)) {
      if (option->takes == Takes::Flag) {
        option->apply(a, {});
        continue;
      }
      if (i + 1 >= args.size()) throw UsageError(arg + " braucht einen Wert");
      // The next word is the value whatever it looks like: in "--threshold -5" the -5 is handed to
      // SetThreshold, which refuses it. The increment keeps the loop from reading the value again
      // as a file.
      option->apply(a, args[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is only one character long and so counts as a file name, not as an option.
      throw UsageError("unbekannte Option " + arg);
    } else {
      a.positional.push_back(arg);
      // Each file of a sheet opens an entry; the options after it are its own.
      if (verb == Verb::Sheet) {
        SheetEntryArguments entry;
        entry.input = arg;
        a.sheetEntries.push_back(std::move(entry));
      }
    }
  }
  TakeFiles(a);
  return a;
}

// Answers every dialog from the command line.
class ScriptedAnswers final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  // The path the next open dialog returns. Prepare puts the settings file here, so a verb has to
  // replace it with the input before the next click that opens a file.
  std::string openAnswer;
  std::string saveAnswer;
  // Answers each question alike. SaveSettingsTo sets it to true and leaves it so; a conversion
  // that must respect a missing --yes therefore has to run before.
  bool yes = false;

  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return openAnswer; }
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return saveAnswer; }
  bool askYesNo(std::string_view, std::string_view) override { return yes; }
  void processPendingMessages() override {}
};

// Written by length and not as a format, so percent signs in a message or a file name come out as
// they are. RunSheetVerb also hands this function to RunSheet for its messages.
void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// A string_view need not end in a zero byte, so its length is passed along with %.*s, which
// expects an int.
void ReportFailure(const std::string& file, std::string_view message) {
  std::fprintf(stderr, "pcbprint: %s: %.*s\n", file.c_str(), static_cast<int>(message.size()),
               message.data());
}

// Each message shown in a status label is one line on stderr.
class StatusLines final : public ModelObserver {
 public:
  // Keeps a reference, so the window must outlive this object or drop it as its observer first.
  explicit StatusLines(const WindowModel& window) : window_(window) {}
  void controlChanged(Control c) override {
    // The call names the control alone and comes for other controls too; the text is fetched from
    // the window.
    if (c != Control::Meldung1 && c != Control::Meldung2) return;
    PrintLine(window_.text(c));
  }

 private:
  const WindowModel& window_;
};

// Keeps the source's size as the first pass computes the target from it, for the shape hint;
// it never asks to stop.
class SourceSizeWatch final : public PassProgress {
 public:
  void passStarted(unsigned, unsigned) override {}
  void stageStarted(PassStage) override {}
  void sourcePrepared(int32_t width, int32_t height) override {
    // Later calls leave the size alone, so the shape hint does not depend on how many passes a
    // command runs.
    if (!size) size = DotSize{width, height};
  }
  bool cancelRequested() override { return false; }

  std::optional<DotSize> size;
};

// Whether a command's status lines go to stderr as they are shown (check says only its
// failure, naming the file).
enum class StatusEcho : uint8_t { Lines, Silent };

// The window, its answers, the printers and the session a command runs in, with the settings
// every verb starts from: the window's start values, then the settings file, the --set
// assignments, --invert and --threshold.
class CommandSession {
 public:
  CommandSession(const Arguments& a, std::unique_ptr<PrintSystem> printers, StatusEcho echo)
      : printers_(std::move(printers)),
        session_{UserInterface{window_, answers_, answers_, answers_, *printers_}, {}, false},
        statusLines_(window_) {
    // The order counts. FormCreate runs before the observer is attached, so whatever it puts into
    // the labels is not printed. Prepare runs after it, so a settings file that fails to load is
    // reported. The watch comes last, once the settings stand.
    FormCreate(session_);
    if (echo == StatusEcho::Lines) window_.setObserver(&statusLines_);
    prepared_ = Prepare(a);
    session_.progress = &watch_;
  }
  // The session points to the watch and the window to the status lines, both inside this object; a
  // copy would go on pointing into the first one.
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  // Members are destroyed after this body, the status lines before the window, so the window has
  // to let go of them first.
  ~CommandSession() { window_.setObserver(nullptr); }

  // False when the settings file could not be loaded: going on with other settings would
  // give a wrong result.
  bool prepared() const { return prepared_; }
  WindowModel& window() { return window_; }
  ScriptedAnswers& answers() { return answers_; }
  PrintSystem& printers() { return *printers_; }
  Session& session() { return session_; }
  // Empty until a pass has reported its source, so a command that fails earlier gives no shape
  // hint.
  const std::optional<DotSize>& sourceSize() const { return watch_.size; }

  // The hints after a command: the number fields read in part, a settings file that did not
  // open, the input's failure to open or to be read, and the shape of the result against the
  // source's as `typed` asked for it.
  void printHints(const Arguments& a, const WindowModel& typed, std::string_view failure) {
    for (const std::string& hint : NumberHints(typed)) PrintHint(hint);
    // Without its settings the command stopped before touching the input, so hints about input and
    // shape would have no basis.
    if (!prepared_ && a.settingsFile) {
      if (const auto why = OpenFailureHint(*a.settingsFile)) PrintHint(*why);
      return;
    }
    // The failure is recognised by its text. Callers must hand over the message exactly as it was
    // shown, and the constants must stay the ones the handlers use.
    if (failure == kOpenFailed && !a.input().empty()) {
      if (const auto why = OpenFailureHint(a.input())) PrintHint(*why);
    }
    // TruncatedPictureHint reads the whole file once more, so it is asked only after a failure
    // that a cut-off file can explain.
    if (failure == kUnsupportedFormat && !a.input().empty()) {
      if (const auto why = TruncatedPictureHint(a.input())) PrintHint(*why);
    }
    if (sourceSize()) {
      // The kind of file is tested before the check box, so a drawing stays a drawing even with
      // WeissLoeschen ticked.
      ShapeOrigin origin = ShapeOrigin::Picture;
      if (SourceKindOfFile(a.input()) != SourceKind::Picture) {
        origin = ShapeOrigin::Drawing;
      } else if (typed.checked(Control::WeissLoeschen)) {
        origin = ShapeOrigin::TrimmedPicture;
      }
      if (const auto shape = ShapeHint(typed, *sourceSize(), origin)) PrintHint(*shape);
    }
  }

  // Saves through the form's own handler, with both of its questions answered beforehand. The
  // answers stay changed afterwards, so this belongs after the work of a command.
  bool SaveSettingsTo(const std::string& path) {
    answers_.saveAnswer = path;
    answers_.yes = true;  // the option names the file to replace
    return SaveParameterClick(session_) == SettingsOutcome::Saved;
  }

 private:
  // Later steps win over earlier ones: the settings file, then --set, then the options that have a
  // field of their own. With --set Schwelle=100 and --threshold 128 the field ends at 128,
  // wherever the two stand on the line.
  bool Prepare(const Arguments& a) {
    if (a.settingsFile) {
      answers_.openAnswer = *a.settingsFile;
      if (LoadParameterClick(session_) != SettingsOutcome::Loaded) return false;
    }
    for (const auto& [name, value] : a.sets) ApplySet(window_, name, value);
    session_.plotPage = a.page;
    // The outline is the window's Konturdatei, as the drill file is its Bohrdatei.
    if (!a.vector.outline.empty()) window_.setText(Control::Konturdatei, a.vector.outline);
    if (a.drill) window_.setText(Control::Bohrdatei, *a.drill);
    if (a.drillMarks) {
      window_.setItemIndex(Control::Bohrloecher, a.drillMarks->first);
      // For the other two choices a diameter from the settings file or from --set stays in its
      // field.
      if (a.drillMarks->first == 2) window_.setText(Control::BohrMarke, a.drillMarks->second);
    }
    // The option can only tick the box. Without it, the state from the settings file or --set
    // stays.
    if (a.invert) window_.setChecked(Control::Invers, true);
    if (a.threshold) window_.setText(Control::Schwelle, *a.threshold);
    return true;
  }

  WindowModel window_;
  ScriptedAnswers answers_;
  std::unique_ptr<PrintSystem> printers_;
  Session session_;
  StatusLines statusLines_;
  SourceSizeWatch watch_;
  bool prepared_ = false;
};

// A drawing has its own size: unless the line sets Breite or Hoehe, they are taken from its
// box, as the window does when it opens one. False after a message.
bool SizeFromDrawingUnlessSet(const Arguments& a, Session& session) {
  // One of the two names is enough to leave both fields alone. Sizes from a settings file do not
  // count: a drawing replaces them.
  for (const auto& [name, value] : a.sets) {
    if (name == "Breite" || name == "Hoehe") return true;
  }
  // A file that is no drawing, or cannot be read, is left to the pass, which says why.
  if (SourceKindOfFile(a.input()) == SourceKind::Picture) return true;
  // Works on the file in openAnswer, which the callers set to the input beforehand. It fills the
  // size fields, so it has to run before the window is copied for the hints or the comparison.
  return SizeFromFileClick(session) == SizeOutcome::Set;
}

// Today as the page shows it, e.g. 2025-03-01.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // A time that cannot be converted gives an empty date instead of a wrong one.
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

int RunCalibrate(const Arguments& a, const PrintSystemFactory& makePrinters) {
  // CheckCalibrateArguments has made sure that both measurements are there or neither, so looking
  // at one is enough, and both can be dereferenced below.
  const bool measured = a.measuredWidth.has_value();
  CommandSession command(
      a, measured ? std::make_unique<NoPrintSystem>() : makePrinters(a.printTarget),
      StatusEcho::Lines);
  if (!command.prepared()) {
    command.printHints(a, command.window(), {});
    return 1;
  }
  if (!measured) {
    // The hints speak of the fields as typed, so they are copied before the page is printed. The
    // copy gives up the observer, so that it cannot write status lines of its own.
    WindowModel typed = command.window();
    typed.setObserver(nullptr);
    const bool sent =
        PrintCalibrationPage(command.session(), Today()).outcome == CalibrationOutcome::Sent;
    for (const std::string& hint : NumberHints(typed)) PrintHint(hint);
    if (sent && !a.printTarget.pdfPath.empty()) PrintHint(PdfHint(a.printTarget.pdfPath));
    return sent ? 0 : 1;
  }
  WindowModel& window = command.window();
  const JobSettings settings = ReadJobSettings(window);
  const CalibratedFactors factors =
      ComputeCalibratedFactors(settings, *a.measuredWidth, *a.measuredHeight);
  if (!factors.ok()) {
    std::fprintf(stderr, "%s\n", factors.error.c_str());
    return 2;  // a measurement refused is a wrong call: nothing is saved
  }
  // `settings` was read before the fields are overwritten below and still holds the old factors,
  // which the report needs beside the new ones.
  const std::string report = FactorReport(settings, factors);
  std::printf("%s\n", report.c_str());
  // Saving writes what the window holds, so the new factors have to be in their fields first.
  window.setText(Control::BrKorrekturT, factors.brText);
  window.setText(Control::HoKorrekturT, factors.hoText);
  if (a.saveSettingsFile && !command.SaveSettingsTo(*a.saveSettingsFile)) return 1;
  return 0;
}

// Both verbs press the same button, and NurBMPFile tells them apart. The size is settled first,
// then the window is copied, then the conversion runs. The picture of changes, the saved settings
// and the hints follow, since they need its result or must not disturb it.
int RunConvertOrPrint(const Arguments& a, const PrintSystemFactory& makePrinters) {
  const bool print = a.verb == Verb::Print;
  CommandSession command(
      a, print ? makePrinters(a.printTarget) : std::make_unique<NoPrintSystem>(),
      StatusEcho::Lines);
  if (!command.prepared()) {
    command.printHints(a, command.window(), {});
    return 1;
  }
  WindowModel& window = command.window();
  ScriptedAnswers& answers = command.answers();
  Session& session = command.session();
  // Set after Prepare, so the verb decides between file and printer whatever the settings file or
  // --set says.
  window.setChecked(Control::NurBMPFile, !print);

  answers.openAnswer = a.input();
  // Nothing is converted at a size the file does not state.
  if (a.sizeFromFile && SizeFromFileClick(session) != SizeOutcome::Set) {
    WindowModel typed = window;
    typed.setObserver(nullptr);
    // Meldung1 holds the reason the size could not be taken, by which printHints recognises a file
    // that did not open or could not be read.
    command.printHints(a, typed, window.text(Control::Meldung1));
    return 1;
  }
  // With --size-from-file the size is set already, even if the line also assigns Breite or Hoehe;
  // on this way such an assignment keeps the typed size.
  if (!a.sizeFromFile && !SizeFromDrawingUnlessSet(a, session)) return 1;
  answers.saveAnswer = a.output;
  // Looked up before the conversion, because afterwards a file found there could be the new result
  // itself. It serves the hint about --yes below.
  const bool outputExisted = !print && !a.yes && FileExists(a.output);
  answers.yes = a.yes;
  // The comparison runs the command as it was before this run changed any text.
  WindowModel before = window;
  before.setObserver(nullptr);
  ResultCopy result;
  // The sink is wanted for this one click only, when a picture of changes was asked for.
  if (a.changesFile) session.resultSink = &result;
  const PassOutcome outcome = BMPDruckenClick(session);
  // `result` is a local that ends before the session does, so the pointer is taken back at once.
  session.resultSink = nullptr;
  // Each verb accepts just its own outcome: Printed for print, Saved for convert.
  bool succeeded = outcome == (print ? PassOutcome::Printed : PassOutcome::Saved);
  // The comparison needs a finished result. If writing the picture fails, the status becomes 1,
  // although the result is already saved or printed.
  if (succeeded && a.changesFile) {
    const std::optional<std::string> failure =
        WriteChangesOfCommand(*a.changesFile, before, a.input(), command.printers(), result, a.vector);
    if (failure) PrintLine(*failure);
    succeeded = !failure;
  }

  // Copied before the settings are saved, as that step may show a message of its own in the label
  // and the hints could no longer recognise this one.
  const std::string failure = outcome == PassOutcome::Failed ? window.text(Control::Meldung1)
                                                             : std::string();

  // The settings are saved even when the conversion failed. Either failure alone makes the status
  // 1.
  const bool settingsSaved = !a.saveSettingsFile || command.SaveSettingsTo(*a.saveSettingsFile);
  command.printHints(a, before, failure);
  // Takes both: a file that was there before the run, and saving as the step that failed.
  if (outputExisted && failure == kResultNotSaved) PrintHint(OverwriteHint(a.output));
  if (print && outcome == PassOutcome::Printed && !a.printTarget.pdfPath.empty()) {
    PrintHint(PdfHint(a.printTarget.pdfPath));
  }
  return succeeded && settingsSaved ? 0 : 1;
}

// The status lines are silent here, so a failure is fetched from its label and reported with the
// file it concerns: Meldung2 after loading settings, Meldung1 after taking a drawing's size.
int RunCheckVerb(const Arguments& a) {
  CommandSession command(a, std::make_unique<NoPrintSystem>(), StatusEcho::Silent);
  if (!command.prepared()) {
    ReportFailure(*a.settingsFile, command.window().text(Control::Meldung2));
    command.printHints(a, command.window(), {});
    return 1;
  }
  command.answers().openAnswer = a.input();
  // With --as-is the file is measured as it stands, so no size is taken over from a drawing.
  if (!a.check.asIs && !SizeFromDrawingUnlessSet(a, command.session())) {
    ReportFailure(a.input(), command.window().text(Control::Meldung1));
    return 1;
  }
  // The hints are to describe the fields as they were before the run.
  WindowModel typed = command.window();
  typed.setObserver(nullptr);
  const CheckOutcome outcome = RunCheck(command.session(), a.check);
  if (outcome.failure) {
    ReportFailure(outcome.failure->file, outcome.failure->message);
    command.printHints(a, typed, outcome.failure->message);
    return 1;
  }
  // The report goes to stdout and the hints to stderr, so a redirected report holds nothing else.
  std::fwrite(outcome.report.data(), 1, outcome.report.size(), stdout);
  command.printHints(a, typed, {});
  // Passed on as RunCheck chose it, since limits not kept are a finding and not a failure of the
  // command.
  return outcome.status;
}

// Prepares each entry in a session of its own, keeps only its window and options, and hands them
// all to RunSheet together. An entry that cannot be prepared ends the command before a printer is
// set up, so no sheet is begun with a board left out.
int RunSheetVerb(const Arguments& a, const PrintSystemFactory& makePrinters) {
  SheetRequest request;
  for (const SheetEntryArguments& entry : a.sheetEntries) {
    // The settings of all, then the entry's own: its file in place of the common one, and its
    // assignments after the common ones.
    Arguments own = a;
    if (entry.settingsFile) own.settingsFile = entry.settingsFile;
    // Order does the overriding: with LoopAnzahlE=1 for all and LoopAnzahlE=2 for this entry,
    // ApplySet runs twice and the field ends at 2.
    own.sets.insert(own.sets.end(), entry.sets.begin(), entry.sets.end());
    if (entry.outline) own.vector.outline = *entry.outline;
    own.check.input = entry.input;
    CommandSession command(own, std::make_unique<NoPrintSystem>(), StatusEcho::Silent);
    if (!command.prepared()) {
      ReportFailure(*own.settingsFile, command.window().text(Control::Meldung2));
      return 1;
    }
    // A drawing takes its own size, as convert gives it.
    command.answers().openAnswer = entry.input;
    // `own` also holds the common assignments, so a Breite given for all entries keeps each
    // drawing from setting its own size.
    if (!SizeFromDrawingUnlessSet(own, command.session())) {
      ReportFailure(entry.input, command.window().text(Control::Meldung1));
      return 1;
    }
    // The window is copied because the session ends with this turn of the loop, while RunSheet
    // runs after the last one.
    SheetEntry prepared{command.window(), entry.input, entry.copies, entry.label, own.vector};
    prepared.settings.setObserver(nullptr);
    request.entries.push_back(std::move(prepared));
  }
  request.gapMm = a.gapMm;
  request.pocket = a.pocket;
  request.marks = a.marks;
  request.bmpPath = a.bmpPath;
  request.date = Today();
  PrintTarget target = a.printTarget;
  // With a named printer the request's paper stays unset, even if --paper was given; the size then
  // reaches the printing layer through `target` alone.
  if (a.printTarget.printerName.empty()) request.paper = a.paper.value_or(kPaperA4);
  if (a.paper) {
    target.paperWidthMm = a.paper->widthMm;
    target.paperHeightMm = a.paper->heightMm;
  }
  // Made only now, when `target` carries the paper size. A sheet written as BMP needs no printing
  // layer.
  std::unique_ptr<PrintSystem> printers =
      a.bmpPath.empty() ? makePrinters(target) : std::make_unique<NoPrintSystem>();
  return RunSheet(request, *printers, PrintLine) == SheetOutcome::Done ? 0 : 1;
}

int RunVerb(const Arguments& a, const PrintSystemFactory& makePrinters) {
  switch (a.verb) {
    case Verb::Sheet:
      return RunSheetVerb(a, makePrinters);
    case Verb::Convert:
    case Verb::Print:
      return RunConvertOrPrint(a, makePrinters);
    case Verb::Calibrate:
      return RunCalibrate(a, makePrinters);
    case Verb::Check:
      return RunCheckVerb(a);
  }
  // Each verb returns inside the switch; this return satisfies the compiler, which does not rule
  // out other values of the enum.
  return 2;
}

}  // namespace

// Leaves out --help, -h and --version, although RunCommandLine answers them too, so a caller has
// to test for those words itself.
bool IsCommandWord(std::string_view word) {
  return VerbNamed(word).has_value() || word == "help" || word == "--list-settings";
}

// The help, the list and the version are answered first and need neither a session nor a printer.
// For a verb, Parse finishes before RunVerb begins, so a mistake it finds on the line leaves no
// file written and nothing printed.
int RunCommandLine(const std::vector<std::string>& args, const PrintSystemFactory& makePrinters) {
  if (!args.empty() && IsHelpWord(args[0])) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  // Counts only when it stands alone; with more words behind it, it falls through and is reported
  // as an unknown command.
  if (args.size() == 1 && args[0] == "--list-settings") {
    const std::string list = SettingsListText();
    std::fwrite(list.data(), 1, list.size(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::fputs("pcbprint " PCBPRINT_VERSION "\n", stdout);
    return 0;
  }
  try {
    // An empty list has no args[0], so that case is decided before the lookup and gets a message
    // of its own.
    const std::optional<Verb> verb = args.empty() ? std::nullopt : VerbNamed(args[0]);
    if (!verb) throw UsageError(args.empty() ? "kein Befehl" : "unbekannter Befehl " + args[0]);
    return RunVerb(Parse(*verb, args), makePrinters);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "pcbprint: %s\nAufruf und Optionen: pcbprint --help\n",
                 e.message().c_str());
    if (!e.hint().empty()) PrintHint(e.hint());
    return 2;
  } catch (const IntegerConversionError& e) {
    // A field without a valid integer counts as a wrong call, hence 2 and not 1.
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler has to stand before the general one
    // for the program's own text to appear.
    std::fprintf(stderr, "%s\n", kNoMemory);
    return 1;
  } catch (const std::exception& e) {
    // A failure of the printing layer ends the command, as the window's error box does.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace pcb
