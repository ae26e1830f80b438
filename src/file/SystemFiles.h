#pragma once

#include "file/FileIdentity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// The file layer's two halves meet here. What every system does alike is
// written once, in SafeFile.cpp, FileIdentity.cpp, FolderHandle.cpp and
// SaveJournal.cpp: which file a write goes to, the temporary names, when a
// file is rewritten in place and in what order, the unchanged-file checks,
// the limits of a read and what it notes, and every failure's cause. Each
// system's files (*_posix.cpp, *_windows.cpp) provide the calls below and
// decide nothing. Internal to the file layer.
namespace filesystem {

// What each system's files provide.

// Closes a handle of the system's (a file descriptor, a HANDLE).
void CloseSystemHandle(std::intptr_t handle);

// A handle of the system's (-1: none), closed when it goes.
class SystemHandle
{
public:
    explicit SystemHandle(std::intptr_t handle = -1) : handle_(handle) {}
    ~SystemHandle() { Reset(); }
    SystemHandle(SystemHandle&& other) noexcept : handle_(other.Release()) {}
    SystemHandle& operator=(SystemHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    SystemHandle(const SystemHandle&) = delete;
    SystemHandle& operator=(const SystemHandle&) = delete;

    bool IsOpen() const { return handle_ != -1; }
    std::intptr_t Get() const { return handle_; }
    std::intptr_t Release() { return std::exchange(handle_, -1); }
    void Reset(std::intptr_t handle = -1)
    {
        if (IsOpen())
            CloseSystemHandle(handle_);
        handle_ = handle;
    }

private:
    std::intptr_t handle_;
};

// The identity of the name at path (a link followed, or the link itself), of
// an open file, or of a C library descriptor; nothing (exists false) when it
// cannot be told, with the system's error number in *error when given.
FileIdentity IdentityOfPath(const QString& path, bool followLinks, int* error = nullptr);
FileIdentity IdentityOfHandle(std::intptr_t handle, int* error = nullptr);
FileIdentity IdentityOfDescriptor(int descriptor);

// Opens the file at path to read it, a link followed, never waiting for a
// named pipe's writer; nothing, with the system's error number in *error.
SystemHandle OpenToRead(const QString& path, int* error);
// Opens the existing file at path to read and rewrite it where it is.
SystemHandle OpenToRewrite(const QString& path, int* error);
// Reads the whole open file from its start, room first made for `expected`
// bytes and at most `limit` read (-1: no limit); false with *error on
// failure (EFBIG past the limit). Memory the bytes cannot have throws
// bad_alloc.
bool ReadAll(std::intptr_t handle, QByteArray& bytes, qint64 expected, qint64 limit, int* error);
// Puts bytes as the whole content of the open file, flushed to disk.
bool Overwrite(std::intptr_t handle, const QByteArray& bytes, int* error);
// Closes the handle now; false with *error when the close reports one.
bool Close(SystemHandle& handle, int* error);
// Removes the file at path; 0, or the system's error number.
int RemoveFile(const QString& path);
// Removes a temporary file left at path by a killed save, unless a save
// running meanwhile still holds it.
void RemoveUnlessHeld(const QString& path);

// A new file being written to take the place of the file at path, in its
// folder: created without a name where the system allows, else under a
// temporary one (WithNewName); removed when it goes unless put in place.
class NewFile
{
public:
    explicit NewFile(const QString& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates it, its owner's alone from the start with ownerOnly.
    bool Create(bool ownerOnly);
    bool Write(const QByteArray& bytes);
    // Gives it what the old file had (existing: its identity) that the
    // system lets a new file take, or with ownerOnly its owner's permissions
    // alone; then flushes it to disk.
    bool Finish(const FileIdentity& existing, bool ownerOnly);
    // Closes it, with a name in the folder.
    bool Close();
    // Puts it in place of the file (existing: the old one's identity).
    bool PutInPlace(const FileIdentity& existing);
    // The system's error number of the last failure.
    int Error() const { return error_; }

private:
    // Tries names from TemporaryName until `take` takes one; false (error_
    // set) when it fails otherwise, or no name is free.
    bool WithNewName(const std::function<bool(const QString&)>& take);
    void RemoveName();

    QString path_;
    QString folder_;
    QString temporary_;         // its name, once it has one
    SystemHandle folderHandle_; // its folder, where the system writes through one
    SystemHandle file_;
    SystemHandle lock_; // held until it is in place, where the system locks files
    int error_ = 0;
};

// Makes the folder at path if it is missing and the user's alone, opened
// without following a link; 0, or the system's error number (ELOOP: a link;
// EPERM: another user's).
int MakeOwnFolder(const QString& path);

// A file's status a system may refuse to replace (Windows: its read-only
// attribute, the user's wish that the file be kept as it is); 0, or the
// error number that tells why.
int RefusesReplacement(const FileIdentity& existing);

// The journal of a rewrite in place (SaveJournal.h), held while it runs.
class RewriteJournal
{
public:
    virtual ~RewriteJournal() = default;
    // The new bytes are on disk: the journal goes.
    virtual void Finish() = 0;
};
// Keeps the old bytes of the file at path (`file`, as the rewrite found it)
// in the user's folder of journals; nothing when it cannot, with the
// system's error number in *error. A system that keeps no journal yet
// (Windows) gives nothing with *error 0: its rewrite keeps the old bytes in
// memory alone.
std::unique_ptr<RewriteJournal> BeginJournal(const QString& path, const FileIdentity& file,
                                             const QByteArray& old, const QByteArray& replacement,
                                             int* error);
// Replays the journal left for the open file (read from path): true when the
// old bytes were put back.
bool ReplayJournal(std::intptr_t handle, const QString& path);
// Replays every journal left in the user's folder; the files restored.
QStringList ReplayJournals();

// What both systems' files share.

// The file a write to path puts its bytes in: path made absolute, a symbolic
// link followed to its target.
QString WrittenPath(const QString& path);
// A new name for the temporary file of a write to the file at path, in its
// folder: ".NAME.<16 hex digits>.tmp".
QString TemporaryName(const QString& path, const QString& folder);
// A new hidden name for a partial file: ".zip-<16 hex digits>.part".
QString PartialName();

[[noreturn]] void FailWriting(const QString& path, int error);
// The folder the new file goes in is not one (error 0), or cannot be asked.
[[noreturn]] void FailFolder(const QString& folder, int error);
// The temporary file for path could not be created in folder.
[[noreturn]] void FailCreating(const QString& path, const QString& folder, int error);
// The file at path could not be opened to be read.
[[noreturn]] void FailOpening(const QString& path, int error);

} // namespace filesystem
