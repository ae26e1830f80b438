/*
 * Builds the exception base, storing the message's UTF-8 copy that what() returns.
 */
#include "rtl/Exceptions.h"

Exception::Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

const char* Exception::what() const noexcept
{
    return utf8_.constData();
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}
