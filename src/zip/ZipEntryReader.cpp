/*
 * Streams an entry's plain bytes. Fill pulls chunks from the device, decrypts them in place with
 * PkwareKeys and skips the 12-byte encryption header. Read then copies those bytes or inflates
 * them as raw Deflate, counting the output and updating a CRC-32, and at the data's end Finish
 * compares both with the header's values. PkwareKeys holds three keys that every decrypted byte
 * advances, so bytes must pass through Decrypt once each, in stream order. PkwareCheckByte runs
 * the same keys over a lone header to test a password.
 */
#include "zip/ZipEntryReader.h"

#include "zip/ZipError.h"
#include "zip/ZipFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

using namespace zipformat;

namespace {

// Callers pass name_, which the constructor has already quoted.
EZipError Damaged(const QString& name)
{
    return EZipError(ZipFailure::Damaged, QStringLiteral("O item %1 está danificado.").arg(name));
}

EZipError Incomplete(const QString& name)
{
    return EZipError(ZipFailure::Incomplete,
                     QStringLiteral("O item %1 está incompleto.").arg(name));
}

} // namespace

// The keys start from fixed values and are advanced by each password byte, so one password always
// gives the same starting state; table_ is zlib's CRC table.
PkwareKeys::PkwareKeys(const QByteArray& password) : table_(get_crc_table())
{
    for (const char c : password)
        Update(quint8(c));
}

quint8 PkwareKeys::Decrypt(quint8 c)
{
    // The keystream byte depends only on the low 16 bits of k2_; the plain byte, not the stored
    // one, then advances the keys.
    const quint32 t = (k2_ & 0xFFFF) | 2;
    const auto plain = quint8(c ^ quint8((t * (t ^ 1)) >> 8));
    Update(plain);
    return plain;
}

quint32 PkwareKeys::Crc(quint32 crc, quint8 b) const
{
    // One table-driven CRC-32 step on the bare register, with none of the inversions that crc32()
    // applies.
    return quint32(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}

void PkwareKeys::Update(quint8 c)
{
    k0_ = Crc(k0_, c);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = Crc(k2_, quint8(k1_ >> 24));
}

quint8 PkwareCheckByte(const QByteArray& header, const QByteArray& password)
{
    PkwareKeys keys(password);
    quint8 check = 0;
    // The result is the last decrypted byte; an empty header gives 0.
    for (const char c : header)
        check = keys.Decrypt(quint8(c));
    return check;
}

// Any method other than MethodDeflated is copied as stored.
ZipEntryReader::ZipEntryReader(std::unique_ptr<QIODevice> raw, const QString& name, quint64 method,
                               const QByteArray& password, quint64 size, quint32 crc)
    : in_(std::move(raw)), name_(Quoted(name)), deflated_(method == MethodDeflated), size_(size),
      crc_(crc), input_(ChunkSize, Qt::Uninitialized)
{
    if (!password.isEmpty()) {
        keys_.emplace(password);
        headerLeft_ = 12;
    }
    if (!in_)
        throw Damaged(name_);
    // Negative window bits make zlib expect raw Deflate data with no zlib header or trailer.
    if (deflated_ && inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
        throw Damaged(name_);
    // The destructor calls inflateEnd only when inflateInit2 has succeeded.
    inflating_ = deflated_;
}

ZipEntryReader::~ZipEntryReader()
{
    if (inflating_)
        inflateEnd(&stream_);
}

qint64 ZipEntryReader::Read(char* data, qint64 max)
{
    if (finished_)
        return 0;
    // ended_ was set by a call that returned bytes, so this call runs the end checks. A failing
    // Finish leaves finished_ false, so every later call throws again.
    if (ended_) {
        Finish();
        return 0;
    }
    // The cap keeps avail_out within uInt.
    max = std::min<qint64>(max, ChunkSize);
    // The loop repeats when a pass yields nothing, for example when inflate consumes input without
    // producing output.
    for (;;) {
        if (available_ == 0 && !inputEnded_)
            Fill();
        qint64 produced = 0;
        if (!deflated_) {
            produced = std::min<qint64>(max, available_);
            std::memcpy(data, next_, size_t(produced));
            next_ += produced;
            available_ -= produced;
            ended_ = inputEnded_ && available_ == 0;
        } else {
            stream_.next_in = reinterpret_cast<Bytef*>(next_);
            stream_.avail_in = uInt(available_);
            stream_.next_out = reinterpret_cast<Bytef*>(data);
            stream_.avail_out = uInt(max);
            // Z_BUF_ERROR only means no progress was possible with the input at hand, so the loop
            // refills and tries again.
            const int result = inflate(&stream_, Z_NO_FLUSH);
            produced = max - qint64(stream_.avail_out);
            next_ = reinterpret_cast<char*>(stream_.next_in);
            available_ = qint64(stream_.avail_in);
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                throw Damaged(name_);
            else if (produced == 0 && available_ == 0 && inputEnded_)
                throw Incomplete(name_); // the stored bytes end before the data does
        }
        if (produced > 0) {
            got_ += quint64(produced);
            // The check runs on every chunk, so data beyond the declared size is never returned.
            if (got_ > size_)
                throw EZipError(ZipFailure::Damaged,
                                QStringLiteral("O item %1 está danificado: os dados passam do "
                                               "tamanho declarado.")
                                    .arg(name_));
            // crc32_ starts at 0, which is zlib's initial CRC value.
            crc32_ = crc32(crc32_, reinterpret_cast<const Bytef*>(data), uInt(produced));
            return produced;
        }
        if (ended_) {
            Finish();
            return 0;
        }
    }
}

// The next stored bytes, decrypted, without the encryption header.
void ZipEntryReader::Fill()
{
    const qint64 n = in_->read(input_.data(), input_.size());
    if (n < 0)
        throw Incomplete(name_);
    next_ = input_.data();
    available_ = n;
    if (n == 0) {
        inputEnded_ = true;
        // The device ended with the encryption header still unread.
        if (headerLeft_ > 0)
            throw Incomplete(name_);
        return;
    }
    if (keys_) {
        // Every byte, header bytes included, must advance the keys, so the whole chunk is
        // decrypted before the header is skipped.
        for (qint64 i = 0; i < n; ++i)
            input_[i] = char(keys_->Decrypt(quint8(input_[i])));
        // The header may span reads: a first read of 5 bytes skips all 5 and leaves headerLeft_ at
        // 7.
        const qint64 header = std::min<qint64>(headerLeft_, n);
        headerLeft_ -= int(header);
        next_ += header;
        available_ -= header;
    }
}

void ZipEntryReader::Finish()
{
    // The size is checked first, so a short entry reports Incomplete rather than a CRC mismatch.
    if (got_ != size_)
        throw Incomplete(name_);
    if (crc32_ != crc_)
        throw EZipError(ZipFailure::Damaged,
                        QStringLiteral("O item %1 está danificado: o CRC não confere.").arg(name_));
    finished_ = true;
}
