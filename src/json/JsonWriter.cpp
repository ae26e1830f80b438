/*
 * Two JSON builders. JsonWriter appends to a QString and keeps one flag that says whether a comma
 * must come before the next item. JsonUtf8Writer writes UTF-8 into a byte array that it grows
 * before each write, and keeps its own count of the bytes used. Callers drive both in document
 * order, and neither checks that objects and arrays are properly nested. Take hands over the text
 * and leaves the writer empty for the next document. Strings escape only the backslash and the
 * double quote; JsonUtf8Writer also rewrites line breaks by the chosen Breaks rule.
 */
#include "json/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

JsonWriter::JsonWriter(qsizetype expectedSize)
{
    out_.reserve(expectedSize);
}

// Writes the comma owed after a completed value, then clears the flag. After a key or an opening
// bracket the next item therefore gets no comma: BeginArray, Int(1), Int(2), EndArray gives [1,2].
void JsonWriter::Separate()
{
    if (afterValue_)
        out_ += QLatin1Char(',');
    afterValue_ = false;
}

void JsonWriter::BeginObject()
{
    Separate();
    out_ += QLatin1Char('{');
}

// A closed object counts as a value, so the next sibling is preceded by a comma.
void JsonWriter::EndObject()
{
    out_ += QLatin1Char('}');
    afterValue_ = true;
}

void JsonWriter::BeginArray()
{
    Separate();
    out_ += QLatin1Char('[');
}

void JsonWriter::EndArray()
{
    out_ += QLatin1Char(']');
    afterValue_ = true;
}

void JsonWriter::Key(const QString& name)
{
    Separate();
    out_ += QLatin1Char('"');
    out_ += Escape(name);
    out_ += QLatin1String("\":");
}

void JsonWriter::Int(int value)
{
    Separate();
    out_ += QString::number(value);
    afterValue_ = true;
}

void JsonWriter::String(const QString& text)
{
    EscapedString(Escape(text));
}

void JsonWriter::EscapedString(QStringView content)
{
    Separate();
    out_ += QLatin1Char('"');
    out_ += content;
    out_ += QLatin1Char('"');
    afterValue_ = true;
}

// Also resets the comma state, so the writer starts a fresh document with no leading comma.
QString JsonWriter::Take()
{
    afterValue_ = false;
    return std::exchange(out_, QString());
}

// Counts the characters to escape first, so a string with none is returned without building a
// copy. When a copy is needed it is reserved at its exact size: a"b has one extra character, so 4
// are reserved and a\"b is written.
QString JsonWriter::Escape(const QString& text)
{
    qsizetype extra = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            ++extra;
    }
    if (extra == 0)
        return text;
    QString out;
    out.reserve(text.size() + extra);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Starts with at least 64 bytes of uninitialized storage. size_ counts what has been written, and
// the array is cut to that count only in Take.
JsonUtf8Writer::JsonUtf8Writer(qsizetype expectedSize)
    : out_(std::max<qsizetype>(expectedSize, 64), Qt::Uninitialized)
{
}

// Grows to twice the current storage, or to exactly what is needed when that is more. With 64
// allocated, 60 used and 100 asked, the array becomes 160 bytes. The returned pointer is valid
// only until the next call.
char* JsonUtf8Writer::Room(qsizetype n)
{
    if (out_.size() - size_ < n)
        out_.resize(std::max(out_.size() * 2, size_ + n));
    return out_.data() + size_;
}

void JsonUtf8Writer::Raw(std::string_view bytes)
{
    std::memcpy(Room(qsizetype(bytes.size())), bytes.data(), bytes.size());
    size_ += qsizetype(bytes.size());
}

void JsonUtf8Writer::Int(int value)
{
    // Eleven bytes hold the longest int, -2147483648; to_chars then reports how many bytes it
    // actually used.
    char* at = Room(11);
    size_ += std::to_chars(at, at + 11, value).ptr - at;
}

void JsonUtf8Writer::String(QStringView text, Breaks breaks)
{
    // Room is taken once for the worst case, so the loop writes without bounds checks. A character
    // above U+07FF takes three bytes, a surrogate pair four bytes for two units, and an escape or
    // CR LF at most two bytes per unit.
    char* const start = Room(MaxStringBytes(text.size()));
    char* o = start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    *o++ = '"';
    while (p != end) {
#ifdef __SSE2__
        // Eight units at a time while they are ASCII with nothing to escape
        // and no line break.
        while (end - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Adding -0x8000 shifts the unsigned range into the signed one, so the signed compare
            // flags any unit above 0x7F. For example, 0x41 becomes -32703, which is not above
            // -32641, while 0x80 becomes -32640 and is flagged.
            const __m128i wide = _mm_cmpgt_epi16(_mm_add_epi16(units, _mm_set1_epi16(-0x8000)),
                                                 _mm_set1_epi16(0x7F - 0x8000));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                          _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))),
                             _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                                          _mm_cmpeq_epi16(units, _mm_set1_epi16('\n'))));
            // Any flagged unit ends the fast path, and the scalar code below handles the rest one
            // unit at a time.
            if (_mm_movemask_epi8(_mm_or_si128(wide, special)) != 0)
                break;
            // All eight units are below 0x80, so packing with unsigned saturation keeps each one
            // exactly; only the low eight bytes are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            o += 8;
            p += 8;
        }
        if (p == end)
            break;
#endif
        const char16_t c = *p++;
        if (c >= 0x80) {
            if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
                // Only a high surrogate directly followed by a low one is combined; any other
                // surrogate falls through to '?'.
                const char32_t u = QChar::surrogateToUcs4(c, *p++);
                *o++ = char(0xF0 | (u >> 18));
                *o++ = char(0x80 | ((u >> 12) & 0x3F));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            } else {
                *o++ = '?';
            }
            continue;
        }
        switch (c) {
        case u'"':
        case u'\\':
            *o++ = '\\';
            *o++ = char(c);
            break;
        case u'\r':
            // In Escaped mode a CR LF pair becomes the four characters \r\n. Otherwise, or for a
            // lone CR, a following LF is consumed and a raw CR LF is written, so each break is
            // counted once.
            if (breaks == Breaks::Escaped && p != end && *p == u'\n') {
                ++p;
                std::memcpy(o, "\\r\\n", 4);
                o += 4;
            } else {
                if (p != end && *p == u'\n')
                    ++p;
                *o++ = '\r';
                *o++ = '\n';
            }
            break;
        case u'\n':
            if (breaks == Breaks::Escaped) {
                *o++ = '\\';
                *o++ = 'n';
            } else {
                *o++ = '\r';
                *o++ = '\n';
            }
            break;
        default:
            *o++ = char(c);
            break;
        }
    }
    *o++ = '"';
    size_ += o - start;
}

// Cuts off the spare capacity before handing over the array. It also resets the count, so the next
// write starts at the beginning of a fresh array.
QByteArray JsonUtf8Writer::Take()
{
    out_.truncate(size_);
    size_ = 0;
    return std::exchange(out_, QByteArray());
}
