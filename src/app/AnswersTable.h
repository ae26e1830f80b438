#pragma once

#include "data/MemTable.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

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

// Adds the eight fields to a closed table. QUESTAODESC, unless given a value
// of its own, reads as "CODFATOR.NUMEROQUESTAO) QUESTAO" of its row.
void DefineFields(MemTable& table);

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

} // namespace AnswersTable
