#pragma once
// The state of the main window's controls, without any toolkit. The passes, the commands and
// the settings file read and write only this; a window or the command line observes it.
// Texts are bytes as the user typed them (UTF-8 from the Qt window).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/controls.h"

namespace pcb {

class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  // Called after the model changed a control's value (text, caption, check or item).
  virtual void controlChanged(Control control) = 0;
};

class WindowModel {
 public:
  WindowModel();  // every control empty, unticked, no item chosen

  // Edit text, combo box text, or label caption.
  const std::string& text(Control c) const { return state(c).text; }
  void setText(Control c, std::string_view text);
  bool checked(Control c) const { return state(c).checked; }
  void setChecked(Control c, bool checked);
  int32_t itemIndex(Control c) const { return state(c).itemIndex; }
  // Selects an item; its text is shown in the box (no text for an index outside the list).
  void setItemIndex(Control c, int32_t index);
  // Text typed into a combo box: selects the item of that text, or none (−1).
  void setComboText(Control c, std::string_view text);

  void setObserver(ModelObserver* observer) { observer_ = observer; }

 private:
  struct ControlState {
    std::string text;
    bool checked = false;
    int32_t itemIndex = -1;
  };
  ControlState& state(Control c) { return controls_[static_cast<std::size_t>(c)]; }
  const ControlState& state(Control c) const { return controls_[static_cast<std::size_t>(c)]; }
  void notify(Control c) {
    if (observer_ != nullptr) observer_->controlChanged(c);
  }

  std::array<ControlState, kControlCount> controls_{};
  ModelObserver* observer_ = nullptr;
};

// Puts every control to its start value, as the window does when it is created:
// edits, check boxes (Invers and LetztesFileLaden unticked), combo items, the two size
// captions, and both status labels empty.
void PutStartValues(WindowModel& model);

// After a quarter turn the window describes the turned picture: Breite and Hoehe exchange
// their texts, and so do BrKorrekturT and HoKorrekturT.
void SwapSizeTexts(WindowModel& model);

}  // namespace pcb
