#pragma once

#include <QString>
#include <QStringList>

// The headless signature jobs of the command line, through the open proposal
// and the verifier the window's "Assinar digitalmente…" and "Verificar
// assinatura…" use. Each returns the exit code, with the cause of a failure
// on standard error.
namespace SignCommand {

struct SignJob
{
    QStringList files; // the proposals, signed in turn
    QString pkcs12;    // an A1 file, or
    QString pkcs11;    // a token's URI
    bool allowOtherDocument = false;
    QString timeStampUrl;     // the authority for this run in place of the settings' one
    bool noTimeStamp = false; // no time-stamp, whatever the settings say
};

// `ofertis --sign`: the password or PIN read once by SecretInput (a token's
// certificate looked for through every module of ModuleSearch::Default), the same
// certificate then signing every proposal, a line per file. A certificate
// whose CPF/CNPJ is not a proposal's is refused unless allowed. Where a
// signature beside a proposal covers its current bytes, the new one is added
// to it (a co-signature); otherwise it is written anew. With a time-stamp
// authority (the settings' or --timestamp's) each new signature is AD-RT;
// when the authority fails, nothing is signed (--no-timestamp signs without
// it). On a failure no signature of that file is left changed. 0 only when
// every file was signed.
int Sign(const SignJob& job);

// `ofertis --verify`: a line per signer with its outcome (and the file's
// outcome when there are several); 0 valid by its policy, trusted and not
// revoked per a CRL in force, 3 the same with revocation not checked, 1
// anything else; a --ca-file that is missing or holds no certificate: 2, one
// that cannot be read: 1, with why.
int Verify(const QString& file, const QString& signature, const QString& caFile);

// `ofertis --certificados`: every module tried, every token, every
// certificate and why it cannot sign; 0 when a certificate was found, 1
// otherwise (the places looked in named).
int Certificates();

} // namespace SignCommand
