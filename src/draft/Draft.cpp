/*
 * Turns a Draft into line-based bytes and back. Write emits the header, one "key value" line per
 * member, a count line, one line per score and "end". Read walks the same lines in the same order
 * through Reader, which numbers lines and keeps only the first fault. Reads after a fault do
 * nothing, so Read can chain them without checking each one. Texts pass through Utf8 and
 * percent-encoding, and numbers through Number. Every parsed field is re-encoded and compared with
 * its bytes, so only the exact form Write produces is accepted.
 */
#include "draft/Draft.h"

#include <QSet>

#include <charconv>
#include <limits>

namespace {

// Read compares the first line with this exactly and refuses any other.
const QByteArray kHeader = QByteArrayLiteral("ofertis-draft 1");
const QByteArray kEnd = QByteArrayLiteral("end");
// Marks an absent hash or score; Read tests for it before parsing, since Number would reject it as
// malformed.
const QByteArray kBlank = QByteArrayLiteral("-");

// A text as UTF-8, a lone surrogate (which a QString may hold) as the three
// bytes of its code point, so that every text comes back as it was.
QByteArray Utf8(const QString& text)
{
    QByteArray out;
    // Three bytes per UTF-16 unit is the most needed: one unit takes at most three bytes, and a
    // surrogate pair takes four.
    out.reserve(text.size() * 3);
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    while (p != end) {
        char32_t c = *p++;
        // Only an adjacent high-low pair is joined into one code point. A lone surrogate keeps its
        // own value and takes the three-byte branch, e.g. a lone U+D800 becomes ED A0 80.
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The text of bytes made by Utf8; nothing for any other bytes (overlong
// forms, code points past U+10FFFF, a pair of surrogates written apart).
std::optional<QString> FromUtf8(QByteArrayView bytes)
{
    QString text;
    // Each byte yields at most one UTF-16 unit, so the byte count is always enough room.
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p != end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) {
            text += QLatin1Char(char(lead));
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        // The lead byte gives the number of continuation bytes, the bits it carries, and the least
        // code point that length may hold. That least value is used below to refuse overlong
        // forms, such as C0 80 for U+0000.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            // Continuation bytes (80 to BF) and bytes F8 and above cannot start a sequence.
            return std::nullopt;
        }
        // A sequence cut short by the end of the bytes is refused rather than read past.
        if (end - p < extra)
            return std::nullopt;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // A low surrogate right after a high one would be a pair that Utf8 always writes as a
        // single four-byte sequence, so it is refused; this keeps decoding one-to-one with Utf8.
        if (c < least || c > 0x10FFFF ||
            (QChar::isLowSurrogate(c) && !text.isEmpty() && text.back().isHighSurrogate()))
            return std::nullopt;
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
    }
    return text;
}

QByteArray Text(const QString& text)
{
    // Percent-encoding escapes spaces and line breaks, so a text never splits its line, e.g. "a b"
    // becomes "a%20b"; an empty text becomes an empty value.
    return Utf8(text).toPercentEncoding();
}

void Line(QByteArray& out, const char* key, const QByteArray& value)
{
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

// Kept apart so that Checked can word a malformed number differently from one outside its bounds.
enum class NumberFault
{
    None,
    Malformed,
    OutOfRange
};

// A decimal number as the writer makes it (a minus sign for negatives, no
// leading zero), within [low, high].
NumberFault Number(QByteArrayView text, qint64 low, qint64 high, qint64& value)
{
    // The sign is set aside only to check the digits; from_chars below reads the text with its
    // sign. Leading zeros and "-0" are refused, so each value has one spelling: "07" and "-0" are
    // Malformed, while "0" and "-7" pass.
    const QByteArrayView digits = text.startsWith('-') ? text.sliced(1) : text;
    if (digits.isEmpty() || (digits.startsWith('0') && digits.size() > 1) ||
        (digits.size() < text.size() && digits == "0"))
        return NumberFault::Malformed;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return NumberFault::Malformed;
    }
    // A value beyond qint64 makes from_chars fail, and one inside qint64 but outside the bounds
    // fails the range test. Both count as OutOfRange, e.g. "3000000000" against int bounds.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < low || value > high)
        return NumberFault::OutOfRange;
    return end == text.data() + text.size() ? NumberFault::None : NumberFault::Malformed;
}

// Reads the lines of a draft in order; the first fault stops it.
class Reader
{
public:
    // Keeps a reference to bytes, which must outlive the Reader; every view it returns points into
    // them.
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    bool Failed() const { return !error_.isEmpty(); }
    const QString& Error() const { return error_; }

    // A fault of the line read last.
    void Fail(const QString& what)
    {
        // The first fault wins, so later calls cannot replace the line and cause that Read
        // reports.
        if (error_.isEmpty())
            error_ = QStringLiteral("linha %1: %2").arg(line_).arg(what);
    }

    // A fault of the line after the one read last.
    void FailNext(const QString& what)
    {
        // line_ counts the lines Next has handed out, so bytes left after the last line are blamed
        // on the line after it.
        ++line_;
        Fail(what);
    }

    // The next line, whole, without its line break.
    QByteArrayView Next()
    {
        // After a fault nothing more is read, and line_ stays on the faulty line.
        if (Failed())
            return {};
        // Counted before the checks, so a missing or unfinished line is reported under its own
        // number.
        ++line_;
        if (next_ == bytes_.size()) {
            Fail(QStringLiteral("o rascunho termina antes do fim"));
            return {};
        }
        // Every line, the last included, must end in '\n' as Write ends each one; bytes after the
        // last break are reported as an unfinished line.
        const qsizetype end = bytes_.indexOf('\n', next_);
        if (end < 0) {
            Fail(QStringLiteral("o rascunho termina no meio da linha"));
            return {};
        }
        const QByteArrayView line = QByteArrayView(bytes_).sliced(next_, end - next_);
        next_ = end + 1;
        return line;
    }

    // The value of the next line, which must be "key value".
    QByteArrayView Value(const char* key)
    {
        const QByteArrayView line = Next();
        const QByteArrayView prefix(key);
        if (Failed())
            return {};
        // The key must be followed by a space, so "name" alone or "namex y" is refused; "name "
        // gives an empty value, which is how an empty text is written.
        if (!line.startsWith(prefix) || line.size() <= prefix.size() ||
            line[prefix.size()] != ' ') {
            Fail(QStringLiteral("esperado \"%1\"").arg(QLatin1String(key)));
            return {};
        }
        return line.sliced(prefix.size() + 1);
    }

    // A number in [low, high]; `what` names it in a fault.
    qint64 Checked(QByteArrayView text, qint64 low, qint64 high, const QString& what)
    {
        qint64 value = 0;
        switch (Number(text, low, high, value)) {
        case NumberFault::None:
            return value;
        case NumberFault::Malformed:
            Fail(QStringLiteral("%1 não é um número").arg(what));
            break;
        case NumberFault::OutOfRange:
            Fail(QStringLiteral("%1 está fora dos limites (de %2 a %3)")
                     .arg(what)
                     .arg(low)
                     .arg(high));
            break;
        }
        // Returns 0 on any fault, so callers must test Failed before using the value.
        return 0;
    }

    qint64 NumberOf(const char* key, qint64 low, qint64 high)
    {
        const QByteArrayView value = Value(key);
        if (Failed())
            return 0;
        return Checked(value, low, high, QStringLiteral("\"%1\"").arg(QLatin1String(key)));
    }

    QString TextOf(const char* key)
    {
        const QByteArrayView value = Value(key);
        if (Failed())
            return {};
        const auto fail = [&](const QString& what) {
            Fail(QStringLiteral("%1 em \"%2\"").arg(what, QLatin1String(key)));
            return QString();
        };
        // Undoes Text: percent-decoding first, then FromUtf8.
        const std::optional<QString> text =
            FromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()));
        if (!text)
            return fail(QStringLiteral("UTF-8 inválido"));
        // Re-encoding must give back the same bytes, so only Text's spelling is taken, e.g. "%61"
        // decodes to "a" but re-encodes as "a" and is refused.
        if (QByteArrayView(Text(*text)) != value)
            return fail(QStringLiteral("codificação inválida"));
        // The limit counts UTF-16 units, not bytes.
        if (text->size() > DraftFormat::MaxText)
            return fail(
                QStringLiteral("texto com mais de %1 caracteres").arg(DraftFormat::MaxText));
        return *text;
    }

    bool AtEnd() const { return next_ == bytes_.size(); }

private:
    const QByteArray& bytes_;
    qsizetype next_ = 0;
    int line_ = 0;
    QString error_;
};

} // namespace

QByteArray DraftFormat::Write(const Draft& draft)
{
    QByteArray out;
    // The capacity only saves some reallocations; out still grows as needed.
    out.reserve(256 + draft.file.size() * 3 + draft.name.size() * 3 +
                qsizetype(draft.scores.size()) * 16);
    out += kHeader;
    out += '\n';
    Line(out, "file", Text(draft.file));
    Line(out, "size", QByteArray::number(draft.fileSize));
    Line(out, "modified", QByteArray::number(draft.fileModifiedNs));
    Line(out, "sha256", draft.fileSha256.isEmpty() ? kBlank : draft.fileSha256.toHex());
    // Written in UTC so that Read's comparison gives the same text whatever the local time zone.
    Line(out, "written", draft.written.toUTC().toString(Qt::ISODateWithMs).toLatin1());
    Line(out, "document-type", Text(draft.documentType));
    Line(out, "document", Text(draft.document));
    Line(out, "name", Text(draft.name));
    // Tells Read how many score lines come before "end".
    Line(out, "scores", QByteArray::number(qsizetype(draft.scores.size())));
    // One line per score, its numbers made in place.
    char line[40];
    for (const Draft::Score& score : draft.scores) {
        // An int takes at most 11 characters, as in "-2147483648", so a line is at most 36 bytes
        // and no to_chars range passes the 40-byte buffer.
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
    // Every refusal goes through here, so *error is set only when a pointer was given and the
    // result is empty.
    const auto refuse = [&](const QString& why) -> std::optional<Draft> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The size is checked before parsing, so an oversized input is refused without being scanned.
    if (bytes.isEmpty())
        return refuse(QStringLiteral("rascunho vazio"));
    if (bytes.size() > MaxSize)
        return refuse(QStringLiteral("rascunho maior que %1 bytes").arg(MaxSize));
    Reader reader(bytes);
    // From here on, fields are read in Write's order without checking in between: each read after
    // a fault does nothing, and only the first fault is reported.
    if (reader.Next() != kHeader)
        reader.Fail(QStringLiteral("não é um rascunho do Ofertis desta versão"));

    constexpr qint64 kIntMin = std::numeric_limits<int>::min();
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kLongMax = std::numeric_limits<qint64>::max();
    Draft draft;
    draft.file = reader.TextOf("file");
    if (!reader.Failed() && draft.file.isEmpty())
        reader.Fail(QStringLiteral("arquivo vazio"));
    // The size must not be negative; the modified time may be any qint64.
    draft.fileSize = reader.NumberOf("size", 0, kLongMax);
    draft.fileModifiedNs = reader.NumberOf("modified", kLongMin, kLongMax);
    const QByteArrayView sha = reader.Value("sha256");
    if (sha != kBlank)
        draft.fileSha256 = QByteArray::fromHex(sha.toByteArray());
    // QByteArray::fromHex skips characters that are not hex digits, so the hash must also be 64
    // characters long and re-encode to exactly the same lowercase text.
    if (!reader.Failed() && sha != kBlank && (sha.size() != 64 || draft.fileSha256.toHex() != sha))
        reader.Fail(QStringLiteral("SHA-256 inválido"));
    const QByteArrayView written = reader.Value("written");
    // Parsed even after a fault, when written is empty; the test below runs only without an
    // earlier fault.
    draft.written = QDateTime::fromString(QString::fromLatin1(written), Qt::ISODateWithMs);
    // The time in UTC, as written.
    if (!reader.Failed() &&
        (!draft.written.isValid() ||
         draft.written.toUTC().toString(Qt::ISODateWithMs).toLatin1() != written))
        reader.Fail(QStringLiteral("data inválida"));
    draft.documentType = reader.TextOf("document-type");
    if (!reader.Failed() && draft.documentType != QLatin1String("CNPJ") &&
        draft.documentType != QLatin1String("CPF"))
        reader.Fail(QStringLiteral("tipo de documento inválido"));
    // Document and name may be empty: only the file and the document type are checked beyond their
    // encoding.
    draft.document = reader.TextOf("document");
    draft.name = reader.TextOf("name");
    // The count is bounded by MaxScores before it sizes any allocation, and zeroed after a fault
    // so nothing is reserved for a refused draft.
    qint64 count = reader.NumberOf("scores", 0, kLongMax);
    if (!reader.Failed() && count > MaxScores)
        reader.Fail(QStringLiteral("mais de %1 notas").arg(MaxScores));
    if (reader.Failed())
        count = 0;
    draft.scores.reserve(size_t(count));
    // Factor and question pairs seen so far; each pair may appear once.
    QSet<std::pair<int, int>> seen;
    seen.reserve(qsizetype(count));
    for (qint64 i = 0; i < count && !reader.Failed(); ++i) {
        const QByteArrayView line = reader.Next();
        if (reader.Failed())
            break;
        // Exactly two spaces split a line into factor, question and score, so "1 2" and "1 2 3 4"
        // are refused; an empty part fails in Number.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (second < 0 || line.indexOf(' ', second + 1) >= 0) {
            reader.Fail(QStringLiteral("esperados fator, questão e nota"));
            break;
        }
        const QByteArrayView value = line.sliced(second + 1);
        Draft::Score entry;
        // The int casts are exact, since Checked bounds each value to int's range. Its 0 on a
        // fault is caught by the test below before the entry is used.
        entry.factor =
            int(reader.Checked(line.first(first), kIntMin, kIntMax, QStringLiteral("o fator")));
        entry.question = int(reader.Checked(line.sliced(first + 1, second - first - 1), kIntMin,
                                            kIntMax, QStringLiteral("a questão")));
        // A "-" score leaves entry.score empty, matching how Write writes an absent score.
        if (value != kBlank)
            entry.score = int(reader.Checked(value, kIntMin, kIntMax, QStringLiteral("a nota")));
        if (reader.Failed())
            break;
        // A pair already in the set leaves its size unchanged; the fault then ends the loop at its
        // next test.
        const qsizetype before = seen.size();
        seen.insert({entry.factor, entry.question});
        if (seen.size() == before)
            reader.Fail(QStringLiteral("questão repetida"));
        draft.scores.push_back(entry);
    }
    // Next is tried only without an earlier fault. If Next fails by itself, its own fault is the
    // one kept, hence the second test.
    if (!reader.Failed() && reader.Next() != kEnd && !reader.Failed())
        reader.Fail(QStringLiteral("esperado \"end\""));
    // Bytes after "end" are refused, reported on the line after it.
    if (!reader.Failed() && !reader.AtEnd())
        reader.FailNext(QStringLiteral("conteúdo depois do fim"));
    if (reader.Failed())
        return refuse(reader.Error());
    return draft;
}
