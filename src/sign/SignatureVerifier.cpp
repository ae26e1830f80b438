#include "sign/SignatureVerifier.h"

#include "sign/CadesSignature.h"
#include "sign/OpenSsl.h"
#include "sign/SignatureFiles.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/pem.h>

namespace {

QString LocalTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Adds every certificate of a PEM or DER file to the store; how many.
int AddRoots(X509_STORE* store, const QString& path)
{
    QByteArray bytes;
    if (!SignatureFiles::Read(path, bytes))
        return 0;
    int added = 0;
    const ossl::Bio pem = ossl::ReadBio(bytes);
    while (X509* certificate = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    if (added == 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const ossl::Cert der(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
        if (der)
            added += X509_STORE_add_cert(store, der.get());
    }
    ERR_clear_error();
    return added;
}

ossl::Store MakeStore(const TrustedRoots& roots)
{
    ossl::Store store(X509_STORE_new());
    if (roots.systemStore)
        X509_STORE_set_default_paths(store.get());
    if (!roots.folder.isEmpty()) {
        const QDir folder(roots.folder);
        for (const QString& name : folder.entryList(QDir::Files | QDir::Readable, QDir::Name))
            AddRoots(store.get(), folder.filePath(name));
    }
    if (!roots.caFile.isEmpty())
        AddRoots(store.get(), roots.caFile);
    ERR_clear_error();
    return store;
}

void CheckChain(X509* signer, STACK_OF(X509) * certificates, const TrustedRoots& roots,
                SignatureCheck& check)
{
    const ossl::Store store = MakeStore(roots);
    const ossl::StoreContext context(X509_STORE_CTX_new());
    if (!context || !X509_STORE_CTX_init(context.get(), store.get(), signer, certificates)) {
        check.chain = SignatureCheck::Chain::Invalid;
        return;
    }
    if (X509_verify_cert(context.get()) == 1) {
        check.chain = SignatureCheck::Chain::Trusted;
    } else {
        const int error = X509_STORE_CTX_get_error(context.get());
        switch (error) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            check.chain = SignatureCheck::Chain::NoRoot;
            break;
        default:
            check.chain = SignatureCheck::Chain::Invalid;
            break;
        }
        check.chainDetail = QString::fromLatin1(X509_verify_cert_error_string(error));
    }
    ERR_clear_error();
}

// The value of a signed attribute given as a whole DER element.
QByteArray AttributeDer(CMS_SignerInfo* signer, const char* oid)
{
    const ossl::Object object(OBJ_txt2obj(oid, 1));
    const int index = CMS_signed_get_attr_by_OBJ(signer, object.get(), -1);
    if (index < 0)
        return {};
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, index), 0);
    return value ? ossl::Der(value, i2d_ASN1_TYPE) : QByteArray();
}

// Whether the signed messageDigest is the digest of `content`.
bool CoversContent(CMS_SignerInfo* signer, const QByteArray& content)
{
    X509_ALGOR* algorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &algorithm, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid) : nullptr;
    const auto* signedDigest = static_cast<const ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
        signer, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || !signedDigest ||
        !EVP_Digest(content.constData(), static_cast<size_t>(content.size()), digest, &length, md,
                    nullptr))
        return false;
    return ossl::Bytes(signedDigest) ==
           QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

} // namespace

TrustedRoots TrustedRoots::From(const SignSettings& settings)
{
    TrustedRoots roots;
    roots.folder = settings.rootsFolder;
    return roots;
}

bool SignatureCheck::PolicyIsAdRb() const
{
    return policy.valid && policy.oid == QLatin1String(SignaturePolicy::kOid) &&
           policy.hash == SignaturePolicy::Hash();
}

QString SignatureCheck::Line() const
{
    QString who = signer.holderName;
    if (!signer.DocumentText().isEmpty())
        who += QStringLiteral(" (") + signer.DocumentText() + QLatin1Char(')');
    QString line =
        QStringLiteral("Assinado digitalmente por %1 em %2")
            .arg(who, signingTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (PolicyIsAdRb())
        line += QStringLiteral(", política ") + QLatin1String(SignaturePolicy::kName);
    return line;
}

QString SignatureCheck::Report() const
{
    QString text;
    if (failure.cause == SignError::SignatureUnreadable ||
        failure.cause == SignError::NotASignature || failure.cause == SignError::FileUnreadable)
        return failure.Message() + QLatin1Char('\n');
    text += QStringLiteral("Signatário: %1\n").arg(signer.holderName);
    if (!signer.names.cpf.isEmpty() || !signer.names.cnpj.isEmpty())
        text += QStringLiteral("CPF/CNPJ: %1\n").arg(signer.DocumentText());
    if (!signer.names.responsibleCpf.isEmpty())
        text += QStringLiteral("Responsável: CPF %1\n").arg(signer.names.responsibleCpf);
    text += QStringLiteral("Emissor: %1\n").arg(signer.issuerName);
    text +=
        QStringLiteral("Data da assinatura: %1\n")
            .arg(signingTime.isValid() ? LocalTime(signingTime) : QStringLiteral("não informada"));
    if (PolicyIsAdRb())
        text += QStringLiteral("Política: %1 (%2)\n")
                    .arg(QLatin1String(SignaturePolicy::kName), policy.oid);
    else
        text += QStringLiteral("Política: %1\n")
                    .arg(policy.valid ? policy.oid + QStringLiteral(" (não é a AD-RB v2.4)")
                                      : QStringLiteral("nenhuma"));
    text += Covers() ? QStringLiteral("Arquivo: a assinatura cobre o arquivo\n")
                     : QStringLiteral("Arquivo: %1\n").arg(failure.Message());
    switch (chain) {
    case Chain::Unchecked:
        break;
    case Chain::Trusted:
        text += QStringLiteral("Cadeia: confiável\n");
        break;
    case Chain::NoRoot:
        text += QStringLiteral("Cadeia: cadeia não verificada (nenhuma raiz confiável "
                               "encontrada; use --ca-file)\n");
        break;
    case Chain::Invalid:
        text += QStringLiteral("Cadeia: inválida (%1)\n").arg(chainDetail);
        break;
    }
    return text;
}

namespace SignatureVerifier {

SignatureCheck Check(const QByteArray& content, const QByteArray& signature,
                     const TrustedRoots& roots)
{
    ossl::LoadProviders();
    SignatureCheck check;
    const ossl::Bio in = ossl::ReadBio(signature);
    const ossl::Cms cms(d2i_CMS_bio(in.get(), nullptr));
    STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        !CMS_is_detached(cms.get()) || sk_CMS_SignerInfo_num(signers) != 1 ||
        CMS_set1_signers_certs(cms.get(), nullptr, 0) <= 0) {
        ERR_clear_error();
        check.failure = {SignError::NotASignature, {}};
        return check;
    }
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
    X509* certificate = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, &certificate, nullptr, nullptr);
    check.signer = CertificateInfo::Of(certificate);
    check.policy = SignaturePolicy::Read(AttributeDer(signer, SignaturePolicy::kAttributeOid));
    const int timeIndex = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
    if (timeIndex >= 0) {
        const ASN1_TYPE* time = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, timeIndex), 0);
        if (time && (time->type == V_ASN1_UTCTIME || time->type == V_ASN1_GENERALIZEDTIME))
            check.signingTime = ossl::ToDateTime(time->value.utctime);
    }

    // The signature over the signed attributes, then the file's digest.
    if (CMS_SignerInfo_verify(signer) <= 0) {
        check.failure = {SignError::BadSignature, {}};
    } else {
        if (!CoversContent(signer, content))
            check.failure = {SignError::ContentChanged, {}};
    }
    ERR_clear_error();
    if (check.failure)
        return check;

    const ossl::Certs certificates(CMS_get1_certs(cms.get()));
    CheckChain(certificate, certificates.get(), roots, check);
    return check;
}

SignatureCheck CheckFile(const QString& file, const QString& signatureFile,
                         const TrustedRoots& roots)
{
    QByteArray content, signature;
    QString why;
    SignatureCheck check;
    if (!SignatureFiles::Read(file, content, &why))
        check.failure = {SignError::FileUnreadable, why};
    else if (!SignatureFiles::Read(signatureFile, signature, &why))
        check.failure = {SignError::SignatureUnreadable, why};
    else
        check = Check(content, signature, roots);
    return check;
}

RecordLine ForRecord(const QByteArray& content, const QString& file, const TrustedRoots& roots)
{
    const QString signature = CadesSignature::PathFor(file);
    if (!QFileInfo::exists(signature))
        return {};
    QByteArray bytes;
    QString why;
    SignatureCheck check;
    if (!SignatureFiles::Read(signature, bytes, &why))
        check.failure = {SignError::SignatureUnreadable, why};
    else
        check = Check(content, bytes, roots);
    if (check.Covers()) {
        QString text = check.Line();
        if (!check.Trusted())
            text += QStringLiteral(" (cadeia não verificada)");
        return {text, true};
    }
    if (check.failure.cause == SignError::ContentChanged)
        return {QStringLiteral("A assinatura digital de %1 não corresponde a este arquivo: ele "
                               "foi alterado depois de assinado.")
                    .arg(check.signer.holderName),
                false};
    return {QStringLiteral("Assinatura digital inválida: ") + check.failure.Message(), false};
}

} // namespace SignatureVerifier
