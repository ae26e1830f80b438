/*
 * Writes the headless commands' text to standard output or standard error in the local 8-bit
 * encoding, and flushes after each call so every line shows at once.
 */
#include "app/CommandOutput.h"

#include <cstdio>

namespace CommandOutput {
namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

void Out(const QString& text)
{
    Print(stdout, text);
}

void Error(const QString& line)
{
    Print(stderr, line + QLatin1Char('\n'));
}

int Fail(const QString& line)
{
    Error(line);
    return 1;
}

} // namespace CommandOutput
