#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct FileIdentity;

// What each system's file-layer file provides to the system-free rest of the
// layer. Internal to the file layer.
namespace filesystem {

// Puts bytes in the file at path through a new file beside it, renamed into
// place once complete. With inPlace, a file whose folder refuses new files is
// rewritten where it is, and a file that is no longer `expected` is refused
// (SafeFile::Replace); without it, neither (SafeFile::WriteWhole). With
// ownerOnly, the new file is its owner's alone. Raises EFileError.
void WriteThroughTemporary(const QString& path, const QByteArray& bytes, bool inPlace,
                           const FileIdentity* expected, bool ownerOnly = false);

// What both systems' files share (SafeFile.cpp, FolderHandle.cpp).

// The file a write to path puts its bytes in: path made absolute, a symbolic
// link followed to its target.
QString WrittenPath(const QString& path);
// A new name for the temporary file of a write to the file at path, in its
// folder: ".NAME.<16 hex digits>.tmp".
QString TemporaryName(const QString& path, const QString& folder);
// A new hidden name for a partial file: ".zip-<16 hex digits>.part".
QString PartialName();

// Refuses to put new bytes in place of the file at path when it is no longer
// the file `expected` describes: another file, or other content.
void RequireUnchanged(const QString& path, const FileIdentity* expected);
[[noreturn]] void FailWriting(const QString& path, int error);
// The folder the new file goes in is not one (error 0), or cannot be asked.
[[noreturn]] void FailFolder(const QString& folder, int error);
// The temporary file for path could not be created in folder.
[[noreturn]] void FailCreating(const QString& path, const QString& folder, int error);

// The file at path could not be opened to be read.
[[noreturn]] void FailOpening(const QString& path, int error);

// Closes a handle of the system's (a file descriptor, a HANDLE).
void CloseSystemHandle(std::intptr_t handle);

} // namespace filesystem
