/*
 * Implements the OpenSSL helpers. Parsers turn bytes into owned certificates and CRLs, encoders
 * produce DER, and converters map ASN.1 strings, times and names to Qt types. There is also
 * process-wide setup of providers. Functions whose OpenSSL calls may fail clear the thread's error
 * queue before returning, so that a later TakeErrors reports only the failure its caller is after.
 */
#include "sign/OpenSsl.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

namespace ossl {

Cert Ref(X509* certificate)
{
    // The reference count is raised before wrapping. The returned Cert's X509_free then drops only
    // this new reference, and the caller's pointer stays valid.
    if (certificate)
        X509_up_ref(certificate);
    return Cert(certificate);
}

std::vector<Cert> CertificatesIn(const QByteArray& bytes)
{
    std::vector<Cert> certificates;
    const Bio pem = ReadBio(bytes);
    // Reads PEM blocks in turn and stops at the first one that does not parse.
    while (X509* certificate = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr))
        certificates.emplace_back(certificate);
    // The DER attempt runs only when no PEM certificate was found, so DER input yields at most one
    // certificate.
    if (certificates.empty()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(bytes.size())))
            certificates.emplace_back(certificate);
    }
    // The last failed read always leaves an error queued, so it is cleared whatever was found.
    ERR_clear_error();
    return certificates;
}

std::vector<Crl> CrlsIn(const QByteArray& bytes)
{
    std::vector<Crl> crls;
    const Bio pem = ReadBio(bytes);
    while (X509_CRL* crl = PEM_read_bio_X509_CRL(pem.get(), nullptr, nullptr, nullptr))
        crls.emplace_back(crl);
    if (crls.empty()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size())))
            crls.emplace_back(crl);
    }
    ERR_clear_error();
    return crls;
}

QByteArray CertificateDer(const X509* certificate)
{
    return certificate ? Der(certificate, i2d_X509) : QByteArray();
}

bool SelfSigned(X509* certificate)
{
    // OpenSSL computes both flags from the certificate. Either one being set counts, so
    // self-issued certificates whose signature was not checked also qualify.
    return certificate && (X509_get_extension_flags(certificate) & (EXFLAG_SS | EXFLAG_SI));
}

Bio ReadBio(const QByteArray& bytes)
{
    // The BIO reads `bytes` in place and does not copy them.
    return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

QByteArray Bytes(const ASN1_STRING* string)
{
    if (!string)
        return {};
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(string)),
                      ASN1_STRING_length(string));
}

QByteArray Sha256(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length,
                    EVP_sha256(), nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

QDateTime ToDateTime(const ASN1_TIME* time)
{
    tm parts{};
    // tm counts years from 1900 and months from 0, which the conversion below adds back. The
    // result is tagged UTC because ASN1_TIME_to_tm gives UTC fields.
    if (!time || !ASN1_TIME_to_tm(time, &parts))
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString CommonName(const X509_NAME* name)
{
    if (!name)
        return {};
    // The search starts from the beginning, so the first CN entry is taken when the name has
    // several.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        unsigned char* utf8 = nullptr;
        // Converts any ASN.1 string type to a UTF-8 buffer that the caller must free. A negative
        // length falls through to the one-line form of the whole name.
        const int length =
            ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        if (length >= 0) {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
            OPENSSL_free(utf8);
            return text;
        }
    }
    Bio out(BIO_new(BIO_s_mem()));
    // ASN1_STRFLGS_ESC_MSB is removed so that bytes above 0x7f are printed as they are. UTF-8 then
    // survives instead of becoming escapes.
    X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The data is not NUL-terminated and belongs to the BIO, so it is copied by length before
    // `out` is freed.
    const long length = BIO_get_mem_data(out.get(), &data);
    return QString::fromUtf8(data, length);
}

QString TakeErrors()
{
    // Only the oldest code is kept. Clearing empties the whole queue, so later errors are dropped.
    const unsigned long code = ERR_peek_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

void LoadProviders()
{
    // Unloaded at exit, before OpenSSL's own clean-up (registered earlier,
    // when the first load initialised the library).
    static const struct Providers
    {
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        ~Providers()
        {
            if (legacy)
                OSSL_PROVIDER_unload(legacy);
            if (standard)
                OSSL_PROVIDER_unload(standard);
        }
    } providers;
    Q_UNUSED(providers);
    // A provider that fails to load leaves a null pointer, which the destructor skips, and an
    // error, which is cleared here.
    ERR_clear_error();
}

void Wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

bool Loopback(const QByteArray& host)
{
    // A plain text comparison. "[::1]" is the bracketed form that IPv6 hosts take in URLs.
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

} // namespace ossl
