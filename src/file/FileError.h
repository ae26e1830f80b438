#pragma once

#include "rtl/Exceptions.h"

#include <QString>

// What failed in an operation on a file or a folder.
enum class FileFailure
{
    // Reading a whole file.
    Missing,             // the file does not exist
    ReadDenied,          // no permission to read it
    ReadFailed,          // opening or reading failed otherwise
    IsFolder,            // the name is a folder's
    NotRegular,          // a device, a pipe, ...
    FolderMissing,       // the file's folder does not exist (any more)
    FolderUnusable,      // the file's folder cannot be used
    TooLarge,            // larger than the program opens, or than the memory holds (ENOMEM)
    ChangedWhileReading, // another program changed the file while it was read

    // Writing a whole file.
    FolderInPlace,      // a folder has the file's name
    CreateDenied,       // no permission to create files in the folder
    WriteFailed,        // writing, or putting the new file in place, failed
    RewriteDenied,      // neither the file nor its folder may be written
    RewriteUnreadable,  // the old bytes could not be read before a rewrite in place
    RewriteNotRestored, // the rewrite in place failed, and so did putting the old bytes back
    NoJournal,          // the old bytes could not be kept in a journal before a rewrite in place
    ChangedSinceRead,   // the file is no longer the one that was read

    // Extracting files to a folder (the C library's text of the error).
    FolderNotCreated,  // a folder could not be created (no system error)
    OpenFolder,        // opening a folder failed
    CreateFolder,      // creating a folder failed
    FileInFolderPlace, // a file has the name of a folder to create
    FolderInFilePlace, // a folder has the name of a file to write
    CreateFile,        // creating a file failed
    WriteFile,         // writing or completing a file failed
    FolderTime,        // restoring a folder's modification time failed
    FolderMode,        // restoring a folder's permissions failed
};

// A failure and what it concerns: the system's error number (errno; 0 when
// none), the file or folder, for RewriteDenied the file's folder, for
// NoJournal the folder of journals and for TooLarge the file's size. Its
// Message() is the Portuguese sentence shown to the user.
struct FileError
{
    FileFailure cause = FileFailure::ReadFailed;
    int error = 0;
    QString path;
    QString folder;
    qint64 size = 0;
    qint64 limit = 0; // TooLarge: the most the read would take

    QString Message() const;
};

// A file failure raised: its message, and its cause.
class EFileError : public Exception
{
public:
    explicit EFileError(const FileError& error) : Exception(error.Message()), error_(error) {}

    const FileError& Error() const noexcept { return error_; }
    FileFailure Cause() const noexcept { return error_.cause; }

private:
    FileError error_;
};

[[noreturn]] void ThrowFileError(FileFailure cause, int error, const QString& path,
                                 const QString& folder = QString(), qint64 size = 0,
                                 qint64 limit = 0);

// Windows' errors that no errno value names are kept as this base plus
// their own code (GetLastError()); they never arise on other systems.
constexpr int WindowsErrorBase = 0x20000000;
// A file held open by another program (ERROR_SHARING_VIOLATION).
constexpr int SharingViolation = WindowsErrorBase + 32;

// Why a system call failed (errno), in Portuguese, without a final stop.
QString SystemErrorText(int error);

// The C library's own text of the error (strerror), which the extraction's
// messages carry.
QString LibraryErrorText(int error);

// A path between double quotes, with the system's separators.
QString QuotedPath(const QString& path);
