/*
 * Gives each stage of a pass its German name through a single switch.
 */
#include "job/pass_hooks.h"

namespace pcb {

const char* StageName(PassStage stage) {
  switch (stage) {
    case PassStage::Reading:
      return "Datei lesen";
    case PassStage::Trimming:
      return "Weissen Umrand löschen";
    case PassStage::Resampling:
      return "Umrechnen auf Zielgröße";
    case PassStage::SeparatingSpikes:
      return "Spitzen trennen";
    case PassStage::DeletingShortRuns:
      return "Schwarz unter Min. löschen";
    case PassStage::WideningBlack:
      return "Schwarz ergänzen";
    case PassStage::SmoothingEdges:
      return "Kanten glätten";
    case PassStage::WideningWhite:
      return "Weiss ergänzen";
    case PassStage::Mirroring:
      return "Spiegeln";
    case PassStage::Output:
      return "Ausgabe";
  }
  // The switch has no default, so a compiler can warn about a new stage without a name. A value
  // outside the enum gets an empty text, not null.
  return "";
}

}  // namespace pcb
