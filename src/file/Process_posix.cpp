// The process's own settings, on the system's calls.
#include "file/Process.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/prctl.h>
#include <sys/resource.h>

void Process::DisableCoreDumps()
{
    const rlimit none{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the leak check stops the process through ptrace
    // at its end, which a process that is not dumpable refuses.
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

QString Process::ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Benchmarks and fuzz targets have no application object.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}
