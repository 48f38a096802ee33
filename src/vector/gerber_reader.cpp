/*
 * Interprets Gerber text as a stream of commands and builds the drawn objects in millimetres.
 * read() advances through the text and gives each %...% group to extended(), for settings and
 * apertures, and each other word to normalWord(), from which operate() makes moves, strokes,
 * flashes and region contours. Finished objects pass through emit(), which puts them into the
 * innermost open block or step and repeat, or else into the artwork after the image
 * transformation. The graphics state is modal and an aperture must be defined before it is
 * selected, so commands have to run in file order. The bounds come last, when the open repeats
 * have been expanded.
 */
#include "vector/gerber_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "vector/aperture_macro.h"
#include "vector/contour_geometry.h"
#include "vector/vector_file_error.h"

namespace pcb {

namespace {

constexpr double kMmPerInch = 25.4;
// Larger coordinates (100 m) describe no board; refusing them keeps every later sum finite.
constexpr double kLargestCoordinateMm = 100000;
// A bound on what step and repeat and block apertures may multiply a file into.
constexpr std::size_t kMostObjects = 2000000;

// A command's name such as G55 or M01, for the hint.
std::string Code(char letter, int number) {
  std::string s(1, letter);
  s += std::to_string(number);
  return s;
}

// An ordinary aperture fills `parts`, a block aperture only `block`. A circle also records its
// radius, so that stroke() can use a round pen without flattening the outline.
struct Aperture {
  std::vector<ShapePart> parts;  // in millimetres about the flash point
  bool round = false;
  double radius = 0;
  bool isBlock = false;
  std::vector<DrawnObject> block;
};

enum class Interpolation { Linear, Clockwise, CounterClockwise };

// Where the objects being read go: the image, or a step-and-repeat or block aperture that
// is still open.
struct Sink {
  enum class Kind { StepRepeat, Block } kind;
  std::vector<DrawnObject> objects;
  // Counts and steps matter to a step and repeat, the aperture number to a block. `line` is where
  // the command opened, for the message if a block is never closed.
  int countX = 1, countY = 1;
  double stepX = 0, stepY = 0;
  int apertureNumber = 0;
  int line = 0;
};

// Keeps a view of the text, which must outlive it, and moves the artwork out at the end of read(),
// so it serves one call.
class Reader {
 public:
  Reader(std::string_view text, const std::string& name) : text_(text), name_(name) {
    // The offset of each line's first character, in rising order, so lineAt() can search it
    // instead of counting newlines again.
    lineStarts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }
  }

  Artwork read() {
    while (!ended_) {
      skipBlank();
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == '%') {
        extended();
      } else {
        normalWord();
      }
    }
    if (inRegion_) fail(regionLine_, "der Bereich (G36) wird nicht mit G37 geschlossen");
    // What is still open at the end is handled by kind: a block without its end is a fault, while
    // a step and repeat is closed here. Each closing takes one sink off the stack and may fill the
    // next, so inner repeats expand before outer ones.
    while (!sinks_.empty()) {
      if (sinks_.back().kind == Sink::Kind::Block) {
        fail(sinks_.back().line, "die Blockblende D" +
                                     std::to_string(sinks_.back().apertureNumber) +
                                     " wird nicht mit %AB% geschlossen");
      }
      closeStepRepeat();
    }
    // A negative image is dark all round its objects: their whole extent is its box.
    for (const DrawnObject& o : art_.objects) {
      // In a positive image a clear object only removes, so it does not widen the box.
      if (o.dark || art_.negative) art_.bounds.add(BoundsOf(o));
    }
    return std::move(art_);
  }

 private:
  // --- places and messages ---------------------------------------------------------------
  int lineAt(std::size_t p) const {
    return static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), p) -
                            lineStarts_.begin());
  }
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw VectorFileError("Gerber-Datei " + name_ + ", Zeile " + std::to_string(line) + ": " +
                          what);
  }
  [[noreturn]] void fail(const std::string& what) const { fail(line_, what); }
  void hintUnknown(const std::string& command) {
    // The set makes each unknown command give one hint, at the line where it first occurs.
    if (!unknown_.insert(command).second) return;
    art_.hints.push_back("Hinweis: Gerber-Datei " + name_ + ", Zeile " + std::to_string(line_) +
                         ": unbekannter Befehl " + command + " übergangen");
  }

  void skipBlank() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Blanks inside a word go as well, so a command broken over two lines is read as one.
  static std::string WithoutBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
      if (c != '\n' && c != '\r' && c != ' ' && c != '\t') out += c;
    }
    return out;
  }

  // --- the two kinds of commands ---------------------------------------------------------
  void normalWord() {
    // Set before anything can fail, so that a message names the line where the command begins.
    line_ = lineAt(pos_);
    const std::size_t end = text_.find('*', pos_);
    if (end == std::string_view::npos) fail("die Datei endet mitten in einem Befehl");
    const std::string_view word = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    // Comments are dropped before the letters are looked at, as their text would otherwise be read
    // as commands.
    if (word.size() >= 3 && word[0] == 'G' && word[1] == '0' && word[2] == '4') return;  // comment
    // The short form G4 is a comment only if no third digit follows: G41 goes on to dataWord().
    if (word.size() >= 2 && word[0] == 'G' && word[1] == '4' &&
        (word.size() == 2 || word[2] < '0' || word[2] > '9'))
      return;
    dataWord(WithoutBlanks(word));
  }

  // A group runs to the next '%' and may hold several commands, each ended by '*': %MOMM*LPD*
  // followed by % gives the words MOMM and LPD.
  void extended() {
    line_ = lineAt(pos_);
    const std::size_t end = text_.find('%', pos_ + 1);
    if (end == std::string_view::npos) fail("die Datei endet mitten in einem Befehl");
    const std::string_view body = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '*') {
        words.push_back(WithoutBlanks(body.substr(start, i - start)));
        start = i + 1;
      }
    }
    // Anything but blanks behind the last '*' is a command without its end.
    if (!WithoutBlanks(body.substr(start)).empty()) fail("der Befehl endet nicht mit '*'");
    if (words.empty()) return;
    // A macro takes the whole group: the first word names it and the rest are its statements, kept
    // as text until defineAperture() evaluates them with values. They must not reach
    // extendedWord(), which would take them for commands.
    if (words[0].rfind("AM", 0) == 0) {
      ApertureMacro macro;
      macro.name = words[0].substr(2);
      if (macro.name.empty()) fail("Makro ohne Namen (%AM)");
      macro.statements.assign(words.begin() + 1, words.end());
      macros_[macro.name] = std::move(macro);
      return;
    }
    for (const std::string& w : words) {
      if (!w.empty()) extendedWord(w);
    }
  }

  void extendedWord(const std::string& w) {
    if (w.size() < 2) return hintUnknown("%" + w);
    const std::string code = w.substr(0, 2);
    const std::string rest = w.substr(2);
    if (code == "FS") return formatStatement(rest);
    if (code == "MO") {
      // A change of unit affects only numbers converted later; what has been read is already in
      // millimetres.
      if (rest == "MM")
        unitMm_ = 1;
      else if (rest == "IN")
        unitMm_ = kMmPerInch;
      else
        fail("die Einheit (%MO) ist weder MM noch IN");
      return;
    }
    if (code == "AD") return defineAperture(rest);
    if (code == "AB") return blockAperture(rest);
    if (code == "SR") return stepRepeat(rest);
    // The polarity is read when an object is finished, so for a region the value at G37 counts.
    if (code == "LP") {
      if (rest == "D")
        dark_ = true;
      else if (rest == "C")
        dark_ = false;
      else
        fail("die Polarität (%LP) ist weder D noch C");
      return;
    }
    if (code == "LM") {
      // Each %LM replaces the whole mirroring: %LMX after %LMY mirrors x alone.
      if (rest == "N")
        mirrorX_ = mirrorY_ = false;
      else if (rest == "X")
        mirrorX_ = true, mirrorY_ = false;
      else if (rest == "Y")
        mirrorX_ = false, mirrorY_ = true;
      else if (rest == "XY")
        mirrorX_ = mirrorY_ = true;
      else
        fail("die Spiegelung (%LM) ist fehlerhaft");
      return;
    }
    if (code == "LR") {
      rotation_ = decimal(rest, "die Drehung (%LR)");
      return;
    }
    if (code == "LS") {
      scale_ = decimal(rest, "die Skalierung (%LS)");
      // Zero would collapse the aperture to a point and a negative value would turn it half round,
      // so both are refused.
      if (!(scale_ > 0)) fail("die Skalierung (%LS) ist nicht positiv");
      return;
    }
    if (code == "IP") {
      // Only the flag is set; the objects keep their own polarity, and read() uses the flag for
      // the bounds.
      if (rest == "NEG")
        art_.negative = true;
      else if (rest == "POS")
        art_.negative = false;
      else
        fail("die Bildpolarität (%IP) ist fehlerhaft");
      return;
    }
    // Attributes and statements that do not change what is drawn.
    if (code == "TF" || code == "TA" || code == "TO" || code == "TD" || code == "IN" ||
        code == "LN" || code == "AS" || code == "IJ" || code == "IO" || code == "PF" ||
        code == "KO") {
      return;
    }
    if (code == "MI" || code == "SF" || code == "OF") return imageStatement(code, rest);
    if (code == "IR") {
      const double turn = decimal(rest, "die Bilddrehung (%IR)");
      if (turn != 0 && turn != 90 && turn != 180 && turn != 270)
        fail("die Bilddrehung (%IR) ist nicht 0, 90, 180 oder 270");
      imageTurn_ = turn;
      return;
    }
    hintUnknown("%" + code);
  }

  // The older image statements: A and B values for the x and y axes.
  void imageStatement(const std::string& code, const std::string& rest) {
    // An axis that is not named keeps the neutral value, 1 for a scale and 0 otherwise: %SFA2
    // scales x by 2 and y by 1.
    double a = code == "SF" ? 1 : 0, b = a;
    std::size_t k = 0;
    while (k < rest.size()) {
      const char axis = rest[k++];
      const std::size_t from = k;
      while (k < rest.size() && rest[k] != 'A' && rest[k] != 'B') ++k;
      const double v = decimal(rest.substr(from, k - from), "%" + code);
      if (axis == 'A')
        a = v;
      else if (axis == 'B')
        b = v;
      else
        fail("%" + code + " ist fehlerhaft");
    }
    if (code == "MI") imageMirrorX_ = a != 0, imageMirrorY_ = b != 0;
    if (code == "SF") {
      if (!(a > 0 && b > 0 && a <= 1000 && b <= 1000)) fail("die Skalierung (%SF) ist fehlerhaft");
      imageScaleX_ = a, imageScaleY_ = b;
    }
    if (code == "OF") {
      if (!(std::fabs(a) <= 1000 && std::fabs(b) <= 1000)) fail("der Versatz (%OF) ist fehlerhaft");
      // Converted with the unit in force here; if none was given yet, unitMm() settles on inches
      // at this point.
      imageOffset_ = {a * unitMm(), b * unitMm()};
    }
  }

  // What the older image statements do to every object: mirrored, scaled, turned, moved.
  Affine imageMap() const {
    // Compose applies its second map first, so the order is mirror, scale, turn, move. The offset
    // is therefore neither scaled nor turned.
    const Affine mirror{imageMirrorX_ ? -1.0 : 1.0, 0, 0, imageMirrorY_ ? -1.0 : 1.0, 0, 0};
    const Affine scale{imageScaleX_, 0, 0, imageScaleY_, 0, 0};
    return Compose(Translation(imageOffset_.x, imageOffset_.y),
                   Compose(Rotation(imageTurn_), Compose(scale, mirror)));
  }
  // Lets emit() leave the objects as they are when the image statements change nothing.
  bool imageMoved() const {
    return imageMirrorX_ || imageMirrorY_ || imageScaleX_ != 1 || imageScaleY_ != 1 ||
           imageTurn_ != 0 || imageOffset_.x != 0 || imageOffset_.y != 0;
  }

  double decimal(const std::string& s, const std::string& what) const {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts words such as inf and nan, hence the test for a finite value; an unread rest
    // or an empty field fails too.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
      fail(what + " ist fehlerhaft");
    return v;
  }

  // --- %FS --------------------------------------------------------------------------------
  void formatStatement(const std::string& s) {
    std::size_t i = 0;
    // Each %FS starts again from leading zeros omitted and absolute coordinates, whatever an
    // earlier one set.
    trailingOmitted_ = false;
    incremental_ = false;
    auto bad = [&] { fail("das Zahlenformat (%FS" + s + ") ist fehlerhaft"); };
    for (; i < s.size() && s[i] != 'X'; ++i) {
      switch (s[i]) {
        case 'L':
          trailingOmitted_ = false;
          break;
        case 'T':
          trailingOmitted_ = true;
          break;
        case 'D':
          break;
        case 'A':
          incremental_ = false;
          break;
        case 'I':
          incremental_ = true;
          break;
        case 'N':
        case 'G':
        case 'M':
          // The letter's single digit is skipped here, or the next pass would refuse it as an
          // unknown letter.
          if (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') ++i;
          break;
        default:
          bad();
      }
    }
    // Reads one axis as a letter and two digits and moves i past them, so Y must follow X
    // directly: X24Y24 means two whole and four fractional places on both axes.
    auto digitsAt = [&](char axis, int& whole, int& fraction) {
      if (i + 2 >= s.size() || s[i] != axis) bad();
      const char a = s[i + 1], b = s[i + 2];
      if (a < '0' || a > '9' || b < '0' || b > '9') bad();
      whole = a - '0', fraction = b - '0';
      i += 3;
    };
    digitsAt('X', wholeX_, fractionX_);
    digitsAt('Y', wholeY_, fractionY_);
    haveFormat_ = true;
  }

  double unitMm() {
    // Zero means that no unit was set. The assignment makes it nonzero, so the hint is given once.
    if (unitMm_ == 0) {
      unitMm_ = kMmPerInch;
      art_.hints.push_back("Hinweis: Gerber-Datei " + name_ +
                           ": keine Einheit (%MO) angegeben, Zoll angenommen");
    }
    return unitMm_;
  }

  // A coordinate's digits as the format says, in millimetres.
  double coordinate(std::string_view digits, bool isX) {
    if (digits.empty()) fail("Koordinate ohne Ziffern");
    double value = 0;
    // A number with a point is taken as written and needs no %FS.
    if (digits.find('.') != std::string_view::npos) {
      const std::string s(digits);
      char* end = nullptr;
      value = std::strtod(s.c_str(), &end);
      if (end != s.c_str() + s.size()) fail("Koordinate " + s + " ist fehlerhaft");
    } else {
      if (!haveFormat_) fail("das Zahlenformat (%FS) fehlt vor der ersten Koordinate");
      bool negative = false;
      std::size_t i = 0;
      if (digits[0] == '+' || digits[0] == '-') negative = digits[0] == '-', i = 1;
      const std::string_view d = digits.substr(i);
      const int whole = isX ? wholeX_ : wholeY_, fraction = isX ? fractionX_ : fractionY_;
      if (d.empty() || d.size() > 18) fail("Koordinate " + std::string(digits) + " ist fehlerhaft");
      double n = 0;
      for (char c : d) {
        if (c < '0' || c > '9') fail("Koordinate " + std::string(digits) + " ist fehlerhaft");
        n = n * 10 + (c - '0');
      }
      // With format 2.4, the digits 15 mean 15 / 10^4 = 0.0015. With trailing zeros omitted the
      // exponent is 4 - (6 - 2) = 0, so they mean 15. The unit is applied afterwards.
      int exponent = fraction;
      if (trailingOmitted_) exponent -= whole + fraction - static_cast<int>(d.size());
      value = n / std::pow(10.0, exponent);
      if (negative) value = -value;
    }
    value *= unitMm();
    // The negated test also refuses a value that is not a number.
    if (!(std::fabs(value) <= kLargestCoordinateMm))
      fail("Koordinate " + std::string(digits) + " liegt außerhalb jeder Platine");
    return value;
  }

  // --- words with G, D, M, X, Y, I, J -----------------------------------------------------
  void dataWord(const std::string& w) {
    // Coordinates stay text until the whole word is read, so a G70 or G91 in the same word already
    // applies when they are converted.
    std::optional<std::string> x, y, i, j;
    int op = 0;
    std::size_t k = 0;
    auto number = [&](bool allowPoint) {
      const std::size_t b = k;
      if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
      while (k < w.size() && ((w[k] >= '0' && w[k] <= '9') || (allowPoint && w[k] == '.'))) ++k;
      return w.substr(b, k - b);
    };
    auto integer = [&](char letter) {
      const std::string n = number(false);
      // At most nine digits, so the value fits an int. Leading zeros do no harm: G01 and G1 are
      // both 1.
      if (n.empty() || n.size() > 9 || n[0] == '-' || n[0] == '+')
        fail(std::string("Befehl ") + letter + " ohne Nummer");
      return std::atoi(n.c_str());
    };
    while (k < w.size()) {
      const char letter = w[k++];
      switch (letter) {
        case 'G': {
          const int g = integer('G');
          switch (g) {
            case 1:
              interpolation_ = Interpolation::Linear;
              break;
            case 2:
              interpolation_ = Interpolation::Clockwise;
              break;
            case 3:
              interpolation_ = Interpolation::CounterClockwise;
              break;
            case 4:
              return;  // the rest of the word is a comment
            // Regions open and close at once, before an operation later in the same word is
            // carried out.
            case 36:
              beginRegion();
              break;
            case 37:
              endRegion();
              break;
            // Nothing to do: in G54D10 the letter D selects the aperture by itself.
            case 54:
            case 55:
              break;
            case 70:
              unitMm_ = kMmPerInch;
              break;
            case 71:
              unitMm_ = 1;
              break;
            // G74 and G75 only decide how pathStep() finds an arc's centre; straight lines ignore
            // them.
            case 74:
              multiQuadrant_ = false;
              break;
            case 75:
              multiQuadrant_ = true;
              break;
            case 90:
              incremental_ = false;
              break;
            case 91:
              incremental_ = true;
              break;
            default:
              hintUnknown(Code('G', g));
          }
          break;
        }
        case 'D': {
          const int d = integer('D');
          if (d >= 1 && d <= 3) {
            op = d;
          } else if (d >= 10) {
            // Checked on selection, so that current() can rely on finding the aperture later.
            if (!apertures_.count(d)) fail("Blende D" + std::to_string(d) + " ist nicht definiert");
            aperture_ = d;
          } else {
            fail("D" + std::to_string(d) + " ist kein gültiger Befehl");
          }
          break;
        }
        case 'M': {
          const int m = integer('M');
          // The end also drops what this word has gathered so far: its coordinates are not carried
          // out.
          if (m == 0 || m == 2) {
            ended_ = true;
            return;
          }
          if (m != 1) hintUnknown(Code('M', m));
          break;
        }
        case 'N':
          integer('N');
          break;
        case 'X':
          x = number(true);
          break;
        case 'Y':
          y = number(true);
          break;
        case 'I':
          i = number(true);
          break;
        case 'J':
          j = number(true);
          break;
        default:
          // The rest of the word is dropped with its operation, but G and D codes before this
          // letter have already taken effect.
          hintUnknown(std::string(1, letter));
          return;
      }
    }
    const bool coordinates = x || y || i || j;
    // Coordinates without a D code repeat the last operation: after X100Y0D01 the word X200 draws
    // as well.
    if (op == 0 && coordinates) op = lastOp_;
    // The word changed only modes or the aperture, so the point stays where it is.
    if (op == 0) return;
    lastOp_ = op;
    // Starting from the current point makes an axis that is not written keep its value.
    Vec2 target = point_;
    if (incremental_) {
      if (x) target.x += coordinate(*x, true);
      if (y) target.y += coordinate(*y, false);
    } else {
      if (x) target.x = coordinate(*x, true);
      if (y) target.y = coordinate(*y, false);
    }
    // The centre offsets count from the start of the arc in both coordinate modes, and one that is
    // missing is zero.
    const Vec2 offset{i ? coordinate(*i, true) : 0.0, j ? coordinate(*j, false) : 0.0};
    operate(op, target, offset);
  }

  void operate(int op, Vec2 target, Vec2 offset) {
    const Vec2 from = point_;
    // The point moves before anything is drawn, so it is right for the next word even when the
    // step turns out empty; `from` keeps the old place.
    point_ = target;
    if (op == 2) {
      if (inRegion_) {
        // A move inside a region ends one contour and starts the next, so one region can hold
        // several.
        closeContour();
        contour_ = Contour{target, {}};
      }
      return;
    }
    if (op == 3) {
      if (inRegion_) fail("D03 ist in einem Bereich (G36) nicht erlaubt");
      flash(target);
      return;
    }
    std::optional<PathStep> step = pathStep(from, target, offset);
    if (!step) return;
    if (inRegion_) {
      // A region that begins drawing without a move starts its contour at the point reached
      // before.
      if (!contour_) contour_ = Contour{from, {}};
      contour_->steps.push_back(*step);
      return;
    }
    stroke(from, *step);
  }

  // The step from `from` to `to`; none for a single-quadrant arc that does not move.
  std::optional<PathStep> pathStep(Vec2 from, Vec2 to, Vec2 offset) const {
    if (interpolation_ == Interpolation::Linear) return LineTo(to);
    const bool ccw = interpolation_ == Interpolation::CounterClockwise;
    // Here the offsets carry their signs and give the centre directly. A step that ends where it
    // starts is a full circle.
    if (multiQuadrant_) return ArcTo(to, ccw, {from.x + offset.x, from.y + offset.y});
    if (from.x == to.x && from.y == to.y) return std::nullopt;
    // One quadrant: the signs of the offsets are not written; the centre is the one that
    // makes an arc of at most a quarter turn with the least difference of its radii.
    std::optional<PathStep> best;
    double bestMismatch = 0;
    // Tries the four sign combinations. From (10, 0) counter-clockwise to (0, 10) with offset (10,
    // 0), the centre (20, 0) would need about 333 degrees and is passed over, while (0, 0) gives
    // 90 degrees with equal radii. The small margin admits a quarter turn that rounding made
    // slightly too long.
    for (int sx = -1; sx <= 1; sx += 2) {
      for (int sy = -1; sy <= 1; sy += 2) {
        const Vec2 c{from.x + sx * std::fabs(offset.x), from.y + sy * std::fabs(offset.y)};
        const PathStep s{to, true, ccw, c};
        if (std::fabs(ArcSweep(from, s)) > kPi / 2 + 1e-6) continue;
        const double mismatch =
            std::fabs(std::hypot(from.x - c.x, from.y - c.y) - std::hypot(to.x - c.x, to.y - c.y));
        // On a tie the first stays; a zero offset yields the same centre twice.
        if (!best || mismatch < bestMismatch) best = s, bestMismatch = mismatch;
      }
    }
    // No centre gives an arc of a quarter turn or less, so the step becomes a straight line to
    // keep the path connected.
    if (!best) return LineTo(to);
    return best;
  }

  // --- apertures ---------------------------------------------------------------------------
  std::vector<double> apertureValues(const std::string& s, std::size_t from, int number) const {
    std::vector<double> values;
    std::size_t start = from;
    for (std::size_t i = from; i <= s.size(); ++i) {
      // The end of the text closes the last value as an X would: 0.5X0.2 gives 0.5 and 0.2, and an
      // X at the very end leaves an empty value, which fails.
      if (i == s.size() || s[i] == 'X') {
        const std::string field = s.substr(start, i - start);
        char* end = nullptr;
        const double v = std::strtod(field.c_str(), &end);
        if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(v)) {
          fail("die Blende D" + std::to_string(number) + " ist fehlerhaft (%AD)");
        }
        values.push_back(v);
        start = i + 1;
      }
    }
    return values;
  }

  // Splits text such as D10C,0.5 into number, template name and values, builds the shape about the
  // origin in millimetres and stores it under the number.
  void defineAperture(const std::string& s) {
    if (s.empty() || s[0] != 'D') fail("die Blendendefinition (%AD) ist fehlerhaft");
    std::size_t k = 1;
    int number = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9' && number < 100000000)
      number = number * 10 + (s[k++] - '0');
    // Numbers below 10 are kept for operations, as dataWord() reads them.
    if (k == 1 || number < 10) fail("die Blendendefinition (%AD) hat keine gültige Nummer");
    const std::size_t comma = s.find(',', k);
    const std::string name =
        s.substr(k, comma == std::string::npos ? std::string::npos : comma - k);
    const std::vector<double> v =
        comma == std::string::npos ? std::vector<double>{} : apertureValues(s, comma + 1, number);
    const double u = unitMm();
    for (double value : v) {
      if (!(std::fabs(value * u) <= kLargestCoordinateMm))
        fail("die Blende D" + std::to_string(number) + " ist zu groß");
    }
    Aperture a;
    auto bad = [&] { fail("die Blende D" + std::to_string(number) + " ist fehlerhaft (%AD)"); };
    // The hole is a clockwise contour in the same part as the outline. holeAt is the index behind
    // the shape's own values; a value that is missing or zero means no hole.
    auto withHole = [&](ShapePart part, std::size_t holeAt) {
      if (v.size() > holeAt && v[holeAt] > 0)
        part.contours.push_back(CircleContour({0, 0}, v[holeAt] * u / 2, false));
      a.parts.push_back(std::move(part));
    };
    if (name == "C") {
      if (v.empty() || v.size() > 2 || v[0] < 0) bad();
      a.round = true;
      // The file gives a diameter: C,0.5 in inches is a radius of 0.5 * 25.4 / 2 = 6.35 mm. At
      // zero the part has no outline, but the aperture still counts as round for strokes.
      a.radius = v[0] * u / 2;
      ShapePart p;
      if (a.radius > 0) p.contours.push_back(CircleContour({0, 0}, a.radius));
      withHole(std::move(p), 1);
    } else if (name == "R") {
      if (v.size() < 2 || v.size() > 3 || v[0] < 0 || v[1] < 0) bad();
      // Half the width and height, as the rectangle is centred on the flash point.
      const double w = v[0] * u / 2, h = v[1] * u / 2;
      ShapePart p;
      p.contours.push_back(PolygonContour({{-w, -h}, {w, -h}, {w, h}, {-w, h}}));
      withHole(std::move(p), 2);
    } else if (name == "O") {
      if (v.size() < 2 || v.size() > 3 || v[0] < 0 || v[1] < 0) bad();
      ShapePart p;
      p.contours.push_back(ObroundContour(v[0] * u, v[1] * u));
      withHole(std::move(p), 2);
    } else if (name == "P") {
      // The second value is the number of corners: a whole number from 3 to 12.
      if (v.size() < 2 || v.size() > 4 || v[0] < 0 || v[1] < 3 || v[1] > 12 ||
          v[1] != std::floor(v[1]))
        bad();
      const int n = static_cast<int>(v[1]);
      const double r = v[0] * u / 2, rot = v.size() > 2 ? v[2] : 0.0;
      std::vector<Vec2> points;
      for (int i = 0; i < n; ++i) {
        // The corners lie on the circle of the given diameter, the first at `rot` degrees: four
        // corners without rotation stand at 0, 90, 180 and 270.
        const double t = (rot + 360.0 * i / n) * kPi / 180.0;
        points.push_back({r * std::cos(t), r * std::sin(t)});
      }
      ShapePart p;
      p.contours.push_back(PolygonContour(points));
      withHole(std::move(p), 3);
    } else {
      // A name that is none of the four standard ones must be a macro defined earlier in the file.
      const auto macro = macros_.find(name);
      if (macro == macros_.end())
        fail("das Makro " + name + " der Blende D" + std::to_string(number) +
             " ist nicht definiert");
      std::vector<ShapePart> parts;
      try {
        // The values go in as the file writes them and the finished shape is scaled to
        // millimetres, as some of them may be angles or counts. The exception is turned into an
        // error that names the line.
        parts = EvaluateMacro(macro->second, v);
      } catch (const std::invalid_argument& e) {
        fail("das Makro " + name + " lässt sich nicht auswerten: " + e.what());
      }
      const Affine toMm{u, 0, 0, u, 0, 0};
      for (const ShapePart& p : parts) a.parts.push_back(TransformPart(p, toMm));
    }
    // A second definition replaces the first for later use; objects already made hold their own
    // shapes and do not change.
    apertures_[number] = std::move(a);
  }

  static Contour ObroundContour(double w, double h) {
    // With equal sides the straight edges would have no length, so the circle is made directly.
    if (w == h) return CircleContour({0, 0}, w / 2);
    if (w > h) {
      // r is the radius of the round ends and c the distance of their centres from the middle. For
      // 4 by 2 both are 1: the outline runs from (-1, -1) to (1, -1), then round (1, 0) to (1, 1),
      // and back the same way.
      const double r = h / 2, c = w / 2 - r;
      Contour k{{-c, -r}, {}};
      k.steps.push_back(LineTo({c, -r}));
      k.steps.push_back(ArcTo({c, r}, true, {c, 0}));
      k.steps.push_back(LineTo({-c, r}));
      k.steps.push_back(ArcTo({-c, -r}, true, {-c, 0}));
      return k;
    }
    const double r = w / 2, c = h / 2 - r;
    Contour k{{r, -c}, {}};
    k.steps.push_back(LineTo({r, c}));
    k.steps.push_back(ArcTo({-r, c}, true, {0, c}));
    k.steps.push_back(LineTo({-r, -c}));
    k.steps.push_back(ArcTo({r, -c}, true, {0, -c}));
    return k;
  }

  const Aperture& current() const {
    // Zero stands for no aperture, which no definition can use, since their numbers begin at 10.
    if (aperture_ == 0) fail("keine Blende gewählt (Dnn fehlt vor dem ersten Zeichnen)");
    return apertures_.at(aperture_);
  }

  // The aperture's own transformation (%LM, %LS, %LR), then the move to `at`.
  Affine apertureMap(Vec2 at) const {
    // Mirror first, then scale, then turn, then move, so the rotation acts on the mirrored shape
    // and the flash point stays exact.
    const Affine mirror{mirrorX_ ? -1.0 : 1.0, 0, 0, mirrorY_ ? -1.0 : 1.0, 0, 0};
    const Affine scale{scale_, 0, 0, scale_, 0, 0};
    return Compose(Translation(at.x, at.y), Compose(Rotation(rotation_), Compose(scale, mirror)));
  }

  void flash(Vec2 at) {
    const Aperture& a = current();
    const Affine map = apertureMap(at);
    if (a.isBlock) {
      for (const DrawnObject& o : a.block) {
        DrawnObject copy;
        // A clear flash of a block reverses each of its objects: dark ones turn clear and clear
        // ones dark.
        copy.dark = dark_ ? o.dark : !o.dark;
        for (const ShapePart& p : o.parts) copy.parts.push_back(TransformPart(p, map));
        emit(std::move(copy));
      }
      return;
    }
    DrawnObject o;
    o.dark = dark_;
    for (const ShapePart& p : a.parts) o.parts.push_back(TransformPart(p, map));
    emit(std::move(o));
  }

  void stroke(Vec2 from, const PathStep& step) {
    const Aperture& a = current();
    if (a.isBlock) fail("mit einer Blockblende (%AB) kann nicht gezeichnet werden");
    ShapePart part;
    part.isStroke = true;
    part.stroke.start = from;
    part.stroke.path = step;
    if (a.round) {
      // Mirroring and turning leave a circle unchanged, so only the scale counts.
      part.stroke.penRadius = a.radius * scale_;
    } else {
      // Any other pen is drawn as its convex outline; only the round and rectangular ones
      // are meant for drawing, and both are convex.
      std::vector<Vec2> points;
      // Mapped about the origin, because the pen's outline is relative to the path it follows.
      Affine linear = apertureMap({0, 0});
      for (const ShapePart& p : a.parts) {
        if (!p.exposed) continue;
        for (const Contour& c : p.contours) {
          const Contour t = TransformContour(c, linear);
          // The points of the exposed contours are gathered to within 0.0001 mm of the true curve.
          // Holes may be among them, since the convex hull swallows inner points.
          FlattenContour(t, 1e-4, points);
        }
      }
      points = ConvexHull(std::move(points));
      // An aperture without an exposed outline draws nothing.
      if (points.empty()) return;
      part.stroke.pen = PolygonContour(points);
      if (part.stroke.pen.steps.empty()) part.stroke.penRadius = 0;
    }
    DrawnObject o;
    o.dark = dark_;
    o.parts.push_back(std::move(part));
    emit(std::move(o));
  }

  // --- regions -----------------------------------------------------------------------------
  void beginRegion() {
    if (inRegion_) fail("G36 in einem Bereich, der noch offen ist");
    inRegion_ = true;
    // Kept for the message in read(), which can only report an open region at the end of the file.
    regionLine_ = line_;
    region_ = ShapePart{};
    contour_.reset();
  }
  void closeContour() {
    // A contour without steps, as after two moves in a row, is dropped. One that does not end
    // exactly at its start gets a straight closing line.
    if (contour_ && !contour_->steps.empty()) {
      const Vec2 end = contour_->steps.back().to;
      if (end.x != contour_->start.x || end.y != contour_->start.y)
        contour_->steps.push_back(LineTo(contour_->start));
      region_.contours.push_back(std::move(*contour_));
    }
    contour_.reset();
  }
  // The contours of a region become one part of one object, so they are filled together. A region
  // without contours gives no object.
  void endRegion() {
    if (!inRegion_) fail("G37 ohne G36");
    closeContour();
    inRegion_ = false;
    if (region_.contours.empty()) return;
    DrawnObject o;
    o.dark = dark_;
    o.parts.push_back(std::move(region_));
    emit(std::move(o));
  }

  // --- blocks and step and repeat ----------------------------------------------------------
  void emit(DrawnObject&& o) {
    // Counts objects stored in an open sink and again each copy made from it, so nested repeats
    // reach the limit before they fill the memory.
    if (++objectCount_ > kMostObjects)
      fail("die Datei beschreibt mehr als " + std::to_string(kMostObjects) + " Objekte");
    // Objects inside a block or repeat wait there untransformed. The image map is applied only on
    // the way into the artwork, so it acts once however deep the nesting.
    if (!sinks_.empty()) {
      sinks_.back().objects.push_back(std::move(o));
      return;
    }
    if (imageMoved()) {
      const Affine map = imageMap();
      for (ShapePart& p : o.parts) p = TransformPart(p, map);
    }
    art_.objects.push_back(std::move(o));
  }

  void blockAperture(const std::string& rest) {
    if (rest.empty()) {
      // Only the innermost open sink can be closed, so a step and repeat opened inside the block
      // must end first.
      if (sinks_.empty() || sinks_.back().kind != Sink::Kind::Block)
        fail("%AB schließt keine offene Blockblende");
      Sink s = std::move(sinks_.back());
      sinks_.pop_back();
      Aperture a;
      a.isBlock = true;
      a.block = std::move(s.objects);
      // The aperture is entered only now, so until the block closes its number keeps any earlier
      // meaning.
      apertures_[s.apertureNumber] = std::move(a);
      return;
    }
    int number = 0;
    std::size_t k = 1;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && number < 100000000)
      number = number * 10 + (rest[k++] - '0');
    // The D is checked after the digits; k must have reached the end, so nothing may follow the
    // number.
    if (rest[0] != 'D' || k != rest.size() || number < 10)
      fail("die Blockblende (%AB) ist fehlerhaft");
    // Counts open repeats as well as blocks, since both lie on the same stack.
    if (sinks_.size() > 50) fail("Blockblenden zu tief geschachtelt");
    Sink s{Sink::Kind::Block, {}};
    s.apertureNumber = number;
    s.line = line_;
    sinks_.push_back(std::move(s));
  }

  void stepRepeat(const std::string& rest) {
    // A new step and repeat ends the one before it, and an empty %SR does nothing else.
    if (!sinks_.empty() && sinks_.back().kind == Sink::Kind::StepRepeat) closeStepRepeat();
    if (rest.empty()) return;
    int countX = 1, countY = 1;
    double stepX = 0, stepY = 0;
    std::size_t k = 0;
    auto field = [&](char letter) {
      if (k >= rest.size() || rest[k] != letter)
        fail("Schritt und Wiederholung (%SR) ist fehlerhaft");
      ++k;
      const std::size_t b = k;
      while (k < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[k])) ||
                                 rest[k] == '.' || rest[k] == '-' || rest[k] == '+'))
        ++k;
      return rest.substr(b, k - b);
    };
    const double x = decimal(field('X'), "die Wiederholung X (%SR)");
    const double y = decimal(field('Y'), "die Wiederholung Y (%SR)");
    // The steps are optional and stay zero when the text ends after the counts, but the order X,
    // Y, I, J is fixed.
    if (k < rest.size()) stepX = decimal(field('I'), "der Schritt I (%SR)") * unitMm();
    if (k < rest.size()) stepY = decimal(field('J'), "der Schritt J (%SR)") * unitMm();
    // The counts must be whole and at least 1. Bounding their product also ensures that both fit
    // an int.
    if (!(x >= 1 && y >= 1 && x * y <= double(kMostObjects)) || x != std::floor(x) ||
        y != std::floor(y)) {
      fail("Schritt und Wiederholung (%SR) mit ungültiger Anzahl");
    }
    if (!(std::fabs(stepX * x) <= kLargestCoordinateMm &&
          std::fabs(stepY * y) <= kLargestCoordinateMm)) {
      fail("Schritt und Wiederholung (%SR) reicht außerhalb jeder Platine");
    }
    countX = static_cast<int>(x), countY = static_cast<int>(y);
    Sink s{Sink::Kind::StepRepeat, {}, countX, countY, stepX, stepY};
    s.line = line_;
    sinks_.push_back(std::move(s));
  }

  void closeStepRepeat() {
    // Taken off the stack before the copies are made: emit() then passes them to the enclosing
    // sink or the artwork instead of back into this list.
    Sink s = std::move(sinks_.back());
    sinks_.pop_back();
    // X3Y2 with steps 5 and 4 places copies at (0, 0), (5, 0), (10, 0) and then at (0, 4), (5, 4),
    // (10, 4); the first is the original. Each copy keeps the order of its objects, on which the
    // effect of clear ones depends.
    for (int iy = 0; iy < s.countY; ++iy) {
      for (int ix = 0; ix < s.countX; ++ix) {
        const Affine move = Translation(ix * s.stepX, iy * s.stepY);
        for (const DrawnObject& o : s.objects) {
          DrawnObject copy;
          copy.dark = o.dark;
          for (const ShapePart& p : o.parts) copy.parts.push_back(TransformPart(p, move));
          emit(std::move(copy));
        }
      }
    }
  }

  std::string_view text_;
  std::string name_;
  std::vector<std::size_t> lineStarts_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool ended_ = false;
  Artwork art_;
  std::set<std::string> unknown_;

  bool haveFormat_ = false, trailingOmitted_ = false, incremental_ = false;
  int wholeX_ = 0, fractionX_ = 0, wholeY_ = 0, fractionY_ = 0;
  double unitMm_ = 0;

  std::map<int, Aperture> apertures_;
  std::map<std::string, ApertureMacro> macros_;
  int aperture_ = 0;
  // The current point in millimetres, before the image statements are applied.
  Vec2 point_;
  // Zero until the first operation, so coordinates before it draw nothing.
  int lastOp_ = 0;
  Interpolation interpolation_ = Interpolation::Linear;
  bool multiQuadrant_ = false;
  bool dark_ = true, mirrorX_ = false, mirrorY_ = false;
  double rotation_ = 0, scale_ = 1;
  bool imageMirrorX_ = false, imageMirrorY_ = false;
  double imageScaleX_ = 1, imageScaleY_ = 1, imageTurn_ = 0;
  Vec2 imageOffset_;

  bool inRegion_ = false;
  int regionLine_ = 0;
  ShapePart region_;
  // Empty when no contour has been started, which operate() tells apart from one without steps.
  std::optional<Contour> contour_;

  // The open blocks and repeats, innermost last.
  std::vector<Sink> sinks_;
  std::size_t objectCount_ = 0;
};

}  // namespace

Artwork ReadGerber(std::string_view text, const std::string& fileName) {
  return Reader(text, fileName).read();
}

// Examines only the first 4096 bytes and refuses data with a zero byte as binary.
bool LooksLikeGerber(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  if (head.find('\0') != std::string_view::npos) return false;
  std::size_t i = 0;
  while (i < head.size() &&
         (head[i] == ' ' || head[i] == '\r' || head[i] == '\n' || head[i] == '\t'))
    ++i;
  const std::string_view start = head.substr(i);
  // rfind with position 0 compares only at the start, so these words must come first after the
  // blanks.
  if (start.rfind("%FS", 0) == 0 || start.rfind("%MO", 0) == 0 || start.rfind("%TF", 0) == 0 ||
      start.rfind("G04", 0) == 0) {
    return true;
  }
  // Otherwise a %FS further on is enough, provided a '*' shows that commands are ended in the
  // Gerber way.
  return head.find("%FS") != std::string_view::npos && head.find('*') != std::string_view::npos;
}

}  // namespace pcb
