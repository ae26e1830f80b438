#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A test certification authority in a folder, and certificates it issues
// shaped like ICP-Brasil ones: made with OpenSSL's API, their PKCS#12 files
// with the openssl program (modern or legacy).
class TestPki
{
public:
    struct Holder
    {
        QString name;           // the subject's CN
        QStringList otherNames; // "OID;TYPE:value", as openssl's configuration writes them
        int validFromDays = -1; // relative to now
        int validToDays = 365;
        QString keyUsage = QStringLiteral("critical,digitalSignature,nonRepudiation");
        QString key = QStringLiteral("rsa2048"); // "rsa2048", "rsa1024", "p256" or "ed25519"
        QString issuer = QStringLiteral("ca");   // the base name of the issuing authority
        QString crlUrl;                          // a CRL distribution point, when given
        QString extendedKeyUsage;                // e.g. "serverAuth"
        QStringList alternativeNames;            // e.g. "IP:127.0.0.1"
    };

    // A certificate listed as revoked by a CRL, and since when.
    struct Revoked
    {
        QString base;
        QDateTime when;
    };

    // Makes the CA in `folder`, named `caName`.
    TestPki(const QString& folder, const QString& caName = QStringLiteral("AC Teste Ofertis"));

    QString Folder() const { return folder_; }
    QString CaPem() const { return folder_ + QStringLiteral("/ca.pem"); }

    // Issues a certificate: BASE.pem and BASE.key in the folder; the
    // certificate's path, empty on a failure.
    QString Issue(const QString& base, const Holder& holder);

    // An intermediate authority issued by `issuer`: BASE.pem and BASE.key;
    // the certificate's path, empty on a failure.
    QString IssueAuthority(const QString& base, const QString& name,
                           const QString& issuer = QStringLiteral("ca"), int validToDays = 3650,
                           const QString& crlUrl = {});

    // BASE.pfx from BASE.pem and BASE.key and the authorities above it up to
    // the root; its path, empty on a failure.
    QString Pkcs12(const QString& base, const QString& password, bool legacy = false);

    // A CRL of the authority `authority` (DER, NAME.crl in the folder) in
    // force from `fromDays` to `toDays` (relative to now), listing
    // `revoked`; its path, empty on a failure.
    QString Crl(const QString& authority, const QString& name, const QList<Revoked>& revoked = {},
                int fromDays = -1, int toDays = 7);

    QString Pem(const QString& base) const
    {
        return folder_ + QLatin1Char('/') + base + QStringLiteral(".pem");
    }

    // Whether `openssl cms -verify -cades` accepts `signature` of `file`
    // with `ca` as the trusted root.
    static bool OpensslVerifies(const QString& file, const QString& signature, const QString& ca);

    // The signature's structure as `openssl asn1parse` prints it.
    static QString Asn1Parse(const QString& signature);

    // The algorithm of the signer's signature (SignerInfo's
    // signatureAlgorithm) as `openssl cms -cmsout -print` names it.
    static QString SignatureAlgorithm(const QString& signature);

    // The certificate's SHA-256 in upper-case hex, as asn1parse prints it.
    static QString CertificateHash(const QString& pemPath);

    // The e-CPF's otherName of a person born on 01/01/1980 with this CPF.
    static QString CpfName(const QString& cpf,
                           const QString& type = QStringLiteral("PRINTABLESTRING"),
                           const QString& oid = QStringLiteral("2.16.76.1.3.1"));

private:
    QString folder_;
    int serial_ = 1;
    QMap<QString, QString> issuers_; // base name → its issuer's base name
};
