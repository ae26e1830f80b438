#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>

// Text to number and number to text, as the run-time library does them under
// Brazilian settings (decimal comma), whatever the machine's locale. Nothing
// here reads the C library's or Qt's locale. Failures raise EConvertError
// with a Portuguese message that names the offending text.

// A decimal 32-bit signed integer: optional leading spaces, an optional sign,
// then digits only. Anything else, or a value outside the 32-bit range,
// raises EConvertError.
int StrToInt(const QString& text);

// StrToInt that reports failure instead of raising: false, with value
// untouched, for every text StrToInt refuses. Reads UTF-16, Latin-1 and
// UTF-8 texts where they lie.
bool TryStrToInt(QAnyStringView text, int& value);

// The decimal text of a 32-bit integer.
QString IntToStr(int value);

// A decimal number: optional spaces before and after, an optional sign,
// digits with at most one decimal comma (at least one digit in all), then an
// optional exponent ("E" or "e", an optional sign, digits). No thousands
// separators, no "INF" or "NAN". A value too large for a double raises
// EConvertError; one too small becomes zero.
double StrToFloat(const QString& text);

// The general 15-significant-digit number text with a decimal comma: plain
// notation while the decimal exponent d (value = 0.d1d2... x 10^d) lies
// between -3 and 15, otherwise the exponent form ("5E-5", "1,5E20"). Rounding
// to 15 digits is half away from zero on the exact binary value. Zero of
// either sign is "0"; NaN is "NAN", the infinities "INF" and "-INF".
QString FloatToStr(double value);

// A number formatted by a picture mask:
//   0      a digit place, filled with a leading (or trailing) zero;
//   #      a digit place shown only when the number has a digit there;
//   .      the decimal separator (a comma in the result);
//   ,      digit grouping with the thousands separator (a point in the result);
//   '..' or ".."  literal text, copied as it is;
// any other character is copied as it is. The value is rounded half away from
// zero to the mask's decimal places (from its 15-significant-digit form);
// integer digits beyond the mask's places go in front of the first one; a
// minus sign leads the result unless every digit shown is zero. Masks with
// sections (";") or exponents ("E+", "E-") are not supported and raise
// EConvertError. NaN and the infinities give their FloatToStr text.
QString FormatFloat(const QString& format, double value);

// Windows-1252, the 8-bit code page of the system's texts. Characters it
// cannot hold become "?".
QByteArray StringToAnsi(const QString& text);
QString AnsiToString(const QByteArray& bytes);
