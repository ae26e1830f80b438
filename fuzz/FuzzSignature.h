#pragma once

#include <QByteArray>
#include <QDateTime>

// What the signature fuzz target and its seeds share: the signed content
// and the verification time.
namespace fuzzsignature {

inline QByteArray Content()
{
    return QByteArrayLiteral("PK\x03\x04 proposta assinada para o fuzz");
}

inline QDateTime When()
{
    return QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
}

} // namespace fuzzsignature
