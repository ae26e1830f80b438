#pragma once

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
        QString key = QStringLiteral("rsa2048"); // "rsa2048", "rsa1024" or "p256"
    };

    // Makes the CA in `folder`, named `caName`.
    TestPki(const QString& folder, const QString& caName = QStringLiteral("AC Teste Ofertis"));

    QString Folder() const { return folder_; }
    QString CaPem() const { return folder_ + QStringLiteral("/ca.pem"); }

    // Issues a certificate: BASE.pem and BASE.key in the folder; the
    // certificate's path, empty on a failure.
    QString Issue(const QString& base, const Holder& holder);

    // BASE.pfx from BASE.pem and BASE.key and the CA; its path, empty on a
    // failure.
    QString Pkcs12(const QString& base, const QString& password, bool legacy = false);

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
};
