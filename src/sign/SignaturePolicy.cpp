/*
 * Builds and parses the DER of the SignaturePolicyIdentifier attribute and loads policy files from
 * a folder. IdentifierDer nests hand-built TLVs for the policy OID, its hash, and an SPuri
 * qualifier. Read walks the same structure with der::Reader and sets `valid` only after every part
 * has parsed and nothing follows it. LoadFolder indexes parsed policy files by their OID.
 */
#include "sign/SignaturePolicy.h"

#include "sign/Der.h"
#include "sign/SignatureFiles.h"

#include <QDir>

namespace SignaturePolicy {

namespace {

constexpr const char* kSha256Oid = "2.16.840.1.101.3.4.2.1";
constexpr const char* kSpUriOid = "1.2.840.113549.1.9.16.5.1";

} // namespace

// Returns the raw bytes of the AD-RB policy's embedded hash, decoded from its hex constant.
QByteArray Hash()
{
    return QByteArray::fromHex(kHashHex);
}

QByteArray IdentifierDer(const Signing& policy)
{
    using der::Tlv;
    // The algorithm identifier is a SEQUENCE holding only the digest OID, with no parameters.
    const QByteArray sha256 = Tlv(0x30, der::OidDer(kSha256Oid));
    // The policy hash is a SEQUENCE of the algorithm and an OCTET STRING holding the hash bytes
    // decoded from hex.
    const QByteArray hash = Tlv(0x30, sha256 + Tlv(0x04, QByteArray::fromHex(policy.hashHex)));
    // The qualifier is a SEQUENCE of the SPuri OID and the URL as an IA5String (tag 0x16). The
    // outer Tlv below wraps it once more as the one-element sequence of qualifiers.
    const QByteArray qualifier =
        Tlv(0x30, der::OidDer(kSpUriOid) + Tlv(0x16, QByteArray(policy.url)));
    return Tlv(0x30, der::OidDer(policy.oid) + hash + Tlv(0x30, qualifier));
}

Identified Read(const QByteArray& bytes)
{
    Identified result;
    der::Reader top(bytes, 0, bytes.size());
    der::Element outer;
    // The input must be exactly one element with no trailing bytes; otherwise the result comes
    // back with valid still false.
    if (!top.Next(outer) || !top.AtEnd())
        return result;
    // A NULL with empty content is signaturePolicyImplied: implied becomes true while valid stays
    // false, since no explicit identifier is present.
    if (outer.Is(der::kNull) && outer.end == outer.contentStart) {
        result.implied = true;
        return result;
    }
    if (!outer.Is(der::kSequence))
        return result;
    der::Reader reader(bytes, outer);
    der::Element oid, hash, algorithm, algorithmOid, value;
    if (!reader.Next(oid) || !reader.Next(hash) || !hash.Is(der::kSequence))
        return result;
    der::Reader hashReader(bytes, hash);
    // The hash must be a SEQUENCE of an algorithm SEQUENCE followed by a primitive OCTET STRING,
    // with nothing after them.
    if (!hashReader.Next(algorithm) || !algorithm.Is(der::kSequence) || !hashReader.Next(value) ||
        !value.Is(der::kOctetString) || value.constructed || !hashReader.AtEnd())
        return result;
    der::Reader algorithmReader(bytes, algorithm);
    if (!algorithmReader.Next(algorithmOid))
        return result;
    // These fields are filled before the qualifiers are parsed, so a later early return leaves
    // them set even though valid stays false.
    result.oid = der::Oid(bytes, oid);
    result.hashAlgorithmOid = der::Oid(bytes, algorithmOid);
    result.hash = der::Content(bytes, value);
    der::Element qualifiers;
    // The qualifiers are optional. Only an SPuri qualifier's URI is read and any other qualifier
    // is stepped over; if several SPuri qualifiers appear, the last one's URL is kept.
    if (reader.NextIf(der::kSequence, qualifiers)) {
        der::Reader each(bytes, qualifiers);
        der::Element qualifier;
        while (each.Next(qualifier)) {
            der::Reader inside(bytes, qualifier);
            der::Element id, uri;
            if (!qualifier.Is(der::kSequence) || !inside.Next(id))
                return result;
            if (der::Oid(bytes, id) == QLatin1String(kSpUriOid)) {
                if (!inside.Next(uri) || !uri.Is(der::kIa5String))
                    return result;
                result.url = QString::fromLatin1(der::Content(bytes, uri));
            }
        }
        if (each.Failed())
            return result;
    }
    // reader.AtEnd rejects any element after the qualifiers, and Failed catches a malformed
    // encoding met while reading.
    result.valid = !result.oid.isEmpty() && !result.hashAlgorithmOid.isEmpty() && reader.AtEnd() &&
                   !reader.Failed();
    return result;
}

QByteArray EmbeddedHash(const QByteArray& policyDer)
{
    return PolicyFile::ComputedHash(policyDer);
}

QMap<QString, PolicyFile::Rules> LoadFolder(const QString& folder)
{
    QMap<QString, PolicyFile::Rules> policies;
    // An empty folder setting means that no policies are loaded, so no directory is listed.
    if (folder.isEmpty())
        return policies;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.der")}, QDir::Files | QDir::Readable, QDir::Name)) {
        QByteArray bytes;
        PolicyFile::Rules rules;
        if (SignatureFiles::Read(dir.filePath(name), bytes) && PolicyFile::Parse(bytes, rules))
            policies.insert(rules.oid, rules);
    }
    return policies;
}

} // namespace SignaturePolicy
