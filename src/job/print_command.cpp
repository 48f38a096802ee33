/*
 * Runs one conversion pass or a loop of them, handing each intermediate bitmap to the next pass
 * through a PassHandover. The size and correction texts are read before the first pass and written
 * back after the last, since passes may change them in the window on the way.
 */
#include "job/print_command.h"

#include <string>
#include <tuple>

#include "job/conversion_pass.h"
#include "form/number_text.h"

namespace pcb {

PassOutcome BMPDruckenClick(Session& session) {
  WindowModel& w = session.window();
  std::string breite = w.text(Control::Breite);
  std::string hoehe = w.text(Control::Hoehe);
  const std::string hoKorrektur = w.text(Control::HoKorrekturT);
  const std::string brKorrektur = w.text(Control::BrKorrekturT);

  w.setText(Control::X_Dot, "X_Dot");
  w.setText(Control::Y_Dot, "Y_Dot");
  session.showSourceSize = true;

  // Only the low eight bits count: 256 runs one pass, 300 runs 44, −1 runs 255.
  auto passes = static_cast<uint8_t>(static_cast<uint32_t>(
      ParseStrictInteger(w.text(Control::LoopAnzahlE))));
  PassHandover handover;
  PassOutcome last = PassOutcome::Failed;
  if (passes <= 1) {
    // A count of 0 is raised to 1 because the odd-number test at the end reads it too.
    passes = 1;
    if (session.progress != nullptr) session.progress->passStarted(1, 1);
    last = ConversionPass(session, kOnlyPass, handover,
                          {w.checked(Control::NurBMPFile), w.checked(Control::Spiegeln),
                           w.checked(Control::Invers)});
  } else {
    bool mirror = w.checked(Control::Spiegeln);
    bool invert = w.checked(Control::Invers);
    // The counter is wider than passes: a uint8_t could never exceed 255 and the loop would not
    // end.
    for (unsigned i = 1; i <= passes; ++i) {
      const bool lastPass = i == passes;
      // Three passes get the codes 1, 2 and 255; with 255 passes the last but one gets 254, so no
      // earlier pass shares the last one's code.
      const uint8_t passCode = lastPass ? kLastPassOfLoop : static_cast<uint8_t>(i);
      const bool toBitmap = lastPass ? w.checked(Control::NurBMPFile) : true;
      if (session.progress != nullptr) session.progress->passStarted(i, passes);
      last = ConversionPass(session, passCode, handover, {toBitmap, mirror, invert});
      // Only −1 stops the loop, and the outcome of that pass is what the caller receives.
      if (PassValue(last) != 0) break;
      // Only the first pass mirrors and reads the source inverted.
      mirror = false;
      invert = false;
    }
  }

  if (handover.drawingSize) std::tie(breite, hoehe) = *handover.drawingSize;
  // An odd number of turned, saved results leaves the window describing the turned picture.
  const bool turnedOdd = w.checked(Control::NurBMPFile) && PassValue(last) != -1 &&
                         w.checked(Control::Dreh90Grad) && passes % 2 == 1;
  // Both pairs are swapped together, so each correction stays with its side: after three turned
  // passes 100 x 80 becomes 80 x 100, after two it stays 100 x 80.
  w.setText(Control::Breite, turnedOdd ? hoehe : breite);
  w.setText(Control::Hoehe, turnedOdd ? breite : hoehe);
  w.setText(Control::HoKorrekturT, turnedOdd ? brKorrektur : hoKorrektur);
  w.setText(Control::BrKorrekturT, turnedOdd ? hoKorrektur : brKorrektur);
  return last;
}

}  // namespace pcb
