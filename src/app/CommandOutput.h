#pragma once

#include <QString>

// What the headless commands print: each line whole, flushed at once, in the
// terminal's encoding.
namespace CommandOutput {

// `text` on standard output, as it is.
void Out(const QString& text);

// `line` and a line break on standard error.
void Error(const QString& line);

// Error(line), then the exit code of a failed command: 1.
int Fail(const QString& line);

} // namespace CommandOutput
