// Pkcs11Uri::Parse on arbitrary text (the --pkcs11 argument, the settings'
// module). A URI that parses, written again with every attribute
// percent-encoded, parses to the same; one made by Make names what it was
// made from.
#include "sign/Pkcs11Uri.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// toPercentEncoding escapes every byte except letters, digits and -._~, so a ';', '=', '?' or '&'
// inside a value cannot be read as URI syntax.
QString Encoded(const QByteArray& value)
{
    return QString::fromLatin1(value.toPercentEncoding());
}

// hasId is compared as well as id, so an empty id and an absent one are told apart.
bool Same(const Pkcs11Uri& a, const Pkcs11Uri& b)
{
    return a.valid == b.valid && a.token == b.token && a.manufacturer == b.manufacturer &&
           a.serial == b.serial && a.model == b.model && a.object == b.object && a.id == b.id &&
           a.hasId == b.hasId && a.modulePath == b.modulePath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Pkcs11Uri uri = Pkcs11Uri::Parse(text);
    // The scheme prefix is matched regardless of case; a successful parse of text without it
    // counts as a failure.
    if (uri.valid && !text.startsWith(QLatin1String("pkcs11:"), Qt::CaseInsensitive))
        std::abort();
    if (uri.valid) {
        QStringList parts{QStringLiteral("token=") + Encoded(uri.token.toUtf8()),
                          QStringLiteral("manufacturer=") + Encoded(uri.manufacturer.toUtf8()),
                          QStringLiteral("serial=") + Encoded(uri.serial.toUtf8()),
                          QStringLiteral("model=") + Encoded(uri.model.toUtf8()),
                          QStringLiteral("object=") + Encoded(uri.object.toUtf8())};
        if (uri.hasId)
            parts << QStringLiteral("id=") + Encoded(uri.id);
        // The pin-value attribute is written but never compared, so only the fields Same checks
        // must survive the second parse.
        const QString again = QStringLiteral("pkcs11:") + parts.join(QLatin1Char(';')) +
                              QStringLiteral("?pin-value=x&module-path=") +
                              Encoded(uri.modulePath.toUtf8());
        if (!Same(Pkcs11Uri::Parse(again), uri))
            std::abort();
    }

    // The input's text split in four, made into a URI.
    const qsizetype quarter = text.size() / 4;
    const QString token = text.left(quarter);
    const QString serial = text.mid(quarter, quarter);
    // The id goes through UTF-8 because Make takes bytes. Quarter rounds down, so the label takes
    // any remainder: 10 characters split as 2, 2, 2 and 4.
    const QByteArray id = text.mid(2 * quarter, quarter).toUtf8();
    const QString label = text.mid(3 * quarter);
    const Pkcs11Uri made = Pkcs11Uri::Parse(Pkcs11Uri::Make(token, serial, id, label));
    // Each expected value is the input after a UTF-8 round trip, because lone surrogates do not
    // survive that conversion unchanged. hasId must follow whether any id bytes were given.
    if (!made.valid || made.token != QString::fromUtf8(token.toUtf8()) ||
        made.serial != QString::fromUtf8(serial.toUtf8()) || made.id != id ||
        made.hasId != !id.isEmpty() || made.object != QString::fromUtf8(label.toUtf8()) ||
        !made.MatchesObject(made.object, id))
        std::abort();
    return 0;
}
