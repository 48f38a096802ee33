#pragma once
// What a user needs besides a command's messages: each a line on stderr after them, begun with
// "Hinweis: ". A hint never changes a result, a message or an exit status.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form/window_model.h"
#include "job/shape_check.h"

namespace pcb {

inline constexpr const char* kHintPrefix = "Hinweis: ";

// The number fields read only in part, as the window's field hints mark them, e.g.
// "Breite: '4,555' wird als 4 gelesen; Dezimalpunkt statt Komma".
std::vector<std::string> NumberHints(const WindowModel& window);

// What the source's shape was taken from: a picture as it is, a picture after its white border
// was trimmed, or a drawing's box (a Gerber layer or drill file, a plot's trimmed artwork).
enum class ShapeOrigin : uint8_t { Picture, TrimmedPicture, Drawing };

// When Breite : Hoehe as typed differs from the source's shape by more than the preview
// allows: by how much, the sizes in dots, and what keeps the shape.
std::optional<std::string> ShapeHint(const WindowModel& typed, const DotSize& source,
                                     ShapeOrigin origin);

// Why a file the command needed could not be opened: not there, a folder, no permission;
// nothing when it opens after all.
std::optional<std::string> OpenFailureHint(const std::string& path);

// A BMP file that ends before its headers say it does.
std::optional<std::string> TruncatedPictureHint(const std::string& path);

std::string OverwriteHint(const std::string& path);

// Where the PDF of `print --pdf` or `calibrate --pdf` went, as a whole path.
std::string PdfHint(const std::string& path);

void PrintHint(const std::string& text);

}  // namespace pcb
