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
};

// `ofertis --sign`: the password or PIN read by SecretInput; a certificate
// whose CPF/CNPJ is not the proposal's is refused unless allowed. On a
// failure no signature is left.
int Sign(const SignJob& job);

// `ofertis --verify`: prints what the signature says; 0 only when it covers
// the file and its chain reaches a trusted root.
int Verify(const QString& file, const QString& signature, const QString& caFile);

} // namespace SignCommand
