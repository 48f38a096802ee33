#pragma once
// The Gerber reader (RS-274X and the older forms files in the wild still use). Attributes,
// comments and other commands that do not draw are read past; an unknown command is skipped
// with one hint. A faulty file throws VectorFileError naming the file, the line and the fault.

#include <string>
#include <string_view>

#include "vector/artwork.h"

namespace pcb {

// `fileName` is the name the messages give (the file's name without its folder).
Artwork ReadGerber(std::string_view text, const std::string& fileName);

// Whether the bytes begin as a Gerber file does: the format or unit statement, or a comment
// word, in its first lines (never the file's name).
bool LooksLikeGerber(std::string_view bytes);

}  // namespace pcb
