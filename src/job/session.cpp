/*
 * Puts a session into its opening state: no last output path, start values in the window.
 */
#include "job/session.h"

namespace pcb {

void FormCreate(Session& session) {
  session.lastOutputFile.clear();
  PutStartValues(session.window());
}

}  // namespace pcb
