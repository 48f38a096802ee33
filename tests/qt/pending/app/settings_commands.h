#pragma once
// Temporary: stands in until the settings commands are on main.
#include "app/session.h"
namespace pcb {
void SaveParameterClick(Session& session);
void LoadParameterClick(Session& session);
}  // namespace pcb
