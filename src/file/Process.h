#pragma once

#include <QString>

// What the program asks of the system for its own process.
namespace Process {

// No core dump is ever written of this process, and other processes of the
// same user may not read its memory (ptrace, /proc/<pid>/mem; left as it is
// in a build with AddressSanitizer, whose leak check needs it): a crash must
// not leave the proposal's password or the supplier's data on disk.
void DisableCoreDumps();

// The folder of the running program, with or without an application object.
QString ExecutableFolder();

} // namespace Process
