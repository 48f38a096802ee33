#pragma once
// How a pass, a command or a settings button ended. The German message shown in a status
// label is for the person; these are for the code that decides what comes next (the pass
// loop, the command line's exit status, the window).

#include <cstdint>

namespace pcb {

enum class PassOutcome : uint8_t {
  HandedOver,          // the result waits in memory for the next pass
  Saved,               // the result file is written
  Printed,             // the page went to the printer
  NoDefaultPrinter,    // the default printer could not be opened; nothing printed
  PrintDialogCancelled,
  DoesNotFit,          // larger than the printable area of the paper; nothing printed
  Failed,              // stopped with a failure message
  Captured,            // the result went only to the command's result sink
};

// The result value of a pass: −1 ends a loop, 0 lets it go on. The two printing stops end a
// pass with 0, as the pass always has; a picture that does not fit the paper is a failure.
constexpr int PassValue(PassOutcome outcome) {
  return outcome == PassOutcome::Failed || outcome == PassOutcome::DoesNotFit ? -1 : 0;
}

enum class SettingsOutcome : uint8_t {
  Saved,
  Loaded,     // at least one entry of the file was applied
  NoEntries,  // the file was read but held no entry for any control
  Cancelled,  // no file chosen, or the replacement refused
  Failed,
};

// How the button that takes the board's size from the file ended.
enum class SizeOutcome : uint8_t {
  Set,           // Breite and Hoehe hold the file's size
  NoResolution,  // the file states no resolution; nothing changed
  Failed,        // no file, or one that cannot be read
};

}  // namespace pcb
