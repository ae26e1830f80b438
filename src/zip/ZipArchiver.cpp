#include "zip/ZipArchiver.h"

#include "rtl/Exceptions.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/unzip.h>
#include <quazip/zip.h>
#include <zlib.h>

namespace {

constexpr int VersionMadeBy = 20; // 2.0, MS-DOS host
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
constexpr quint16 FlagStrongEncryption = 0x0040;
constexpr quint16 FlagUtf8Name = 0x0800;
constexpr qsizetype ChunkSize = 1 << 20;
constexpr qsizetype FirstChunkSize = 1 << 16;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// MS-DOS date and time, date in the high word; seconds in steps of two, and
// the years the form can hold (1980 to 2107).
quint32 DosDateTime(const QDateTime& when)
{
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() < 1980)
        return (1u << 5 | 1u) << 16;
    const int year = std::min(date.year(), 2107);
    const quint32 dosDate =
        quint32(year - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 dosTime =
        quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    return dosDate << 16 | dosTime;
}

// The keys of the PKWARE traditional encryption (APPNOTE 6.1).
class PkwareKeys
{
public:
    explicit PkwareKeys(const QByteArray& password) : table_(get_crc_table())
    {
        for (const char c : password)
            Update(quint8(c));
    }

    quint8 Decrypt(quint8 c)
    {
        const quint32 t = (k2_ & 0xFFFF) | 2;
        const auto plain = quint8(c ^ quint8((t * (t ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    quint32 Crc(quint32 crc, quint8 b) const
    {
        return quint32(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8);
    }

    void Update(quint8 c)
    {
        k0_ = Crc(k0_, c);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
        k2_ = Crc(k2_, quint8(k1_ >> 24));
    }

    const z_crc_t* table_;
    quint32 k0_ = 0x12345678;
    quint32 k1_ = 0x23456789;
    quint32 k2_ = 0x34567890;
};

} // namespace

ZipArchiver::ZipArchiver() = default;

ZipArchiver::~ZipArchiver()
{
    Drop();
}

void ZipArchiver::Drop() noexcept
{
    if (target_)
        target_->cancelWriting();
    zip_.reset();
    target_.reset();
    state_ = State::Closed;
}

void ZipArchiver::FailCreating(const QString& message)
{
    Drop();
    throw Exception(message);
}

void ZipArchiver::OpenArchive(int Mode)
{
    Drop();
    if (FileName.isEmpty())
        throw Exception(QStringLiteral("Nome do arquivo compactado não informado."));

    if (Mode == ModeCreate) {
        target_ = std::make_unique<QSaveFile>(FileName);
        if (!target_->open(QIODevice::WriteOnly))
            FailCreating(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                             .arg(Quoted(FileName), target_->errorString()));
        zip_ = std::make_unique<QuaZip>(target_.get());
        // The CRC is known before an entry is written, so no data descriptor;
        // the file is completed by QSaveFile::commit, not by QuaZip.
        zip_->setDataDescriptorWritingEnabled(false);
        zip_->setAutoClose(false);
        if (!zip_->open(QuaZip::mdCreate))
            FailCreating(
                QStringLiteral("Não foi possível criar o arquivo %1.").arg(Quoted(FileName)));
        state_ = State::Creating;
        return;
    }

    if (Mode == ModeRead) {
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

    throw Exception(
        QStringLiteral("Modo de abertura de arquivo compactado inválido: %1.").arg(Mode));
}

void ZipArchiver::AddFromStream(const QString& FileName, QIODevice& Stream, bool CopyToBuffer,
                                qint64 Position, qint64 Count, quint32 Attr,
                                const QDateTime& DateTime)
{
    Q_UNUSED(CopyToBuffer)
    if (state_ != State::Creating)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para gravação."));

    QString name = FileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (FileName.endsWith(QLatin1Char('\\')))
        name.chop(1);
    if (name.isEmpty())
        FailCreating(QStringLiteral("Nome de item do arquivo compactado não informado."));

    if (!Stream.isReadable() || Position < 0 || Count < 0 ||
        (Stream.isSequential() ? Position != 0 : !Stream.seek(Position)))
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    const QByteArray data = Count > 0 ? Stream.read(Count) : Stream.readAll();
    if (Count > 0 && data.size() != Count)
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    // Without Zip64 records an entry stays below 4 GiB.
    if (data.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        FailCreating(QStringLiteral("O item %1 é grande demais.").arg(Quoted(name)));

    uLong crc = crc32(0, nullptr, 0);
    for (qsizetype at = 0; at < data.size(); at += ChunkSize) {
        const auto n = uInt(std::min(ChunkSize, data.size() - at));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + at), n);
    }

    // minizip takes a CRC of 0 for "unknown" and would key the encryption
    // header's check byte to the time; 1 gives the same header bytes as 0.
    const uLong crcForCrypting = crc == 0 ? 1 : crc;

    zip_fileinfo info{};
    info.dosDate = DosDateTime(DateTime);
    info.internal_fa = 0;
    info.external_fa = Attr;
    // Names beyond ASCII are stored in UTF-8 and say so (flag bit 11).
    const QByteArray storedName = name.toUtf8();
    const uLong flagBase = storedName.size() == name.size() ? 0 : FlagUtf8Name;
    zipFile file = zip_->getZipFile();
    int err = zipOpenNewFileInZip4_64(file, storedName.constData(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, Z_DEFLATED, Z_BEST_SPEED, 0, -MAX_WBITS,
                                      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      Password.isEmpty() ? nullptr : Password.constData(),
                                      crcForCrypting, VersionMadeBy, flagBase, 0);
    for (qsizetype at = 0; err == ZIP_OK && at < data.size(); at += ChunkSize) {
        const auto n = unsigned(std::min(ChunkSize, data.size() - at));
        err = zipWriteInFileInZip(file, data.constData() + at, n);
    }
    if (err == ZIP_OK)
        err = zipCloseFileInZip(file);
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o item %1 no arquivo %2.")
                         .arg(Quoted(name), Quoted(this->FileName)));
}

void ZipArchiver::CheckPassword(const QString& entryName, quint16 flags, quint32 crc,
                                quint32 dosDate)
{
    // The encryption header's last byte, decrypted, repeats the CRC's high
    // byte (or, with a data descriptor, the high byte of the time).
    QuaZipFile raw(zip_.get());
    int method = 0;
    int level = 0;
    if (!raw.open(QIODevice::ReadOnly, &method, &level, true))
        throw Exception(QStringLiteral("O item %1 está danificado.").arg(Quoted(entryName)));
    const QByteArray header = raw.read(12);
    raw.close();
    if (header.size() != 12)
        throw Exception(QStringLiteral("O item %1 está incompleto.").arg(Quoted(entryName)));
    PkwareKeys keys(Password);
    quint8 check = 0;
    for (const char c : header)
        check = keys.Decrypt(quint8(c));
    const quint8 expected = (flags & FlagDataDescriptor) ? quint8(dosDate >> 8) : quint8(crc >> 24);
    if (check != expected)
        throw Exception(QStringLiteral("Senha incorreta para o item %1.").arg(Quoted(entryName)));
}

void ZipArchiver::ExtractToStream(const QString& FileName, QIODevice& Stream)
{
    if (state_ != State::Reading)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para leitura."));
    const QString name = Quoted(FileName);
    const auto damaged = [&name]() {
        return Exception(QStringLiteral("O item %1 está danificado.").arg(name));
    };

    if (!zip_->setCurrentFile(FileName, QuaZip::csInsensitive)) {
        if (zip_->getZipError() != UNZ_OK)
            throw damaged();
        throw Exception(QStringLiteral("O item %1 não foi encontrado no arquivo %2.")
                            .arg(name, Quoted(this->FileName)));
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_->getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        throw damaged();
    const auto flags = quint16(info.flag);
    if ((info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        (flags & FlagStrongEncryption))
        throw Exception(
            QStringLiteral("O item %1 usa um método de compactação ou de criptografia não "
                           "suportado.")
                .arg(name));
    if (info.uncompressed_size > quint64(MaxEntrySize))
        throw Exception(QStringLiteral("O item %1 é grande demais.").arg(name));

    const bool encrypted = flags & FlagEncrypted;
    if (encrypted) {
        if (Password.isEmpty())
            throw Exception(QStringLiteral("Senha incorreta para o item %1.").arg(name));
        CheckPassword(FileName, flags, quint32(info.crc), quint32(info.dosDate));
    }

    QuaZipFile entry(zip_.get());
    if (!entry.open(QIODevice::ReadOnly, encrypted ? Password.constData() : nullptr))
        throw damaged();
    // Read straight into the result, one byte beyond the declared size to
    // notice an entry longer than its header says; the room grows with what
    // was read, as the declared size is not to be trusted.
    const auto expectedSize = qsizetype(info.uncompressed_size);
    QByteArray data;
    qsizetype got = 0;
    for (;;) {
        const qsizetype ahead = std::clamp(got, FirstChunkSize, ChunkSize);
        const qsizetype want = std::min(std::max<qsizetype>(expectedSize - got, 0) + 1, ahead);
        if (data.size() < got + want)
            data.resize(got + want);
        const qint64 n = entry.read(data.data() + got, want);
        if (n < 0) {
            // Inflate asking for input past the entry's end: the data was cut.
            const bool cut = entry.getZipError() == Z_BUF_ERROR;
            entry.close();
            if (cut)
                throw Exception(QStringLiteral("O item %1 está incompleto.").arg(name));
            throw damaged();
        }
        if (n == 0)
            break;
        got += n;
        if (got > expectedSize) {
            entry.close();
            throw damaged();
        }
    }
    data.truncate(got);
    entry.close();
    // QuaZip checks the CRC at close only when the whole entry was read.
    if (data.size() != expectedSize)
        throw Exception(QStringLiteral("O item %1 está incompleto.").arg(name));
    if (entry.getZipError() == UNZ_CRCERROR)
        throw Exception(QStringLiteral("O item %1 está danificado: o CRC não confere.").arg(name));
    if (entry.getZipError() != UNZ_OK)
        throw damaged();

    if (Stream.write(data) != data.size())
        throw Exception(QStringLiteral("Não foi possível gravar os dados do item %1.").arg(name));
}

void ZipArchiver::CloseArchive()
{
    if (state_ == State::Reading) {
        Drop();
        return;
    }
    if (state_ != State::Creating)
        return;
    zip_->close();
    const int err = zip_->getZipError();
    zip_.reset();
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o arquivo %1.").arg(Quoted(FileName)));
    if (!target_->commit()) {
        const QString reason = target_->errorString();
        FailCreating(
            QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(Quoted(FileName), reason));
    }
    target_.reset();
    state_ = State::Closed;
}
