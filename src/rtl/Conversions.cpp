/*
 * Converts numbers to and from text with a decimal comma, and QString to and from Windows-1252
 * bytes. Integers parse with optional leading spaces and sign, range-checked in 64 bits. Floats
 * parse digits with an optional comma part and exponent; the place of the first significant digit
 * screens overflow and underflow before std::from_chars does the exact conversion. Output goes
 * through Decimal: the double's exact expansion, rounded half away from zero to 15 significant
 * digits, then laid out plainly or in scientific form by FloatToStr, or poured into a mask by
 * FormatFloat. The code page conversions use Qt's converter when it has windows-1252, a local
 * table otherwise, and put '?' for what cannot be mapped.
 */
#include "rtl/Conversions.h"

#include "rtl/Exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr QChar DecimalSeparator = QLatin1Char(',');
constexpr QChar ThousandSeparator = QLatin1Char('.');
// Significant digits kept by FloatToStr, and by FormatFloat before its own rounding to places.
constexpr int NumberTextDigits = 15;

[[noreturn]] void InvalidInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
}

[[noreturn]] void InvalidFloat(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
}

[[noreturn]] void InvalidFormat(const QString& format)
{
    throw EConvertError(QStringLiteral("Formato '%1' inválido ou não suportado").arg(format));
}

bool IsDigit(QChar c)
{
    // ASCII digits only; digits of other scripts are rejected.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A finite value as a decimal digit string: value = 0.d1d2... x 10^exponent,
// without leading or trailing zeros; no digits at all for zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal ExactDecimal(double value)
{
    // Example: 123.0 comes out as "1.23000…e+02", giving digits "123" with exponent 3; 0.5 gives
    // "5" with exponent 0.
    Decimal d;
    // From the sign bit, so -0.0 stays negative though it has no digits.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // A double's exact decimal expansion has at most 767 significant digits.
    constexpr int precision = 780;
    // Room for the leading digit, the point, 780 more digits and the exponent.
    std::array<char, precision + 16> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::scientific, precision);
    Q_ASSERT(ec == std::errc());
    // "d.ddd...e+XX"
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = text.find('e');
    d.digits.reserve(e);
    // The first digit, then the rest after skipping the point at index 1; precision above zero
    // guarantees the point is there.
    d.digits.push_back(text[0]);
    d.digits.append(text.substr(2, e - 2));
    int exponent = 0;
    // The '+' is skipped because from_chars does not accept it; a '-' is parsed with the number.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // Plus one: scientific form is d.ddd x 10^XX, Decimal is 0.dddd x 10^exponent.
    d.exponent = exponent + 1;
    // Removes the zeros that padding to the fixed precision added.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps the first `count` significant digits, rounding half away from zero.
void RoundDigits(Decimal& d, long long count)
{
    if (count >= static_cast<long long>(d.digits.size()))
        return;
    // Below zero the first digit lies past the place kept, so the value rounds to nothing: 0.004
    // at 0 decimals gives count -2.
    if (count < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit is looked at; the digits are the magnitude, so rounding up
    // moves away from zero whatever the sign.
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.resize(static_cast<std::size_t>(count));
    if (up) {
        std::size_t i = d.digits.size();
        // The carry drops trailing 9s: "1999" to 3 digits gives "2"; all nines, as "999" to 2,
        // become "1" one place higher.
        while (i > 0 && d.digits[i - 1] == '9')
            --i;
        d.digits.resize(i);
        if (i == 0) {
            d.digits.assign(1, '1');
            ++d.exponent;
        } else {
            ++d.digits[i - 1];
        }
    }
    // Cutting can leave zeros at the end: "1203" to 3 digits is "120", kept as "12".
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Rounds to `decimals` places after the decimal separator.
void RoundDecimals(Decimal& d, int decimals)
{
    // Places after the separator plus the digits before it: 123.456 (exponent 3) to 2 decimals
    // keeps 5 digits, 123.46; 0.6 at 0 decimals keeps 0 and rounds up to 1.
    RoundDigits(d, static_cast<long long>(d.exponent) + decimals);
}

Decimal NumberTextDecimal(double value)
{
    Decimal d = ExactDecimal(value);
    RoundDigits(d, NumberTextDigits);
    return d;
}

QString Latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

namespace {

// The Unit overloads let one template read UTF-16, Latin-1 and UTF-8 views alike.
char16_t Unit(QChar c)
{
    return c.unicode();
}
char16_t Unit(QLatin1Char c)
{
    return c.unicode();
}
char16_t Unit(char c)
{
    return char16_t(static_cast<unsigned char>(c)); // a UTF-8 byte: never a digit past 0x7F
}

template <typename View> bool TryStrToIntOf(View text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading spaces only; a trailing one fails as a non-digit.
    while (i < n && Unit(text[i]) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (Unit(text[i]) == u'-' || Unit(text[i]) == u'+')) {
        negative = Unit(text[i]) == u'-';
        ++i;
    }
    // Empty, all spaces, or a lone sign is rejected.
    if (i == n)
        return false;
    std::int64_t result = 0;
    // The bound for a negative is 2147483648, so "-2147483648" parses while "2147483648" fails;
    // checked after each digit, the running value stays far inside 64 bits.
    const std::int64_t limit = negative
                                   ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    for (; i < n; ++i) {
        const char16_t c = Unit(text[i]);
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
        if (result > limit)
            return false;
    }
    // `value` is written only on success.
    value = static_cast<int>(negative ? -result : result);
    return true;
}

} // namespace

bool TryStrToInt(QAnyStringView text, int& value)
{
    // Runs the template on whichever view type the text holds.
    return text.visit([&value](auto view) { return TryStrToIntOf(view, value); });
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        InvalidInteger(text);
    return value;
}

QString IntToStr(int value)
{
    return QString::number(value);
}

// Leading and trailing spaces, an optional sign, a comma as the only separator and an optional
// exponent; no grouping, so "1.5" fails while "1,5" gives 1.5.
double StrToFloat(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string integer;
    std::string fraction;
    for (; i < n && IsDigit(text[i]); ++i)
        integer.push_back(static_cast<char>(text[i].unicode()));
    if (i < n && text[i] == DecimalSeparator) {
        for (++i; i < n && IsDigit(text[i]); ++i)
            fraction.push_back(static_cast<char>(text[i].unicode()));
    }
    // A sign or comma alone is rejected; ",5" and "5," are accepted.
    if (integer.empty() && fraction.empty())
        InvalidFloat(text);
    long long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i == n || !IsDigit(text[i]))
            InvalidFloat(text);
        for (; i < n && IsDigit(text[i]); ++i) {
            // Digits past a billion stop adding up, so the exponent cannot overflow; such a value
            // already falls past the ±400 bounds below.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i != n)
        InvalidFloat(text);

    // The decimal exponent of the first significant digit decides overflow
    // and underflow before the digits are handed to the exact conversion.
    const std::size_t intStart = integer.find_first_not_of('0');
    long long magnitude;
    if (intStart != std::string::npos) {
        // The first significant digit's place, as in Decimal: "123,4" gives 3; "0,005" gives -2.
        magnitude = static_cast<long long>(integer.size() - intStart) + exponent;
    } else {
        const std::size_t fracStart = fraction.find_first_not_of('0');
        // All zeros: a signed zero without any conversion.
        if (fracStart == std::string::npos)
            return negative ? -0.0 : 0.0;
        magnitude = exponent - static_cast<long long>(fracStart);
    }
    // Past 400 the value is beyond any finite double and is refused; below -400 it is under the
    // smallest one and becomes zero.
    if (magnitude > 400)
        InvalidFloat(text);
    if (magnitude < -400)
        return negative ? -0.0 : 0.0;

    // From_chars reads only '.', so the digits are rebuilt with a point and the exponent in plain
    // text.
    std::string plain = integer.empty() ? std::string("0") : integer;
    if (!fraction.empty()) {
        plain.push_back('.');
        plain.append(fraction);
    }
    plain.push_back('e');
    plain.append(std::to_string(exponent));
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value,
                                           std::chars_format::general);
    // Near the limits from_chars may still be out of range: too large is refused, too small
    // becomes zero, set here because from_chars leaves `value` as it was.
    if (ec == std::errc::result_out_of_range) {
        if (magnitude > 0)
            InvalidFloat(text);
        value = 0;
    } else if (ec != std::errc() || end != plain.data() + plain.size()) {
        InvalidFloat(text);
    }
    return negative ? -value : value;
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Rounded to 15 significant digits before it is laid out.
    const Decimal d = NumberTextDecimal(value);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString result;
    if (d.negative)
        result.append(QLatin1Char('-'));
    const int count = static_cast<int>(d.digits.size());
    // Plainly when the exponent is -3 to 15, as 1234.5 ("12345", 4) to "1234,5" and 0.00012 ("12",
    // -3) to "0,00012"; otherwise scientific, as 1e15 to "1E15" and 1e-5 to "1E-5".
    if (d.exponent >= -3 && d.exponent <= NumberTextDigits) {
        if (d.exponent > 0) {
            const int whole = std::min(count, d.exponent);
            result.append(Latin1(std::string_view(d.digits).substr(0, whole)));
            // Pads when the digits stop short of the separator: 1200 ("12", 4) gives "12" then
            // "00".
            result.append(QString(d.exponent - whole, QLatin1Char('0')));
            if (count > d.exponent) {
                result.append(DecimalSeparator);
                result.append(Latin1(std::string_view(d.digits).substr(d.exponent)));
            }
        } else {
            result.append(QLatin1Char('0'));
            result.append(DecimalSeparator);
            result.append(QString(-d.exponent, QLatin1Char('0')));
            result.append(Latin1(d.digits));
        }
    } else {
        result.append(QLatin1Char(d.digits[0]));
        if (count > 1) {
            result.append(DecimalSeparator);
            result.append(Latin1(std::string_view(d.digits).substr(1)));
        }
        result.append(QLatin1Char('E'));
        // Less one, to turn 0.d x 10^e into d.d x 10^(e-1).
        result.append(QString::number(d.exponent - 1));
    }
    return result;
}

// '0' is a digit always shown and '#' one shown when needed; the first '.' places the separator
// and later ones are dropped; a ',' anywhere turns on thousands grouping; quoted text and any
// other character are copied; ';' sections and an E+ or E- exponent are refused.
QString FormatFloat(const QString& format, double value)
{
    // The mask as a list of digit places, decimal point and literal texts.
    enum class Kind
    {
        Zero,
        Hash,
        Point,
        Literal
    };
    struct Token
    {
        Kind kind;
        QString text;
    };
    std::vector<Token> tokens;
    bool grouping = false;
    bool seenPoint = false;
    int integerPlaces = 0;
    int firstIntegerZero = -1;
    int fractionPlaces = 0;
    int lastFractionZero = -1;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // An unclosed quote runs to the mask's end.
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            tokens.push_back({Kind::Literal, format.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool zero = c == QLatin1Char('0');
            if (seenPoint) {
                if (zero)
                    lastFractionZero = fractionPlaces;
                ++fractionPlaces;
            } else {
                if (zero && firstIntegerZero < 0)
                    firstIntegerZero = integerPlaces;
                ++integerPlaces;
            }
            tokens.push_back({zero ? Kind::Zero : Kind::Hash, QString()});
        } else if (c == QLatin1Char('.')) {
            if (!seenPoint)
                tokens.push_back({Kind::Point, QString()});
            seenPoint = true;
        } else if (c == QLatin1Char(',')) {
            grouping = true;
        } else if (c == QLatin1Char(';')) {
            InvalidFormat(format);
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
                   (format[i + 1] == QLatin1Char('+') || format[i + 1] == QLatin1Char('-'))) {
            InvalidFormat(format);
        } else {
            tokens.push_back({Kind::Literal, QString(c)});
        }
    }

    // After the mask is read, so a bad mask is refused even here; a value that is not finite
    // ignores the mask.
    if (!std::isfinite(value))
        return FloatToStr(value);

    Decimal d = NumberTextDecimal(value);
    // Two roundings: 0.15, stored just under it, becomes 0.15 at 15 digits and then 0.2 at one
    // place.
    RoundDecimals(d, fractionPlaces);

    // Integer and fraction digits of the rounded value.
    std::string integer;
    std::string fraction;
    if (!d.digits.empty()) {
        if (d.exponent > 0) {
            const std::size_t whole = std::min<std::size_t>(d.digits.size(), d.exponent);
            integer = d.digits.substr(0, whole);
            integer.append(static_cast<std::size_t>(d.exponent) - whole, '0');
            fraction = d.digits.substr(whole);
        } else {
            // Below 1 there are no integer digits; zeros lead the fraction up to the first
            // significant digit.
            fraction.assign(static_cast<std::size_t>(-d.exponent), '0');
            fraction.append(d.digits);
        }
    }
    // Places from the first '0' to the point: "#,##0" asks for 1.
    const int minimumInteger = firstIntegerZero < 0 ? 0 : integerPlaces - firstIntegerZero;
    if (static_cast<int>(integer.size()) < minimumInteger)
        integer.insert(0, static_cast<std::size_t>(minimumInteger) - integer.size(), '0');
    // At least up to the last '0', else what rounding left: 1.5 with "0.00" gives "5", padded to
    // "50".
    const int shownFraction = std::max(lastFractionZero + 1, static_cast<int>(fraction.size()));
    fraction.resize(static_cast<std::size_t>(std::max(shownFraction, 0)), '0');

    QString result;
    // A value that rounds to nothing shows no sign: -0.001 with "0.00" gives "0,00".
    if (d.negative && !d.digits.empty())
        result.append(QLatin1Char('-'));

    const int integerCount = static_cast<int>(integer.size());
    const auto appendIntegerDigits = [&](int from, int to) {
        for (int j = from; j < to; ++j) {
            result.append(QLatin1Char(integer[static_cast<std::size_t>(j)]));
            const int remaining = integerCount - 1 - j;
            // A separator after each digit that has a multiple of three left: 1234567 gives
            // "1.234.567".
            if (grouping && remaining > 0 && remaining % 3 == 0)
                result.append(ThousandSeparator);
        }
    };
    // With no integer places the integer digits go where the fraction starts.
    bool integerDone = integerPlaces > 0;
    // With no integer places the digits go out at the point, or at the end: 12.5 with ".00" gives
    // "12,50".
    const auto flushInteger = [&] {
        if (!integerDone) {
            appendIntegerDigits(0, integerCount);
            integerDone = true;
        }
    };

    // The first integer place writes every digit beyond the places; later places write one each,
    // or nothing when the value is shorter. 1234 with "0" gives "1234"; 5 with "#,##0" writes only
    // at the last place.
    const int offset = integerCount - integerPlaces;
    int integerPlace = 0;
    int fractionPlace = 0;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case Kind::Literal:
            result.append(token.text);
            break;
        case Kind::Point:
            flushInteger();
            if (shownFraction > 0)
                result.append(DecimalSeparator);
            break;
        case Kind::Zero:
        case Kind::Hash:
            if (integerPlace < integerPlaces) {
                const int digit = offset + integerPlace;
                if (integerPlace == 0)
                    appendIntegerDigits(0, std::max(digit + 1, 0));
                else if (digit >= 0)
                    appendIntegerDigits(digit, digit + 1);
                ++integerPlace;
            } else {
                flushInteger();
                // Places beyond what is shown write nothing, so trailing '#' places vanish.
                if (fractionPlace < shownFraction)
                    result.append(QLatin1Char(fraction[static_cast<std::size_t>(fractionPlace)]));
                ++fractionPlace;
            }
            break;
        }
    }
    // A mask with no point and no integer places puts the digits last: 12 with "'x'" gives "x12".
    flushInteger();
    return result;
}

namespace {

// Windows-1252's bytes 0x80 to 0x9F (the others are Latin-1's) as Qt maps
// them where it has the code page, the five unassigned ones to the C1
// controls; for a Qt without it (Qt for Windows has no ICU).
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromWindows1252(unsigned char byte)
{
    // Bytes 0x80 to 0x9F come from the table; every other byte is the character with its own code.
    return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
}

// The byte of code, or SUB (0x1A) as Qt's converter gives for a character
// the code page lacks.
char ToWindows1252(char16_t code)
{
    // The reverse: codes below 0x80 and from 0xA0 to 0xFF are their own byte; others are looked up
    // in the table.
    if (code < 0x80 || (code >= 0xA0 && code < 0x100))
        return char(code);
    for (int i = 0; i < 32; ++i) {
        if (Windows1252High[i] == code)
            return char(0x80 + i);
    }
    return '\x1A';
}

} // namespace

QByteArray StringToAnsi(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    // Characters outside the Basic Multilingual Plane and stray surrogates
    // have no place in the code page: one "?" each, before the converter
    // sees them (it would hold a stray high surrogate back as pending).
    QString characters;
    characters.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isSurrogate()) {
            // A valid pair becomes one '?', as does a stray half, so `characters` has one unit per
            // output byte.
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
            characters.append(QLatin1Char('?'));
        } else {
            characters.append(c);
        }
    }
    QByteArray bytes;
    // Without the code page in Qt, the local table does the conversion.
    if (!encoder.isValid()) {
        bytes.reserve(characters.size());
        for (const QChar c : std::as_const(characters))
            bytes.append(ToWindows1252(c.unicode()));
    } else {
        bytes = encoder.encode(characters);
    }
    // Any other length means some character did not give one byte; encoding one at a time, with
    // '?' for each that does not, keeps the bytes in step with `characters`, as the loop below
    // needs.
    if (bytes.size() != characters.size()) {
        bytes.clear();
        for (const QChar c : std::as_const(characters)) {
            const QByteArray one = encoder.encode(QStringView(&c, 1));
            bytes.append(one.size() == 1 ? one[0] : '?');
        }
    }
    // The converter puts SUB (0x1A) for a character it cannot map; a real
    // U+001A stays.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The same index in both, since they are the same length.
        if (bytes[i] == '\x1A' && characters[i] != QChar(0x1A))
            bytes[i] = '?';
    }
    return bytes;
}

QString AnsiToString(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    if (decoder.isValid())
        return decoder.decode(bytes);
    // One character per byte, so the text is sized up front.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(FromWindows1252(static_cast<unsigned char>(byte)));
    return text;
}
