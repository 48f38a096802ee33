#pragma once
// Whether an SVG document would reach beyond itself: a link, an image, a style sheet or an
// included or entity file anywhere but inside the document (a fragment "#..." or "data:").
// librsvg loads nothing without a base file, but it then leaves such a part out without a
// word, and the plot would lose it unseen: such documents are refused, naming the reference.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pcb {

// The first outside reference, as written; nothing when the document keeps to itself.
std::optional<std::string> FindOutsideReference(std::span<const uint8_t> text);

}  // namespace pcb
