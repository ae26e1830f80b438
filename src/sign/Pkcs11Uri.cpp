/*
 * Parses "pkcs11:" URIs into token and object attributes, builds one for a certificate found, and
 * tests a token's or an object's attributes against a parsed URI. Parse splits the query off at
 * the first '?', reads the ';'-separated path attributes percent-decoded, and keeps only
 * module-path from the query. Make writes the path form Parse reads back. Both matchers treat an
 * empty attribute as a wildcard, so a URI carrying only a token label accepts every object on that
 * token.
 */
#include "sign/Pkcs11Uri.h"

#include <QStringList>

namespace {

QByteArray Decoded(QStringView value)
{
    return QByteArray::fromPercentEncoding(value.toUtf8());
}

QString Encoded(const QByteArray& value)
{
    return QString::fromLatin1(value.toPercentEncoding());
}

bool Matches(const QString& wanted, const QString& actual)
{
    return wanted.isEmpty() || wanted == actual;
}

} // namespace

Pkcs11Uri Pkcs11Uri::Parse(const QString& text)
{
    Pkcs11Uri uri;
    // Text without the scheme yields a default Pkcs11Uri: valid stays false and every attribute is
    // empty.
    if (!text.startsWith(QLatin1String("pkcs11:"), Qt::CaseInsensitive))
        return uri;
    // 7 is the length of "pkcs11:". The scheme is compared case-insensitively, but attribute names
    // below are compared exactly.
    const QStringView rest = QStringView(text).mid(7);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QStringView path = question < 0 ? rest : rest.left(question);
    const QStringView query = question < 0 ? QStringView() : rest.mid(question + 1);
    // Empty parts, from ";;" or a trailing ';', are skipped; unknown names such as type are read
    // and dropped.
    for (QStringView part : path.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // A part with no '=' or an empty name ends parsing with valid still false, and what was
        // already read is returned with it.
        if (equals <= 0)
            return uri;
        const QStringView name = part.left(equals);
        const QByteArray value = Decoded(part.mid(equals + 1));
        if (name == QLatin1String("token"))
            uri.token = QString::fromUtf8(value);
        else if (name == QLatin1String("manufacturer"))
            uri.manufacturer = QString::fromUtf8(value);
        else if (name == QLatin1String("serial"))
            uri.serial = QString::fromUtf8(value);
        else if (name == QLatin1String("model"))
            uri.model = QString::fromUtf8(value);
        else if (name == QLatin1String("object"))
            uri.object = QString::fromUtf8(value);
        else if (name == QLatin1String("id")) {
            // hasId tells "id=" (an empty id that must match exactly) from no id at all (any id
            // matches).
            uri.id = value;
            uri.hasId = true;
        }
    }
    // A repeated module-path overwrites the earlier one; 12 is the length of "module-path=".
    for (QStringView part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("module-path=")))
            uri.modulePath = QString::fromUtf8(Decoded(part.mid(12)));
    }
    uri.valid = true;
    return uri;
}

QString Pkcs11Uri::Make(const QString& token, const QString& serial, const QByteArray& id,
                        const QString& label)
{
    QStringList parts;
    // The token is written even when empty: Make("", "", {}, "") gives "pkcs11:token=;type=cert".
    parts << QStringLiteral("token=") + Encoded(token.toUtf8());
    if (!serial.isEmpty())
        parts << QStringLiteral("serial=") + Encoded(serial.toUtf8());
    if (!label.isEmpty())
        parts << QStringLiteral("object=") + Encoded(label.toUtf8());
    if (!id.isEmpty()) {
        // Every id byte becomes %xx in lowercase hex, even printable ones: {0x01, 0xAB} gives
        // "id=%01%ab", which Parse decodes back to the same two bytes.
        QString hex;
        for (char byte : id)
            hex += QLatin1Char('%') + QString::number(static_cast<unsigned char>(byte), 16)
                                          .rightJustified(2, QLatin1Char('0'));
        parts << QStringLiteral("id=") + hex;
    }
    parts << QStringLiteral("type=cert");
    return QStringLiteral("pkcs11:") + parts.join(QLatin1Char(';'));
}

bool Pkcs11Uri::MatchesToken(const QString& tokenLabel, const QString& tokenManufacturer,
                             const QString& tokenSerial, const QString& tokenModel) const
{
    return Matches(token, tokenLabel) && Matches(manufacturer, tokenManufacturer) &&
           Matches(serial, tokenSerial) && Matches(model, tokenModel);
}

bool Pkcs11Uri::MatchesObject(const QString& label, const QByteArray& objectId) const
{
    return Matches(object, label) && (!hasId || id == objectId);
}
