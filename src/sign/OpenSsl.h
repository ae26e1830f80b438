#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <vector>

// Owners of OpenSSL objects: each frees its object with OpenSSL's own function.
namespace ossl {

template <auto Free> struct Deleter
{
    template <typename T> void operator()(T* object) const { Free(object); }
};

template <typename T, auto Free> using Owned = std::unique_ptr<T, Deleter<Free>>;

using Bio = Owned<BIO, BIO_free_all>;
using Cms = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Cert = Owned<X509, X509_free>;
using Store = Owned<X509_STORE, X509_STORE_free>;
using StoreContext = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using Pkcs12 = Owned<PKCS12, PKCS12_free>;
using Object = Owned<ASN1_OBJECT, ASN1_OBJECT_free>;
using OctetString = Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;
using Time = Owned<ASN1_TIME, ASN1_TIME_free>;
using MdContext = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Crl = Owned<X509_CRL, X509_CRL_free>;
using Integer = Owned<ASN1_INTEGER, ASN1_INTEGER_free>;
using Name = Owned<X509_NAME, X509_NAME_free>;

inline void FreeCerts(STACK_OF(X509) * certs)
{
    sk_X509_pop_free(certs, X509_free);
}
using Certs = Owned<STACK_OF(X509), FreeCerts>;

inline void FreeCrls(STACK_OF(X509_CRL) * crls)
{
    sk_X509_CRL_pop_free(crls, X509_CRL_free);
}
using Crls = Owned<STACK_OF(X509_CRL), FreeCrls>;

inline void FreeGeneralNames(GENERAL_NAMES* names)
{
    GENERAL_NAMES_free(names);
}
using GeneralNames = Owned<GENERAL_NAMES, FreeGeneralNames>;

// A new reference to `certificate` (null stays null).
Cert Ref(X509* certificate);

// Every certificate of PEM text, or the one of a DER certificate.
std::vector<Cert> CertificatesIn(const QByteArray& bytes);

// Every CRL of PEM text, or the one of a DER CRL.
std::vector<Crl> CrlsIn(const QByteArray& bytes);

// The DER of a certificate; empty on failure.
QByteArray CertificateDer(const X509* certificate);

// Whether a certificate names itself as its issuer (a root, or looks like one).
bool SelfSigned(X509* certificate);

// A read-only memory BIO over `bytes`, which must outlive it.
Bio ReadBio(const QByteArray& bytes);

// The DER encoding of an object through its i2d function; empty on failure.
template <typename T, typename Encode> QByteArray Der(const T* object, Encode encode)
{
    unsigned char* out = nullptr;
    const int length = encode(object, &out);
    if (length <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return bytes;
}

// The bytes of an ASN.1 string.
QByteArray Bytes(const ASN1_STRING* string);

// The SHA-256 digest of `bytes`.
QByteArray Sha256(const QByteArray& bytes);

// An ASN.1 time as a UTC date and time (invalid when unreadable).
QDateTime ToDateTime(const ASN1_TIME* time);

// The text of a name's CN (or the whole one-line name when it has none).
QString CommonName(const X509_NAME* name);

// OpenSSL's text of the oldest error in this thread's queue, which it empties.
QString TakeErrors();

// Loads the default and the legacy providers once, so that old PKCS#12 files
// (RC2-40, 3DES) open beside new ones.
void LoadProviders();

// Wipes a secret kept in a QByteArray.
void Wipe(QByteArray& secret);

// The parts of a URL as OSSL_HTTP_parse_url gives them, freed at the end.
struct UrlParts
{
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    char* query = nullptr;
    ~UrlParts()
    {
        OPENSSL_free(host);
        OPENSSL_free(port);
        OPENSSL_free(path);
        OPENSSL_free(query);
    }
};

// Whether `host` names this computer: no proxy, and plain HTTP stays on it.
bool Loopback(const QByteArray& host);

} // namespace ossl
