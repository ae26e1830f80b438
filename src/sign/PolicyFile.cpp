/*
 * Reads a DER signature policy into Rules and checks its hash. ReadLayout finds the outer
 * SEQUENCE, the hash-algorithm SEQUENCE and the info SEQUENCE, and resolves the digest. ReadInfo
 * walks the info, handing nested parts to ReadCommonRules and ReadSignerRules. Any missing or
 * mistagged part throws Failure through Fail, and Parse alone catches it, turning it into a reason
 * and an emptied Rules. The hash covers the bytes from the start of the algorithm element to the
 * end of the info element, headers included.
 */
#include "sign/PolicyFile.h"

#include "sign/Der.h"
#include "sign/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace PolicyFile {

namespace {

using der::ContextTag;
using der::Element;
using der::Reader;

// The parts of a policy file, each a reason when missing.
struct Failure
{
    QString why;
};

// Throwing lets deeply nested readers stop without passing errors back up. Only Parse reaches the
// throwing readers; ComputedHash goes no further than ReadLayout, which returns false instead.
[[noreturn]] void Fail(const char* part)
{
    throw Failure{
        QStringLiteral("o arquivo da política não é válido (%1).").arg(QLatin1String(part))};
}

// Reads exactly the next element, and a different tag fails rather than being skipped, so optional
// elements ahead of it must be consumed first with NextIf.
Element Expect(Reader& reader, int tag, const char* part)
{
    Element element;
    if (!reader.Next(element) || !element.Is(tag))
        Fail(part);
    return element;
}

QString ExpectOid(const QByteArray& bytes, Reader& reader, const char* part)
{
    // An OID that der::Oid cannot decode comes back empty and counts as a missing part.
    const QString oid = der::Oid(bytes, Expect(reader, der::kOid, part));
    if (oid.isEmpty())
        Fail(part);
    return oid;
}

// Every member must be an OID; an empty sequence gives an empty list.
QStringList Oids(const QByteArray& bytes, const Element& sequence, const char* part)
{
    QStringList oids;
    Reader reader(bytes, sequence);
    while (!reader.AtEnd())
        oids << ExpectOid(bytes, reader, part);
    return oids;
}

// A certificate kept as DER, once OpenSSL has read it whole.
QByteArray CertificateDer(const QByteArray& bytes, const Element& element, const char* part)
{
    // d2i_X509 advances p, so comparing p with the end rejects an element carrying bytes the
    // certificate does not use. The error queue is cleared so a failed read leaves no OpenSSL
    // errors behind.
    const QByteArray whole = der::Whole(bytes, element);
    const auto* p = reinterpret_cast<const unsigned char*>(whole.constData());
    const ossl::Cert certificate(d2i_X509(nullptr, &p, static_cast<long>(whole.size())));
    ERR_clear_error();
    if (!certificate ||
        p != reinterpret_cast<const unsigned char*>(whole.constData()) + whole.size())
        Fail(part);
    return whole;
}

// CertificateTrustTrees: SEQUENCE OF CertificateTrustPoint, whose first
// member is the certificate.
QList<QByteArray> TrustPoints(const QByteArray& bytes, const Element& trees)
{
    QList<QByteArray> points;
    Reader reader(bytes, trees);
    while (!reader.AtEnd()) {
        // Each point must be a SEQUENCE opening with the certificate's SEQUENCE; the members after
        // the certificate are not read.
        const Element point = Expect(reader, der::kSequence, "ponto de confiança");
        Reader inside(bytes, point);
        points << CertificateDer(bytes, Expect(inside, der::kSequence, "certificado"),
                                 "certificado do ponto de confiança");
        if (inside.Failed())
            Fail("ponto de confiança");
    }
    return points;
}

RevocationCheck Revocation(const QByteArray& bytes, const Element& revReq)
{
    Reader reader(bytes, revReq);
    int value = 0;
    // Values 0 to 5 map one to one onto RevocationCheck: 1 becomes Ocsp, while 6 or a negative
    // value fails.
    if (!der::SmallInteger(bytes, Expect(reader, der::kEnumerated, "exigência de revogação"),
                           value) ||
        value < 0 || value > 5)
        Fail("exigência de revogação");
    return static_cast<RevocationCheck>(value);
}

void ReadSignerRules(const QByteArray& bytes, const Element& rules, Rules& out)
{
    Reader reader(bytes, rules);
    Element element;
    // Optional, and skipped without its value being read.
    reader.NextIf(der::kBoolean, element); // externalSignedData
    // The signed and unsigned attribute lists are both required, in this order.
    out.mandatedSignedAttributes =
        Oids(bytes, Expect(reader, der::kSequence, "atributos assinados"), "atributo assinado");
    out.mandatedUnsignedAttributes = Oids(
        bytes, Expect(reader, der::kSequence, "atributos não assinados"), "atributo não assinado");
    // mandatedCertificateRef is skipped. When [1] is absent, mandatedCertificateInfo keeps the 0
    // that Parse's reset left.
    reader.NextIf(ContextTag(0), element); // mandatedCertificateRef
    if (reader.NextIf(ContextTag(1), element)) {
        Reader info(bytes, element);
        if (!der::SmallInteger(bytes, Expect(info, der::kEnumerated, "certificados exigidos"),
                               out.mandatedCertificateInfo))
            Fail("certificados exigidos");
    }
    if (reader.Failed())
        Fail("regras do signatário");
}

void ReadCommonRules(const QByteArray& bytes, const Element& common, Rules& out)
{
    Reader reader(bytes, common);
    Element element;
    // Each [n] here is an explicit tag, so a Reader over the tag is needed to reach the SEQUENCE
    // inside. Absent parts leave their fields at the defaults.
    if (reader.NextIf(ContextTag(0), element)) {
        Reader explicitTag(bytes, element);
        Reader both(bytes, Expect(explicitTag, der::kSequence, "regras"));
        ReadSignerRules(bytes, Expect(both, der::kSequence, "regras do signatário"), out);
        const Element verifier = Expect(both, der::kSequence, "regras do verificador");
        Reader verifierRules(bytes, verifier);
        // The verifier's mandated unsigned attributes join the signer's.
        for (const QString& oid :
             Oids(bytes, Expect(verifierRules, der::kSequence, "atributos do verificador"),
                  "atributo do verificador")) {
            // Order is kept and duplicates are skipped: signer {A, B} and verifier {B, C} give {A,
            // B, C}.
            if (!out.mandatedUnsignedAttributes.contains(oid))
                out.mandatedUnsignedAttributes << oid;
        }
    }
    if (reader.NextIf(ContextTag(1), element)) {
        Reader explicitTag(bytes, element);
        Reader condition(bytes, Expect(explicitTag, der::kSequence, "condição de confiança"));
        out.trustPoints =
            TrustPoints(bytes, Expect(condition, der::kSequence, "pontos de confiança"));
        // Revocation needs the end-certificate SEQUENCE first, then the CA one inside [0]; both
        // are required once [1] is present.
        Reader revocation(bytes, Expect(condition, der::kSequence, "exigência de revogação"));
        out.endCertificateRevocation =
            Revocation(bytes, Expect(revocation, der::kSequence, "revogação do signatário"));
        Reader caTag(bytes, Expect(revocation, ContextTag(0), "revogação das ACs"));
        out.caCertificateRevocation =
            Revocation(bytes, Expect(caTag, der::kSequence, "revogação das ACs"));
    }
    if (reader.NextIf(ContextTag(2), element)) {
        Reader explicitTag(bytes, element);
        Reader condition(bytes, Expect(explicitTag, der::kSequence, "carimbo do tempo"));
        Element trees;
        // Only the [0] trust trees of the time-stamp condition are read; its other members are
        // ignored.
        if (condition.NextIf(ContextTag(0), trees)) {
            Reader inside(bytes, trees);
            out.timeStampTrustPoints =
                TrustPoints(bytes, Expect(inside, der::kSequence, "pontos de confiança da ACT"));
        }
    }
    reader.NextIf(ContextTag(3), element); // attributeTrustCondition
    // Only the signer's constraints, [0], are read. Each entry is an OID with an optional INTEGER
    // key length; with no length, minKeyLength stays 0 (any).
    if (reader.NextIf(ContextTag(4), element)) {
        Reader explicitTag(bytes, element);
        Reader set(bytes, Expect(explicitTag, der::kSequence, "algoritmos"));
        Element signer;
        if (set.NextIf(ContextTag(0), signer)) {
            Reader explicitSigner(bytes, signer);
            Reader constraints(bytes, Expect(explicitSigner, der::kSequence, "algoritmos"));
            while (!constraints.AtEnd()) {
                Reader algAndLength(bytes, Expect(constraints, der::kSequence, "algoritmo"));
                AlgorithmRule rule;
                rule.oid = ExpectOid(bytes, algAndLength, "algoritmo");
                Element length;
                if (algAndLength.NextIf(der::kInteger, length) &&
                    !der::SmallInteger(bytes, length, rule.minKeyLength))
                    Fail("tamanho de chave");
                out.signerAlgorithms << rule;
            }
        }
    }
    if (reader.Failed())
        Fail("regras comuns");
}

void ReadInfo(const QByteArray& bytes, const Element& info, Rules& out)
{
    Reader reader(bytes, info);
    // Order is fixed: identifier, date of issue, issuer (checked for its tag only), field of
    // application (any element), then the validation policy.
    out.oid = ExpectOid(bytes, reader, "identificador");
    out.dateOfIssue = der::Time(bytes, Expect(reader, der::kGeneralizedTime, "data de emissão"));
    Expect(reader, der::kSequence, "emissor");
    Element field;
    if (!reader.Next(field)) // fieldOfApplication: a DirectoryString
        Fail("campo de aplicação");
    Reader validation(bytes, Expect(reader, der::kSequence, "política de validação"));
    Reader period(bytes, Expect(validation, der::kSequence, "período de assinatura"));
    out.signingNotBefore =
        der::Time(bytes, Expect(period, der::kGeneralizedTime, "início do período"));
    Element notAfter;
    // notAfter is optional: when absent, the date stays invalid, meaning open-ended; when present
    // but unreadable, it fails.
    if (period.NextIf(der::kGeneralizedTime, notAfter)) {
        out.signingNotAfter = der::Time(bytes, notAfter);
        if (!out.signingNotAfter.isValid())
            Fail("fim do período");
    }
    // Anything after notAfter inside the period fails.
    if (!out.signingNotBefore.isValid() || !out.dateOfIssue.isValid() || !period.AtEnd())
        Fail("período de assinatura");
    // Elements after the common rules in the validation policy are left unread.
    ReadCommonRules(bytes, Expect(validation, der::kSequence, "regras comuns"), out);
    if (reader.Failed() || validation.Failed())
        Fail("informações da política");
}

// The digest a policy file names (signPolicyHashAlg), and where its hashed
// part ends; null when `der` is not a policy file.
struct Layout
{
    const EVP_MD* digest = nullptr;
    Element algorithm;
    Element info;
    Element outer;
    QString algorithmOid;
};

// Never throws. OBJ_txt2obj is called with no_name set, so only a dotted OID is accepted; a digest
// that OpenSSL does not know gives false, which Parse reports as a structure failure.
bool ReadLayout(const QByteArray& bytes, Layout& layout)
{
    Reader top(bytes, 0, bytes.size());
    if (!top.Next(layout.outer) || !layout.outer.Is(der::kSequence))
        return false;
    Reader reader(bytes, layout.outer);
    if (!reader.Next(layout.algorithm) || !layout.algorithm.Is(der::kSequence) ||
        !reader.Next(layout.info) || !layout.info.Is(der::kSequence))
        return false;
    Reader algorithm(bytes, layout.algorithm);
    Element oid;
    if (!algorithm.Next(oid))
        return false;
    layout.algorithmOid = der::Oid(bytes, oid);
    const ossl::Object object(OBJ_txt2obj(layout.algorithmOid.toLatin1().constData(), 1));
    layout.digest = object ? EVP_get_digestbyobj(object.get()) : nullptr;
    ERR_clear_error();
    return layout.digest != nullptr;
}

// Returns empty when hashing fails, and an empty result never equals a stored hash, which is DER
// content.
QByteArray Digest(const EVP_MD* digest, const QByteArray& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), out, &length, digest,
                    nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

} // namespace

QString NameOf(const QString& oid)
{
    // For example, "2.16.76.1.7.1.3.2.1" splits into {"3", "2", "1"}, gives kind 3 and returns
    // "AD-RV v2.1". A kind of 6, or any count of arcs other than 3, returns the OID unchanged. The
    // version arcs are copied without checks.
    static const QString prefix = QStringLiteral("2.16.76.1.7.1.");
    if (!oid.startsWith(prefix))
        return oid;
    const QStringList arcs = oid.mid(prefix.size()).split(QLatin1Char('.'));
    static const char* const kinds[] = {"AD-RB", "AD-RT", "AD-RV", "AD-RC", "AD-RA"};
    bool ok = false;
    const int kind = arcs.value(0).toInt(&ok);
    if (arcs.size() != 3 || !ok || kind < 1 || kind > 5)
        return oid;
    return QStringLiteral("%1 v%2.%3").arg(QLatin1String(kinds[kind - 1]), arcs[1], arcs[2]);
}

QString Rules::Name() const
{
    return NameOf(oid);
}

// Both ends are inclusive, and an invalid time is never in the period.
bool Rules::InSigningPeriod(const QDateTime& time) const
{
    return time.isValid() && time >= signingNotBefore &&
           (!signingNotAfter.isValid() || time <= signingNotAfter);
}

// Needs only the layout: the info is not checked, and bytes after it are not rejected, unlike in
// Parse.
QByteArray ComputedHash(const QByteArray& der)
{
    Layout layout;
    if (!ReadLayout(der, layout))
        return {};
    return Digest(layout.digest,
                  der.mid(layout.algorithm.start, layout.info.end - layout.algorithm.start));
}

bool Parse(const QByteArray& der, Rules& rules, QString* why)
{
    // Reset first, and again on failure, so fields from an earlier call never survive into this
    // result.
    rules = {};
    try {
        Layout layout;
        if (!ReadLayout(der, layout))
            Fail("estrutura");
        // The outer SEQUENCE must end exactly at the end of the input.
        if (layout.outer.end != der.size())
            Fail("bytes depois do fim");
        rules.hashAlgorithmOid = layout.algorithmOid;
        ReadInfo(der, layout.info, rules);
        const QByteArray computed =
            Digest(layout.digest,
                   der.mid(layout.algorithm.start, layout.info.end - layout.algorithm.start));
        Reader rest(der, layout.info.end, layout.outer.end);
        Element hash;
        // The stored hash is optional here: when it is absent, the computed one stands in for it.
        // When it is present, it must equal the computed one byte for byte.
        if (rest.NextIf(der::kOctetString, hash)) {
            rules.hash = der::Content(der, hash);
            if (rules.hash != computed)
                throw Failure{QStringLiteral("o hash do arquivo da política não confere com o seu "
                                             "conteúdo.")};
        } else {
            rules.hash = computed;
        }
        // Only the optional hash may follow the info.
        if (!rest.AtEnd())
            Fail("estrutura");
    } catch (const Failure& failure) {
        if (why)
            *why = failure.why;
        rules = {};
        return false;
    }
    return true;
}

} // namespace PolicyFile
