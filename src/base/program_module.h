#pragma once
// Parts of the program that live in modules of their own, loaded only when they are needed: the
// Qt window and printer (Qt and the libraries it needs would cost every start of the program
// about 9 ms and 9 MiB; see the README's part for developers).

#include <string>

namespace pcb {

// The module file `name` from the program's own folder, or, installed, from the program's module
// folder; nullptr with `error` set when neither loads. Loading one module twice gives the same
// handle.
void* LoadProgramModule(const char* name, std::string& error);

}  // namespace pcb
