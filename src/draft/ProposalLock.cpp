#include "draft/ProposalLock.h"

#include "draft/DraftStore.h"
#include "file/FileIdentity.h"
#include "file/SafeFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLockFile>
#include <QThread>

#include <utility>

namespace {

// A lock file is given its owner right after it is made: one whose owner
// cannot be read that long after it was last written is what a process
// killed in between left, or no lock of ours at all.
constexpr qint64 kOwnerlessStaleMs = 3000;
constexpr int kPollMs = 100;

// The locks this process holds, by proposal.
QHash<QString, std::weak_ptr<QLockFile>>& ProcessLocks()
{
    static QHash<QString, std::weak_ptr<QLockFile>> held;
    return held;
}

QString LockPath(const QString& file)
{
    const QString draft = DraftStore::PathFor(file);
    return draft.left(draft.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lock");
}

// The process that holds the lock file at path, when the file is a lock's
// (a file of its own, not a link) and names one; 0 otherwise.
qint64 OwnerOf(const QLockFile& lock, const QString& path)
{
    const FileIdentity name = FileIdentity::Of(path);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!name.exists || name.symbolicLink || !name.regularFile ||
        !lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return 0;
    return pid;
}

// How long ago the name at path (a link itself, not followed) was last
// written; -1 when it is gone.
qint64 AgeMs(const QString& path)
{
    const FileIdentity name = FileIdentity::Of(path);
    if (!name.exists)
        return -1;
    return QDateTime::currentMSecsSinceEpoch() - name.modifiedNs / 1000000;
}

} // namespace

ProposalLock::~ProposalLock()
{
    Release();
}

ProposalLock::ProposalLock(ProposalLock&& other) noexcept
    : file_(std::move(other.file_)), lock_(std::move(other.lock_)), shared_(other.shared_)
{
}

ProposalLock& ProposalLock::operator=(ProposalLock&& other) noexcept
{
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        lock_ = std::move(other.lock_);
        shared_ = other.shared_;
    }
    return *this;
}

ProposalLock ProposalLock::Take(const QString& file, qint64* owner)
{
    ProposalLock taken;
    taken.file_ = file;
    if (std::shared_ptr<QLockFile> mine = ProcessLocks().value(file).lock()) {
        taken.lock_ = std::move(mine);
        taken.shared_ = true;
        return taken;
    }
    // No folder of the user's own: no lock, and nothing stops the proposal
    // from opening.
    if (!DraftStore::MakeFolder()) {
        if (owner)
            *owner = -1;
        return taken;
    }
    const QString path = LockPath(file);
    auto lock = std::make_shared<QLockFile>(path);
    // Only a lock whose process is gone is stale, however old; one whose
    // owner cannot be read (empty, unreadable, a link) once it is a few
    // seconds old.
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock->tryLock(0)) {
            ProcessLocks().insert(file, lock);
            taken.lock_ = std::move(lock);
            return taken;
        }
        qint64 pid = -1;
        if (lock->error() == QLockFile::LockFailedError)
            pid = OwnerOf(*lock, path);
        const qint64 age = pid == 0 ? AgeMs(path) : 0;
        const bool stale = age >= kOwnerlessStaleMs || age < -kOwnerlessStaleMs;
        if (pid != 0 || (stale && !SafeFile::Remove(path)) ||
            waited.elapsed() > 2 * kOwnerlessStaleMs) {
            // Held by pid; or no lock can be made (nor a jammed one
            // removed), and nothing then stops the proposal from opening.
            if (owner)
                *owner = pid > 0 ? pid : -1;
            return taken;
        }
        // Made a moment ago: its owner may be writing its name in it.
        if (!stale && age != -1)
            QThread::msleep(kPollMs);
    }
}

void ProposalLock::Release()
{
    if (lock_ && lock_.use_count() == 1) {
        lock_->unlock();
        ProcessLocks().remove(file_);
    }
    lock_.reset();
}
