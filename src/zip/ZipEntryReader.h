#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <zlib.h>

class QIODevice;

// The keys of the PKWARE traditional encryption (APPNOTE 6.1).
class PkwareKeys
{
public:
    explicit PkwareKeys(const QByteArray& password);

    quint8 Decrypt(quint8 c);

private:
    quint32 Crc(quint32 crc, quint8 b) const;
    void Update(quint8 c);

    const z_crc_t* table_;
    quint32 k0_ = 0x12345678;
    quint32 k1_ = 0x23456789;
    quint32 k2_ = 0x34567890;
};

// The last byte of an entry's 12-byte encryption header, decrypted with
// password: it repeats the CRC's high byte (or, with a data descriptor, the
// high byte of the time) when the password is right.
quint8 PkwareCheckByte(const QByteArray& header, const QByteArray& password);

// The plain bytes of an entry, read from its stored bytes (raw, a device open
// on them; null when they could not be opened), decrypted with password
// (empty: not encrypted), then inflated when method is Deflate, and checked
// against the entry's header as they come: bytes beyond the declared size
// stop the read at once, and its end checks the size and the CRC. Every
// failure raises EZipError.
class ZipEntryReader
{
public:
    ZipEntryReader(std::unique_ptr<QIODevice> raw, const QString& name, quint64 method,
                   const QByteArray& password, quint64 size, quint32 crc);
    ~ZipEntryReader();

    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Up to max plain bytes into data; 0 at the entry's end, once it has
    // passed every check.
    qint64 Read(char* data, qint64 max);

private:
    void Fill();
    void Finish();

    std::unique_ptr<QIODevice> in_;
    QString name_;
    bool deflated_;
    quint64 size_;
    quint32 crc_;
    std::optional<PkwareKeys> keys_;
    int headerLeft_ = 0;
    z_stream stream_{};
    bool inflating_ = false;
    QByteArray input_;
    char* next_ = nullptr;
    qint64 available_ = 0;
    bool inputEnded_ = false;
    bool ended_ = false; // the data's end was reached
    bool finished_ = false;
    quint64 got_ = 0;
    quint32 crc32_ = 0;
};
