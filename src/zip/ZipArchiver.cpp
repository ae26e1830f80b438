/*
 * Implements ZipArchiver's own work on QuaZip and minizip: opening an archive for creating
 * (through a QSaveFile or into a caller's stream) or for reading (from a file or a stream), adding
 * one entry from a stream, finding and extracting one entry into memory, and closing. state_ tells
 * Closed, Creating and Reading apart, and Drop resets every owned object, emptying a stream again
 * when a new archive in it is dropped. Every failure while creating goes through FailCreating, so
 * the archiver ends closed. Reading walks the directory with FirstEntry, NextEntry and
 * CurrentEntry, checks the chosen entry with CheckEntry, then reads its raw bytes through a
 * ZipEntryReader.
 */
#include "zip/ZipArchiver.h"

#include "rtl/Exceptions.h"
#include "zip/ZipEntryReader.h"
#include "zip/ZipError.h"
#include "zip/ZipFormat.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/unzip.h>
#include <quazip/zip.h>

#include <algorithm>
#include <limits>
#include <zlib.h>

using namespace zipformat;

namespace {

// Empties a QBuffer or a file for a new archive, opening it for reading and
// writing when it is not open yet.
bool EmptyStream(QIODevice& stream)
{
    // A QBuffer that is not open gets empty data and is opened ReadWrite; an open one must be
    // writable, and then its bytes are cleared and the position reset to 0.
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        if (!buffer->isOpen()) {
            buffer->setData(QByteArray());
            return buffer->open(QIODevice::ReadWrite);
        }
        if (!buffer->isWritable())
            return false;
        buffer->buffer().clear();
        return buffer->seek(0);
    }
    // A file is opened ReadWrite when needed, then truncated to 0 bytes and rewound. Any other
    // kind of device returns false, so only these two kinds can receive a new archive.
    if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
        if (!file->isOpen() && !file->open(QIODevice::ReadWrite))
            return false;
        return file->isWritable() && file->resize(0) && file->seek(0);
    }
    return false;
}

// Count bytes of Stream from where it is (all of the rest when 0). A buffer
// in memory gives its bytes shared rather than copied.
QByteArray ReadStream(QIODevice& Stream, qint64 Count)
{
    // The shortcut is taken only when bytesAvailable equals the data size less the position.
    // Example: 100 bytes at position 30 with Count 0 give mid(30), 70 bytes, and the position
    // moves to 100.
    auto* buffer = qobject_cast<QBuffer*>(&Stream);
    if (!buffer || buffer->bytesAvailable() != buffer->data().size() - buffer->pos())
        return Count > 0 ? Stream.read(Count) : Stream.readAll();
    const qint64 from = buffer->pos();
    const QByteArray data = Count > 0 ? buffer->data().mid(from, Count) : buffer->data().mid(from);
    // Moves the position past the bytes taken, as a real read would.
    buffer->seek(from + data.size());
    return data;
}

// The Damaged error for an unreadable directory or entry.
EZipError DamagedEntry(const QString& name)
{
    return EZipError(ZipFailure::Damaged,
                     QStringLiteral("O item %1 está danificado.").arg(Quoted(name)));
}

} // namespace

ZipArchiver::ZipArchiver() = default;

ZipArchiver::~ZipArchiver()
{
    Drop();
}

void ZipArchiver::Drop() noexcept
{
    // Decided before anything is reset, since state_ and stream_ are cleared below.
    const bool emptyStream = state_ == State::Creating && stream_ != nullptr;
    // cancelWriting discards the temporary file, so FileName keeps its old content.
    if (target_)
        target_->cancelWriting();
    // zip_ goes before target_ because the QuaZip was built on target_'s raw pointer.
    zip_.reset();
    target_.reset();
    // The stream is emptied only once QuaZip no longer writes to it. It is not closed, since it
    // stays the caller's.
    if (emptyStream)
        EmptyStream(*stream_);
    stream_ = nullptr;
    streamCopy_.reset();
    movedFiles_.clear();
    state_ = State::Closed;
}

void ZipArchiver::FailCreating(const QString& message)
{
    // Every failure while creating ends here, so no half-written archive survives and the archiver
    // is closed.
    Drop();
    throw Exception(message);
}

QString ZipArchiver::ArchiveName() const
{
    // Also used while reading from a stream, since stream_ is set then too.
    return stream_ ? QStringLiteral("em memória") : Quoted(FileName);
}

void ZipArchiver::OpenArchive(int Mode)
{
    // Reopening first drops whatever was open, including an unfinished new archive.
    Drop();
    if (FileName.isEmpty())
        throw Exception(QStringLiteral("Nome do arquivo compactado não informado."));

    if (Mode == ModeCreate) {
        // QSaveFile writes to a temporary file and replaces FileName only on commit in
        // CloseArchive.
        target_ = std::make_unique<QSaveFile>(FileName);
        if (!target_->open(QIODevice::WriteOnly))
            FailCreating(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                             .arg(Quoted(FileName), target_->errorString()));
        zip_ = std::make_unique<QuaZip>(target_.get());
        // The CRC is known before an entry is written, so no data descriptor;
        // the file is completed by QSaveFile::commit, not by QuaZip.
        zip_->setDataDescriptorWritingEnabled(false);
        // With autoClose off, QuaZip's close leaves target_ open, so CloseArchive can still commit
        // it.
        zip_->setAutoClose(false);
        if (!zip_->open(QuaZip::mdCreate))
            FailCreating(
                QStringLiteral("Não foi possível criar o arquivo %1.").arg(Quoted(FileName)));
        state_ = State::Creating;
        return;
    }

    if (Mode == ModeRead) {
        // The existence check tells a missing file apart from an invalid one. A folder exists but
        // fails isFile.
        const QFileInfo info(FileName);
        if (!info.exists())
            throw Exception(
                QStringLiteral("O arquivo %1 não foi encontrado.").arg(Quoted(FileName)));
        zip_ = std::make_unique<QuaZip>(FileName);
        if (!info.isFile() || !zip_->open(QuaZip::mdUnzip)) {
            Drop();
            throw Exception(QStringLiteral("O arquivo %1 não é um arquivo compactado válido.")
                                .arg(Quoted(FileName)));
        }
        state_ = State::Reading;
        return;
    }

    // Any Mode other than the two constants is refused here.
    throw Exception(
        QStringLiteral("Modo de abertura de arquivo compactado inválido: %1.").arg(Mode));
}

void ZipArchiver::OpenArchive(QIODevice& Stream, bool Create)
{
    Drop();
    if (Create) {
        // EmptyStream leaves only an empty, writable stream; when it fails, nothing has been set
        // yet.
        if (!EmptyStream(Stream))
            throw Exception(
                QStringLiteral("O fluxo de dados não pode receber um arquivo "
                               "compactado: não foi possível esvaziá-lo para gravação."));
        stream_ = &Stream;
        zip_ = std::make_unique<QuaZip>(&Stream);
        zip_->setDataDescriptorWritingEnabled(false);
        zip_->setAutoClose(false);
        // Set before opening, so that a failure empties the stream again.
        state_ = State::Creating;
        if (!zip_->open(QuaZip::mdCreate))
            FailCreating(QStringLiteral("Não foi possível criar o arquivo compactado em memória."));
        return;
    }

    // The stream is opened ReadOnly only when it is closed. An open stream that cannot be read is
    // refused.
    if ((!Stream.isOpen() && !Stream.open(QIODevice::ReadOnly)) || !Stream.isReadable())
        throw Exception(QStringLiteral("Não foi possível ler o fluxo de dados do arquivo "
                                       "compactado."));
    QIODevice* source = &Stream;
    // QuaZip reads by seeking: a sequential stream is read whole first.
    if (Stream.isSequential()) {
        // readAll takes what remains of the sequential stream, and the copy gives QuaZip a
        // seekable source. streamCopy_ owns it until Drop.
        streamCopy_ = std::make_unique<QBuffer>();
        streamCopy_->setData(Stream.readAll());
        streamCopy_->open(QIODevice::ReadOnly);
        source = streamCopy_.get();
    }
    // stream_ is set for reading too. Drop empties it only in State::Creating, so a stream being
    // read is left as it is.
    stream_ = &Stream;
    zip_ = std::make_unique<QuaZip>(source);
    zip_->setAutoClose(false);
    // Drop releases the QuaZip and any copy before the throw.
    if (!zip_->open(QuaZip::mdUnzip)) {
        Drop();
        throw Exception(
            QStringLiteral("O fluxo de dados não contém um arquivo compactado válido."));
    }
    state_ = State::Reading;
}

void ZipArchiver::AddFromStream(const QString& FileName, QIODevice& Stream, bool CopyToBuffer,
                                qint64 Position, qint64 Count, quint32 Attr,
                                const QDateTime& DateTime)
{
    Q_UNUSED(CopyToBuffer)
    if (state_ != State::Creating)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para gravação."));

    const QString name = StoredName(FileName);
    // An empty stored name fails the whole archive, not just this entry.
    if (name.isEmpty())
        FailCreating(QStringLiteral("Nome de item do arquivo compactado não informado."));

    // A sequential stream cannot seek, so only Position 0 is accepted for it; a seekable one is
    // positioned at Position. Negative values are refused.
    if (!Stream.isReadable() || Position < 0 || Count < 0 ||
        (Stream.isSequential() ? Position != 0 : !Stream.seek(Position)))
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    const QByteArray data = ReadStream(Stream, Count);
    // Count above 0 needs exactly Count bytes; Count 0 accepts any length, even none.
    if (Count > 0 && data.size() != Count)
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    // Without Zip64 records an entry stays below 4 GiB.
    if (data.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        FailCreating(QStringLiteral("O item %1 é grande demais.").arg(Quoted(name)));

    // The CRC of the whole entry is computed before the entry is opened, because BeginEntry needs
    // it. It goes in ChunkSize pieces because crc32 takes a uInt length.
    uLong crc = crc32(0, nullptr, 0);
    for (qsizetype at = 0; at < data.size(); at += ChunkSize) {
        const auto n = uInt(std::min(ChunkSize, data.size() - at));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + at), n);
    }

    bool written =
        BeginEntry(name, DosDateTime(DateTime), Attr, QByteArray(), quint32(crc), VersionMadeBy);
    // Writing stops at the first failed chunk; EndEntry is then skipped and the archive is failed.
    for (qsizetype at = 0; written && at < data.size(); at += ChunkSize)
        written = WriteEntry(data.constData() + at, std::min(ChunkSize, data.size() - at));
    if (!written || !EndEntry())
        FailCreating(QStringLiteral("Erro ao gravar o item %1 no arquivo %2.")
                         .arg(Quoted(name), ArchiveName()));
}

bool ZipArchiver::BeginEntry(const QString& name, quint32 dosDate, quint32 attr,
                             const QByteArray& extra, quint32 crc, int madeBy)
{
    // Attr is stored as given in the external attributes; the internal ones stay 0.
    zip_fileinfo info{};
    info.dosDate = dosDate;
    info.internal_fa = 0;
    info.external_fa = attr;
    // Names beyond ASCII are stored in UTF-8 and say so (flag bit 11).
    const QByteArray storedName = name.toUtf8();
    // The sizes match only for ASCII names. Example: "abc" is 3 units and 3 bytes, giving 0;
    // "ação" is 4 units and 6 bytes, giving FlagUtf8Name.
    const uLong flagBase = storedName.size() == name.size() ? 0 : FlagUtf8Name;
    // minizip takes a CRC of 0 for "unknown" and would key the encryption
    // header's check byte to the time; 1 gives the same header bytes as 0.
    const uLong crcForCrypting = crc == 0 ? 1 : crc;
    // The same extra field goes to the local and the central header, or none when it is empty.
    const char* extraData = extra.isEmpty() ? nullptr : extra.constData();
    // Raw 0 makes minizip deflate the data itself with a raw deflate window (-MAX_WBITS). An empty
    // Password passes null, which means no encryption, and the final 0 keeps Zip64 off.
    return zipOpenNewFileInZip4_64(zip_->getZipFile(), storedName.constData(), &info, extraData,
                                   uInt(extra.size()), extraData, uInt(extra.size()), nullptr,
                                   Z_DEFLATED, Z_BEST_SPEED, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY,
                                   Password.isEmpty() ? nullptr : Password.constData(),
                                   crcForCrypting, uLong(madeBy), flagBase, 0) == ZIP_OK;
}

bool ZipArchiver::WriteEntry(const char* data, qint64 size)
{
    // size is cast to unsigned; the callers here pass at most ChunkSize.
    return zipWriteInFileInZip(zip_->getZipFile(), data, unsigned(size)) == ZIP_OK;
}

bool ZipArchiver::EndEntry()
{
    return zipCloseFileInZip(zip_->getZipFile()) == ZIP_OK;
}

qint64 ZipArchiver::ArchiveSize() const
{
    // The device's position is the number of bytes written so far.
    return zip_->getIoDevice()->pos();
}

int ZipArchiver::EntryCount() const
{
    return zip_->getEntriesCount();
}

bool ZipArchiver::FirstEntry()
{
    return zip_->goToFirstFile();
}

bool ZipArchiver::NextEntry()
{
    // The last entry ends the list: minizip would read past it in an archive
    // of exactly 65,535 entries, taking that count for an overflowed one.
    unz64_file_pos position{};
    // Example: with 65,535 entries, at index 65,534 the sum 65,535 reaches the count, and false is
    // returned. When the position cannot be read, goToNextFile decides.
    if (unzGetFilePos64(zip_->getUnzFile(), &position) == UNZ_OK &&
        position.num_of_file + 1 >= ZPOS64_T(EntryCount()))
        return false;
    return zip_->goToNextFile();
}

bool ZipArchiver::EntriesIntact() const
{
    // True when QuaZip's last recorded error is UNZ_OK.
    return zip_->getZipError() == UNZ_OK;
}

bool ZipArchiver::CurrentEntry(EntryInfo& entry, bool withExtra) const
{
    unzFile archive = zip_->getUnzFile();
    unz_file_info64 info{};
    // The first call reads only the sizes; the second fills buffers of exactly those sizes, the
    // extra one only when withExtra is set.
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray raw(qsizetype(info.size_filename), Qt::Uninitialized);
    QByteArray extra(withExtra ? qsizetype(info.size_file_extra) : 0, Qt::Uninitialized);
    if (unzGetCurrentFileInfo64(archive, &info, raw.data(), uLong(raw.size()),
                                withExtra ? extra.data() : nullptr, uLong(extra.size()), nullptr,
                                0) != UNZ_OK)
        return false;
    // The raw name is decoded according to the entry's flags.
    entry.name = DecodeEntryName(raw, quint16(info.flag));
    entry.flags = quint16(info.flag);
    entry.method = info.compression_method;
    entry.crc = quint32(info.crc);
    entry.dosDate = quint32(info.dosDate);
    entry.compressedSize = info.compressed_size;
    entry.size = info.uncompressed_size;
    entry.external = quint32(info.external_fa);
    entry.madeBy = quint32(info.version);
    entry.extra = extra;
    return true;
}

std::unique_ptr<ZipEntryReader> ZipArchiver::ReadCurrent(const EntryInfo& entry)
{
    // Opening with raw true gives the stored bytes as they are; ZipEntryReader gets the method,
    // password, size and CRC to decode and check them. A failed open hands it an empty pointer.
    auto raw = std::make_unique<QuaZipFile>(zip_.get());
    int method = 0;
    int level = 0;
    if (!raw->open(QIODevice::ReadOnly, &method, &level, true))
        raw.reset();
    // Only encrypted entries get the password, so plain entries read the same whatever Password
    // is.
    const bool encrypted = entry.flags & FlagEncrypted;
    return std::make_unique<ZipEntryReader>(std::move(raw), entry.name, entry.method,
                                            encrypted ? Password : QByteArray(), entry.size,
                                            entry.crc);
}

void ZipArchiver::CheckPassword(const EntryInfo& entry)
{
    // Opens the current entry raw to read its 12-byte encryption header.
    QuaZipFile raw(zip_.get());
    int method = 0;
    int level = 0;
    if (!raw.open(QIODevice::ReadOnly, &method, &level, true))
        throw DamagedEntry(entry.name);
    const QByteArray header = raw.read(12);
    raw.close();
    if (header.size() != 12)
        throw EZipError(ZipFailure::Incomplete,
                        QStringLiteral("O item %1 está incompleto.").arg(Quoted(entry.name)));
    // With a data descriptor the check byte is the high byte of the DOS time, otherwise the CRC's
    // top byte. Example: CRC 0x1A2B3C4D expects 0x1A.
    const quint8 expected =
        (entry.flags & FlagDataDescriptor) ? quint8(entry.dosDate >> 8) : quint8(entry.crc >> 24);
    if (PkwareCheckByte(header, Password) != expected)
        throw EZipError(ZipFailure::WrongPassword,
                        QStringLiteral("Senha incorreta para o item %1.").arg(Quoted(entry.name)));
}

void ZipArchiver::CheckEntry(const EntryInfo& entry, qint64 limit)
{
    // The method is checked first, so an unsupported entry is reported as such even when it is
    // also too large.
    if ((entry.method != MethodStored && entry.method != MethodDeflated) ||
        (entry.flags & FlagStrongEncryption))
        throw EZipError(
            ZipFailure::Unsupported,
            QStringLiteral("O item %1 usa um método de compactação ou de criptografia não "
                           "suportado.")
                .arg(Quoted(entry.name)));
    // A negative limit turns the size check off.
    if (limit >= 0 && entry.size > quint64(limit))
        throw EZipError(ZipFailure::TooLarge,
                        QStringLiteral("O item %1 é grande demais.").arg(Quoted(entry.name)));
    if (entry.flags & FlagEncrypted) {
        // No prompt: without a password an encrypted entry fails at once.
        if (Password.isEmpty())
            throw EZipError(ZipFailure::WrongPassword,
                            QStringLiteral("Senha incorreta para o item %1: o item está "
                                           "criptografado e nenhuma senha foi informada.")
                                .arg(Quoted(entry.name)));
        // The entry being checked must be the current one, since CheckPassword reads its header.
        CheckPassword(entry);
    }
}

void ZipArchiver::ExtractToStream(const QString& FileName, QIODevice& Stream)
{
    // The entry is read and checked in full before anything goes to Stream.
    const QByteArray data = ExtractToBytes(FileName);
    if (Stream.write(data) != data.size())
        throw Exception(
            QStringLiteral("Não foi possível gravar os dados do item %1.").arg(Quoted(FileName)));
}

QByteArray ZipArchiver::ExtractToBytes(const QString& FileName)
{
    if (state_ != State::Reading)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para leitura."));

    // The entry whose name, in stored form, is FileName in stored form,
    // compared without regard to case; two such entries make the archive
    // ambiguous, as other tools would read the one of the exact name.
    const QString wanted = StoredName(FileName);
    const int count = EntryCount();
    // EntryCount gives -1 for a damaged directory.
    if (count < 0)
        throw DamagedEntry(FileName);
    EntryInfo entry;
    EntryInfo candidate;
    int matches = 0;
    int index = 0;
    int found = 0;
    // The whole list is always scanned, so a second match is caught anywhere. index follows the
    // position in the list, and count 0 skips the loop.
    for (bool more = count > 0 && FirstEntry(); more; more = NextEntry(), ++index) {
        if (!CurrentEntry(candidate, false))
            throw DamagedEntry(FileName);
        if (StoredName(candidate.name).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // entry still holds the earlier match here, so the message names both.
        if (++matches > 1)
            throw EZipError(ZipFailure::Ambiguous,
                            QStringLiteral("O arquivo %1 tem mais de um item chamado %2 (%3 e %4, "
                                           "sem distinguir maiúsculas de minúsculas).")
                                .arg(ArchiveName(), Quoted(FileName), Quoted(entry.name),
                                     Quoted(candidate.name)));
        entry = candidate;
        found = index;
    }
    // A scan that stopped on an error rather than at the list's end counts as damage.
    if (!EntriesIntact())
        throw DamagedEntry(FileName);
    if (matches == 0)
        throw EZipError(ZipFailure::Missing,
                        QStringLiteral("O item %1 não foi encontrado no arquivo %2.")
                            .arg(Quoted(FileName), ArchiveName()));
    // The scan left the position at the end, so the entry is found again by stepping from the
    // first. Example: found 2 means FirstEntry and two NextEntry calls.
    bool there = FirstEntry();
    for (int at = 0; there && at < found; ++at)
        there = NextEntry();
    if (!there)
        throw DamagedEntry(FileName);
    // Messages name the entry as asked for.
    entry.name = FileName;
    CheckEntry(entry, MaxEntrySize);

    const std::unique_ptr<ZipEntryReader> reader = ReadCurrent(entry);
    // One buffer of the declared size (checked against MaxEntrySize above,
    // and no more than the stored bytes can inflate to), with one byte of
    // room past it so that the last read always has somewhere to go; the
    // reader refuses data beyond the declared size. Should the entry hold
    // less, the buffer is cut to what was read.
    const quint64 inflatable = entry.compressedSize > quint64(MaxEntrySize)
                                   ? quint64(MaxEntrySize)
                                   : entry.compressedSize * MaxCompressionRatio + 64;
    const auto declared = qsizetype(std::min(entry.size, inflatable));
    QByteArray data(declared + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // A full buffer doubles but never grows past MaxEntrySize + 1. Example: 1,000 bytes become
        // 2,000.
        if (got == data.size())
            data.resize(std::min<qsizetype>(got * 2, qsizetype(MaxEntrySize) + 1));
        const qint64 n = reader->Read(data.data() + got, data.size() - got);
        // The reader returns 0 at the end of the entry.
        if (n == 0)
            break;
        got += n;
    }
    // Cuts off the unused room, leaving only the bytes read.
    data.truncate(got);
    return data;
}

void ZipArchiver::CloseArchive()
{
    // A read archive is only released; when nothing is open there is nothing to do.
    if (state_ == State::Reading) {
        Drop();
        return;
    }
    if (state_ != State::Creating)
        return;
    // close writes the directory. The error is read before zip_ is reset.
    zip_->close();
    const int err = zip_->getZipError();
    zip_.reset();
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o arquivo %1.").arg(ArchiveName()));
    if (target_) {
        // commit puts the temporary file in FileName's place; when it fails, FailCreating drops
        // it.
        if (!target_->commit()) {
            const QString reason = target_->errorString();
            FailCreating(
                QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(Quoted(FileName), reason));
        }
        target_.reset();
    }
    // The name is taken before stream_ is cleared, since ArchiveName depends on stream_. Moved
    // files are deleted only after the archive is complete and the state is Closed.
    const QString archiveName = ArchiveName();
    stream_ = nullptr;
    state_ = State::Closed;
    DeleteMovedFiles(archiveName);
}
