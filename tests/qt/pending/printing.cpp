// Temporary stand-in until the real printing stage is on main: prints nothing.
#include "output/printing.h"
namespace pcb {
int PrintResult(Session&, MonoRaster&, uint32_t) { return 0; }
}  // namespace pcb
