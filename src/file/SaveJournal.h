#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The journal of a rewrite in place: the file's complete old bytes, synced to
// disk before the file is touched, removed once its new bytes are synced. A
// journal found later means the rewrite never completed: replaying it puts
// the old bytes back. A save holds a lock on its journal while it runs, so
// that no other process replays it meanwhile. Internal to the file layer.
class SaveJournal
{
public:
    SaveJournal() = default;
    ~SaveJournal();
    SaveJournal(SaveJournal&& other) noexcept;
    SaveJournal& operator=(SaveJournal&& other) noexcept;
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // Keeps the old bytes of the file at path (device, inode): in the user's
    // journal folder, else beside the file. Not open when neither can hold
    // it; the system's error number in *error then.
    static SaveJournal Begin(const QString& path, std::uint64_t device, std::uint64_t inode,
                             const QByteArray& old, int* error);

    bool IsOpen() const { return lock_ >= 0; }

    // The new bytes are on disk: the journal goes.
    void Finish();

private:
    QString name_;
    int lock_ = -1;
};

namespace savejournal {

// Replays a journal left for the file open as fd (at path): true when the old
// bytes were put back.
bool Replay(int fd, const QString& path);

// Replays every journal left in the user's folder; the files restored.
QStringList ReplayAll();

// The user's journal folder.
QString Folder();

} // namespace savejournal
