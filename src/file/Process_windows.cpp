// The process's own settings on Windows.
#include "file/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <string>
#include <windows.h>

// Windows writes no core file of a crashed process, and other users'
// processes may not read this one's memory; a dump is kept only where an
// administrator asked Windows Error Reporting for one (LocalDumps), which a
// program does not turn off for itself. Nothing to do.
void Process::DisableCoreDumps() {}

QString Process::ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Benchmarks and fuzz targets have no application object.
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return QFileInfo(QDir::fromNativeSeparators(QString::fromStdWString(path))).path();
}
