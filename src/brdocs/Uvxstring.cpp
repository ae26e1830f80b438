/*
 * Implements TvxString on top of its QString Texto. Public positions are 1-based and are shifted
 * down by one before each QString call. The editing and slicing methods clamp or ignore
 * out-of-range positions, while operator[] throws ERangeError. 8-bit text enters and leaves only
 * through AnsiToString and StringToAnsi. Higher operations are built from lower ones:
 * ProcuraPartirDe from Delete and Pos, Left and Right from SubString, and Capitalize from
 * LowerCase and ReplaceAll.
 */
#include "brdocs/Uvxstring.h"

#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

namespace {

QString FromAnsi(const char* text)
{
    return text ? AnsiToString(QByteArray(text)) : QString();
}

// One-to-one case mapping, code point by code point, so that lengths and
// positions stay as they were (no "ß" to "SS").
template <typename Map> QString MapCase(const QString& text, Map map)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is mapped as one code point and both of its units are consumed; a
        // lone surrogate falls through to the single-unit branch.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, text[i + 1]));
            result.append(QChar::fromUcs4(mapped));
            ++i;
        } else {
            const char32_t mapped = map(char32_t(c.unicode()));
            // A single unit whose mapping would need a surrogate pair is kept unmapped, so this
            // branch never changes the length.
            if (QChar::requiresSurrogates(mapped))
                result.append(c);
            else
                result.append(QChar(static_cast<char16_t>(mapped)));
        }
    }
    return result;
}

} // namespace

TvxString::TvxString(const QString& text) : Texto(text) {}

TvxString::TvxString(const char* text) : Texto(FromAnsi(text)) {}

TvxString& TvxString::operator=(const QString& text)
{
    Texto = text;
    return *this;
}

TvxString& TvxString::operator=(const char* text)
{
    Texto = FromAnsi(text);
    return *this;
}

TvxString& TvxString::operator+=(const QString& text)
{
    Texto += text;
    return *this;
}

QChar& TvxString::operator[](int index)
{
    // Checked against Length(), so on "abc" position 3 gives 'c', and positions 0 and 4 throw.
    if (index < 1 || index > Length())
        throw ERangeError(
            QStringLiteral("Posição %1 fora do texto (1 a %2)").arg(index).arg(Length()));
    return Texto[index - 1];
}

QChar TvxString::operator[](int index) const
{
    if (index < 1 || index > Length())
        throw ERangeError(
            QStringLiteral("Posição %1 fora do texto (1 a %2)").arg(index).arg(Length()));
    return Texto[index - 1];
}

char* TvxString::CString()
{
    // Kept while the text stays the same, so earlier pointers stay valid.
    if (Texto != ansiSource_ || ansi_.empty() != Texto.isEmpty()) {
        const QByteArray bytes = StringToAnsi(Texto);
        ansi_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ansiSource_ = Texto;
    }
    // For an empty text nothing is built, and the empty std::string's data() still points at a
    // NUL.
    return ansi_.data();
}

TvxString& TvxString::Delete(int index, int count)
{
    // Out-of-range starts and non-positive counts leave the text alone; a count running past the
    // end removes up to the end.
    if (index < 1 || index > Length() || count <= 0)
        return *this;
    Texto.remove(index - 1, count);
    return *this;
}

TvxString& TvxString::Insert(const QString& text, int index)
{
    if (text.isEmpty())
        return *this;
    if (index <= 1)
        Texto.prepend(text);
    else if (index > Length())
        Texto.append(text);
    else
        Texto.insert(index - 1, text);
    return *this;
}

void TvxString::Replace(QString oldText, QString newText)
{
    if (oldText.isEmpty() || Texto.isEmpty())
        return;
    const qsizetype at = Texto.indexOf(oldText, 0, Qt::CaseSensitive);
    if (at >= 0)
        Texto.replace(at, oldText.size(), newText);
}

void TvxString::ReplaceAll(QString oldText, QString newText)
{
    if (oldText.isEmpty() || Texto.isEmpty())
        return;
    // Left to right, without overlap; the inserted text is not searched again.
    Texto.replace(oldText, newText, Qt::CaseSensitive);
}

void TvxString::Enche(int size, int fill, char side)
{
    if (Length() >= size)
        return;
    const QString character = AnsiToString(QByteArray(1, static_cast<char>(fill & 0xFF)));
    const QString padding = character.repeated(size - Length());
    if (side == 'I' || side == 'i')
        Texto.prepend(padding);
    else if (side == 'F' || side == 'f')
        Texto.append(padding);
}

void TvxString::EncheExato(int size, int fill, char side)
{
    Enche(size, fill, side);
    // Cuts from the end whichever side was padded; a negative size leaves an empty text.
    if (Length() > size)
        Texto.truncate(size > 0 ? size : 0);
}

int TvxString::Pos(const QString& sub) const
{
    if (sub.isEmpty())
        return 0;
    return static_cast<int>(Texto.indexOf(sub, 0, Qt::CaseSensitive)) + 1;
}

int TvxString::ProcuraPartirDe(QString sub, int start) const
{
    // A start below 1 searches the whole text.
    if (start < 1)
        start = 1;
    TvxString rest(*this);
    // For "abcabc", "b" and start 3, the first two characters go, "cabc" finds "b" at 3, and 3 + 3
    // - 1 = 5 is its place in the whole text.
    rest.Delete(1, start - 1);
    const int found = rest.Pos(sub);
    return found > 0 ? found + start - 1 : 0;
}

bool TvxString::eInteiroOuNumero(char kind) const
{
    const qsizetype n = Texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Texto[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        // A minus is allowed at either end, as in "-12" or "12-". Dots, any number of them, are
        // allowed only when kind is not i or I, and the empty text passes.
        if (c == QLatin1Char('-') && (i == 0 || i == n - 1))
            continue;
        if (c == QLatin1Char('.') && kind != 'i' && kind != 'I')
            continue;
        return false;
    }
    return true;
}

TvxString TvxString::Trim() const
{
    qsizetype begin = 0;
    qsizetype end = Texto.size();
    while (begin < end && Texto[begin].unicode() <= 32)
        ++begin;
    while (end > begin && Texto[end - 1].unicode() <= 32)
        --end;
    return TvxString(Texto.mid(begin, end - begin));
}

TvxString TvxString::LowerCase() const
{
    return TvxString(MapCase(Texto, [](char32_t c) { return QChar::toLower(c); }));
}

TvxString TvxString::UpperCase() const
{
    return TvxString(MapCase(Texto, [](char32_t c) { return QChar::toUpper(c); }));
}

TvxString TvxString::Capitalize() const
{
    TvxString result = LowerCase();
    QString& text = result.Texto;
    const qsizetype n = text.size();
    bool wordStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ')) {
            wordStart = true;
        } else if (wordStart && i + 1 < n && text[i + 1] != QLatin1Char(' ')) {
            // A letter is raised only when it starts a word and the next character is not a space,
            // so one-letter words stay lower: "joão e maria" gives "João e Maria". Only a to z are
            // raised, so an accented first letter stays lower.
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                text[i] = QChar(c.unicode() - u'a' + u'A');
            wordStart = false;
        }
    }
    result.ReplaceAll(QStringLiteral(" Da "), QStringLiteral(" da "));
    result.ReplaceAll(QStringLiteral(" De "), QStringLiteral(" de "));
    result.ReplaceAll(QStringLiteral(" Do "), QStringLiteral(" do "));
    result.ReplaceAll(QStringLiteral(" Ao "), QStringLiteral(" ao "));
    result.ReplaceAll(QStringLiteral(" Para "), QStringLiteral(" para "));
    return result;
}

TvxString TvxString::operator+(const QString& text) const
{
    return TvxString(Texto + text);
}

TvxString TvxString::SubString(int index, int count) const
{
    if (index > Length() || count < 1)
        return TvxString();
    if (index < 1)
        index = 1;
    return TvxString(Texto.mid(index - 1, count));
}

TvxString TvxString::Left(int n) const
{
    return SubString(1, n);
}

TvxString TvxString::Right(int n) const
{
    if (n < 1)
        return TvxString();
    // A count larger than the text gives a start below 1, which SubString clamps to 1. So
    // "abc".Right(2) is "bc" and Right(5) is "abc".
    return SubString(Length() - n + 1, n);
}
