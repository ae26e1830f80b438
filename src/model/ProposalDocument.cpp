#include "model/ProposalDocument.h"

#include "json/JsonDocument.h"
#include "json/JsonWriter.h"
#include "model/ProposalData.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QLocale>
#include <QRegularExpression>

#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using Breaks = JsonUtf8Writer::Breaks;
using Header = TvxLicitacaoTecnicaProposta_Dados;
using Question = TvxLicitacaoTecnicaProposta_Questao;

// A member's key, spelled once: the UTF-16 name the reader looks up and the
// text writer writes, and the bytes `,"key":` the UTF-8 writer puts before
// the value.
class Key
{
public:
    template <std::size_t N> consteval Key(const char (&name)[N]) : size_(N - 1)
    {
        static_assert(N + 3 <= Capacity);
        bytes_[0] = ',';
        bytes_[1] = '"';
        for (std::size_t i = 0; i < size_; ++i) {
            name_[i] = char16_t(name[i]);
            bytes_[i + 2] = name[i];
        }
        bytes_[size_ + 2] = '"';
        bytes_[size_ + 3] = ':';
    }

    QStringView Name() const { return QStringView(name_, qsizetype(size_)); }
    // The name over the same characters, nothing copied.
    QString Text() const
    {
        return QString::fromRawData(reinterpret_cast<const QChar*>(name_), qsizetype(size_));
    }
    // `,"key":`, or `"key":` for the first member of an object.
    std::string_view Bytes(bool first) const
    {
        return first ? std::string_view(bytes_ + 1, size_ + 3)
                     : std::string_view(bytes_, size_ + 4);
    }

private:
    static constexpr std::size_t Capacity = 28;
    char16_t name_[Capacity] = {};
    char bytes_[Capacity] = {};
    std::size_t size_;
};

// A member of the document: an integer, or a text whose line breaks the
// writers treat as `breaks` says (CrLf: kept by the text form; Escaped: the
// escapes of RetirarEnter in both forms).
template <typename Record> struct Field
{
    Key key;
    int Record::*number = nullptr;
    QString Record::*text = nullptr;
    Breaks breaks = Breaks::CrLf;
};

template <typename Record> constexpr Field<Record> IntField(Key key, int Record::*member)
{
    return {key, member, nullptr};
}

template <typename Record>
constexpr Field<Record> TextField(Key key, QString Record::*member, Breaks breaks)
{
    return {key, nullptr, member, breaks};
}

// The members in the document's order. The header's "respostas" comes last.
constexpr Field<Header> HeaderFields[] = {
    IntField("Versao", &Header::Versao),
    IntField("SubVersao", &Header::SubVersao),
    IntField("CodEntidade", &Header::CodEntidade),
    IntField("Exercicio", &Header::Exercicio),
    IntField("CodLicitacao", &Header::CodLicitacao),
    IntField("CodTipoLicitacao", &Header::CodTipoLicitacao),
    TextField("DescricaoEntidade", &Header::DescricaoEntidade, Breaks::CrLf),
    TextField("DescricaoTipoLicitacao", &Header::DescricaoTipoLicitacao, Breaks::CrLf),
    TextField("DocumentoFornecedor", &Header::DocumentoFornecedor, Breaks::CrLf),
    TextField("NomeFornecedor", &Header::NomeFornecedor, Breaks::CrLf),
};
constexpr Key Answers = "respostas";

constexpr Field<Question> QuestionFields[] = {
    IntField("CodFator", &Question::CodFator),
    IntField("CodQuestao", &Question::CodQuestao),
    TextField("DescricaoFator", &Question::DescricaoFator, Breaks::Escaped),
    TextField("DescricaoQuestao", &Question::DescricaoQuestao, Breaks::Escaped),
    IntField("PontuacaoMaxima", &Question::PontuacaoMaxima),
    IntField("PontuacaoFornecedor", &Question::PontuacaoFornecedor),
};

// Calls visit(i) for every field of `fields` in order, i being the field's
// index as a std::integral_constant: unrolled, each field known when compiled.
template <const auto& fields, typename Visit> inline void ForEach(Visit&& visit)
{
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (visit(std::integral_constant<std::size_t, I>()), ...);
    }
    (std::make_index_sequence<std::size(fields)>());
}

template <std::size_t I> using Index = std::integral_constant<std::size_t, I>;

template <const auto& fields, std::size_t I, typename Record>
inline void ReadField(Index<I>, const JsonValue& object, Record& record)
{
    constexpr const auto& field = fields[I];
    if constexpr (field.number != nullptr)
        record.*field.number = ProposalDocument::IntValue(field.key.Name(), object);
    else
        record.*field.text = ProposalDocument::StringValue(field.key.Name(), object);
}

template <const auto& fields, std::size_t I, typename Record>
inline void WriteField(Index<I>, JsonWriter& w, const Record& record)
{
    constexpr const auto& field = fields[I];
    w.Key(field.key.Text());
    if constexpr (field.number != nullptr)
        w.Int(record.*field.number);
    else if constexpr (field.breaks == Breaks::Escaped)
        w.EscapedString(ProposalDocument::EscapeLineBreaks(JsonWriter::Escape(record.*field.text)));
    else
        w.String(record.*field.text);
}

template <const auto& fields, std::size_t I, typename Record>
inline void WriteField(Index<I>, JsonUtf8Writer& w, const Record& record)
{
    constexpr const auto& field = fields[I];
    w.Raw(field.key.Bytes(I == 0));
    if constexpr (field.number != nullptr)
        w.Int(record.*field.number);
    else
        w.String(record.*field.text, field.breaks);
}

// The UTF-16 units of the texts of `record`, each counted as `textSize` says.
template <const auto& fields, typename Record, typename TextSize>
inline qsizetype TextsSize(const Record& record, TextSize textSize)
{
    qsizetype size = 0;
    ForEach<fields>([&](auto i) {
        constexpr const auto& field = fields[i];
        if constexpr (field.text != nullptr)
            size += textSize((record.*field.text).size());
    });
    return size;
}

// Room for the whole document, `textSize` giving the most a text of n UTF-16
// units takes.
template <typename TextSize> qsizetype ExpectedSize(const Header& data, TextSize textSize)
{
    qsizetype expected = 400 + TextsSize<HeaderFields>(data, textSize);
    for (int n = 0; n < data.Respostas.Count(); ++n)
        expected += 160 + TextsSize<QuestionFields>(data.Respostas.Items(n), textSize);
    return expected;
}

QString PtBr(qulonglong value)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value);
}

QString TooManyQuestions()
{
    return QStringLiteral("a proposta passa de %1 questões").arg(PtBr(ProposalLimits::MaxQuestoes));
}

[[noreturn]] void TextTooLong(const QString& name)
{
    throw EPropostaGrande(QStringLiteral("o texto de %1 passa de %2 caracteres")
                              .arg(name.isEmpty() ? QStringLiteral("um item do documento") : name,
                                   PtBr(qulonglong(ProposalLimits::MaxTexto))));
}

// Refuses a record holding a text the program would not open.
template <const auto& fields, typename Record> void CheckTexts(const Record& record)
{
    ForEach<fields>([&](auto i) {
        constexpr const auto& field = fields[i];
        if constexpr (field.text != nullptr)
            if ((record.*field.text).size() > ProposalLimits::MaxTexto)
                TextTooLong(field.key.Text());
    });
}

// A number of the version beyond the 32-bit integers: no version this
// program knows, read as the newest there can be.
void ReadVersionBeyondRange(const JsonValue& root, Header& data)
{
    for (const auto& [name, member] : {std::pair(HeaderFields[0].key.Name(), &Header::Versao),
                                       std::pair(HeaderFields[1].key.Name(), &Header::SubVersao)}) {
        const JsonValue value = root.Member(name);
        if (value.Type() != JsonType::Number)
            continue;
        const QString text = value.ToJson();
        int number = 0;
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        if (integer.match(text).hasMatch() && !TryStrToInt(text, number))
            data.*member = std::numeric_limits<int>::max();
    }
}

} // namespace

void ProposalDocument::Read(const JsonDocument& document, Header& data)
{
    if (document.TooManyValues())
        throw EPropostaGrande(QStringLiteral("o documento passa de %1 valores")
                                  .arg(PtBr(ProposalLimits::MaxValoresJson)));
    if (document.TextTooLong())
        TextTooLong(document.LongTextKey());
    // Only an object has members: any other top-level value reads as none.
    const JsonValue root = document.Root().IsObject() ? document.Root() : JsonValue();
    const JsonValue answers = root.Member(Answers.Name());
    const std::size_t count = answers.ElementCount();
    // Refused before anything is taken in: the data stays as it was.
    if (count > std::size_t(ProposalLimits::MaxQuestoes))
        throw EPropostaGrande(TooManyQuestions());
    data.Respostas.Clear();

    ForEach<HeaderFields>([&](auto i) { ReadField<HeaderFields>(i, root, data); });
    ReadVersionBeyondRange(root, data);

    if (!answers.IsArray())
        throw Exception(QStringLiteral("O documento da proposta não tem a lista \"respostas\"."));
    data.Respostas.Reserve(static_cast<int>(count));
    // The questions of a factor share one copy of its description.
    std::unordered_map<int, QString> factors;
    answers.ForEachElement([&](const JsonValue& element) {
        if (!element.IsObject())
            throw Exception(
                QStringLiteral("Um elemento de \"respostas\" do documento não é um objeto."));
        Question q;
        ForEach<QuestionFields>([&](auto i) { ReadField<QuestionFields>(i, element, q); });
        if (!q.DescricaoFator.isEmpty()) {
            const auto [known, added] = factors.try_emplace(q.CodFator, q.DescricaoFator);
            if (!added && known->second == q.DescricaoFator)
                q.DescricaoFator = known->second;
            else if (!added)
                known->second = q.DescricaoFator;
        }
        data.Respostas.Add(q);
    });
}

void ProposalDocument::ReadUtf8(QByteArray entry, Header& data)
{
    // Read as UTF-8 where it lies; the reader skips exactly one leading BOM.
    Read(JsonDocument::ParseUtf8(std::move(entry), ProposalLimits::MaxValoresJson,
                                 std::size_t(ProposalLimits::MaxTexto)),
         data);
}

QString ProposalDocument::Text(const Header& data)
{
    JsonWriter w(ExpectedSize(data, [](qsizetype units) { return units; }));
    w.BeginObject();
    ForEach<HeaderFields>([&](auto i) { WriteField<HeaderFields>(i, w, data); });
    w.Key(Answers.Text());
    w.BeginArray();
    for (int n = 0; n < data.Respostas.Count(); ++n) {
        const Question& q = data.Respostas.Items(n);
        w.BeginObject();
        ForEach<QuestionFields>([&](auto i) { WriteField<QuestionFields>(i, w, q); });
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
}

QByteArray ProposalDocument::Entry(const Header& data)
{
    // Nothing is written that the program would then refuse to open.
    if (data.Respostas.Count() > ProposalLimits::MaxQuestoes)
        throw EPropostaGrande(TooManyQuestions());
    CheckTexts<HeaderFields>(data);
    for (int n = 0; n < data.Respostas.Count(); ++n)
        CheckTexts<QuestionFields>(data.Respostas.Items(n));
    // Room made at once for the longest it can be.
    JsonUtf8Writer w(ExpectedSize(data, &JsonUtf8Writer::MaxStringBytes));
    w.Raw("\xEF\xBB\xBF{");
    ForEach<HeaderFields>([&](auto i) { WriteField<HeaderFields>(i, w, data); });
    w.Raw(Answers.Bytes(false));
    w.Raw("[");
    const int count = data.Respostas.Count();
    for (int n = 0; n < count; ++n) {
        // One piece between two questions, as few as the writer can take.
        w.Raw(n == 0 ? std::string_view("{") : std::string_view("},{"));
        const Question& q = data.Respostas.Items(n);
        ForEach<QuestionFields>([&](auto i) { WriteField<QuestionFields>(i, w, q); });
    }
    w.Raw(count == 0 ? std::string_view("]}\r\n") : std::string_view("}]}\r\n"));
    return w.Take();
}

int ProposalDocument::IntValue(QStringView name, const JsonValue& object)
{
    const JsonValue value = object.Member(name);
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

QString ProposalDocument::StringValue(QStringView name, const JsonValue& object)
{
    const JsonValue value = object.Member(name);
    if (value.IsNone())
        return {};
    if (value.Type() == JsonType::String)
        return value.String();
    // Strings were bounded while parsing; another value's text is here.
    QString text = RemoveQuotes(value.ToJson());
    if (text.size() > ProposalLimits::MaxTexto)
        TextTooLong(name.toString());
    return text;
}

QString ProposalDocument::EscapeLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        return text;
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
    result.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return result;
}

QString ProposalDocument::RemoveQuotes(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char('"'));
    return result;
}
