#pragma once
// Which edits the number rules read otherwise than the text suggests: a decimal text of which
// only the beginning counts ("4,555" is 4), an integer text that is no integer, a count of
// which only the low eight bits count. The rules themselves stay as they are; settings files
// rely on them.

#include <optional>
#include <string>
#include <vector>

#include "form/controls.h"
#include "form/window_model.h"

namespace pcb {

struct FieldHint {
  Control control;
  std::string note;  // German, e.g. "gelesen als 4"
};

// Nothing for a field whose whole text counts as written.
std::optional<FieldHint> HintFor(Control edit, const std::string& text);

// For every edit of the window, in control order.
std::vector<FieldHint> FieldHints(const WindowModel& window);

}  // namespace pcb
