#pragma once
// Obtaining a source from a file: the open dialog (or the last result file), the whole-file
// read and the picture readers, each failure shown as its message in Meldung1.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "form/job_settings.h"
#include "job/session.h"
#include "picture_io/picture_read.h"
#include "vector/vector_picture.h"

namespace pcb {

// The open dialog for a source: every readable form listed, upper-case extensions too.
FileDialogSetup SourceOpenDialogSetup();

// The message for a reader's refusal; nullptr for Ok.
const char* PictureStatusMessage(PictureStatus status);

inline constexpr const char* kLaterPagesIgnored =
    "Die Datei enthält mehrere Bilder: gelesen wird nur das erste";

// What a file becomes: a picture, or a drawing (a Gerber layer or a drill file) when
// `drawing` is set.
struct SourceFile {
  PictureRead picture;
  std::shared_ptr<const VectorPicture> drawing;
};

// What a file is, told by its first bytes as the pass tells it: a picture to resample, a Gerber
// layer or drill file, or a PDF or SVG plot.
enum class SourceKind : uint8_t { Picture, GerberOrDrill, Plot };
SourceKind SourceKindOf(std::span<const uint8_t> bytes);
// The same from the file's first bytes alone; a file that cannot be read counts as a picture,
// whose reading then says why.
SourceKind SourceKindOfFile(const std::string& path);

// The source of the file the pass would read: LastOutputFile when LetztesFileLaden asks for
// it, else the file chosen in the open dialog. Nothing after a message.
std::optional<SourceFile> ObtainSource(Session& session, const JobSettings& settings);

}  // namespace pcb
