#include "draft/Draft.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <charconv>
#include <limits>

namespace {

const QByteArray kHeader = QByteArrayLiteral("ofertis-draft 1");
const QByteArray kEnd = QByteArrayLiteral("end");
const QByteArray kBlank = QByteArrayLiteral("-");

QByteArray Text(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

void Line(QByteArray& out, const char* key, const QByteArray& value)
{
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

// A decimal number, sign and digits alone, within [low, high].
std::optional<qint64> Number(QByteArrayView text, qint64 low, qint64 high)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 19)
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || value > (kMax - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Reads the lines of a draft in order; the first fault stops it.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : lines_(bytes.split('\n')) {}

    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }

    void Fail(const QString& what)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("linha %1: %2").arg(next_).arg(what);
    }

    // The next line, whole.
    QByteArrayView Next()
    {
        if (Failed())
            return {};
        if (next_ >= lines_.size()) {
            Fail(QStringLiteral("o rascunho termina antes do fim"));
            return {};
        }
        return lines_[next_++];
    }

    // The value of the next line, which must be "key value".
    QByteArrayView Value(const char* key)
    {
        const QByteArrayView line = Next();
        const QByteArrayView prefix(key);
        if (Failed())
            return {};
        if (!line.startsWith(prefix) || line.size() <= prefix.size() ||
            line[prefix.size()] != ' ') {
            Fail(QStringLiteral("esperado \"%1\"").arg(QLatin1String(key)));
            return {};
        }
        return line.sliced(prefix.size() + 1);
    }

    qint64 NumberOf(const char* key, qint64 low, qint64 high)
    {
        const QByteArrayView value = Value(key);
        if (Failed())
            return 0;
        const std::optional<qint64> number = Number(value, low, high);
        if (!number)
            Fail(QStringLiteral("número inválido em \"%1\"").arg(QLatin1String(key)));
        return number.value_or(0);
    }

    QString TextOf(const char* key)
    {
        const QByteArrayView value = Value(key);
        if (Failed())
            return {};
        for (const char c : value) {
            if (c <= ' ' || c == 0x7F || static_cast<unsigned char>(c) >= 0x80) {
                Fail(QStringLiteral("texto inválido em \"%1\"").arg(QLatin1String(key)));
                return {};
            }
        }
        const QByteArray utf8 = QByteArray::fromPercentEncoding(value.toByteArray());
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(utf8);
        if (decoder.hasError() || text.size() > DraftFormat::MaxText) {
            Fail(QStringLiteral("texto inválido em \"%1\"").arg(QLatin1String(key)));
            return {};
        }
        return text;
    }

    bool AtEnd() const { return next_ == lines_.size() - 1 && lines_.back().isEmpty(); }

private:
    QList<QByteArray> lines_;
    qsizetype next_ = 0;
    QString error_;
};

} // namespace

QByteArray DraftFormat::Write(const Draft& draft)
{
    QByteArray out;
    out.reserve(256 + draft.file.size() * 3 + draft.name.size() * 3 +
                qsizetype(draft.scores.size()) * 16);
    out += kHeader;
    out += '\n';
    Line(out, "file", Text(draft.file));
    Line(out, "size", QByteArray::number(draft.fileSize));
    Line(out, "modified", QByteArray::number(draft.fileModifiedNs));
    Line(out, "sha256", draft.fileSha256.isEmpty() ? kBlank : draft.fileSha256.toHex());
    Line(out, "written", draft.written.toUTC().toString(Qt::ISODateWithMs).toLatin1());
    Line(out, "document-type", Text(draft.documentType));
    Line(out, "document", Text(draft.document));
    Line(out, "name", Text(draft.name));
    Line(out, "scores", QByteArray::number(qsizetype(draft.scores.size())));
    // One line per score, its numbers made in place.
    char line[40];
    for (const Draft::Score& score : draft.scores) {
        char* end = std::to_chars(line, line + 12, score.factor).ptr;
        *end++ = ' ';
        end = std::to_chars(end, end + 12, score.question).ptr;
        *end++ = ' ';
        if (score.score)
            end = std::to_chars(end, end + 12, *score.score).ptr;
        else
            *end++ = '-';
        *end++ = '\n';
        out.append(line, end - line);
    }
    out += kEnd;
    out += '\n';
    return out;
}

std::optional<Draft> DraftFormat::Read(const QByteArray& bytes, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<Draft> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.size() > MaxSize)
        return refuse(QStringLiteral("rascunho maior que %1 bytes").arg(MaxSize));
    Reader reader(bytes);
    if (reader.Next() != kHeader && !reader.Failed())
        reader.Fail(QStringLiteral("não é um rascunho do Ofertis desta versão"));

    constexpr qint64 kInt = std::numeric_limits<int>::max();
    constexpr qint64 kLong = std::numeric_limits<qint64>::max();
    Draft draft;
    draft.file = reader.TextOf("file");
    if (!reader.Failed() && draft.file.isEmpty())
        reader.Fail(QStringLiteral("arquivo vazio"));
    draft.fileSize = reader.NumberOf("size", 0, kLong);
    draft.fileModifiedNs = reader.NumberOf("modified", -kLong, kLong);
    const QByteArrayView sha = reader.Value("sha256");
    if (sha != kBlank)
        draft.fileSha256 = QByteArray::fromHex(sha.toByteArray());
    if (!reader.Failed() && sha != kBlank && (sha.size() != 64 || draft.fileSha256.toHex() != sha))
        reader.Fail(QStringLiteral("SHA-256 inválido"));
    const QByteArrayView written = reader.Value("written");
    draft.written = QDateTime::fromString(QString::fromLatin1(written), Qt::ISODateWithMs);
    if (!reader.Failed() && !draft.written.isValid())
        reader.Fail(QStringLiteral("data inválida"));
    draft.documentType = reader.TextOf("document-type");
    if (!reader.Failed() && draft.documentType != QLatin1String("CNPJ") &&
        draft.documentType != QLatin1String("CPF"))
        reader.Fail(QStringLiteral("tipo de documento inválido"));
    draft.document = reader.TextOf("document");
    draft.name = reader.TextOf("name");
    const qint64 count = reader.NumberOf("scores", 0, MaxScores);
    if (!reader.Failed())
        draft.scores.reserve(size_t(count));
    QSet<std::pair<int, int>> seen;
    seen.reserve(qsizetype(count));
    for (qint64 i = 0; i < count && !reader.Failed(); ++i) {
        const QByteArrayView line = reader.Next();
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        const auto factor = Number(line.first(qMax<qsizetype>(first, 0)), 0, kInt);
        const auto question =
            second < 0 ? std::nullopt : Number(line.sliced(first + 1, second - first - 1), 0, kInt);
        const QByteArrayView value = second < 0 ? QByteArrayView() : line.sliced(second + 1);
        const auto score = value == kBlank ? std::optional<qint64>() : Number(value, -kInt, kInt);
        if (reader.Failed())
            break;
        if (!factor || !question || (value != kBlank && !score)) {
            reader.Fail(QStringLiteral("nota inválida"));
            break;
        }
        Draft::Score entry{int(*factor), int(*question), std::nullopt};
        if (score)
            entry.score = int(*score);
        const qsizetype before = seen.size();
        seen.insert({entry.factor, entry.question});
        if (seen.size() == before)
            reader.Fail(QStringLiteral("questão repetida"));
        draft.scores.push_back(entry);
    }
    if (!reader.Failed() && reader.Next() != kEnd && !reader.Failed())
        reader.Fail(QStringLiteral("esperado \"end\""));
    if (!reader.Failed() && !reader.AtEnd())
        reader.Fail(QStringLiteral("conteúdo depois do fim"));
    if (reader.Failed())
        return refuse(reader.Error());
    return draft;
}
