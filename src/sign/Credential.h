#pragma once

#include "sign/SignError.h"

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/x509.h>

// A certificate with the means to sign with its private key: a key in memory
// (A1, PKCS#12) or a token that signs on request (A3, PKCS#11).
class Credential
{
public:
    virtual ~Credential() = default;

    virtual X509* Certificate() const = 0;
    // The certificates between it and its root that came with it; may be null.
    virtual STACK_OF(X509) * Chain() const = 0;
    // The private key when it is in memory; null when the token signs.
    virtual EVP_PKEY* PrivateKey() const { return nullptr; }
    // Signs `data` with SHA-256 (PKCS#1 v1.5 for RSA, DER ECDSA-Sig-Value for
    // EC) where the key lives. Used when PrivateKey() is null.
    virtual SignFailure SignData(const QByteArray& data, QByteArray& signature)
    {
        Q_UNUSED(data);
        Q_UNUSED(signature);
        return {SignError::SigningFailed, {}};
    }
};
