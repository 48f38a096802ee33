/*
 * Turns a window model into settings text and back, both ways driven by SettingsTable. Saving
 * writes one line per entry, key and value side by side, then separator, CR and LF; it gives up as
 * a whole when a value holds one of those bytes or makes its line too long. Loading searches the
 * data afresh for each key, so the order of lines does not matter and unknown lines are ignored.
 * The value found is cut at its separator and set according to the entry's kind.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace pcb {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr std::size_t kLineEndBytes = 3;  // separator, CR, LF

constexpr bool KeysArePlainAscii() {
  for (const SettingEntry& entry : SettingsTable) {
    for (const char c : entry.key) {
      if (c <= ' ' || c > '~') return false;
    }
  }
  return true;
}
// FindSettingKey skips bytes up to 0x20 and from 0x80 up before it compares, so a key that began
// with one of them could not be found again.
static_assert(KeysArePlainAscii());

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Text of a value as it goes into the file; `scratch` holds digits that have no other home.
std::string_view ValueText(const WindowModel& model, const SettingEntry& entry,
                           std::array<char, 16>& scratch) {
  switch (entry.kind) {
    case SettingKind::Text:
      return model.text(entry.control);
    case SettingKind::Checked:
      return model.checked(entry.control) ? "1" : "0";
    case SettingKind::ItemIndex: {
      // Nothing chosen (-1) is stored as 4294967295.
      const auto index = static_cast<uint32_t>(model.itemIndex(entry.control));
      // The 16 characters hold the ten digits of the largest index, so the error code is not
      // looked at. The view returned points into scratch and lasts until the next call that reuses
      // it.
      const auto end = std::to_chars(scratch.data(), scratch.data() + scratch.size(), index).ptr;
      return {scratch.data(), static_cast<std::size_t>(end - scratch.data())};
    }
  }
  return {};
}

bool IsLineByte(uint8_t b) { return b == kCarriageReturn || b == kLineFeed; }

bool IsBlank(uint8_t b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The skip before a key: 0x00..0x20 and, as signed bytes, everything from 0x80 up.
bool SkippedBeforeKey(uint8_t b) { return static_cast<int8_t>(b) <= 32; }

}  // namespace

FormattedSettings FormatSettingsFile(const WindowModel& model) {
  FormattedSettings result;
  std::array<char, 16> scratch{};
  std::size_t total = 0;
  // The first pass checks every value before a byte is written, so a refused model yields empty
  // bytes and names the first control at fault.
  for (const SettingEntry& entry : SettingsTable) {
    const std::string_view value = ValueText(model, entry, scratch);
    // On loading, such a byte would end the value early or make its line unreadable.
    if (std::any_of(value.begin(), value.end(), [](char c) {
          const auto b = static_cast<uint8_t>(c);
          return IsLineByte(b) || b == kSettingSeparator;
        })) {
      result.refusal = SettingsRefusal::LineEndOrSeparator;
    } else if (entry.key.size() + value.size() + kLineEndBytes > kMaxSettingLine) {
      result.refusal = SettingsRefusal::LineTooLong;
    }
    if (!result.ok()) {
      result.refusedControl = entry.control;
      return result;
    }
    total += entry.key.size() + value.size() + kLineEndBytes;
  }

  result.bytes.reserve(total);
  for (const SettingEntry& entry : SettingsTable) {
    const auto key = Bytes(entry.key);
    const auto value = Bytes(ValueText(model, entry, scratch));
    result.bytes.insert(result.bytes.end(), key.begin(), key.end());
    result.bytes.insert(result.bytes.end(), value.begin(), value.end());
    result.bytes.insert(result.bytes.end(), {kSettingSeparator, kCarriageReturn, kLineFeed});
  }
  return result;
}

// Returns the position just after the key, which counts only as the first unskipped bytes of a
// line. The skip also passes over line ends, hence blank lines, and the three bytes of a UTF-8
// byte order mark.
std::optional<std::size_t> FindSettingKey(std::span<const uint8_t> data, std::string_view key) {
  const auto keyBytes = Bytes(key);
  std::size_t pos = 0;
  while (true) {
    while (pos < data.size() && SkippedBeforeKey(data[pos])) ++pos;
    if (pos == data.size() || data.size() - pos < keyBytes.size()) return std::nullopt;
    // Compares just the key's own length, since the value follows with nothing between. The first
    // match wins, even if its value later proves unreadable.
    if (std::equal(keyBytes.begin(), keyBytes.end(), data.begin() + pos)) {
      return pos + keyBytes.size();
    }
    // Only a line feed starts a new line; a lone carriage return does not.
    const auto lineFeed = std::find(data.begin() + pos, data.end(), kLineFeed);
    if (lineFeed == data.end()) return std::nullopt;
    pos = static_cast<std::size_t>(lineFeed - data.begin()) + 1;
  }
}

// The result is a view into data, so data must outlive it. An empty value gives an empty span,
// while a line end or the end of data before the separator gives nullopt.
std::optional<std::span<const uint8_t>> ExtractSettingValue(std::span<const uint8_t> data,
                                                            std::size_t pos) {
  if (pos > data.size()) return std::nullopt;
  const auto rest = data.subspan(pos);
  const auto end = std::find_if(rest.begin(), rest.end(),
                                [](uint8_t b) { return b == kSettingSeparator || IsLineByte(b); });
  if (end == rest.end() || *end != kSettingSeparator) return std::nullopt;
  return rest.first(static_cast<std::size_t>(end - rest.begin()));
}

// Reads blanks, one optional sign and then digits up to the first other byte; no digits give 0. A
// minus wraps modulo 2^32: "-12x" becomes 4294967284.
uint32_t SettingNumber(std::span<const uint8_t> value) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  // 64 bits hold the largest 32-bit magnitude times ten plus a digit, so the check is exact.
  uint64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    // Leaves before the sign is applied, so "-4294967296" gives 4294967295 as well.
    if (magnitude > UINT32_MAX) return UINT32_MAX;
  }
  const auto number = static_cast<uint32_t>(magnitude);
  return negative ? 0u - number : number;
}

std::size_t ApplySettingsData(WindowModel& model, std::span<const uint8_t> data) {
  std::size_t applied = 0;
  for (const SettingEntry& entry : SettingsTable) {
    const std::optional<std::size_t> pos = FindSettingKey(data, entry.key);
    const std::optional<std::span<const uint8_t>> value =
        pos ? ExtractSettingValue(data, *pos) : std::nullopt;
    // Also taken when the key is there but its value has no separator. Controls not listed below
    // keep what the model holds, and none of these entries count as applied.
    if (!value) {
      // A file saved before a later line knew nothing of it: that setting is as it starts.
      switch (entry.control) {
        case Control::Schwelle:
        case Control::Bohrdatei:
        case Control::BohrMarke:
        case Control::Konturdatei:
          model.setText(entry.control, InfoOf(entry.control).startText);
          break;
        case Control::Bohrloecher:
          model.setItemIndex(entry.control, InfoOf(entry.control).startIndex);
          break;
        default:
          break;
      }
      continue;
    }
    switch (entry.kind) {
      case SettingKind::Text:
        model.setText(entry.control,
                      std::string_view(reinterpret_cast<const char*>(value->data()), value->size()));
        break;
      case SettingKind::Checked:
        // Any nonzero number checks the box, so "2" and "-1" do; text without leading digits
        // clears it.
        model.setChecked(entry.control, SettingNumber(*value) != 0);
        break;
      case SettingKind::ItemIndex:
        // Undoes the unsigned form used for saving: 4294967295 turns back into -1, nothing chosen.
        model.setItemIndex(entry.control, static_cast<int32_t>(SettingNumber(*value)));
        break;
    }
    ++applied;
  }
  return applied;
}

}  // namespace pcb
