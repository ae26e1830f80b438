#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace filesystem
