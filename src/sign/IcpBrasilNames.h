#pragma once

#include <QString>

#include <openssl/x509.h>

// The holder's data that ICP-Brasil certificates carry as otherNames of the
// subjectAltName (DOC-ICP-04): OpenSSL keeps them as opaque values, whose
// string type varies between issuers.
struct IcpBrasilNames
{
    QString cpf;             // 2.16.76.1.3.1, natural person: digits 9 to 19 of the value
    QString cnpj;            // 2.16.76.1.3.3, company: 14 characters, letters allowed
    QString responsibleCpf;  // 2.16.76.1.3.4, company's responsible person: as the CPF
    QString responsibleName; // 2.16.76.1.3.2

    // Reads the otherNames of `certificate`; fields it lacks stay empty.
    static IcpBrasilNames Of(const X509* certificate);

    // The text of an otherName's value: PrintableString, UTF8String,
    // IA5String, VisibleString, T61String or OCTET STRING; empty for others.
    static QString ValueText(const ASN1_TYPE* value);
};
