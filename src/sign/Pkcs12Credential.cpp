/*
 * Opens a PKCS#12 file into a credential holding its certificate, private key and chain. It reads
 * the file, checks the MAC with the password, then parses the bundle. The caller's password and
 * the zero-terminated local copy are wiped on every path, failures included, and the OpenSSL error
 * queue is cleared before returning.
 */
#include "sign/Pkcs12Credential.h"

#include "file/FileError.h"
#include "sign/SignatureFiles.h"

#include <openssl/err.h>

std::unique_ptr<Pkcs12Credential> Pkcs12Credential::Open(const QString& path, QByteArray& password,
                                                         SignFailure& failure)
{
    ossl::LoadProviders();
    QByteArray bytes;
    QString why;
    // A read failure is not returned at once: its reason in `why` is reported below, after the
    // password has been wiped.
    const bool read = SignatureFiles::Read(path, bytes, &why);
    // A password with a terminating zero for OpenSSL; both copies wiped below.
    QByteArray secret = password;
    secret.append('\0');
    ossl::Wipe(password);

    const ossl::Bio in = ossl::ReadBio(bytes);
    const ossl::Pkcs12 pkcs12(read ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr);
    std::unique_ptr<Pkcs12Credential> credential;
    if (!pkcs12) {
        failure = {SignError::CertificateUnreadable, read ? QuotedPath(path) : why};
    } else if (!PKCS12_verify_mac(pkcs12.get(), secret.constData(),
                                  static_cast<int>(secret.size() - 1)) &&
               !(secret.size() == 1 && PKCS12_verify_mac(pkcs12.get(), nullptr, 0))) {
        failure = {SignError::WrongPassword, {}};
    } else {
        EVP_PKEY* key = nullptr;
        X509* certificate = nullptr;
        STACK_OF(X509)* chain = nullptr;
        if (PKCS12_parse(pkcs12.get(), secret.constData(), &key, &certificate, &chain)) {
            credential.reset(new Pkcs12Credential);
            credential->key_.reset(key);
            credential->certificate_.reset(certificate);
            credential->chain_.reset(chain);
        }
        // PKCS12_parse can succeed with no key or no certificate; such a file is reported
        // unreadable and the partial credential is dropped.
        if (!credential || !credential->key_ || !credential->certificate_) {
            credential.reset();
            failure = {SignError::CertificateUnreadable, QuotedPath(path)};
        }
    }
    ossl::Wipe(secret);
    ERR_clear_error();
    return credential;
}
