/*
 * Builds a small certificate hierarchy in a folder for signing tests. Keys and certificates are
 * made with OpenSSL's C API and kept as BASE.pem and BASE.key files, so each issuing call reads
 * its issuer back from disk. issuers_ records which base issued which, and Pkcs12 walks it up to
 * the root to bundle the chain with the openssl program. Crl signs a DER revocation list with an
 * authority's key. The static helpers run the openssl program to verify or inspect CMS signatures,
 * and hash certificates. serial_ gives each certificate made by one TestPki a different serial
 * number.
 */
#include "TestPki.h"

#include "TestFiles.h"

#include <QProcess>

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key NewKey(const QString& kind)
{
    if (kind == QLatin1String("p256"))
        return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (kind == QLatin1String("ed25519"))
        return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    // Every other kind, including "rsa2048" and unknown strings, gives RSA 2048; only "rsa1024"
    // gives 1024 bits.
    return Key(EVP_RSA_gen(kind == QLatin1String("rsa1024") ? 1024 : 2048), EVP_PKEY_free);
}

Key ReadKey(const QString& path)
{
    BIO* in = BIO_new_file(path.toLocal8Bit().constData(), "r");
    // A missing file or bad PEM gives a null Key, which callers check.
    Key key(in ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    BIO_free(in);
    return key;
}

Cert ReadCert(const QString& path)
{
    BIO* in = BIO_new_file(path.toLocal8Bit().constData(), "r");
    Cert cert(in ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr, X509_free);
    BIO_free(in);
    return cert;
}

bool WritePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    BIO* out = BIO_new_file(path.toLocal8Bit().constData(), "w");
    const bool written =
        out && (cert ? PEM_write_bio_X509(out, cert)
                     : PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr));
    BIO_free(out);
    return written;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const QString& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is set so an authority key identifier can be taken from it; for a self-signed
    // certificate Make passes the certificate itself.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, nid, value.toUtf8().constData());
    const bool added = extension && X509_add_ext(cert, extension, -1);
    // X509_add_ext stores a copy, so the local extension is freed either way.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key`, signed by `issuerKey` (itself when the issuer is
// null), with the holder's validity, key usage and otherNames.
Cert Make(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const TestPki::Holder& holder,
          int serial, bool ca)
{
    Cert cert(X509_new(), X509_free);
    // Version value 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Days become seconds from now; the defaults of -1 and 365 give a certificate valid from a day
    // ago to a year ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), holder.validFromDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), holder.validToDays * 86400L);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("ICP-Brasil"), -1, -1, 0);
    const QByteArray common = holder.name.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(common.constData()), -1, -1,
                               0);
    // With no issuer the certificate is self-signed: the issuer name is its own subject.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    // Each step is chained through ok, so the first failed extension skips the rest and the
    // signing, and Make returns null.
    bool ok = AddExtension(cert.get(), signer, NID_basic_constraints,
                           ca ? QStringLiteral("critical,CA:TRUE") : QStringLiteral("CA:FALSE")) &&
              AddExtension(cert.get(), signer, NID_subject_key_identifier, QStringLiteral("hash"));
    if (!holder.keyUsage.isEmpty())
        ok = ok && AddExtension(cert.get(), signer, NID_key_usage, holder.keyUsage);
    if (issuer)
        ok = ok && AddExtension(cert.get(), signer, NID_authority_key_identifier,
                                QStringLiteral("keyid:always"));
    if (!holder.crlUrl.isEmpty())
        ok = ok && AddExtension(cert.get(), signer, NID_crl_distribution_points,
                                QStringLiteral("URI:") + holder.crlUrl);
    if (!holder.extendedKeyUsage.isEmpty())
        ok = ok && AddExtension(cert.get(), signer, NID_ext_key_usage, holder.extendedKeyUsage);
    QStringList alternative;
    for (const QString& other : holder.otherNames)
        alternative << QStringLiteral("otherName:") + other;
    alternative << holder.alternativeNames;
    if (!alternative.isEmpty())
        ok = ok && AddExtension(cert.get(), signer, NID_subject_alt_name,
                                alternative.join(QLatin1Char(',')));
    // An Ed25519 issuer key signs without a separate digest, so null is passed; any other key type
    // signs with SHA-256.
    const bool edwards = EVP_PKEY_is_a(issuerKey, "ED25519");
    if (!ok || !X509_sign(cert.get(), issuerKey, edwards ? nullptr : EVP_sha256()))
        cert.reset();
    return cert;
}

} // namespace

TestPki::TestPki(const QString& folder, const QString& caName) : folder_(folder)
{
    Holder authority;
    authority.name = caName;
    authority.validToDays = 3650;
    authority.keyUsage = QStringLiteral("critical,keyCertSign,cRLSign");
    const Key key = NewKey(QStringLiteral("rsa2048"));
    // The CA takes serial 1, and later certificates count up from there.
    const Cert cert = Make(key.get(), nullptr, key.get(), authority, serial_++, true);
    WritePem(CaPem(), cert.get(), nullptr);
    // The root key is kept as ca.key so Issue and IssueAuthority can load it under the base name
    // "ca".
    WritePem(folder_ + QStringLiteral("/ca.key"), nullptr, key.get());
}

QString TestPki::Issue(const QString& base, const Holder& holder)
{
    const QString stem = folder_ + QLatin1Char('/');
    // The issuer is loaded from files named after holder.issuer, so any base issued earlier, not
    // only "ca", can sign.
    const Key caKey = ReadKey(stem + holder.issuer + QStringLiteral(".key"));
    const Cert ca = ReadCert(stem + holder.issuer + QStringLiteral(".pem"));
    const Key key = NewKey(holder.key);
    if (!caKey || !ca || !key)
        return {};
    const Cert cert = Make(key.get(), ca.get(), caKey.get(), holder, serial_++, false);
    const QString path = Pem(base);
    if (!cert || !WritePem(path, cert.get(), nullptr) ||
        !WritePem(stem + base + QStringLiteral(".key"), nullptr, key.get()))
        return {};
    // Recorded for Pkcs12's walk up the chain.
    issuers_.insert(base, holder.issuer);
    return path;
}

QString TestPki::IssueAuthority(const QString& base, const QString& name, const QString& issuer,
                                int validToDays, const QString& crlUrl)
{
    const QString stem = folder_ + QLatin1Char('/');
    const Key issuerKey = ReadKey(stem + issuer + QStringLiteral(".key"));
    const Cert issuerCert = ReadCert(stem + issuer + QStringLiteral(".pem"));
    const Key key = NewKey(QStringLiteral("rsa2048"));
    Holder authority;
    authority.name = name;
    authority.validToDays = validToDays;
    authority.keyUsage = QStringLiteral("critical,keyCertSign,cRLSign");
    authority.crlUrl = crlUrl;
    // The checks come after key generation but before Make, so a failure takes no serial.
    if (!issuerKey || !issuerCert || !key)
        return {};
    const Cert cert =
        Make(key.get(), issuerCert.get(), issuerKey.get(), authority, serial_++, true);
    if (!cert || !WritePem(Pem(base), cert.get(), nullptr) ||
        !WritePem(stem + base + QStringLiteral(".key"), nullptr, key.get()))
        return {};
    issuers_.insert(base, issuer);
    return Pem(base);
}

QString TestPki::Crl(const QString& authority, const QString& name, const QList<Revoked>& revoked,
                     int fromDays, int toDays)
{
    const QString stem = folder_ + QLatin1Char('/');
    const Key key = ReadKey(stem + authority + QStringLiteral(".key"));
    const Cert issuer = ReadCert(Pem(authority));
    if (!key || !issuer)
        return {};
    std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(X509_CRL_new(), X509_CRL_free);
    // Version value 1 means a v2 CRL.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer.get()));
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> from(
        X509_gmtime_adj(nullptr, fromDays * 86400L), ASN1_TIME_free);
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> to(
        X509_gmtime_adj(nullptr, toDays * 86400L), ASN1_TIME_free);
    X509_CRL_set1_lastUpdate(crl.get(), from.get());
    X509_CRL_set1_nextUpdate(crl.get(), to.get());
    for (const Revoked& entry : revoked) {
        // The serial is taken from the revoked certificate's PEM; a missing file fails the whole
        // CRL.
        const Cert cert = ReadCert(Pem(entry.base));
        if (!cert)
            return {};
        X509_REVOKED* item = X509_REVOKED_new();
        X509_REVOKED_set_serialNumber(item, X509_get_serialNumber(cert.get()));
        std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> when(
            ASN1_TIME_set(nullptr, static_cast<time_t>(entry.when.toSecsSinceEpoch())),
            ASN1_TIME_free);
        X509_REVOKED_set_revocationDate(item, when.get());
        // add0 hands ownership of the entry to the CRL.
        X509_CRL_add0_revoked(crl.get(), item);
    }
    // Entries are sorted by serial before signing, so the signature covers them in their final
    // order.
    X509_CRL_sort(crl.get());
    if (!X509_CRL_sign(crl.get(), key.get(), EVP_sha256()))
        return {};
    unsigned char* der = nullptr;
    const int length = i2d_X509_CRL(crl.get(), &der);
    if (length <= 0)
        return {};
    const QString path = stem + name + QStringLiteral(".crl");
    // The CRL is written as DER, not PEM.
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(der), length));
    OPENSSL_free(der);
    return path;
}

QString TestPki::Pkcs12(const QString& base, const QString& password, bool legacy)
{
    const QString stem = folder_ + QLatin1Char('/') + base;
    // The authorities above the certificate, its root included.
    QByteArray authorities;
    // The walk starts at the certificate's recorded issuer, defaulting to "ca", and stops when a
    // base has no entry, as "ca" never does. For a leaf "a" issued by "sub", the chain file holds
    // sub.pem then ca.pem.
    for (QString issuer = issuers_.value(base, QStringLiteral("ca")); !issuer.isEmpty();
         issuer = issuers_.value(issuer))
        authorities += ReadAll(Pem(issuer));
    const QString chain = stem + QStringLiteral(".chain.pem");
    WriteAll(chain, authorities);
    QStringList arguments = {QStringLiteral("pkcs12"),    QStringLiteral("-export"),
                             QStringLiteral("-in"),       stem + QStringLiteral(".pem"),
                             QStringLiteral("-inkey"),    stem + QStringLiteral(".key"),
                             QStringLiteral("-certfile"), chain,
                             QStringLiteral("-passout"),  QStringLiteral("pass:") + password,
                             QStringLiteral("-out"),      stem + QStringLiteral(".pfx")};
    if (legacy)
        arguments << QStringLiteral("-legacy");
    return Run(QStringLiteral("openssl"), arguments).ok ? stem + QStringLiteral(".pfx") : QString();
}

bool TestPki::OpensslVerifies(const QString& file, const QString& signature, const QString& ca)
{
    // -binary keeps the content bytes as they are, -purpose any relaxes the certificate purpose
    // check, and the extracted content is discarded.
    return Run(QStringLiteral("openssl"),
               {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-cades"),
                QStringLiteral("-binary"), QStringLiteral("-inform"), QStringLiteral("DER"),
                QStringLiteral("-in"), signature, QStringLiteral("-content"), file,
                QStringLiteral("-CAfile"), ca, QStringLiteral("-purpose"), QStringLiteral("any"),
                QStringLiteral("-out"), QProcess::nullDevice()})
        .ok;
}

QString TestPki::Asn1Parse(const QString& signature)
{
    return QString::fromLatin1(
        Run(QStringLiteral("openssl"), {QStringLiteral("asn1parse"), QStringLiteral("-inform"),
                                        QStringLiteral("DER"), QStringLiteral("-in"), signature})
            .out);
}

QString TestPki::SignatureAlgorithm(const QString& signature)
{
    const QString printed = QString::fromLatin1(
        Run(QStringLiteral("openssl"),
            {QStringLiteral("cms"), QStringLiteral("-cmsout"), QStringLiteral("-print"),
             QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"), signature})
            .out);
    const qsizetype at = printed.indexOf(QStringLiteral("signatureAlgorithm:"));
    const qsizetype name = printed.indexOf(QStringLiteral("algorithm: "), at);
    if (at < 0 || name < 0)
        return {};
    // 11 is the length of "algorithm: "; the name runs up to the next space. For example,
    // "algorithm: sha256WithRSAEncryption (…)" gives "sha256WithRSAEncryption".
    const qsizetype start = name + 11;
    return printed.mid(start, printed.indexOf(QLatin1Char(' '), start) - start);
}

QString TestPki::CertificateHash(const QString& pemPath)
{
    const Cert cert = ReadCert(pemPath);
    // EVP_MAX_MD_SIZE holds any digest; SHA-256 fills 32 bytes, which become 64 hex characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || !X509_digest(cert.get(), EVP_sha256(), digest, &length))
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length))
            .toHex()
            .toUpper());
}

// The result is "OID;TYPE:" followed by the fixed date, the cpf and a fixed tail. For example,
// with cpf "12345678901" and the defaults it begins
// "2.16.76.1.3.1;PRINTABLESTRING:0101198012345678901".
QString TestPki::CpfName(const QString& cpf, const QString& type, const QString& oid)
{
    // Birth date, CPF, NIS, RG and its issuer, as DOC-ICP-04 lays them out.
    return oid + QLatin1Char(';') + type + QStringLiteral(":01011980") + cpf +
           QStringLiteral("00000000000000000000000001SSPSP");
}
