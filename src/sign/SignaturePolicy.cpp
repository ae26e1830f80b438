#include "sign/SignaturePolicy.h"

#include "sign/OpenSsl.h"

#include <openssl/asn1.h>

namespace SignaturePolicy {

namespace {

QByteArray Tlv(unsigned char tag, const QByteArray& content)
{
    QByteArray out(1, static_cast<char>(tag));
    const qsizetype length = content.size();
    if (length < 0x80) {
        out += static_cast<char>(length);
    } else {
        QByteArray digits;
        for (qsizetype rest = length; rest > 0; rest >>= 8)
            digits.prepend(static_cast<char>(rest & 0xff));
        out += static_cast<char>(0x80 | digits.size());
        out += digits;
    }
    return out + content;
}

QByteArray OidDer(const char* oid)
{
    const ossl::Object object(OBJ_txt2obj(oid, 1));
    return ossl::Der(object.get(), i2d_ASN1_OBJECT);
}

// One element of DER at `bytes[at]`: its tag, the start and end of its
// content. False when it does not fit.
struct Element
{
    int tag = 0;
    bool constructed = false;
    qsizetype start = 0;
    qsizetype contentStart = 0;
    qsizetype end = 0;
};

bool ReadElement(const QByteArray& bytes, qsizetype at, qsizetype limit, Element& element)
{
    if (at >= limit)
        return false;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    const unsigned char* p = begin;
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    const int result = ASN1_get_object(&p, &length, &tag, &tagClass, limit - at);
    if (result & 0x80 || result == 0x21) // an error, or an indefinite length
        return false;
    element.tag = tag | (tagClass << 8);
    element.constructed = result & V_ASN1_CONSTRUCTED;
    element.start = at;
    element.contentStart = at + (p - begin);
    element.end = element.contentStart + length;
    return element.end <= limit;
}

} // namespace

QByteArray Hash()
{
    return QByteArray::fromHex(kHashHex);
}

QByteArray IdentifierDer()
{
    const QByteArray sha256 = Tlv(0x30, OidDer("2.16.840.1.101.3.4.2.1"));
    const QByteArray hash = Tlv(0x30, sha256 + Tlv(0x04, Hash()));
    const QByteArray qualifier =
        Tlv(0x30, OidDer("1.2.840.113549.1.9.16.5.1") + Tlv(0x16, QByteArray(kUrl)));
    return Tlv(0x30, OidDer(kOid) + hash + Tlv(0x30, qualifier));
}

Identified Read(const QByteArray& der)
{
    Identified result;
    Element outer, oid, hash, algorithm, value;
    if (!ReadElement(der, 0, der.size(), outer) || outer.tag != V_ASN1_SEQUENCE ||
        !ReadElement(der, outer.contentStart, outer.end, oid) || oid.tag != V_ASN1_OBJECT ||
        !ReadElement(der, oid.end, outer.end, hash) || hash.tag != V_ASN1_SEQUENCE ||
        !ReadElement(der, hash.contentStart, hash.end, algorithm) ||
        !ReadElement(der, algorithm.end, hash.end, value) || value.tag != V_ASN1_OCTET_STRING)
        return result;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData()) + oid.start;
    const ossl::Object object(d2i_ASN1_OBJECT(nullptr, &p, oid.end - oid.start));
    if (!object)
        return result;
    char text[80];
    OBJ_obj2txt(text, sizeof text, object.get(), 1);
    result.oid = QString::fromLatin1(text);
    result.hash = der.mid(value.contentStart, value.end - value.contentStart);
    result.valid = true;
    return result;
}

QByteArray EmbeddedHash(const QByteArray& policyDer)
{
    Element outer, hashAlgorithm, info;
    if (!ReadElement(policyDer, 0, policyDer.size(), outer) || outer.tag != V_ASN1_SEQUENCE ||
        !ReadElement(policyDer, outer.contentStart, outer.end, hashAlgorithm) ||
        hashAlgorithm.tag != V_ASN1_SEQUENCE ||
        !ReadElement(policyDer, hashAlgorithm.end, outer.end, info) || info.tag != V_ASN1_SEQUENCE)
        return {};
    return ossl::Sha256(policyDer.mid(hashAlgorithm.start, info.end - hashAlgorithm.start));
}

} // namespace SignaturePolicy
