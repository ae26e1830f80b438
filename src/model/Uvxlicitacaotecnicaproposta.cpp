#include "model/Uvxlicitacaotecnicaproposta.h"

#include "json/JsonWriter.h"
#include "model/ProposalSettings.h"
#include "model/ProposalStorage.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"
#include "zip/ZipError.h"

#include <QBuffer>
#include <QLocale>

#include <limits>
#include <unordered_map>

namespace {

const QString EntryName = QStringLiteral("proposta.txt");

// The number format "000": at least three digits, the sign in front.
QString ThreeDigits(int value)
{
    const qint64 magnitude = value < 0 ? -static_cast<qint64>(value) : value;
    const QString digits = QStringLiteral("%1").arg(magnitude, 3, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// The entry's bytes: the BOM, then GetJSON's text in UTF-8 with every line
// break (CR LF, a lone CR, a lone LF) written as CR LF, the last line
// included; written in one pass, room made at once for the longest it can be.
QByteArray EntryBytes(const TvxLicitacaoTecnicaProposta& p)
{
    using Breaks = JsonUtf8Writer::Breaks;
    const auto longest = &JsonUtf8Writer::MaxStringBytes;
    qsizetype expected = 400 + longest(p.DescricaoEntidade.size()) +
                         longest(p.DescricaoTipoLicitacao.size()) +
                         longest(p.DocumentoFornecedor.size()) + longest(p.NomeFornecedor.size());
    for (int i = 0; i < p.Respostas.Count(); ++i) {
        const auto& q = p.Respostas.Items(i);
        expected += 160 + longest(q.DescricaoFator.size()) + longest(q.DescricaoQuestao.size());
    }

    JsonUtf8Writer w(expected);
    w.Raw("\xEF\xBB\xBF{\"Versao\":");
    w.Int(p.Versao);
    w.Raw(",\"SubVersao\":");
    w.Int(p.SubVersao);
    w.Raw(",\"CodEntidade\":");
    w.Int(p.CodEntidade);
    w.Raw(",\"Exercicio\":");
    w.Int(p.Exercicio);
    w.Raw(",\"CodLicitacao\":");
    w.Int(p.CodLicitacao);
    w.Raw(",\"CodTipoLicitacao\":");
    w.Int(p.CodTipoLicitacao);
    w.Raw(",\"DescricaoEntidade\":");
    w.String(p.DescricaoEntidade, Breaks::CrLf);
    w.Raw(",\"DescricaoTipoLicitacao\":");
    w.String(p.DescricaoTipoLicitacao, Breaks::CrLf);
    w.Raw(",\"DocumentoFornecedor\":");
    w.String(p.DocumentoFornecedor, Breaks::CrLf);
    w.Raw(",\"NomeFornecedor\":");
    w.String(p.NomeFornecedor, Breaks::CrLf);
    w.Raw(",\"respostas\":[");
    for (int i = 0; i < p.Respostas.Count(); ++i) {
        const auto& q = p.Respostas.Items(i);
        w.Raw(i == 0 ? std::string_view("{\"CodFator\":") : std::string_view(",{\"CodFator\":"));
        w.Int(q.CodFator);
        w.Raw(",\"CodQuestao\":");
        w.Int(q.CodQuestao);
        // RetirarEnter's escapes, a lone CR left as a line break.
        w.Raw(",\"DescricaoFator\":");
        w.String(q.DescricaoFator, Breaks::Escaped);
        w.Raw(",\"DescricaoQuestao\":");
        w.String(q.DescricaoQuestao, Breaks::Escaped);
        w.Raw(",\"PontuacaoMaxima\":");
        w.Int(q.PontuacaoMaxima);
        w.Raw(",\"PontuacaoFornecedor\":");
        w.Int(q.PontuacaoFornecedor);
        w.Raw("}");
    }
    w.Raw("]}\r\n");
    return w.Take();
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString NotAProposal(const QString& path)
{
    return QStringLiteral("O arquivo %1 não é um arquivo de proposta do Ofertis.")
        .arg(Quoted(path));
}

QString Damaged(const QString& path)
{
    return QStringLiteral("O arquivo %1 está danificado ou incompleto.").arg(Quoted(path));
}

QString WrongPassword(const QString& path)
{
    return QStringLiteral("A senha configurada não abre o arquivo %1: ele foi gravado com outra "
                          "senha.")
        .arg(Quoted(path));
}

// Why the entry of the proposal file at `path` could not be read.
QString EntryFailure(const QString& path, const EZipError& error)
{
    switch (error.Cause()) {
    case ZipFailure::WrongPassword:
        return WrongPassword(path);
    case ZipFailure::Missing:
        return NotAProposal(path);
    default:
        return Damaged(path);
    }
}

QString TooLarge(const QString& path, const QString& why)
{
    return QStringLiteral("O arquivo %1 é grande demais para o Ofertis: %2.")
        .arg(Quoted(path), why);
}

QString TooManyQuestions()
{
    return QStringLiteral("a proposta passa de %1 questões")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                 .toString(TvxLicitacaoTecnicaProposta::MaxQuestoes));
}

// A ZIP archive starts with a local header, or is the end record alone.
bool LooksLikeArchive(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

} // namespace

TvxLicitacaoTecnicaProposta::TvxLicitacaoTecnicaProposta()
{
    Zip.Password = ProposalSettings::Password();
    if (Zip.Password.isEmpty())
        PasswordError = ProposalSettings::ErrorString();
}

void TvxLicitacaoTecnicaProposta::RequirePassword() const
{
    if (!Zip.Password.isEmpty())
        return;
    throw Exception(PasswordError.isEmpty()
                        ? QStringLiteral("A senha dos arquivos de proposta não está configurada.")
                        : PasswordError);
}

TvxLicitacaoTecnicaProposta::~TvxLicitacaoTecnicaProposta() = default;

QString TvxLicitacaoTecnicaProposta::GetVersaoCompleta() const
{
    return IntToStr(Versao) + QLatin1Char('.') + IntToStr(SubVersao);
}

int TvxLicitacaoTecnicaProposta::GetVersaoInteiro(int Versao, int SubVersao)
{
    return StrToInt(ThreeDigits(Versao) + ThreeDigits(SubVersao));
}

QString TvxLicitacaoTecnicaProposta::GetJSON() const
{
    qsizetype expected = 400 + DescricaoEntidade.size() + DescricaoTipoLicitacao.size() +
                         DocumentoFornecedor.size() + NomeFornecedor.size();
    for (int i = 0; i < Respostas.Count(); ++i) {
        const auto& q = Respostas.Items(i);
        expected += 160 + q.DescricaoFator.size() + q.DescricaoQuestao.size();
    }

    JsonWriter w(expected);
    w.BeginObject();
    w.Key(QStringLiteral("Versao"));
    w.Int(Versao);
    w.Key(QStringLiteral("SubVersao"));
    w.Int(SubVersao);
    w.Key(QStringLiteral("CodEntidade"));
    w.Int(CodEntidade);
    w.Key(QStringLiteral("Exercicio"));
    w.Int(Exercicio);
    w.Key(QStringLiteral("CodLicitacao"));
    w.Int(CodLicitacao);
    w.Key(QStringLiteral("CodTipoLicitacao"));
    w.Int(CodTipoLicitacao);
    w.Key(QStringLiteral("DescricaoEntidade"));
    w.String(DescricaoEntidade);
    w.Key(QStringLiteral("DescricaoTipoLicitacao"));
    w.String(DescricaoTipoLicitacao);
    w.Key(QStringLiteral("DocumentoFornecedor"));
    w.String(DocumentoFornecedor);
    w.Key(QStringLiteral("NomeFornecedor"));
    w.String(NomeFornecedor);
    w.Key(QStringLiteral("respostas"));
    w.BeginArray();
    for (int i = 0; i < Respostas.Count(); ++i) {
        const auto& q = Respostas.Items(i);
        w.BeginObject();
        w.Key(QStringLiteral("CodFator"));
        w.Int(q.CodFator);
        w.Key(QStringLiteral("CodQuestao"));
        w.Int(q.CodQuestao);
        w.Key(QStringLiteral("DescricaoFator"));
        w.EscapedString(RetirarEnter(JsonWriter::Escape(q.DescricaoFator)));
        w.Key(QStringLiteral("DescricaoQuestao"));
        w.EscapedString(RetirarEnter(JsonWriter::Escape(q.DescricaoQuestao)));
        w.Key(QStringLiteral("PontuacaoMaxima"));
        w.Int(q.PontuacaoMaxima);
        w.Key(QStringLiteral("PontuacaoFornecedor"));
        w.Int(q.PontuacaoFornecedor);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
}

bool TvxLicitacaoTecnicaProposta::CarregarClasseJSON(const QString& Text)
{
    return CarregarClasseJSON(JsonDocument::Parse(Text));
}

bool TvxLicitacaoTecnicaProposta::CarregarClasseJSON(const JsonDocument& document)
{
    if (document.TooManyValues())
        throw EPropostaGrande(QStringLiteral("o documento passa de %1 valores")
                                  .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                           .toString(qulonglong(MaxValoresJson))));
    // Only an object has members: any other top-level value reads as none.
    const JsonValue root = document.Root().IsObject() ? document.Root() : JsonValue();
    const JsonValue respostas = root.Member(u"respostas");
    const std::size_t questoes = respostas.ElementCount();
    // Refused before anything is taken in: the model stays as it was.
    if (questoes > std::size_t(MaxQuestoes))
        throw EPropostaGrande(TooManyQuestions());
    Respostas.Clear();

    Versao = GetIntValue(u"Versao", root);
    SubVersao = GetIntValue(u"SubVersao", root);
    CodEntidade = GetIntValue(u"CodEntidade", root);
    Exercicio = GetIntValue(u"Exercicio", root);
    CodLicitacao = GetIntValue(u"CodLicitacao", root);
    CodTipoLicitacao = GetIntValue(u"CodTipoLicitacao", root);
    DescricaoEntidade = GetStringValue(u"DescricaoEntidade", root);
    DescricaoTipoLicitacao = GetStringValue(u"DescricaoTipoLicitacao", root);
    DocumentoFornecedor = GetStringValue(u"DocumentoFornecedor", root);
    NomeFornecedor = GetStringValue(u"NomeFornecedor", root);

    if (!respostas.IsArray())
        throw Exception(QStringLiteral("O documento da proposta não tem a lista \"respostas\"."));
    Respostas.Reserve(static_cast<int>(questoes));
    // The questions of a factor share one copy of its description.
    std::unordered_map<int, QString> fatores;
    respostas.ForEachElement([&](const JsonValue& element) {
        if (!element.IsObject())
            throw Exception(
                QStringLiteral("Um elemento de \"respostas\" do documento não é um objeto."));
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = GetIntValue(u"CodFator", element);
        q.CodQuestao = GetIntValue(u"CodQuestao", element);
        q.DescricaoFator = GetStringValue(u"DescricaoFator", element);
        if (!q.DescricaoFator.isEmpty()) {
            const auto [conhecida, nova] = fatores.try_emplace(q.CodFator, q.DescricaoFator);
            if (!nova && conhecida->second == q.DescricaoFator)
                q.DescricaoFator = conhecida->second;
            else if (!nova)
                conhecida->second = q.DescricaoFator;
        }
        q.DescricaoQuestao = GetStringValue(u"DescricaoQuestao", element);
        q.PontuacaoMaxima = GetIntValue(u"PontuacaoMaxima", element);
        q.PontuacaoFornecedor = GetIntValue(u"PontuacaoFornecedor", element);
        Respostas.Add(q);
    });
    return true;
}

int TvxLicitacaoTecnicaProposta::GetIntValue(QStringView Name, const JsonValue& Object)
{
    const JsonValue value = Object.Member(Name);
    if (value.IsNone())
        return 0;
    // A number's text is read where it lies, in the UTF-8 document too. JSON
    // texts never start with a space or a plus sign, so StrToInt's leniency
    // there takes nothing that a strict reading would refuse.
    int result = 0;
    const bool ok = value.Type() == JsonType::Number ? TryStrToInt(value.NumberText(), result)
                                                     : TryStrToInt(value.ToJson(), result);
    return ok ? result : -1;
}

QString TvxLicitacaoTecnicaProposta::GetStringValue(QStringView Name, const JsonValue& Object)
{
    const JsonValue value = Object.Member(Name);
    if (value.IsNone())
        return {};
    if (value.Type() == JsonType::String)
        return value.String();
    return RemoverAspas(value.ToJson());
}

QString TvxLicitacaoTecnicaProposta::RetirarEnter(const QString& Text)
{
    if (!Text.contains(QLatin1Char('\n')))
        return Text;
    QString result = Text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
    result.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return result;
}

QString TvxLicitacaoTecnicaProposta::RemoverAspas(const QString& Text)
{
    QString result = Text;
    result.remove(QLatin1Char('"'));
    return result;
}

bool TvxLicitacaoTecnicaProposta::SalvarArquivoJSON(const QString& Path)
{
    ErrorText.clear();
    try {
        // Nothing is written that the program would then refuse to open.
        if (Respostas.Count() > MaxQuestoes)
            throw Exception(
                QStringLiteral("A proposta não pode ser gravada: %1.").arg(TooManyQuestions()));
        QByteArray bytes = EntryBytes(*this);
        if (bytes.size() > ZipArchiver::MaxEntrySize)
            throw Exception(QStringLiteral("A proposta não pode ser gravada: o documento teria %1 "
                                           "MiB, e o Ofertis abre até %2 MiB.")
                                .arg(bytes.size() >> 20)
                                .arg(ZipArchiver::MaxEntrySize >> 20));
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        Compress(Path, stream);
        return true;
    } catch (const Exception& error) {
        ErrorText = error.Message();
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Falta memória para gravar o arquivo %1.").arg(Quoted(Path));
    } catch (...) {
        ErrorText = QStringLiteral("Erro inesperado ao gravar o arquivo %1.").arg(Quoted(Path));
    }
    if (ErrorText.isEmpty())
        ErrorText = QStringLiteral("Erro inesperado ao gravar o arquivo %1.").arg(Quoted(Path));
    return false;
}

bool TvxLicitacaoTecnicaProposta::AbrirArquivoJSON(const QString& Path)
{
    ErrorText.clear();
    QByteArray entry;
    try {
        entry = ExtractEntry(Path);
    } catch (const Exception& error) {
        ErrorText = error.Message();
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Falta memória para ler o arquivo %1.").arg(Quoted(Path));
    } catch (...) {
        ErrorText = QStringLiteral("Erro inesperado ao ler o arquivo %1.").arg(Quoted(Path));
    }
    if (!ErrorText.isEmpty())
        return false;
    try {
        // Read as UTF-8 where it lies; the reader skips exactly one leading BOM.
        return CarregarClasseJSON(JsonDocument::ParseUtf8(entry, MaxValoresJson));
    } catch (const EPropostaGrande& error) {
        ErrorText = TooLarge(Path, error.Message());
        return false;
    } catch (const std::bad_alloc&) {
        ErrorText = TooLarge(Path, QStringLiteral("falta memória para abri-lo"));
        return false;
    } catch (...) {
        ErrorText = NotAProposal(Path);
        return false;
    }
}

void TvxLicitacaoTecnicaProposta::Compress(const QString& Path, QIODevice& Stream)
{
    RequirePassword();
    Zip.FileName = Path;
    // The whole archive in memory first: the file is touched only with a
    // complete archive in hand. The archiver goes before the buffer it writes.
    QBuffer archive;
    ZipArchiver writer;
    writer.Password = Zip.Password;
    writer.OpenArchive(archive, true);
    // The whole stream, copied, as a new file stamped now.
    writer.AddFromStream(EntryName, Stream);
    writer.CloseArchive();
    ProposalStorage::WriteFile(Path, archive.data());
}

QByteArray TvxLicitacaoTecnicaProposta::ExtractEntry(const QString& Path)
{
    RequirePassword();
    Zip.FileName = Path;
    QByteArray bytes = ProposalStorage::ReadFile(Path);
    if (!LooksLikeArchive(bytes))
        throw Exception(NotAProposal(Path));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    // The archiver goes before the buffer it reads.
    ZipArchiver reader;
    reader.Password = Zip.Password;
    try {
        reader.OpenArchive(archive, false);
    } catch (const Exception&) {
        throw Exception(Damaged(Path));
    }
    QByteArray entry;
    try {
        entry = reader.ExtractToBytes(EntryName);
    } catch (const EZipError& error) {
        throw Exception(EntryFailure(Path, error));
    } catch (const Exception&) {
        throw Exception(Damaged(Path));
    }
    reader.CloseArchive();
    return entry;
}

void TvxLicitacaoTecnicaProposta::Decompress(const QString& Path, QIODevice& Stream)
{
    const QByteArray entry = ExtractEntry(Path);
    if (Stream.write(entry) != entry.size())
        throw Exception(QStringLiteral("Não foi possível gravar o conteúdo do arquivo %1: %2.")
                            .arg(Quoted(Path), Stream.errorString()));
}
