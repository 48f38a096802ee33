// Temporary: stands in until the settings commands are on main.
#include "app/settings_commands.h"
namespace pcb {
void SaveParameterClick(Session&) {}
void LoadParameterClick(Session&) {}
}  // namespace pcb
