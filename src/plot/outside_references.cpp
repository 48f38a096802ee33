/*
 * Searches the raw text of an SVG document for references that lead out of it and returns the
 * first hit, trimmed and cut short for a message. No XML is parsed: FindOutsideReference runs four
 * plain text searches in turn, for href, url(, @import and entity declarations, and stops at the
 * first that finds something. The helpers cut the target out of the text as views into the
 * caller's bytes, and StaysInside judges it. Because the searches run one after another, "first"
 * means first by kind, then by position.
 */
#include "plot/outside_references.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace pcb {
namespace {

constexpr std::size_t kShownLength = 80;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Only `s` is lowered, so `prefix` has to be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// An empty target names no file and counts as inside, as do fragments and data: in any case, so "
// DATA:image/png" passes.
bool StaysInside(std::string_view target) {
  target = Trimmed(target);
  return target.empty() || target.front() == '#' || StartsWithNoCase(target, "data:");
}

std::string Shown(std::string_view target) {
  target = Trimmed(target);
  return std::string(target.substr(0, kShownLength));
}

// The quoted value after `at` (an attribute name): `= "..."` or `= '...'`.
std::optional<std::string_view> AttributeValue(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  // No equals sign means this was no attribute by that name: "hreflang" or the word in running
  // text ends here.
  if (at >= text.size() || text[at] != '=') return std::nullopt;
  ++at;
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
  const char quote = text[at++];
  const std::size_t end = text.find(quote, at);
  // Without a closing quote the rest of the document is the value, so a broken attribute is still
  // judged by how it begins.
  if (end == std::string_view::npos) return text.substr(at);
  return text.substr(at, end - at);
}

// The target of url( ... ), with or without quotes.
std::string_view UrlTarget(std::string_view text, std::size_t at) {
  const std::size_t end = text.find(')', at);
  std::string_view inside = Trimmed(text.substr(at, end == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : end - at));
  // The quotes go before the target is judged: url('#a') must yield #a, since a leading quote
  // would hide the fragment sign.
  if (!inside.empty() && (inside.front() == '"' || inside.front() == '\'')) {
    inside.remove_prefix(1);
    if (!inside.empty() && (inside.back() == '"' || inside.back() == '\'')) inside.remove_suffix(1);
  }
  return inside;
}

}  // namespace

std::optional<std::string> FindOutsideReference(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // href and xlink:href on any element (image, use, a, xi:include, the style sheet instruction).
  for (std::size_t at = text.find("href"); at != std::string_view::npos;
       at = text.find("href", at + 4)) {
    // The four characters of "href" are skipped, so the prefix before it, as in xlink:href, plays
    // no part.
    const std::optional<std::string_view> value = AttributeValue(text, at + 4);
    if (value && !StaysInside(*value)) return Shown(*value);
  }
  for (std::size_t at = text.find("url("); at != std::string_view::npos;
       at = text.find("url(", at + 4)) {
    const std::string_view target = UrlTarget(text, at + 4);
    if (!StaysInside(target)) return Shown(target);
  }
  // An @import is reported wherever it stands, without looking at its target.
  if (const std::size_t at = text.find("@import"); at != std::string_view::npos) {
    // If no end character follows, the count becomes huge and substr stops at the end of the text.
    return Shown(text.substr(at, text.find_first_of(";\n<", at) - at));
  }
  // An entity of an outside file: <!ENTITY x SYSTEM "file"> or <!ENTITY x PUBLIC "id" "file">.
  for (std::size_t at = text.find("<!ENTITY"); at != std::string_view::npos;
       at = text.find("<!ENTITY", at + 8)) {
    const std::string_view decl = text.substr(at, text.find('>', at) - at);
    if (decl.find("SYSTEM") != std::string_view::npos ||
        decl.find("PUBLIC") != std::string_view::npos) {
      return Shown(decl.substr(0, kShownLength));
    }
  }
  return std::nullopt;
}

}  // namespace pcb
