/*
 * Reads and checks the signed attributes, certificate binding, algorithm and key usage of one CMS
 * SignerInfo. Each check returns the rule broken as Portuguese text, or an empty string when the
 * rule holds. Find locates an attribute by dotted OID and is shared by Value, Has, SigningTime and
 * CheckContent. Digest and DigestOf compute the hashes that CheckContent and
 * CheckSigningCertificate compare, and the der::Reader walk in CheckSigningCertificate hands the
 * issuerSerial to NamesCertificate. SignatureAlgorithm builds the Algorithm that CheckAlgorithm
 * then matches against a policy's rules or against BaselineAlgorithms.
 */
#include "sign/SignerAttributes.h"

#include "sign/Der.h"
#include "sign/OpenSsl.h"

#include <QSet>

#include <openssl/err.h>
#include <openssl/x509v3.h>

namespace SignerAttributes {

namespace {

// Returns the first attribute with that OID, since a search from position -1 starts at the
// beginning. It returns null when the OID text does not parse or the attribute is absent. The
// pointer belongs to the SignerInfo.
X509_ATTRIBUTE* Find(CMS_SignerInfo* signer, const char* oid, bool isSigned)
{
    // The 1 makes OBJ_txt2obj accept only dotted numeric OIDs, not short or long names.
    const ossl::Object object(OBJ_txt2obj(oid, 1));
    if (!object)
        return nullptr;
    const int index = isSigned ? CMS_signed_get_attr_by_OBJ(signer, object.get(), -1)
                               : CMS_unsigned_get_attr_by_OBJ(signer, object.get(), -1);
    if (index < 0)
        return nullptr;
    return isSigned ? CMS_signed_get_attr(signer, index) : CMS_unsigned_get_attr(signer, index);
}

QString OidText(const ASN1_OBJECT* object)
{
    // A result that fills the 128-byte buffer may be truncated, so it becomes an empty string, as
    // does a failure (a length of 0 or less).
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length > 0 && length < int(sizeof text) ? QString::fromLatin1(text, length) : QString();
}

const EVP_MD* DigestOf(const QString& oid)
{
    const ossl::Object object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    const EVP_MD* md = object ? EVP_get_digestbyobj(object.get()) : nullptr;
    // The error queue is cleared whether or not a digest was found, so an unknown OID leaves no
    // error behind for later OpenSSL calls.
    ERR_clear_error();
    return md;
}

QByteArray Digest(const EVP_MD* md, const QByteArray& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A null `md` or a failed digest gives an empty array.
    if (!md || !EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, &length, md,
                           nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

// IssuerSerial ::= SEQUENCE { issuer GeneralNames, serialNumber INTEGER }
bool NamesCertificate(const QByteArray& bytes, const der::Element& issuerSerial, X509* signer)
{
    // Walks the issuerSerial's content, which must be exactly a GeneralNames sequence followed by
    // an INTEGER, with nothing after.
    der::Reader reader(bytes, issuerSerial);
    der::Element names, serial;
    if (!reader.Next(names) || !names.Is(der::kSequence) || !reader.Next(serial) ||
        !serial.Is(der::kInteger) || !reader.AtEnd())
        return false;
    // Each element is cut out whole, tag and length included, so that OpenSSL's d2i functions can
    // parse it on its own.
    const QByteArray namesDer = der::Whole(bytes, names);
    const auto* p = reinterpret_cast<const unsigned char*>(namesDer.constData());
    const ossl::GeneralNames general(
        d2i_GENERAL_NAMES(nullptr, &p, static_cast<long>(namesDer.size())));
    const QByteArray serialDer = der::Whole(bytes, serial);
    p = reinterpret_cast<const unsigned char*>(serialDer.constData());
    const ossl::Integer number(d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(serialDer.size())));
    ERR_clear_error();
    // The serial must equal the signer's. After that, one directoryName among the GeneralNames
    // that matches the certificate's issuer is enough, and other name forms are skipped.
    if (!general || !number || ASN1_INTEGER_cmp(number.get(), X509_get0_serialNumber(signer)))
        return false;
    for (int i = 0; i < sk_GENERAL_NAME_num(general.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(general.get(), i);
        if (name->type == GEN_DIRNAME &&
            X509_NAME_cmp(name->d.directoryName, X509_get_issuer_name(signer)) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray Value(CMS_SignerInfo* signer, const char* oid, bool isSigned, int* count)
{
    X509_ATTRIBUTE* attribute = Find(signer, oid, isSigned);
    // `count` is written even when the attribute is absent, as 0.
    if (count)
        *count = attribute ? X509_ATTRIBUTE_count(attribute) : 0;
    // Only the first value is encoded, so a caller that needs exactly one value must check
    // `count`.
    const ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    return value ? ossl::Der(value, i2d_ASN1_TYPE) : QByteArray();
}

bool Has(CMS_SignerInfo* signer, const QString& oid, bool isSigned)
{
    return Find(signer, oid.toLatin1().constData(), isSigned) != nullptr;
}

QString AttributeName(const QString& oid)
{
    static const QList<QPair<const char*, const char*>> names = {
        {kContentType, "contentType"},
        {kMessageDigest, "messageDigest"},
        {kSigningTime, "signingTime"},
        {kSigningCertificate, "signingCertificate"},
        {kSigningCertificateV2, "signingCertificateV2"},
        {kPolicyIdentifier, "signaturePolicyIdentifier"},
        {kTimeStampToken, "signatureTimeStampToken"},
    };
    // An OID not in the list comes back as its dotted text.
    for (const auto& [id, name] : names) {
        if (oid == QLatin1String(id))
            return QLatin1String(name);
    }
    return oid;
}

QDateTime SigningTime(CMS_SignerInfo* signer)
{
    X509_ATTRIBUTE* attribute = Find(signer, kSigningTime, true);
    const ASN1_TYPE* time = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    // Only UTCTime or GeneralizedTime values are read; any other type gives an invalid QDateTime.
    if (!time || (time->type != V_ASN1_UTCTIME && time->type != V_ASN1_GENERALIZEDTIME))
        return {};
    // Both time types are ASN1_STRING in OpenSSL's union, so the utctime member serves either one.
    return ossl::ToDateTime(time->value.utctime);
}

QString CheckContent(CMS_SignerInfo* signer, const QByteArray& content, bool& changed)
{
    // `changed` is reset first and set only on a digest mismatch, so callers can tell an altered
    // file apart from a malformed signature.
    changed = false;
    QSet<QString> seen;
    // Duplicate signed attributes are refused before anything else. With two messageDigest
    // attributes, for instance, Find would see only the first.
    for (int i = 0; i < CMS_signed_get_attr_count(signer); ++i) {
        const QString oid = OidText(X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(signer, i)));
        if (seen.contains(oid))
            return QStringLiteral("o atributo assinado %1 aparece mais de uma vez")
                .arg(AttributeName(oid));
        seen.insert(oid);
    }
    int count = 0;
    X509_ATTRIBUTE* type = Find(signer, kContentType, true);
    const ASN1_TYPE* typeValue = type ? X509_ATTRIBUTE_get0_type(type, 0) : nullptr;
    if (!typeValue)
        return QStringLiteral("falta o atributo assinado contentType");
    // contentType must have exactly one value, an OBJECT IDENTIFIER equal to id-data; any other
    // content type is refused.
    if (X509_ATTRIBUTE_count(type) != 1 || typeValue->type != V_ASN1_OBJECT ||
        OBJ_obj2nid(typeValue->value.object) != NID_pkcs7_data)
        return QStringLiteral("o atributo contentType não indica dados (id-data)");
    X509_ATTRIBUTE* digest = Find(signer, kMessageDigest, true);
    count = digest ? X509_ATTRIBUTE_count(digest) : 0;
    const ASN1_TYPE* digestValue = digest ? X509_ATTRIBUTE_get0_type(digest, 0) : nullptr;
    if (!digestValue)
        return QStringLiteral("falta o atributo assinado messageDigest");
    // messageDigest likewise needs a single value, and it must be an OCTET STRING.
    if (count != 1 || digestValue->type != V_ASN1_OCTET_STRING)
        return QStringLiteral("o atributo messageDigest está malformado");
    X509_ALGOR* algorithm = nullptr;
    // The hash algorithm comes from the SignerInfo's digestAlgorithm, not from its signature
    // algorithm.
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &algorithm, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid) : nullptr;
    ERR_clear_error();
    if (!md)
        return QStringLiteral("o algoritmo de resumo da assinatura é desconhecido");
    // For example, a SHA-256 SignerInfo over a file edited after signing yields a 32-byte hash
    // that differs from the signed one, so `changed` becomes true.
    if (ossl::Bytes(digestValue->value.octet_string) != Digest(md, content)) {
        changed = true;
        return QStringLiteral("o arquivo foi alterado depois de assinado (o resumo assinado não "
                              "é o do arquivo)");
    }
    return {};
}

QString CheckSigningCertificate(const QByteArray& bytes, X509* signer, bool v2)
{
    const QString name =
        v2 ? QStringLiteral("signingCertificateV2") : QStringLiteral("signingCertificate");
    const QString malformed = QStringLiteral("o atributo %1 está malformado").arg(name);
    // The attribute value must be one SEQUENCE whose first element is the SEQUENCE OF certificate
    // identifiers. Nothing after that list is read, so further fields may follow it.
    der::Reader top(bytes, 0, bytes.size());
    der::Element outer, certs, first;
    if (!top.Next(outer) || !top.AtEnd() || !outer.Is(der::kSequence))
        return malformed;
    der::Reader reader(bytes, outer);
    if (!reader.Next(certs) || !certs.Is(der::kSequence))
        return malformed;
    der::Reader certIds(bytes, certs);
    // Only the first identifier is checked, and it must be the signer's; any later identifiers are
    // not read.
    if (!certIds.Next(first) || !first.Is(der::kSequence))
        return malformed;
    der::Reader id(bytes, first);
    // This is the fixed hash of the older form, and the V2 form's hash when its identifier carries
    // no AlgorithmIdentifier; a present one replaces it below.
    QString hashOid =
        v2 ? QStringLiteral("2.16.840.1.101.3.4.2.1") : QStringLiteral("1.3.14.3.2.26");
    der::Element element;
    if (v2 && id.NextIf(der::kSequence, element)) {
        der::Reader algorithm(bytes, element);
        der::Element oid;
        // An OID that der::Oid cannot read yields empty text, and the attribute then counts as
        // malformed.
        if (!algorithm.Next(oid) || (hashOid = der::Oid(bytes, oid)).isEmpty())
            return malformed;
    }
    // The certificate hash must be a primitive OCTET STRING.
    if (!id.Next(element) || !element.Is(der::kOctetString) || element.constructed)
        return malformed;
    const QByteArray hash = der::Content(bytes, element);
    const EVP_MD* md = DigestOf(hashOid);
    if (!md)
        return QStringLiteral("o atributo %1 usa um algoritmo de resumo desconhecido").arg(name);
    // SHA-1 is refused only in the V2 form. The older form can only use the hash set above, so it
    // is not refused here.
    if (v2 && EVP_MD_get_type(md) == NID_sha1)
        return QStringLiteral("o atributo %1 usa SHA-1, que não é permitido").arg(name);
    // The hash is taken over the signer certificate's whole DER encoding.
    if (hash != Digest(md, ossl::CertificateDer(signer)))
        return QStringLiteral("o atributo %1 não é do certificado do signatário").arg(name);
    // The issuerSerial is optional, but when present it must name the signer's certificate.
    if (id.NextIf(der::kSequence, element) && !NamesCertificate(bytes, element, signer))
        return QStringLiteral("o emissor e o número de série do atributo %1 não são os do "
                              "certificado do signatário")
            .arg(name);
    // Leftover bytes in the identifier, or a read error in any of the three readers, make the
    // attribute malformed even when every field matched.
    if (!id.AtEnd() || id.Failed() || certIds.Failed() || reader.Failed())
        return malformed;
    return {};
}

Algorithm SignatureAlgorithm(CMS_SignerInfo* signer, X509* certificate, QString& why)
{
    Algorithm result;
    X509_ALGOR* digest = nullptr;
    X509_ALGOR* signature = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digest, &signature);
    const ASN1_OBJECT* digestOid = nullptr;
    const ASN1_OBJECT* signatureOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digest);
    X509_ALGOR_get0(&signatureOid, nullptr, nullptr, signature);
    const int digestNid = OBJ_obj2nid(digestOid);
    const int signatureNid = OBJ_obj2nid(signatureOid);
    int effective = NID_undef;
    int hashNid = NID_undef;
    int keyNid = NID_undef;
    // First case: the signature OID already names a combined algorithm, such as
    // sha256WithRSAEncryption, or Ed25519, whose hash is NID_undef. Its hash must equal the
    // declared digest, so sha256WithRSAEncryption declared with SHA-384 is refused.
    if (OBJ_find_sigid_algs(signatureNid, &hashNid, &keyNid)) {
        if (hashNid != NID_undef && hashNid != digestNid) {
            why = QStringLiteral("o algoritmo da assinatura (%1) não usa o algoritmo de resumo "
                                 "declarado (%2)")
                      .arg(QLatin1String(OBJ_nid2sn(signatureNid)),
                           QLatin1String(OBJ_nid2sn(digestNid)));
            return result;
        }
        effective = signatureNid;
    } else if (!OBJ_find_sigid_by_algs(&effective, digestNid, signatureNid)) {
        effective = NID_undef;
    }
    // On either failure `result` keeps an empty OID, which is how callers tell a failure apart.
    if (effective == NID_undef) {
        why = QStringLiteral("algoritmo de assinatura desconhecido (%1 com %2)")
                  .arg(OidText(signatureOid), OidText(digestOid));
        return result;
    }
    result.oid = OidText(OBJ_nid2obj(effective));
    result.name = QLatin1String(OBJ_nid2ln(effective));
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    // For Edwards keys the length is the raw public key's bytes times 8: Ed25519's 32 bytes give
    // 256 and Ed448's 57 bytes give 456, the lengths BaselineAlgorithms requires.
    if (key && (EVP_PKEY_is_a(key, "ED25519") || EVP_PKEY_is_a(key, "ED448"))) {
        size_t length = 0;
        if (EVP_PKEY_get_raw_public_key(key, nullptr, &length))
            result.keyBits = static_cast<int>(length * 8);
    } else if (key) {
        // Other keys report OpenSSL's bit size, for example 2048 for an RSA-2048 key. With no
        // public key, keyBits stays 0.
        result.keyBits = EVP_PKEY_get_bits(key);
    }
    ERR_clear_error();
    return result;
}

QString CheckAlgorithm(const Algorithm& algorithm, const QList<PolicyFile::AlgorithmRule>& allowed,
                       const QString& policyName)
{
    const QString who = policyName.isEmpty() ? QStringLiteral("este programa")
                                             : QStringLiteral("a política ") + policyName;
    // The first rule with the same OID decides. For example, a 1024-bit RSA key against a 2048
    // rule gives "chave de 1024 bits, menor que os 2048…". When no rule matches, the algorithm is
    // not allowed.
    for (const PolicyFile::AlgorithmRule& rule : allowed) {
        if (rule.oid != algorithm.oid)
            continue;
        if (algorithm.keyBits < rule.minKeyLength)
            return QStringLiteral("chave de %1 bits, menor que os %2 que %3 exige")
                .arg(algorithm.keyBits)
                .arg(rule.minKeyLength)
                .arg(who);
        return {};
    }
    return QStringLiteral("algoritmo não permitido %1 (%2)")
        .arg(policyName.isEmpty() ? QStringLiteral("por este programa")
                                  : QStringLiteral("pela política ") + policyName,
             algorithm.name);
}

QList<PolicyFile::AlgorithmRule> BaselineAlgorithms()
{
    return {
        {QStringLiteral("1.2.840.113549.1.1.11"), 2048}, // sha256WithRSAEncryption
        {QStringLiteral("1.2.840.113549.1.1.12"), 2048}, // sha384WithRSAEncryption
        {QStringLiteral("1.2.840.113549.1.1.13"), 2048}, // sha512WithRSAEncryption
        {QStringLiteral("1.2.840.10045.4.3.2"), 256},    // ecdsa-with-SHA256
        {QStringLiteral("1.2.840.10045.4.3.3"), 256},    // ecdsa-with-SHA384
        {QStringLiteral("1.2.840.10045.4.3.4"), 256},    // ecdsa-with-SHA512
        {QStringLiteral("1.3.101.112"), 256},            // Ed25519
        {QStringLiteral("1.3.101.113"), 456},            // Ed448
    };
}

QString CheckKeyUsage(X509* certificate)
{
    // Without a keyUsage extension no restriction applies. With one, either digitalSignature or
    // nonRepudiation is enough.
    if ((X509_get_extension_flags(certificate) & EXFLAG_KUSAGE) &&
        !(X509_get_key_usage(certificate) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        return QStringLiteral("o certificado de %1 não se destina a assinaturas (o uso da chave "
                              "não inclui assinatura digital nem não repúdio)")
            .arg(ossl::CommonName(X509_get_subject_name(certificate)));
    return {};
}

} // namespace SignerAttributes
