#include "util/Uvxtextfile.h"

#include "file/FileIdentity.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QFile>

#include <array>
#include <cstring>
#include <utility>

namespace {

// fgets reads at most one byte less than the buffer: 1023-byte chunks.
constexpr int ChunkBuffer = 1024;

// Windows-1252 byte by byte, as Qt's converter maps it.
const std::array<char16_t, 256>& AnsiTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> codes{};
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i) {
            codes[i] = static_cast<char16_t>(i);
            bytes[i] = static_cast<char>(i);
        }
        const QString text = AnsiToString(bytes);
        if (text.size() == 256) {
            for (int i = 0; i < 256; ++i)
                codes[i] = text[i].unicode();
        }
        return codes;
    }();
    return table;
}

QChar FromAnsi(char byte)
{
    return QChar(AnsiTable()[static_cast<unsigned char>(byte)]);
}

QString FromAnsi(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = FromAnsi(byte);
    return text;
}

// Characters that Windows-1252 lacks become '?' (a surrogate pair, one '?').
QByteArray ToAnsi(QStringView text)
{
    const auto& table = AnsiTable();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        char byte = '?';
        if (code < 0x100 && table[code] == code) {
            byte = static_cast<char>(code);
        } else if (QChar::isHighSurrogate(code)) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        } else {
            for (int b = 0x80; b < 0x100; ++b) {
                if (table[b] == code) {
                    byte = static_cast<char>(b);
                    break;
                }
            }
        }
        bytes.append(byte);
    }
    return bytes;
}

[[noreturn]] void Fail(const QString& message)
{
    throw Exception(message);
}

} // namespace

TvxTextFile::TvxTextFile(const QString& fileName, const QString& mode)
    : FileName(fileName), Mode(mode)
{
    Open();
}

TvxTextFile::~TvxTextFile()
{
    try {
        Close();
    } catch (...) {
    }
}

void TvxTextFile::Open()
{
    Close();
    Stream = OpenStream();
}

FILE* TvxTextFile::OpenStream() const
{
    const QByteArray path = QFile::encodeName(FileName);
    const QByteArray mode = ToAnsi(Mode);
    // A NUL inside the path or the mode would make the C library open another
    // file, or in another mode, than the one asked for.
    if (path.contains('\0') || mode.contains('\0'))
        Fail(QStringLiteral("Erro ao tentar abrir o arquivo: ") + FileName);
#ifdef Q_OS_WIN
    // Binary: lines keep their bytes (no CR LF translation); the name in UTF-16.
    FILE* stream = ::_wfopen(FileName.toStdWString().c_str(),
                             (Mode + QLatin1Char('b')).toStdWString().c_str());
#else
    FILE* stream = std::fopen(path.constData(), mode.constData());
#endif
    if (!stream)
        Fail(QStringLiteral("Erro ao tentar abrir o arquivo: ") + FileName);
    // A folder opens for reading on Linux, but holds no lines.
    if (FileIdentity::OfHandle(fileno(stream)).folder) {
        std::fclose(stream);
        Fail(QStringLiteral("Erro ao tentar abrir o arquivo: ") + FileName);
    }
    return stream;
}

void TvxTextFile::Close()
{
    if (!Stream)
        return;
    // fclose releases the stream even when it fails: it is never closed again.
    FILE* stream = std::exchange(Stream, nullptr);
    if (std::fclose(stream) == EOF)
        Fail(QStringLiteral("Erro ao tentar fechar o arquivo: ") + FileName);
}

bool TvxTextFile::Eof()
{
    RequireOpen();
    return std::feof(Stream) != 0;
}

QString TvxTextFile::ReadLn()
{
    if (!CanReadFromFile())
        Fail(QStringLiteral("Não é permitido ler este arquivo !!!"));
    RequireOpen();

    QByteArray line;
    char buffer[ChunkBuffer];
    for (;;) {
        // fgets ends the chunk with a NUL; the filler after it tells that NUL
        // from NUL bytes of the file, which are kept.
        std::memset(buffer, '\n', sizeof buffer);
        if (!std::fgets(buffer, sizeof buffer, Stream)) {
            if (std::ferror(Stream))
                Fail(QStringLiteral("Erro ao tentar ler o arquivo: ") + FileName);
            break;
        }
        std::size_t length = sizeof buffer - 1;
        while (buffer[length] != '\0')
            --length;
        line.append(buffer, static_cast<qsizetype>(length));
        if (line.endsWith('\n')) {
            line.chop(1);
            // All readable modes are text modes: CR LF ends a line as LF does.
            if (line.endsWith('\r'))
                line.chop(1);
            break;
        }
    }
    ++LineCount;
    return FromAnsi(line);
}

void TvxTextFile::WriteLn(const QString& text, bool newLine)
{
    if (!CanWriteInTheFile())
        Fail(QStringLiteral("Não é permitido escrever neste arquivo !!!"));
    RequireOpen();

    QByteArray bytes = ToAnsi(text);
    if (newLine)
        bytes.append('\n');
    // fwrite, not fputs: a NUL character in the text must not cut the line.
    if (!bytes.isEmpty() &&
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), Stream) !=
            static_cast<std::size_t>(bytes.size()))
        Fail(QStringLiteral("Erro ao tentar escrever no arquivo: ") + FileName);
    if (newLine)
        ++LineCount;
}

bool TvxTextFile::CanWriteInTheFile() const
{
    return Mode == QLatin1String("w") || Mode == QLatin1String("a") ||
           Mode == QLatin1String("r+") || Mode == QLatin1String("w+") ||
           Mode == QLatin1String("a+");
}

bool TvxTextFile::CanReadFromFile() const
{
    return Mode == QLatin1String("r") || Mode == QLatin1String("r+") || Mode == QLatin1String("w+");
}

int TvxTextFile::GetLineNumbers()
{
    int count = 0;
    while (!Eof()) {
        ReadLn();
        ++count;
    }
    Reset();
    return count;
}

void TvxTextFile::Reset()
{
    RequireOpen();
    if (std::fseek(Stream, 0, SEEK_SET) != 0)
        Fail(QStringLiteral("Erro ao tentar voltar ao início do arquivo: ") + FileName);
    LineCount = 0;
}

QString TvxTextFile::GetFieldValueFromFile(QString& line, char separator)
{
    const qsizetype i = line.indexOf(FromAnsi(separator));
    if (i < 0)
        return std::exchange(line, QString());
    const QString field = line.left(i);
    line.remove(0, i + 1);
    return field;
}

void TvxTextFile::RequireOpen() const
{
    if (!Stream)
        Fail(QStringLiteral("O arquivo está fechado: ") + FileName);
}
