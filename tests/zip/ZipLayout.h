/*
 * Reads the end record, central directory and local headers of a ZIP archive from raw bytes into
 * plain structs, so tests can check fields one by one and patch them in place. Parse finds the end
 * record by scanning backward, then follows its central-directory offset and entry count. For each
 * central entry it reads the local header at the offset that entry gives, so locals and centrals
 * line up index by index. The *At methods give the byte positions of fields within the archive,
 * which Put16 and Put32 overwrite in little-endian order. Patching bytes does not update the
 * structs.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <optional>
#include <vector>

// The records of a ZIP archive read straight from its bytes, for checking the
// headers field by field and for building damaged archives from good ones.
namespace ziplayout {

constexpr quint32 LocalSignature = 0x04034B50;
constexpr quint32 CentralSignature = 0x02014B50;
constexpr quint32 EndSignature = 0x06054B50;
constexpr quint32 Zip64EndSignature = 0x06064B50;
constexpr quint32 Zip64LocatorSignature = 0x07064B50;
constexpr quint32 DescriptorSignature = 0x08074B50;

// Reads a little-endian field at byte position at. The caller keeps at+2 within the array, as
// Parse does by checking a record's fixed size first.
inline quint16 U16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

inline quint32 U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Writes in place through data(), so patching an archive only changes the caller's own copy of the
// bytes.
inline void Put16(QByteArray& b, qsizetype at, quint16 value)
{
    qToLittleEndian(value, b.data() + at);
}

inline void Put32(QByteArray& b, qsizetype at, quint32 value)
{
    qToLittleEndian(value, b.data() + at);
}

// The 30-byte fixed part of a local file header, followed by its name and extra field.
struct LocalHeader
{
    // Byte position of the header's signature in the archive. The *At methods add their field's
    // distance to it.
    qsizetype offset = 0;
    quint32 signature = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    QByteArray name;
    QByteArray extra;
    // First byte after the local name and extra field, where the entry's stored data begins. For
    // an encrypted entry, the encryption header comes first.
    qsizetype dataOffset = 0;

    // Where the fields sit, for patching.
    qsizetype CrcAt() const { return offset + 14; }
    // Distances follow the fixed layout: signature 4, version 2, flags 2, method 2, time 2, date
    // 2, so the CRC starts at 14 and the two sizes at 18 and 22.
    qsizetype CompressedSizeAt() const { return offset + 18; }
    qsizetype UncompressedSizeAt() const { return offset + 22; }
    qsizetype MethodAt() const { return offset + 8; }
    qsizetype FlagsAt() const { return offset + 6; }
};

// The 46-byte fixed part of a central directory entry. Its extra "version made by" field shifts
// every later field by 2 against the local header, so the CRC is at 16 instead of 14.
struct CentralHeader
{
    qsizetype offset = 0;
    quint32 signature = 0;
    quint16 versionMadeBy = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint16 diskStart = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    // Position of this entry's local header. Parse reads the local header from here instead of
    // walking local headers in order.
    quint32 localHeaderOffset = 0;
    QByteArray name;
    QByteArray extra;
    QByteArray comment;

    qsizetype CrcAt() const { return offset + 16; }
    qsizetype CompressedSizeAt() const { return offset + 20; }
    qsizetype UncompressedSizeAt() const { return offset + 24; }
    qsizetype MethodAt() const { return offset + 10; }
    qsizetype FlagsAt() const { return offset + 8; }
};

// The 22-byte fixed part of the end of central directory record and its comment.
struct EndRecord
{
    qsizetype offset = 0;
    quint16 disk = 0;
    quint16 centralDisk = 0;
    quint16 entriesOnDisk = 0;
    // A 16-bit count, so at most 65,535 entries without Zip64 records.
    quint16 entries = 0;
    quint32 centralSize = 0;
    quint32 centralOffset = 0;
    QByteArray comment;
};

// locals[i] is the local header that centrals[i] points at; both vectors grow together in Parse.
struct Layout
{
    std::vector<LocalHeader> locals;
    std::vector<CentralHeader> centrals;
    EndRecord end;
};

// The archive's end record, its central directory and the local header of
// every entry; nothing when the bytes do not hold them where they point.
inline std::optional<Layout> Parse(const QByteArray& b)
{
    Layout layout;
    // size-22 is the last place a 22-byte end record can start; scanning back from there steps
    // over an archive comment. With fewer than 22 bytes, at starts negative and Parse returns
    // nothing.
    qsizetype at = b.size() - 22;
    // The first match found from the end is taken as the end record.
    while (at >= 0 && U32(b, at) != EndSignature)
        --at;
    if (at < 0)
        return std::nullopt;
    EndRecord& end = layout.end;
    end.offset = at;
    end.disk = U16(b, at + 4);
    end.centralDisk = U16(b, at + 6);
    end.entriesOnDisk = U16(b, at + 8);
    end.entries = U16(b, at + 10);
    end.centralSize = U32(b, at + 12);
    end.centralOffset = U32(b, at + 16);
    // mid clips at the end of the bytes, so a comment length that overshoots gives a shorter
    // comment instead of failing.
    end.comment = b.mid(at + 22, U16(b, at + 20));

    // Central entries are read back to back from the offset the end record gives, as many as its
    // entry count says.
    qsizetype c = end.centralOffset;
    for (int i = 0; i < end.entries; ++i) {
        // Only the 46-byte fixed part is bounds-checked. The variable-length name, extra field and
        // comment go through mid, which clips.
        if (c + 46 > b.size())
            return std::nullopt;
        CentralHeader h;
        h.offset = c;
        h.signature = U32(b, c);
        h.versionMadeBy = U16(b, c + 4);
        h.versionNeeded = U16(b, c + 6);
        h.flags = U16(b, c + 8);
        h.method = U16(b, c + 10);
        h.time = U16(b, c + 12);
        h.date = U16(b, c + 14);
        h.crc = U32(b, c + 16);
        h.compressedSize = U32(b, c + 20);
        h.uncompressedSize = U32(b, c + 24);
        const quint16 nameLength = U16(b, c + 28);
        const quint16 extraLength = U16(b, c + 30);
        const quint16 commentLength = U16(b, c + 32);
        h.diskStart = U16(b, c + 34);
        h.internalAttributes = U16(b, c + 36);
        h.externalAttributes = U32(b, c + 38);
        h.localHeaderOffset = U32(b, c + 42);
        h.name = b.mid(c + 46, nameLength);
        h.extra = b.mid(c + 46 + nameLength, extraLength);
        h.comment = b.mid(c + 46 + nameLength + extraLength, commentLength);
        // Advance past the whole record: for a 12-byte name with no extra field or comment, c
        // grows by 58.
        c += 46 + nameLength + extraLength + commentLength;
        layout.centrals.push_back(h);

        const qsizetype l = h.localHeaderOffset;
        // The local header's 30 fixed bytes must fit; its name and extra field are clipped by mid
        // like the central ones.
        if (l + 30 > b.size())
            return std::nullopt;
        LocalHeader lh;
        lh.offset = l;
        // Signatures are stored, not checked, so a test can see a damaged header without Parse
        // refusing it.
        lh.signature = U32(b, l);
        lh.versionNeeded = U16(b, l + 4);
        lh.flags = U16(b, l + 6);
        lh.method = U16(b, l + 8);
        lh.time = U16(b, l + 10);
        lh.date = U16(b, l + 12);
        lh.crc = U32(b, l + 14);
        lh.compressedSize = U32(b, l + 18);
        lh.uncompressedSize = U32(b, l + 22);
        const quint16 localNameLength = U16(b, l + 26);
        const quint16 localExtraLength = U16(b, l + 28);
        lh.name = b.mid(l + 30, localNameLength);
        lh.extra = b.mid(l + 30 + localNameLength, localExtraLength);
        // Uses the local lengths, which can differ from the central ones, because the data follows
        // the local header.
        lh.dataOffset = l + 30 + localNameLength + localExtraLength;
        layout.locals.push_back(lh);
    }
    return layout;
}

// Whether a 32-bit signature occurs anywhere in the bytes.
inline bool Contains(const QByteArray& b, quint32 signature)
{
    // Serialises the signature in the archive's byte order, then searches everywhere, stored data
    // included.
    char s[4];
    qToLittleEndian(signature, s);
    return b.contains(QByteArray(s, 4));
}

} // namespace ziplayout
