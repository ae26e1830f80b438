#pragma once

#include <QByteArray>
#include <QString>

// A software token (SoftHSM 2) in a folder of its own, registered for p11-kit
// in this process's environment (inherited by the programs it starts):
// SOFTHSM2_CONF, and XDG_CONFIG_HOME with a module file under pkcs11/modules.
class SoftToken
{
public:
    static constexpr const char* kLabel = "Ofertis Teste";
    static constexpr const char* kPin = "4321";
    static constexpr const char* kModule = "/usr/lib/softhsm/libsofthsm2.so";

    // Whether SoftHSM is installed for this build (never on Windows).
    static bool Available();

    // Creates and initializes the token; Ready() tells whether it worked.
    explicit SoftToken(const QString& folder);

    bool Ready() const { return ready_; }

    // Puts BASE.key and BASE.pem of `folder` on the token under `id` and
    // `label`.
    bool Import(const QString& folder, const QString& base, const QByteArray& id,
                const QString& label);

    // Puts the certificate of a PEM file on the token, without a key.
    bool ImportCertificate(const QString& pem, const QByteArray& id, const QString& label);

private:
    QString folder_;
    bool ready_ = false;
};
