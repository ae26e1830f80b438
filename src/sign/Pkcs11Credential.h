#pragma once

#include "sign/Certificate.h"
#include "sign/Credential.h"
#include "sign/OpenSsl.h"
#include "sign/Pkcs11Uri.h"
#include "sign/TokenSearch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Pkcs11Module;

// A certificate on a token or smart card (A3), reached through a PKCS#11
// module: by default p11-kit's proxy, which loads every module registered on
// the system (on Windows, no default: the token vendor's DLL named in the
// settings or the URI). The private key never leaves the token: it signs on
// request.
class Pkcs11Credential : public Credential
{
public:
    // A certificate found on a token present, and the URI that names it.
    struct Entry
    {
        QString uri;
        QString tokenLabel;
        CertificateInfo info;
    };

    // Asks for the PIN of the token named; false when the user gives up.
    using PinPrompt = std::function<bool(const QString& tokenLabel, QByteArray& pin)>;

    // The platform's module: p11-kit's proxy (none on Windows).
    static QString DefaultModule();

    // The module used: the one the URI names (module-path), else `modulePath`
    // (the one the settings name), else DefaultModule().

    // The certificates on the tokens present that need a login (where signing
    // keys live), matching `uri` (every one for an empty URI).
    static QList<Entry> List(const QString& modulePath, const QString& uri, SignFailure& failure);

    // Every module of `search` tried in turn (one without a token moves on
    // to the next), and every certificate of every token found, listed
    // together once each, with why it cannot sign at `now`.
    static TokenDiagnosis Search(const ModuleSearch& search, const QDateTime& now);

    // Opens the one certificate `uri` names (or the only one present), logs in
    // with the PIN that `prompt` gives (wiped once used; not asked for a
    // token with its own PIN pad) and finds its private key.
    static std::unique_ptr<Pkcs11Credential> Open(const QString& modulePath, const QString& uri,
                                                  const PinPrompt& prompt, SignFailure& failure);

    ~Pkcs11Credential() override;

    X509* Certificate() const override { return certificate_.get(); }
    // The authorities' certificates kept on the same token.
    STACK_OF(X509) * Chain() const override { return chain_.get(); }
    SignFailure SignData(const QByteArray& data, QByteArray& signature) override;

private:
    Pkcs11Credential() = default;

    std::shared_ptr<Pkcs11Module> module_;
    unsigned long session_ = 0;
    unsigned long key_ = 0;
    unsigned long keyType_ = 0;
    bool loggedIn_ = false;
    ossl::Cert certificate_;
    ossl::Certs chain_;
};
