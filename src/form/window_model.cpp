/*
 * Stores the control values and tells the observer about each set call, even when the value is
 * unchanged. A setter stores first and notifies last, so the observer already reads the new state.
 * For combo boxes, text and index are updated together.
 */
#include "form/window_model.h"

namespace pcb {

WindowModel::WindowModel() = default;

void WindowModel::setText(Control c, std::string_view text) {
  state(c).text.assign(text);
  notify(c);
}

void WindowModel::setChecked(Control c, bool checked) {
  state(c).checked = checked;
  notify(c);
}

// An index outside the list is kept as given; only the text is cleared.
void WindowModel::setItemIndex(Control c, int32_t index) {
  ControlState& s = state(c);
  s.itemIndex = index;
  const auto items = InfoOf(c).items;
  if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
    s.text.assign(items[static_cast<std::size_t>(index)]);
  } else {
    s.text.clear();
  }
  notify(c);
}

// Text that matches no item stays in the box with index -1.
void WindowModel::setComboText(Control c, std::string_view text) {
  ControlState& s = state(c);
  s.text.assign(text);
  s.itemIndex = -1;
  const auto items = InfoOf(c).items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) s.itemIndex = static_cast<int32_t>(i);
  }
  notify(c);
}

// Goes through the setters, so an observer set beforehand hears of every control.
void PutStartValues(WindowModel& model) {
  for (const ControlInfo& info : ControlTable()) {
    switch (info.kind) {
      case ControlKind::Edit:
      case ControlKind::Label:
        model.setText(info.id, info.startText);
        break;
      case ControlKind::CheckBox:
        model.setChecked(info.id, info.startChecked);
        break;
      case ControlKind::ComboBox:
        model.setItemIndex(info.id, info.startIndex);
        break;
    }
  }
}

void SwapSizeTexts(WindowModel& model) {
  // These must be copies: text() returns a reference to the string that setText overwrites.
  const std::string breite = model.text(Control::Breite);
  const std::string brKorrektur = model.text(Control::BrKorrekturT);
  model.setText(Control::Breite, model.text(Control::Hoehe));
  model.setText(Control::Hoehe, breite);
  model.setText(Control::BrKorrekturT, model.text(Control::HoKorrekturT));
  model.setText(Control::HoKorrekturT, brKorrektur);
}

}  // namespace pcb
