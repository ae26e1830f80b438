#pragma once

#include <QString>

// Text to number and number to text, as the run-time library does them under
// Brazilian settings, whatever the machine's locale.

// A decimal 32-bit signed integer: optional leading blanks, an optional sign,
// then digits only. Anything else raises EConvertError.
int StrToInt(const QString& text);

// The decimal text of a 32-bit integer.
QString IntToStr(int value);
