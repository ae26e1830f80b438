/*
 * Maps a proposal's question records to and from rows of an in-memory table. One tuple pairs each
 * of six question members with its field, both by pointer to member and by name, and every copy
 * between a record and a row walks that tuple. Fields reads and writes the current row through
 * field objects it looked up, while StoredRows reads rows by index through column numbers.
 * DefineFields must run on the table before either is built, since both look the fields up by
 * name. AppendRows fills the two display-text fields, which the tuple leaves out.
 */
#include "model/AnswersTable.h"

#include "data/MemTable.h"

#include <tuple>
#include <unordered_map>

namespace {

using Question = TvxLicitacaoTecnicaProposta_Questao;
using Fields = AnswersTable::Fields;

// One mapped member: the Fields member that holds it, its field name for index lookups, and the
// question member itself. T picks which Set and Get overloads apply.
template <typename T> struct Mapped
{
    MemField Fields::*field;
    const char* name;
    T Question::*member;
};

// Which field holds which question member: the one list that both Store and
// Load walk, so that no member is carried one way and lost the other.
constexpr auto kQuestionFields = std::make_tuple(
    Mapped<int>{&Fields::CodFator, AnswersTable::CODFATOR, &Question::CodFator},
    Mapped<QString>{&Fields::DescricaoFator, AnswersTable::DESCRICAOFATOR,
                    &Question::DescricaoFator},
    Mapped<int>{&Fields::NumeroQuestao, AnswersTable::NUMEROQUESTAO, &Question::CodQuestao},
    Mapped<QString>{&Fields::Questao, AnswersTable::QUESTAO, &Question::DescricaoQuestao},
    Mapped<int>{&Fields::PontuacaoMaxima, AnswersTable::PONTUACAOMAXIMA,
                &Question::PontuacaoMaxima},
    Mapped<int>{&Fields::PontoFornecedor, AnswersTable::PONTOFORNECEDOR,
                &Question::PontuacaoFornecedor});

void Set(MemField& field, int value)
{
    field.SetAsInteger(value);
}

void Set(MemField& field, const QString& value)
{
    field.SetAsString(value);
}

void Get(const MemField& field, int& value)
{
    value = field.AsInteger();
}

void Get(const MemField& field, QString& value)
{
    value = field.AsString();
}

// A stored value as its field's type holds it: no value reads as 0 or "".
void Get(const FieldValue& stored, int& value)
{
    const auto* number = std::get_if<qint32>(&stored);
    value = number ? *number : 0;
}

void Get(const FieldValue& stored, QString& value)
{
    const auto* text = std::get_if<QString>(&stored);
    value = text ? *text : QString();
}

} // namespace

// The key is cut after it is composed, so a long description loses its tail. Factor 3 with "Preço"
// gives "3) Preço", and no key ever passes 500 characters.
QString AnswersTable::FactorKey(int codFator, const QString& descricaoFator)
{
    return (QString::number(codFator) + QStringLiteral(") ") + descricaoFator).left(kDescSize);
}

void AnswersTable::DefineFields(MemTable& table)
{
    // Each index is read just before its field is added, so it is that field's position. The
    // computed field's lambda captures these indexes by value and reads the row through them.
    const int codFator = table.FieldCount();
    table.AddField(QLatin1String(CODFATOR), FieldType::Integer);
    table.AddField(QLatin1String(DESCRICAOFATOR), FieldType::Memo);
    const int numero = table.FieldCount();
    table.AddField(QLatin1String(NUMEROQUESTAO), FieldType::Integer);
    const int questao = table.FieldCount();
    table.AddField(QLatin1String(QUESTAO), FieldType::Memo);
    table.AddField(QLatin1String(PONTUACAOMAXIMA), FieldType::Integer);
    table.AddField(QLatin1String(PONTOFORNECEDOR), FieldType::Integer);
    table.AddField(QLatin1String(FATORDESC), FieldType::String, kDescSize);
    // "fator.número) questão", worked out when read: the question's text is
    // not kept twice.
    table.AddField(QLatin1String(QUESTAODESC), FieldType::String, kDescSize,
                   [=](const FieldValue* row) -> FieldValue {
                       const QString fator = FieldText(row[codFator]);
                       const QString numeroText = FieldText(row[numero]);
                       const QString* texto = std::get_if<QString>(&row[questao]);
                       QString desc;
                       // The three extra characters are the '.' and the ") " that join the parts.
                       // Factor 2, number 5 and text "Prazo" give "2.5) Prazo"; a row with no
                       // stored text ends at ") ".
                       desc.reserve(fator.size() + numeroText.size() + 3 +
                                    (texto ? texto->size() : 0));
                       desc.append(fator).append(QLatin1Char('.')).append(numeroText);
                       desc.append(QLatin1String(") "));
                       if (texto)
                           desc.append(*texto);
                       return desc;
                   });
}

AnswersTable::Fields::Fields(MemTable& table)
    : CodFator(table.FieldByName(QLatin1String(CODFATOR))),
      DescricaoFator(table.FieldByName(QLatin1String(DESCRICAOFATOR))),
      NumeroQuestao(table.FieldByName(QLatin1String(NUMEROQUESTAO))),
      Questao(table.FieldByName(QLatin1String(QUESTAO))),
      PontuacaoMaxima(table.FieldByName(QLatin1String(PONTUACAOMAXIMA))),
      PontoFornecedor(table.FieldByName(QLatin1String(PONTOFORNECEDOR))),
      FatorDesc(table.FieldByName(QLatin1String(FATORDESC))),
      QuestaoDesc(table.FieldByName(QLatin1String(QUESTAODESC)))
{
}

void AnswersTable::Fields::Store(const Question& questao)
{
    // A fold over the tuple calls the Set overload that matches each member's type, in the tuple's
    // order.
    std::apply([&](const auto&... m) { (Set(this->*(m.field), questao.*(m.member)), ...); },
               kQuestionFields);
}

Question AnswersTable::Fields::Load() const
{
    // Starts from a default question, so members outside the tuple keep their default values.
    Question questao;
    std::apply([&](const auto&... m) { (Get(this->*(m.field), questao.*(m.member)), ...); },
               kQuestionFields);
    return questao;
}

AnswersTable::StoredRows::StoredRows(const MemTable& table) : table_(table)
{
    // The comma fold runs left to right, so columns_[i] is the index of the i-th tuple entry. Load
    // relies on this when it walks the tuple in the same way.
    size_t i = 0;
    std::apply(
        [&](const auto&... m) { ((columns_[i++] = table.FindField(QLatin1String(m.name))), ...); },
        kQuestionFields);
    // The supplier score column is looked up on its own, so Score can read it without the other
    // columns.
    score_ = table.FindField(QLatin1String(PONTOFORNECEDOR));
}

Question AnswersTable::StoredRows::Load(int row) const
{
    Question questao;
    size_t i = 0;
    std::apply(
        [&](const auto&... m) {
            (Get(table_.StoredValue(row, columns_[i++]), questao.*(m.member)), ...);
        },
        kQuestionFields);
    return questao;
}

std::optional<qint32> AnswersTable::StoredRows::Score(int row) const
{
    return table_.StoredInteger(row, score_);
}

void AnswersTable::AppendRows(MemTable& table, const TypedList<Question>& questions,
                              void (*beforeRow)(int))
{
    Fields campos(table);
    // Room for all the rows is requested once, before the loop.
    table.Reserve(questions.Count());
    // FATORDESC is built from the row's own fields, as the table holds them
    // (its texts cut to their size), once per factor: the rows of a factor
    // share its text.
    struct Fator
    {
        QString descricao;
        QString desc;
    };
    std::unordered_map<int, Fator> fatores;
    for (int i = 0; i < questions.Count(); ++i) {
        if (beforeRow)
            beforeRow(i);
        const Question& q = questions.Items(i);
        table.Append();
        campos.Store(q);
        // The first row of a factor inserts an empty entry, and its null desc forces the key to be
        // built.
        Fator& fator = fatores[q.CodFator];
        // The description is read back from the field, so the comparison and the key use it as the
        // table stored it.
        const QString descricao = campos.DescricaoFator.AsString();
        // The key is rebuilt when the factor is new or its description differs from the last one
        // seen for that code. The cache is then replaced, so descriptions that alternate cause a
        // rebuild each time.
        if (fator.desc.isNull() || fator.descricao != descricao) {
            campos.FatorDesc.SetAsString(FactorKey(q.CodFator, descricao));
            // Caches the text as the field holds it after setting, so later rows of the factor
            // receive exactly the same value.
            fator = {descricao, campos.FatorDesc.AsString()};
        } else {
            campos.FatorDesc.SetAsString(fator.desc);
        }
        table.Post();
    }
}
