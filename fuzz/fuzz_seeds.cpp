// Writes the fuzzers' starting corpora below the given folder:
// carregarclassejson/ and containerdocumento/ (documents), abrirarquivojson/
// (proposal files), zipextrair/ (plain archives), draft/ (drafts) and assinatura/
// (detached signatures of the signature target's content, and the policy
// files). The settings' and PKCS#11 URIs' seeds are the kept inputs in
// fuzz/regressions.
#include "FuzzSignature.h"
#include "Proposals.h"
#include "draft/Draft.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "sign/CadesSignature.h"
#include "sign/TrustAnchors.h"
#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using Model = TvxLicitacaoTecnicaProposta;

// Builds a proposal for tender 7 through FillTender, then adds the requested number of questions.
// The tricky variant puts quotes, backslashes, control characters, a non-BMP character and mixed
// line breaks into the supplier and question texts, and gives negative supplier scores.
void Fill(Model& model, int questions, bool tricky)
{
    Tender tender;
    tender.codLicitacao = 7;
    tender.modalidade = QStringLiteral("Tomada de Preços");
    FillTender(model, tender);
    if (tricky) {
        model.DocumentoFornecedor = QStringLiteral("12.345.678/0001-95");
        model.NomeFornecedor = QStringLiteral("Empresa \"Ç\" \\ \t\x01 \U0001F600\r\nLtda");
    }
    for (int i = 0; i < questions; ++i) {
        TvxLicitacaoTecnicaProposta_Questao q;
        // There are two questions per factor: i = 0 and 1 give factor 1, i = 2 gives factor 2, and
        // the question codes run 1, 2, 3.
        q.CodFator = i / 2 + 1;
        q.CodQuestao = i + 1;
        q.DescricaoFator = QStringLiteral("Experiência");
        q.DescricaoQuestao =
            tricky ? QStringLiteral("a\r\nb\nc\rd \"e\" \\f") : QStringLiteral("Atestados");
        q.PontuacaoMaxima = 10;
        q.PontuacaoFornecedor = tricky ? -3 : 5;
        model.Respostas.Add(q);
    }
}

// Returns true only when the file opens and all of the bytes go out in a single write.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds a one-entry archive at path from an in-memory buffer. The opening, adding and closing
// calls must run in that order.
bool Archive(const QString& path, const QString& name, const QByteArray& content,
             const QByteArray& password)
{
    ZipArchiver zip;
    zip.Password = password;
    zip.FileName = path;
    QBuffer stream;
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    zip.OpenArchive(ZipArchiver::ModeCreate);
    zip.AddFromStream(name, stream);
    zip.CloseArchive();
    return true;
}

// A key and a self-signed certificate, held in memory.
class KeyCredential : public Credential
{
public:
    // Makes a version 3 certificate (the field is zero-based, so 2 means version 3) with serial 7,
    // valid from one day ago for ten years. It is self-issued, with the subject copied to the
    // issuer, and signed with SHA-256 by the same key.
    explicit KeyCredential(EVP_PKEY* key) : key_(key)
    {
        X509_set_version(certificate_.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_.get()), 7);
        X509_gmtime_adj(X509_getm_notBefore(certificate_.get()), -86400L);
        X509_gmtime_adj(X509_getm_notAfter(certificate_.get()), 3650 * 86400L);
        X509_set_pubkey(certificate_.get(), key_.get());
        X509_NAME* name = X509_get_subject_name(certificate_.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Semente do Fuzz"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate_.get(), name);
        X509_sign(certificate_.get(), key_.get(), EVP_sha256());
    }
    X509* Certificate() const override { return certificate_.get(); }
    STACK_OF(X509) * Chain() const override { return nullptr; }
    EVP_PKEY* PrivateKey() const override { return key_.get(); }

private:
    // key_ is declared before certificate_, so the key is built first and destroyed after the
    // certificate.
    ossl::Key key_;
    ossl::Cert certificate_{X509_new()};
};

// Writes an RSA detached signature and a second file with an EC P-256 co-signer added to it, then
// copies each bundled .der policy file. Returns false if any step fails or the policy folder has
// no entries.
bool Signatures(const QString& folder)
{
    bool ok = true;
    KeyCredential rsa(EVP_RSA_gen(2048));
    KeyCredential ec(EVP_EC_gen("P-256"));
    SignFailure failure;
    const QByteArray one = CadesSignature::Sign(fuzzsignature::Content(), rsa, failure);
    // AddSigner starts from the first signature, so dois.p7s holds both signers over the same
    // content.
    const QByteArray two = CadesSignature::AddSigner(one, fuzzsignature::Content(), ec, failure);
    ok = !one.isEmpty() && !two.isEmpty() && Write(folder + QStringLiteral("/rsa.p7s"), one) &&
         Write(folder + QStringLiteral("/dois.p7s"), two);
    const QDir policies(BundledPki::PoliciesFolder(BundledPki::Folder()));
    for (const QString& name : policies.entryList({QStringLiteral("*.der")}, QDir::Files)) {
        QFile file(policies.filePath(name));
        ok = ok && file.open(QIODevice::ReadOnly) &&
             Write(folder + QLatin1Char('/') + name, file.readAll());
    }
    return ok && !policies.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: fuzz_seeds <pasta>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString documents = root.filePath(QStringLiteral("carregarclassejson"));
    const QString files = root.filePath(QStringLiteral("abrirarquivojson"));
    const QString contained = root.filePath(QStringLiteral("containerdocumento"));
    const QString archives = root.filePath(QStringLiteral("zipextrair"));
    const QString drafts = root.filePath(QStringLiteral("draft"));
    const QString signatures = root.filePath(QStringLiteral("assinatura"));
    // mkpath also succeeds when a folder already exists, so the seeds can be written again over an
    // earlier run.
    if (!QDir().mkpath(documents) || !QDir().mkpath(files) || !QDir().mkpath(contained) ||
        !QDir().mkpath(archives) || !QDir().mkpath(drafts) || !QDir().mkpath(signatures))
        return 1;

    Model small;
    Fill(small, 2, false);
    Model tricky;
    Fill(tricky, 3, true);
    // An empty password is taken to mean that no settings file was found; without it the encrypted
    // seeds could not be made.
    if (tricky.Zip.Password.isEmpty()) {
        std::fprintf(stderr, "ofertis.conf não encontrado ao lado do programa\n");
        return 1;
    }
    // The UTF-8 byte order mark is placed in front of some seeds so that the readers must skip it.
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray smallText = small.GetJSON().toUtf8();
    // Three document seeds: the model's own output, the tricky one with a BOM and a trailing CR
    // LF, and one with a wrongly typed number, string and array, an exponent, negative zero,
    // escapes and a lower-case respostas key.
    bool ok = Write(documents + QStringLiteral("/pequeno.json"), smallText) &&
              Write(documents + QStringLiteral("/variado.json"),
                    bom + tricky.GetJSON().toUtf8() + "\r\n") &&
              Write(documents + QStringLiteral("/valores.json"),
                    "{\"Versao\":1.5e3,\"SubVersao\":\"2\",\"NomeFornecedor\":[true,null,{}],"
                    "\"respostas\":[{\"CodFator\":-0,\"DescricaoFator\":\"\\u00e7\\/\"}]}");
    // Proposal file seeds: two saved by the model, one archive with no password whose entry
    // carries a BOM and a CR LF, and one encrypted with the model's password under an upper-case
    // entry name.
    ok = ok && small.SalvarArquivoJSON(files + QStringLiteral("/pequeno.Ofertis")) &&
         tricky.SalvarArquivoJSON(files + QStringLiteral("/variado.Ofertis")) &&
         Archive(files + QStringLiteral("/sem-senha.Ofertis"), QStringLiteral("proposta.txt"),
                 bom + smallText + "\r\n", QByteArray()) &&
         Archive(files + QStringLiteral("/maiusculas.Ofertis"), QStringLiteral("PROPOSTA.TXT"),
                 smallText, small.Zip.Password);
    ok = ok && Write(contained + QStringLiteral("/pequeno.json"), smallText) &&
         Write(contained + QStringLiteral("/variado.json"),
               bom + tricky.GetJSON().toUtf8() + "\r\n");
    // Entries beside, below and through the links the extraction target holds.
    const QByteArray text = QByteArrayLiteral("texto\n");
    // The last archive's entry climbs out of the target with '..'.
    ok = ok &&
         Archive(archives + QStringLiteral("/simples.zip"), QStringLiteral("a.txt"), text, {}) &&
         Archive(archives + QStringLiteral("/subpasta.zip"), QStringLiteral("sub/b.txt"), text,
                 {}) &&
         Archive(archives + QStringLiteral("/pelo-link.zip"), QStringLiteral("pasta/novo.txt"),
                 text, {}) &&
         Archive(archives + QStringLiteral("/sobre-o-link.zip"), QStringLiteral("arquivo"), text,
                 {}) &&
         Archive(archives + QStringLiteral("/acima.zip"), QStringLiteral("../fora/novo.txt"), text,
                 {});
    // A draft of each kind of value.
    Draft draft;
    draft.file = QStringLiteral("/home/ana/Licitações/proposta 1.Ofertis");
    draft.fileSize = 123456;
    draft.fileModifiedNs = -5;
    draft.fileSha256 = QByteArray(32, '\x2d');
    draft.written = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    draft.documentType = QStringLiteral("CPF");
    draft.document = QStringLiteral("529.982.247-2_");
    // The name mixes a line break, a percent sequence and a non-BMP character, and ends in a lone
    // high surrogate. The scores cover an absent score, negative codes and both 32-bit extremes.
    draft.name = QStringLiteral("Oficina Ávila & Filhos\nlinha 2 %41 \U0001F600") + QChar(0xD800);
    draft.scores = {{2, 1, 0}, {2, 2, std::nullopt}, {-1, -7, 2147483647}, {1, 3, -2147483647 - 1}};
    ok = ok && Write(drafts + QStringLiteral("/rascunho"), DraftFormat::Write(draft));
    // The second draft has no hash, the other document type, an empty name and no scores.
    draft.fileSha256.clear();
    draft.documentType = QStringLiteral("CNPJ");
    draft.name.clear();
    draft.scores.clear();
    ok = ok && Write(drafts + QStringLiteral("/vazio"), DraftFormat::Write(draft));
    ok = ok && Signatures(signatures);
    return ok ? 0 : 1;
}
