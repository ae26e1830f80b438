#pragma once

#include "sign/IcpBrasilNames.h"
#include "sign/SignError.h"

#include <QDateTime>
#include <QString>

#include <openssl/x509.h>

// What the user sees of a certificate, and whether it may sign.
struct CertificateInfo
{
    QString holderName; // the subject's CN
    IcpBrasilNames names;
    QString issuerName; // the issuer's CN
    QDateTime notBefore;
    QDateTime notAfter;

    static CertificateInfo Of(const X509* certificate);

    // The company's CNPJ when there is one, else the person's CPF, as written
    // in the certificate (digits, or letters and digits).
    QString Document() const;
    // "CPF 123.456.789-09" or "CNPJ 12.ABC.345/01DE-35"; empty when neither.
    QString DocumentText() const;
    // One line: name, CPF/CNPJ, issuer and validity.
    QString Summary() const;
};

// Whether `certificate` may make a signature at `now`: within its validity,
// with a key usage that allows signatures (when it has one), RSA of 2048 bits
// or more or ECDSA on P-256. The cause names the dates or what is missing.
SignFailure CheckForSigning(const X509* certificate, const QDateTime& now);

// A clock that looks wrong: `now` before `reference`, a moment that has
// passed for sure (`what` names it: "o último salvamento da proposta"). The
// window and --sign check the proposal's last save with it.
SignFailure CheckClock(const QDateTime& now, const QDateTime& reference, const QString& what);

// The same document in the same form: only letters and digits, upper case.
QString DocumentKey(const QString& document);

// Whether the certificate's CPF or CNPJ is the proposal's document.
bool MatchesDocument(const CertificateInfo& info, const QString& proposalDocument);

// The refusal of a certificate whose CPF/CNPJ is not the proposal's, naming
// both.
SignFailure OtherDocument(const CertificateInfo& info, const QString& proposalDocument);
