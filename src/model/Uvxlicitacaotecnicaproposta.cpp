#include "model/Uvxlicitacaotecnicaproposta.h"

#include "model/ProposalSettings.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include "json/JsonWriter.h"
#include <QBuffer>
#include <QStringDecoder>

namespace {

const QString EntryName = QStringLiteral("proposta.txt");

// The number format "000": at least three digits, the sign in front.
QString ThreeDigits(int value)
{
    const qint64 magnitude = value < 0 ? -static_cast<qint64>(value) : value;
    const QString digits = QStringLiteral("%1").arg(magnitude, 3, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// The entry's bytes: the BOM, then the text in UTF-8 with every line break
// (CR LF, a lone CR, a lone LF) written as CR LF, the last line included.
QByteArray EntryBytes(const QString& text)
{
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    const QString crlf = QStringLiteral("\r\n");
    bool endsWithBreak = false;
    while (p != end) {
        const QChar* run = p;
        while (p != end && *p != QLatin1Char('\r') && *p != QLatin1Char('\n'))
            ++p;
        lines.append(run, p - run);
        endsWithBreak = p != end;
        if (p == end)
            break;
        if (*p == QLatin1Char('\r') && p + 1 != end && p[1] == QLatin1Char('\n'))
            ++p;
        ++p;
        lines += crlf;
    }
    if (!text.isEmpty() && !endsWithBreak)
        lines += crlf;
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.toUtf8();
}

void RequirePassword(const ZipArchiver& zip)
{
    if (zip.Password.isEmpty())
        throw Exception(QStringLiteral("A senha dos arquivos de proposta não está configurada."));
}

} // namespace

TvxLicitacaoTecnicaProposta::TvxLicitacaoTecnicaProposta()
{
    Zip.Password = ProposalSettings::Password();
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
    Respostas.Clear();
    const JsonDocument document = JsonDocument::Parse(Text);
    // Only an object has members: any other top-level value reads as none.
    const JsonValue root = document.Root().IsObject() ? document.Root() : JsonValue();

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

    const JsonValue respostas = root.Member(u"respostas");
    if (!respostas.IsArray())
        throw Exception(QStringLiteral("O documento da proposta não tem a lista \"respostas\"."));
    const std::vector<JsonValue> elements = respostas.Elements();
    Respostas.Reserve(static_cast<int>(elements.size()));
    for (const JsonValue& element : elements) {
        if (!element.IsObject())
            throw Exception(
                QStringLiteral("Um elemento de \"respostas\" do documento não é um objeto."));
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = GetIntValue(u"CodFator", element);
        q.CodQuestao = GetIntValue(u"CodQuestao", element);
        q.DescricaoFator = GetStringValue(u"DescricaoFator", element);
        q.DescricaoQuestao = GetStringValue(u"DescricaoQuestao", element);
        q.PontuacaoMaxima = GetIntValue(u"PontuacaoMaxima", element);
        q.PontuacaoFornecedor = GetIntValue(u"PontuacaoFornecedor", element);
        Respostas.Add(q);
    }
    return true;
}

int TvxLicitacaoTecnicaProposta::GetIntValue(QStringView Name, const JsonValue& Object)
{
    const JsonValue value = Object.Member(Name);
    if (value.IsNone())
        return 0;
    // JSON texts never start with a space or a plus sign, so StrToInt's
    // leniency there takes nothing that a strict reading would refuse.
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
    try {
        QByteArray bytes = EntryBytes(GetJSON());
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        Compress(Path, stream);
        return true;
    } catch (...) {
        return false;
    }
}

bool TvxLicitacaoTecnicaProposta::AbrirArquivoJSON(const QString& Path)
{
    try {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        Decompress(Path, stream);
        // A leading byte-order mark stays as U+FEFF: the reader skips exactly one.
        return CarregarClasseJSON(
            QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless)
                .decode(stream.data()));
    } catch (...) {
        return false;
    }
}

void TvxLicitacaoTecnicaProposta::Compress(const QString& Path, QIODevice& Stream)
{
    RequirePassword(Zip);
    Zip.FileName = Path;
    Zip.OpenArchive(ZipArchiver::ModeCreate);
    // The whole stream, copied, as a new file stamped now.
    Zip.AddFromStream(EntryName, Stream);
    Zip.CloseArchive();
}

void TvxLicitacaoTecnicaProposta::Decompress(const QString& Path, QIODevice& Stream)
{
    RequirePassword(Zip);
    Zip.FileName = Path;
    Zip.OpenArchive(ZipArchiver::ModeRead);
    try {
        Zip.ExtractToStream(EntryName, Stream);
    } catch (...) {
        Zip.CloseArchive();
        throw;
    }
    Zip.CloseArchive();
}
