#pragma once
// The two settings-file buttons of the main window: DatenSave and DatenLoad.

#include <string>

#include "job/outcome.h"
#include "job/session.h"
#include "job/user_interface.h"

namespace pcb {

// Writes every setting control to a file chosen in the save dialog. The file is replaced only
// when all of it is written; a text the file cannot carry is refused before the dialog.
SettingsOutcome SaveParameterClick(Session& session);

// Reads a file chosen in the open dialog and applies every entry found in it.
SettingsOutcome LoadParameterClick(Session& session);

// The dialogs of DatenLoad and DatenSave: settings files named .ini or .txt, in any case.
FileDialogSetup SettingsOpenDialogSetup();
FileDialogSetup SettingsSaveDialogSetup();

// The rest of "DatenLoad" once the file is chosen, with its messages: for a settings file named
// where the window starts.
SettingsOutcome LoadSettingsFile(Session& session, const std::string& path);

}  // namespace pcb
