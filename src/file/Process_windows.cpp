// The process's own settings on Windows.
#include "file/Process.h"

// Windows writes no core file of a crashed process, and other users'
// processes may not read this one's memory; a dump is kept only where an
// administrator asked Windows Error Reporting for one (LocalDumps), which a
// program does not turn off for itself. Nothing to do.
void Process::DisableCoreDumps() {}
