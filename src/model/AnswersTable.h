#pragma once

#include "data/MemTable.h"
#include "model/ProposalData.h"

#include <array>

// The answers table: one row per question of the open proposal.
namespace AnswersTable {

// Field names, in the table's order.
inline constexpr char CODFATOR[] = "CODFATOR";
inline constexpr char DESCRICAOFATOR[] = "DESCRICAOFATOR";
inline constexpr char NUMEROQUESTAO[] = "NUMEROQUESTAO";
inline constexpr char QUESTAO[] = "QUESTAO";
inline constexpr char PONTUACAOMAXIMA[] = "PONTUACAOMAXIMA";
inline constexpr char PONTOFORNECEDOR[] = "PONTOFORNECEDOR";
inline constexpr char FATORDESC[] = "FATORDESC";
inline constexpr char QUESTAODESC[] = "QUESTAODESC";

// The size of the two display-text fields.
inline constexpr int kDescSize = 500;

// A factor's group text, "N) description", as FATORDESC holds it (cut at
// its size): the grid and the printed proposal group questions by it.
QString FactorKey(int codFator, const QString& descricaoFator);

// Adds the eight fields to a closed table. QUESTAODESC, unless given a value
// of its own, reads as "CODFATOR.NUMEROQUESTAO) QUESTAO" of its row.
void DefineFields(MemTable& table);

// Appends one row per question to an open table, in the list's order, each
// with its FATORDESC; `beforeRow`, when given, runs with each row's index
// first (tests make a fill fail part-way with it).
void AppendRows(MemTable& table, const TypedList<TvxLicitacaoTecnicaProposta_Questao>& questions,
                void (*beforeRow)(int) = nullptr);

// The eight fields of an answers table, looked up once.
struct Fields
{
    explicit Fields(MemTable& table);

    MemField CodFator;
    MemField DescricaoFator;
    MemField NumeroQuestao;
    MemField Questao;
    MemField PontuacaoMaxima;
    MemField PontoFornecedor;
    MemField FatorDesc;
    MemField QuestaoDesc;

    // The current row's question fields set from a question's members, in
    // the table's order (the display texts are left alone).
    void Store(const TvxLicitacaoTecnicaProposta_Questao& questao);

    // The question the current row holds.
    TvxLicitacaoTecnicaProposta_Questao Load() const;
};

// The question fields of an open table's rows read as stored, by index,
// without moving its current row or posting a row in editing.
class StoredRows
{
public:
    explicit StoredRows(const MemTable& table);

    int Count() const { return table_.RecordCount(); }
    TvxLicitacaoTecnicaProposta_Questao Load(int row) const;
    // The row's supplier score; none when it holds no value (it loads as 0).
    std::optional<qint32> Score(int row) const;
    bool ScoreBlank(int row) const { return !Score(row); }

private:
    const MemTable& table_;
    // The question fields' indexes, in the order Fields maps them.
    std::array<int, 6> columns_{};
    int score_ = -1;
};

} // namespace AnswersTable
