#include "file/FileIdentity.h"

std::int64_t FileIdentity::ModifiedSeconds() const
{
    constexpr std::int64_t NsPerSecond = 1000000000;
    const std::int64_t seconds = modifiedNs / NsPerSecond;
    return modifiedNs % NsPerSecond < 0 ? seconds - 1 : seconds;
}

QString FileIdentity::ChangeTo(const FileIdentity& now) const
{
    if (!exists)
        return QString();
    if (!now.exists)
        return QStringLiteral("não existe mais");
    if (now.symbolicLink && !symbolicLink)
        return QStringLiteral("foi trocado por um link simbólico");
    if (now.device != device || now.inode != inode)
        return QStringLiteral("foi substituído por outro arquivo");
    if (now.size != size || now.modifiedNs != modifiedNs)
        return QStringLiteral("foi alterado por outro programa");
    return QString();
}
