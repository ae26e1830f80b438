#pragma once

#include <QByteArray>
#include <QString>

// An RFC 7512 "pkcs11:" URI naming a token and an object on it: the
// attributes it gives must match, those it omits match anything. Query
// attributes other than module-path are ignored (a PIN is never taken from
// the URI).
struct Pkcs11Uri
{
    QString token;
    QString manufacturer;
    QString serial;
    QString model;
    QString object; // the certificate's label (CKA_LABEL)
    QByteArray id;  // CKA_ID
    bool hasId = false;
    QString modulePath;
    bool valid = false;

    static Pkcs11Uri Parse(const QString& text);

    // "pkcs11:token=...;id=%01;type=cert" for an object on a token.
    static QString Make(const QString& token, const QString& serial, const QByteArray& id,
                        const QString& label);

    bool MatchesToken(const QString& tokenLabel, const QString& tokenManufacturer,
                      const QString& tokenSerial, const QString& tokenModel) const;
    bool MatchesObject(const QString& label, const QByteArray& objectId) const;
};
