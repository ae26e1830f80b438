#pragma once

#include "sign/Credential.h"
#include "sign/OpenSsl.h"

#include <QByteArray>
#include <QString>

#include <memory>

// An A1 certificate: a PKCS#12 file (.pfx, .p12) with its private key and
// chain, opened with its password (modern files and legacy RC2-40 ones).
class Pkcs12Credential : public Credential
{
public:
    // Opens `path` with `password`, which is wiped here once used.
    static std::unique_ptr<Pkcs12Credential> Open(const QString& path, QByteArray& password,
                                                  SignFailure& failure);

    X509* Certificate() const override { return certificate_.get(); }
    STACK_OF(X509) * Chain() const override { return chain_.get(); }
    EVP_PKEY* PrivateKey() const override { return key_.get(); }

private:
    ossl::Cert certificate_;
    ossl::Certs chain_;
    ossl::Key key_;
};
