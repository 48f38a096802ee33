/*
 * Turns drill-file text into holes and slots in millimetres, one line at a time. read() cuts the
 * text into lines, statement() sorts each into a setting, a tool, a repeat or a move, and motion()
 * joins the coordinates with the current tool and mode into a DrillHole. Unit, digit format, tool,
 * position and mode are shared modal state, so what a line means depends on the lines before it.
 * Faults throw with the line number, while unknown statements leave a hint and are skipped.
 */
#include "vector/excellon_reader.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "vector/vector_file_error.h"

namespace pcb {

namespace {

constexpr double kMmPerInch = 25.4;
// Checked after conversion to millimetres, so an inch file is refused beyond about 3937 inches.
constexpr double kLargestCoordinateMm = 100000;
// Far above the holes of any board; a bound on what R repeats can multiply a file into.
constexpr std::size_t kMostHoles = 500000;
constexpr long kMostRepeats = 100000;

// Removing '\r' lets files with CRLF line ends match exact words such as M48. The result is a view
// into the same text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Holds only a view of the text, which must outlive it, and read() moves the result out, so one
// Reader serves one call.
class Reader {
 public:
  Reader(std::string_view text, const std::string& name) : text_(text), name_(name) {}

  DrillFile read() {
    std::size_t start = 0;
    // With <= a text that ends in a newline yields one more, empty line, which statement()
    // ignores. A last line without a newline is read too.
    while (start <= text_.size() && !ended_) {
      std::size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      ++line_;
      statement(Trim(text_.substr(start, end - start)));
      start = end + 1;
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw VectorFileError("Excellon-Datei " + name_ + ", Zeile " + std::to_string(line_) + ": " +
                          what);
  }
  // One hint for each first three characters: M50,1 and M50,2 share the key M50, so only the first
  // is reported.
  void hintUnknown(std::string_view s) {
    const std::string key(s.substr(0, 3));
    if (!unknown_.insert(key).second) return;
    out_.hints.push_back("Hinweis: Excellon-Datei " + name_ + ", Zeile " + std::to_string(line_) +
                         ": unbekannter Befehl " + std::string(s.substr(0, 20)) + " übergangen");
  }

  // The order of the tests matters: whole words and longer prefixes come before the single letters
  // T, R and G, which would otherwise claim them.
  void statement(std::string_view s) {
    if (s.empty()) return;
    if (s[0] == ';') return comment(s.substr(1));
    if (s == "M48") {
      header_ = true;
      return;
    }
    // After the header a bare coordinate drills, and a tool line with a diameter also selects the
    // tool.
    if (s == "%" || s == "M95") {
      header_ = false;
      return;
    }
    if (s == "M30" || s == "M00") {
      ended_ = true;
      return;
    }
    if (StartsWith(s, "METRIC") || StartsWith(s, "INCH")) return units(s);
    if (s == "M71") {
      setUnit(1.0);
      return;
    }
    if (s == "M72") {
      setUnit(kMmPerInch);
      return;
    }
    // TCST must be caught before tool(), and "R," before repeat(), which would read it as a repeat
    // and fail while no tool is selected.
    if (StartsWith(s, "FMAT") || StartsWith(s, "VER") || StartsWith(s, "DETECT") ||
        StartsWith(s, "ATC") || StartsWith(s, "BLKD") || StartsWith(s, "SBK") ||
        StartsWith(s, "TCST") || StartsWith(s, "R,") || StartsWith(s, "OM") || s == "G90" ||
        s == "G05" || s == "G81" || s == "M47" || StartsWith(s, "M47,") || StartsWith(s, "G93") ||
        s == "M70" || s == "M97" || s == "M98" || s == "M99") {
      if (s == "G05" || s == "G81") routing_ = false, toolDown_ = false;
      return;
    }
    if (s == "G91" || s == "ICI,ON" || s == "ICI") {
      incremental_ = true;
      return;
    }
    if (s == "ICI,OFF") {
      incremental_ = false;
      return;
    }
    if (s[0] == 'T') return tool(s);
    if (s == "M15") {
      toolDown_ = true;
      return;
    }
    if (s == "M16" || s == "M17") {
      toolDown_ = false;
      return;
    }
    if (s[0] == 'R') return repeat(s);
    if (s[0] == 'G' || s[0] == 'X' || s[0] == 'Y') return motion(s);
    hintUnknown(s);
  }

  void comment(std::string_view c) {
    // ;FILE_FORMAT=a:b gives the digits of implied-decimal coordinates.
    const std::size_t at = c.find("FILE_FORMAT=");
    if (at == std::string_view::npos) return;
    // 12 is the length of FILE_FORMAT=. For 4:3 whole_ becomes 4 and fraction_ 3, and formatGiven_
    // keeps a later unit statement from replacing them.
    const std::string_view f = Trim(c.substr(at + 12));
    if (f.size() >= 3 && f[0] >= '0' && f[0] <= '9' && f[1] == ':' && f[2] >= '0' && f[2] <= '9') {
      whole_ = f[0] - '0', fraction_ = f[2] - '0';
      formatGiven_ = true;
    }
  }

  void setUnit(double mm) {
    unitMm_ = mm;
    // Without digits from the file millimetres are read as 3.3 and inches as 2.4: 1234 is 1.234 mm
    // or 0.1234 inch.
    if (!formatGiven_) {
      whole_ = mm == 1.0 ? 3 : 2;
      fraction_ = mm == 1.0 ? 3 : 4;
    }
  }

  void units(std::string_view s) {
    // The unit goes first because it may set default digits, which a pattern later in the same
    // line then replaces.
    setUnit(StartsWith(s, "METRIC") ? 1.0 : kMmPerInch);
    std::size_t comma = s.find(',');
    while (comma != std::string_view::npos) {
      const std::size_t next = s.find(',', comma + 1);
      const std::string_view field = s.substr(
          comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1);
      if (field == "LZ")
        leadingKept_ = true;
      else if (field == "TZ")
        leadingKept_ = false;
      else if (field.find('.') != std::string_view::npos) {
        // A pattern of zeros such as 000.000 gives the digits before and after the point.
        const std::size_t point = field.find('.');
        whole_ = static_cast<int>(point);
        fraction_ = static_cast<int>(field.size() - point - 1);
        formatGiven_ = true;
      }
      comma = next;
    }
  }

  double unitMm() {
    // Zero means that no unit was given. setUnit() makes it nonzero, so the hint appears once.
    if (unitMm_ == 0) {
      out_.hints.push_back("Hinweis: Excellon-Datei " + name_ +
                           ": keine Einheit (METRIC/INCH) angegeben, Zoll angenommen");
      setUnit(kMmPerInch);
    }
    return unitMm_;
  }

  // One number: with a decimal point as written, without by the digits of the format.
  double number(std::string_view d) {
    if (d.empty()) fail("Koordinate ohne Ziffern");
    double value = 0;
    const std::string s(d);
    if (d.find('.') != std::string_view::npos) {
      char* end = nullptr;
      value = std::strtod(s.c_str(), &end);
      // strtod stops at the first character it cannot use, so text such as 1.2.3 leaves a rest and
      // is refused.
      if (end != s.c_str() + s.size()) fail("Zahl " + s + " ist fehlerhaft");
    } else {
      bool negative = false;
      std::size_t i = 0;
      if (d[0] == '+' || d[0] == '-') negative = d[0] == '-', i = 1;
      const std::string_view digits = d.substr(i);
      if (digits.empty() || digits.size() > 18) fail("Zahl " + s + " ist fehlerhaft");
      double n = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') fail("Zahl " + s + " ist fehlerhaft");
        n = n * 10 + (c - '0');
      }
      // With leading zeros kept the digits begin at the first of whole_ places; otherwise
      // they end at the last of the fraction's.
      int exponent = fraction_;
      // With 3.3 digits, 015 has exponent 3 - (6 - 3) = 0 and means 15 when leading zeros are
      // kept, otherwise 15 / 1000 = 0.015. Short input can make the exponent negative: 01 gives -1
      // and so 10.
      if (leadingKept_) exponent -= whole_ + fraction_ - static_cast<int>(digits.size());
      value = n / std::pow(10.0, exponent);
      if (negative) value = -value;
    }
    value *= unitMm();
    // Written as a negated test so that a value that is not a number fails too.
    if (!(std::fabs(value) <= kLargestCoordinateMm))
      fail("Koordinate " + s + " liegt außerhalb jeder Platine");
    return value;
  }

  void tool(std::string_view s) {
    std::size_t k = 1;
    long n = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9' && n < 100000000) n = n * 10 + (s[k++] - '0');
    if (k == 1) return hintUnknown(s);
    // The search for C skips other fields between the number and the diameter, as in
    // T1F200S65C0.8.
    const std::size_t c = s.find('C', k);
    if (c != std::string_view::npos) {
      std::size_t e = c + 1;
      while (e < s.size() && ((s[e] >= '0' && s[e] <= '9') || s[e] == '.')) ++e;
      const std::string_view digits = s.substr(c + 1, e - c - 1);
      if (digits.empty()) fail("Werkzeug T" + std::to_string(n) + " ohne Durchmesser");
      // Tool diameters are written with a point; one without is in the coordinates' form.
      const double d = digits.find('.') != std::string_view::npos
                           ? std::strtod(std::string(digits).c_str(), nullptr) * unitMm()
                           : number(digits);
      if (!(d >= 0 && d <= 1000))
        fail("Werkzeug T" + std::to_string(n) + " mit ungültigem Durchmesser");
      tools_[n] = d;
      // In the header a definition does not select; in the body the same line goes on to select
      // the tool.
      if (header_) return;
    }
    // T0 puts the tool away: a hole after it fails in diameter() until another is selected.
    if (n == 0) {
      tool_ = -1;
      return;
    }
    if (!tools_.count(n)) {
      // Some writers select a tool that their header does not define: a hint, drawn as no hole.
      out_.hints.push_back("Hinweis: Excellon-Datei " + name_ + ", Zeile " + std::to_string(line_) +
                           ": Werkzeug T" + std::to_string(n) + " ist nicht definiert");
      // The entry also keeps a second selection of the same tool from repeating the hint.
      tools_[n] = 0;
    }
    tool_ = n;
  }

  // The X and Y of `s` from `k` on, modal; the rest of the line after them.
  Vec2 coordinates(std::string_view s, std::size_t& k) {
    // An axis that is not written keeps its value: from (10, 5), X3 gives (3, 5), or (13, 5) in
    // incremental mode. k is left behind the last digit, where motion() looks for G85.
    Vec2 p = incremental_ ? Vec2{} : point_;
    while (k < s.size() && (s[k] == 'X' || s[k] == 'Y')) {
      const char axis = s[k++];
      const std::size_t b = k;
      while (k < s.size() &&
             ((s[k] >= '0' && s[k] <= '9') || s[k] == '.' || s[k] == '-' || s[k] == '+'))
        ++k;
      const double v = number(s.substr(b, k - b));
      (axis == 'X' ? p.x : p.y) = v;
    }
    if (incremental_) p = {point_.x + p.x, point_.y + p.y};
    return p;
  }

  double diameter() {
    if (tool_ < 0) fail("Bohrung vor der ersten Werkzeugwahl");
    // tool() enters a diameter before it sets tool_, so the lookup finds an existing entry.
    return tools_[tool_];
  }

  void add(DrillHole h) {
    if (out_.holes.size() >= kMostHoles)
      fail("die Datei beschreibt mehr als " + std::to_string(kMostHoles) + " Bohrungen");
    out_.holes.push_back(h);
  }

  // An optional G number sets the mode first, then the coordinates on the same line are carried
  // out in that mode.
  void motion(std::string_view s) {
    std::size_t k = 0;
    std::optional<int> g;
    if (s[0] == 'G') {
      k = 1;
      int n = 0;
      while (k < s.size() && s[k] >= '0' && s[k] <= '9' && n < 1000) n = n * 10 + (s[k++] - '0');
      g = n;
      if (n == 0)
        routing_ = true, toolDown_ = false;
      else if (n == 1)
        routing_ = true;
      else if (n == 5 || n == 81)
        routing_ = false;
      else if (n == 90)
        incremental_ = false;
      else if (n == 91)
        incremental_ = true;
      else if (n == 2 || n == 3) {
        // Arcs become the straight line from the last point to the target, and the hint tells the
        // user so.
        hintUnknown("G0" + std::to_string(n) + " (als Gerade gefräst)");
        routing_ = true;
      } else {
        return hintUnknown(s);
      }
    }
    if (k >= s.size()) return;
    const Vec2 from = point_;
    const Vec2 p = coordinates(s, k);
    // A slot: X…Y…G85X…Y….
    if (s.substr(k, 3) == "G85") {
      k += 3;
      // The slot's start becomes the current point before its end is read, so X10Y5G85X20 ends at
      // (20, 5) and an incremental end counts from the start.
      point_ = p;
      const Vec2 end = coordinates(s, k);
      add({p, end, diameter(), true});
      point_ = end;
      return;
    }
    point_ = p;
    if (!routing_) {
      // Coordinates in the header move the point but drill nothing.
      if (header_) return;
      add({p, p, diameter(), false});
      return;
    }
    // An empty g also compares unequal to 0, so a line with coordinates alone goes on cutting.
    if (toolDown_ && g != 0) add({from, p, diameter(), true});
  }

  // R<n>X…Y…: the last hit n more times, each moved by the offset from the one before.
  void repeat(std::string_view s) {
    std::size_t k = 1;
    long n = 0;
    // The loop stops once n passes the limit, so a long run of digits cannot overflow it.
    while (k < s.size() && s[k] >= '0' && s[k] <= '9' && n <= kMostRepeats)
      n = n * 10 + (s[k++] - '0');
    if (n > kMostRepeats) fail("zu viele Wiederholungen");
    Vec2 step{};
    while (k < s.size() && (s[k] == 'X' || s[k] == 'Y')) {
      const char axis = s[k++];
      const std::size_t b = k;
      while (k < s.size() &&
             ((s[k] >= '0' && s[k] <= '9') || s[k] == '.' || s[k] == '-' || s[k] == '+'))
        ++k;
      (axis == 'X' ? step.x : step.y) = number(s.substr(b, k - b));
    }
    const double d = diameter();
    // The offset is relative in both coordinate modes: from (0, 0), R3X2 drills at x = 2, 4 and 6
    // and leaves the point at 6.
    for (long i = 0; i < n; ++i) {
      point_ = {point_.x + step.x, point_.y + step.y};
      add({point_, point_, d, false});
    }
  }

  std::string_view text_;
  std::string name_;
  int line_ = 0;
  bool ended_ = false;
  DrillFile out_;
  std::set<std::string> unknown_;

  // header_ starts false, so a file without M48 is read as the body from its first line.
  bool header_ = false, routing_ = false, toolDown_ = false, incremental_ = false;
  bool leadingKept_ = false, formatGiven_ = false;
  // These match the inch defaults, so number() may apply the digits before unitMm() falls back to
  // inches.
  int whole_ = 2, fraction_ = 4;
  double unitMm_ = 0;
  std::map<long, double> tools_;
  long tool_ = -1;
  Vec2 point_;
};

}  // namespace

DrillFile ReadExcellon(std::string_view text, const std::string& fileName) {
  return Reader(text, fileName).read();
}

// Only the first 4096 bytes are examined. A zero byte marks binary data and '*' ends Gerber
// commands, so either rules a drill file out.
bool LooksLikeExcellon(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  if (head.find('\0') != std::string_view::npos || head.find('*') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = Trim(head.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line == "M48" || line == "M71" || line == "M72" || StartsWith(line, "METRIC") ||
        StartsWith(line, "INCH")) {
      return true;
    }
    // The first line that is neither blank nor a comment decides: T1C0.8 passes, a bare T1 does
    // not.
    return line.size() >= 3 && line[0] == 'T' && line[1] >= '0' && line[1] <= '9' &&
           line.find('C') != std::string_view::npos;
  }
  return false;
}

}  // namespace pcb
