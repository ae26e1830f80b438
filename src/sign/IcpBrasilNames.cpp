/*
 * Reads the ICP-Brasil holder identifiers from a certificate's subjectAltName otherNames. Of
 * decodes the extension, turns each otherName value into text with ValueText, and chooses a field
 * by comparing the dotted OID. CpfIn and CnpjIn return empty for values of the wrong shape, so a
 * malformed value leaves its field empty. When one OID appears twice, the later otherName
 * overwrites the earlier one.
 */
#include "sign/IcpBrasilNames.h"

#include "sign/OpenSsl.h"

#include <openssl/x509v3.h>

namespace {

// The CPF inside a person's data: birth date (8 digits), then the CPF (11).
QString CpfIn(const QString& value)
{
    // A value shorter than 19 characters yields fewer than 11, which the size check refuses. Eight
    // digits followed by "12345678901" give "12345678901". A CPF of all zeros is refused.
    const QString cpf = value.mid(8, 11);
    if (cpf.size() != 11 || cpf.count(QLatin1Char('0')) == 11)
        return {};
    for (QChar c : cpf) {
        if (!c.isDigit())
            return {};
    }
    return cpf;
}

QString CnpjIn(const QString& value)
{
    // Trimming and upper-casing let padded or lower-case input through. After that, only digits
    // and A to Z are accepted, and all zeros is refused.
    const QString cnpj = value.trimmed().toUpper();
    if (cnpj.size() != 14 || cnpj.count(QLatin1Char('0')) == 14)
        return {};
    for (QChar c : cnpj) {
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return {};
    }
    return cnpj;
}

} // namespace

QString IcpBrasilNames::ValueText(const ASN1_TYPE* value)
{
    if (!value)
        return {};
    // The byte-oriented types are read as Latin-1 and UTF8String as UTF-8. Any other type, such as
    // BMPString, gives empty text.
    switch (value->type) {
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_OCTET_STRING:
        return QString::fromLatin1(ossl::Bytes(value->value.asn1_string));
    case V_ASN1_UTF8STRING:
        return QString::fromUtf8(ossl::Bytes(value->value.asn1_string));
    default:
        return {};
    }
}

IcpBrasilNames IcpBrasilNames::Of(const X509* certificate)
{
    IcpBrasilNames names;
    const ossl::GeneralNames alternative(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    if (!alternative)
        return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(alternative.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternative.get(), i);
        // Other name forms, such as email or DNS, carry none of these fields.
        if (name->type != GEN_OTHERNAME)
            continue;
        char oid[64];
        // The 1 asks for numeric dotted text, which is what the comparisons below expect.
        OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
        const QLatin1String id(oid);
        const QString value = ValueText(name->d.otherName->value);
        if (id == QLatin1String("2.16.76.1.3.1"))
            names.cpf = CpfIn(value);
        else if (id == QLatin1String("2.16.76.1.3.3"))
            names.cnpj = CnpjIn(value);
        else if (id == QLatin1String("2.16.76.1.3.4"))
            names.responsibleCpf = CpfIn(value);
        else if (id == QLatin1String("2.16.76.1.3.2"))
            names.responsibleName = value.trimmed();
    }
    return names;
}
