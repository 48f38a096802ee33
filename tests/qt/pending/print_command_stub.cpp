// Temporary: stands in until the print command is on main.
#include "app/print_command.h"
namespace pcb {
void BMPDruckenClick(Session&) {}
}  // namespace pcb
