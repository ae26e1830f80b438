#pragma once

#include <QString>

// The headless signature jobs of the command line, through the open proposal
// and the checks the window's "Assinar digitalmente…" and "Verificar
// assinatura…" use. Each returns the exit code: 0, or 1 with the cause on
// standard error.
namespace SignCommand {

struct SignJob
{
    QString file;   // the proposal
    QString pkcs12; // an A1 file, or
    QString pkcs11; // a token's URI
    bool allowOtherDocument = false;
    QString timeStampUrl;     // the authority for this run in place of the settings' one
    bool noTimeStamp = false; // no time-stamp, whatever the settings say
};

// `ofertis --sign`: the password or PIN read by SecretInput; a certificate
// whose CPF/CNPJ is not the proposal's is refused unless allowed. With a
// time-stamp authority (the settings' or --timestamp's) the signature is
// AD-RT; when the authority fails, nothing is signed (--no-timestamp signs
// without it). On a failure no signature is left.
int Sign(const SignJob& job);

// `ofertis --verify`: prints what the signature says; 0 only when it covers
// the file and its chain reaches a trusted root.
int Verify(const QString& file, const QString& signature, const QString& caFile);

} // namespace SignCommand
