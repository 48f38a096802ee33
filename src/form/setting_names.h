#pragma once
// The names `--set` takes, as a user finds them: with the window's label for each, the kind
// of value and the start value, and the nearest names to one that is mistyped.

#include <string>
#include <string_view>
#include <vector>

#include "form/controls.h"

namespace pcb {

// What the window shows at the control: its caption, or the label beside it (with the group
// where the same label stands twice). Empty for the status labels, which no --set reaches.
std::string_view WindowLabelOf(Control control);

// Whether `--set` takes the control: every edit, check box and combo box.
bool IsSetting(Control control);

// "Breite=3.05" as --set writes the start value; a combo box by its item number.
std::string StartAssignment(Control control);

// The kind of value, e.g. "Text", "1 oder 0", "Eintrag 0 MM, 1 INCH".
std::string ValueKindOf(Control control);

// The list `--list-settings` prints: one line per setting, aligned.
std::string SettingsListText();

// Up to three names nearest to `name` by edit distance, case ignored, nearest first.
std::vector<std::string_view> NearestSettingNames(std::string_view name);

}  // namespace pcb
