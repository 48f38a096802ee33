// Any bytes as a settings file: loading never reads past the data, and what it applied saves
// and loads back to the same window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "form/window_model.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pcb::WindowModel window;
  pcb::PutStartValues(window);
  pcb::ApplySettingsData(window, std::span<const uint8_t>(data, size));

  const pcb::FormattedSettings saved = pcb::FormatSettingsFile(window);
  if (!saved.ok()) return 0;  // a text the format cannot carry is refused, not written
  pcb::WindowModel reloaded;
  pcb::PutStartValues(reloaded);
  pcb::ApplySettingsData(reloaded, saved.bytes);
  for (const pcb::ControlInfo& info : pcb::ControlTable()) {
    if (info.kind == pcb::ControlKind::Label) continue;
    if (window.text(info.id) != reloaded.text(info.id) ||
        window.checked(info.id) != reloaded.checked(info.id) ||
        window.itemIndex(info.id) != reloaded.itemIndex(info.id)) {
      std::abort();  // a saved file must load back to what was saved
    }
  }
  return 0;
}
