#pragma once
// The desktop program: the application object, the main window and its event loop.

// Returns the exit status of the event loop, or 1 when the window could not be created.
int RunMainWindow(int argc, char** argv);
