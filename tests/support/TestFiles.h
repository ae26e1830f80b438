#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

// Small helpers that tests share: whole files, outside programs, and write
// failures that root cannot bypass.

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Replaces the file's content with `bytes` (a failure fails the test).
void WriteAll(const QString& path, const QByteArray& bytes);

struct ProgramResult
{
    bool ok = false; // ran and exited with 0
    QByteArray out;
    QString error; // standard error, or why it did not run
};

// Runs an installed program (found on PATH) and waits for it.
ProgramResult Run(const QString& program, const QStringList& arguments);

#ifndef Q_OS_WIN
// Writes fail past `bytes` for this process while it lives, root included,
// as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
#endif
