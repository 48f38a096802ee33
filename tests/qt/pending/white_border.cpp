// Temporary stand-in until the real stage is on main: keeps the whole source.
#include "filters/white_border.h"
namespace pcb {
void TrimWhiteBorder(SourceBitmap&, bool) {}
}  // namespace pcb
