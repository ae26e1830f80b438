/*
 * Takes file identities through the per-system calls of SystemFiles.h and compares them. Of reads
 * the name itself, OfTarget follows links, and OfHandle reads an open descriptor. ChangeTo
 * compares two identities and names the first difference it meets. ChangeOnDisk takes a fresh
 * identity and reads and hashes the content only when size and times match but the status time
 * moved.
 */
#include "file/FileIdentity.h"

#include "file/SafeFile.h"
#include "file/SystemFiles.h"

#include <QCryptographicHash>

using namespace filesystem;

FileIdentity FileIdentity::Of(const QString& Path)
{
    return IdentityOfPath(Path, false);
}

FileIdentity FileIdentity::OfTarget(const QString& Path)
{
    FileIdentity identity = IdentityOfPath(Path, true);
    // A second read, without following links, tells whether Path itself is a link. It is done only
    // when the target exists, so a dangling link reports symbolicLink false.
    identity.symbolicLink = identity.exists && IdentityOfPath(Path, false).symbolicLink;
    return identity;
}

FileIdentity FileIdentity::OfHandle(int handle)
{
    // A negative handle gives an empty identity (exists false) without any system call.
    return handle < 0 ? FileIdentity() : IdentityOfDescriptor(handle);
}

std::int64_t FileIdentity::ModifiedSeconds() const
{
    constexpr std::int64_t NsPerSecond = 1000000000;
    const std::int64_t seconds = modifiedNs / NsPerSecond;
    // Division truncates toward zero, so a negative time with a remainder is moved down one
    // second. For -1500000000 ns the quotient is -1 and the remainder is negative, which gives -2,
    // the floor.
    return modifiedNs % NsPerSecond < 0 ? seconds - 1 : seconds;
}

QString FileIdentity::ChangeTo(const FileIdentity& now) const
{
    // An identity that never existed has nothing to compare against, so it reports no change.
    if (!exists)
        return QString();
    if (!now.exists)
        return QStringLiteral("não existe mais");
    // The checks run in order and the first match is the sentence returned. Becoming a link is
    // therefore reported before a different inode or size.
    if (now.symbolicLink && !symbolicLink)
        return QStringLiteral("foi trocado por um link simbólico");
    if (now.device != device || now.inode != inode)
        return QStringLiteral("foi substituído por outro arquivo");
    if (now.size != size || now.modifiedNs != modifiedNs)
        return QStringLiteral("foi alterado por outro programa");
    return QString();
}

QString FileIdentity::ChangeOnDisk(const QString& Path) const
{
    const FileIdentity now = OfTarget(Path);
    const QString change = ChangeTo(now);
    // The content is read only when the metadata matches, a hash is known and the status time
    // moved; otherwise the metadata verdict stands.
    if (!change.isEmpty() || sha256.isEmpty() || now.changedNs == changedNs)
        return change;
    // Size and time as they were, yet touched since: the content decides.
    int error = 0;
    const SystemHandle file = OpenToRead(Path, &error);
    QByteArray bytes;
    try {
        if (file.IsOpen() && ReadAll(file.Get(), bytes, now.size, SafeFile::MaxReadSize, &error) &&
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == sha256)
            return QString();
    } catch (const std::bad_alloc&) {
    }
    // A file that cannot be opened, cannot be read, exceeds the read limit, runs out of memory or
    // hashes differently is reported as altered.
    return QStringLiteral("foi alterado por outro programa");
}
