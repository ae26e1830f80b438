// The reader of the journal of rewrites in place, on arbitrary bytes. The
// first byte chooses how the rest is read: 0, as a journal as it stands on
// disk; otherwise as a journal without its closing digest, which is made for
// it, so that the inputs reach every field behind that check. A journal read
// must be written back to the very same bytes; a file holding its old bytes
// is recognised as such; and judging any other bytes against it (the
// input's last part) must neither crash nor take the old bytes for anything
// else.
#include "file/SaveJournal.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool asStored = data[0] == 0;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (!asStored)
        bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const std::optional<savejournal::Entry> entry = savejournal::Parse(bytes);
    if (!entry)
        return 0;
    if (savejournal::Serialize(*entry) != bytes)
        std::abort();
    if (savejournal::Compare(*entry, entry->old) != savejournal::Fit::Old)
        std::abort();
    // The last part of the input as the file's bytes now.
    const QByteArray current = bytes.right(bytes.size() / 3);
    const savejournal::Fit fit = savejournal::Compare(*entry, current);
    if (current.size() > savejournal::LargestFit(*entry) && fit != savejournal::Fit::Other)
        std::abort();
    return 0;
}
