#pragma once

#include "sign/TokenSearch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The signature's dialogs, behind replaceable functions so that tests can
// answer them: the choice of a certificate and the password or PIN.
namespace SignatureDialogs {

// An A1 file (`pkcs12`) or a token's certificate (`pkcs11`, its URI); neither
// when the user gave up.
struct CertificateChoice
{
    QString pkcs12;
    QString pkcs11;
    QString module; // the PKCS#11 module that reached the token's certificate

    bool Chosen() const { return !pkcs12.isEmpty() || !pkcs11.isEmpty(); }
};

// Offers the certificates the search for tokens found (each with why it
// cannot sign, when it cannot), or a plain sentence naming the places looked
// in when it found none, and an A1 file (chosen through the file dialog
// seam).
using ChooseHandler =
    std::function<CertificateChoice(QWidget* parent, const TokenDiagnosis& tokens)>;

CertificateChoice ChooseCertificate(QWidget* parent, const TokenDiagnosis& tokens);

// The lines the choice shows: a certificate a line, then the A1 file.
QStringList ChoiceItems(const TokenDiagnosis& tokens);
// The choice's label: what was found, or where nothing was.
QString ChoiceLabel(const TokenDiagnosis& tokens);
ChooseHandler SetChooseHandler(ChooseHandler handler);

// Asks for a password or PIN without showing it; false when the user gave
// up. The caller wipes `secret` once used.
using SecretHandler =
    std::function<bool(QWidget* parent, const QString& prompt, QByteArray& secret)>;

bool AskSecret(QWidget* parent, const QString& prompt, QByteArray& secret);
SecretHandler SetSecretHandler(SecretHandler handler);

} // namespace SignatureDialogs
