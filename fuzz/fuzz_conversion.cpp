// Any bytes as a source bitmap, through a whole conversion pass: the reader, the trimming,
// the resampling, every clean-up stage and the encoding. The first byte picks the settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "job/conversion_pass.h"
#include "job/session.h"
#include "job/user_interface.h"
#include "form/window_model.h"
#include "job/print_system.h"

namespace {

class NoDialogs final : public pcb::FileDialogs, public pcb::QuestionBox, public pcb::MessagePump {
 public:
  std::optional<std::string> runOpenDialog(const pcb::FileDialogSetup&) override { return {}; }
  std::optional<std::string> runSaveDialog(const pcb::FileDialogSetup&) override { return {}; }
  bool askYesNo(std::string_view, std::string_view) override { return false; }
  void processPendingMessages() override {}
};

void ChooseSettings(pcb::WindowModel& w, uint8_t pick) {
  using pcb::Control;
  // Small targets keep an iteration fast; the source's own size is bounded by the input.
  w.setText(Control::Breite, (pick & 1) != 0 ? "0" : "0.1");
  w.setText(Control::Hoehe, (pick & 1) != 0 ? "0" : "0.07");
  w.setText(Control::DotProInch, "300");
  w.setChecked(Control::WeissLoeschen, (pick & 2) != 0);
  w.setChecked(Control::NurModulo8Pixel, (pick & 4) != 0);
  w.setChecked(Control::Dreh90Grad, (pick & 8) != 0);
  w.setChecked(Control::X_Plus, (pick & 16) != 0);
  w.setChecked(Control::Y_Minus, (pick & 16) != 0);
  w.setItemIndex(Control::PixelSetMode, (pick >> 5) % 4 == 3 ? -1 : (pick >> 5) % 4);
  w.setText(Control::MinimumPixelE, "6");
  w.setText(Control::MinimumPixelAbstandE, "2");
  w.setText(Control::MinimumWeissT, (pick & 128) != 0 ? "4" : "0");
  w.setChecked(Control::KreisZu, (pick & 128) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  pcb::WindowModel window;
  NoDialogs dialogs;
  pcb::NoPrintSystem printers;
  pcb::Session session{pcb::UserInterface{window, dialogs, dialogs, dialogs, printers}, {}, true};
  pcb::FormCreate(session);
  ChooseSettings(window, data[0]);
  // A pass of a loop that takes its source from the handover and hands its result on.
  pcb::PassHandover handover{pcb::ByteBlock(data + 1, data + size), {}};
  pcb::ConversionPass(session, 2, handover, {true, (data[0] & 64) != 0, (data[0] & 32) != 0});
  return 0;
}
