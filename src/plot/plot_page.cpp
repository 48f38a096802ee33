/*
 * Tells PDF and SVG files by their first bytes and words the messages about page number and page
 * size. The SVG test walks over whatever may precede the first element and then looks at that
 * element's name alone.
 */
#include "plot/plot_page.h"

#include <algorithm>
#include <string_view>

namespace pcb {
namespace {

// How far into an SVG file its first element is looked for.
constexpr std::size_t kHeadBytes = 64 * 1024;

// When `end` is missing this returns the end of the text, so the loop in LooksLikeSvg stops
// instead of going round again.
std::size_t SkipPast(std::string_view text, std::size_t at, std::string_view end) {
  const std::size_t found = text.find(end, at);
  return found == std::string_view::npos ? text.size() : found + end.size();
}

}  // namespace

std::string PageTooLargeMessage(std::string_view what) {
  return std::string(what) + " ist zu groß: eine Seite misst höchstens 10 m";
}

std::string NoSuchPageMessage(uint32_t page, uint32_t pages) {
  return "Seite " + std::to_string(page) + " gibt es nicht: die Datei hat " +
         std::to_string(pages) + (pages == 1 ? " Seite" : " Seiten");
}

bool LooksLikePdf(std::span<const uint8_t> bytes) {
  static constexpr char kMagic[] = "%PDF-";
  // A file shorter than the searched head is taken whole, as first() must not ask for more than
  // there is.
  const std::span<const uint8_t> head = bytes.first(std::min<std::size_t>(bytes.size(), 1024));
  return std::search(head.begin(), head.end(), kMagic, kMagic + 5) != head.end();
}

bool LooksLikeSvg(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              std::min(bytes.size(), kHeadBytes));
  // A UTF-8 byte order mark is three bytes long and may stand only at the very start.
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (text.compare(at, 2, "<?") == 0) {
      at = SkipPast(text, at, "?>");
    } else if (text.compare(at, 4, "<!--") == 0) {
      at = SkipPast(text, at, "-->");
    } else if (text.compare(at, 9, "<!DOCTYPE") == 0) {
      const std::size_t bracket = text.find('[', at);
      const std::size_t close = text.find('>', at);
      // An internal subset holds declarations with their own '>', as in <!DOCTYPE svg [<!ENTITY a
      // "b">]>, so the search for the closing one starts after the ']'. With no bracket, npos is
      // never below `close` and the step is skipped.
      at = bracket < close ? SkipPast(text, bracket, "]") : at;
      at = SkipPast(text, at, ">");
    } else if (c == '<') {
      // The first element: svg, perhaps with a namespace prefix.
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != ' ' && text[end] != '>' && text[end] != '/' &&
             text[end] != '\t' && text[end] != '\n' && text[end] != '\r') {
        ++end;
      }
      // For "<svg:svg " the name is "svg:svg", which the suffix test accepts; "<svgx>" fails both
      // tests.
      const std::string_view name = text.substr(at + 1, end - at - 1);
      return name == "svg" || name.ends_with(":svg");
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace pcb
