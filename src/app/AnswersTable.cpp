/*
 * Adds the answers table's eight fields and, in `Fields`, looks each one up once by the same name
 * constants, so rows can be read and written without repeated lookups. `Fields` is meant for a
 * table whose fields `DefineFields` has already added.
 */
#include "app/AnswersTable.h"

#include "data/MemTable.h"

void AnswersTable::DefineFields(MemTable& table)
{
    table.AddField(QLatin1String(CODFATOR), FieldType::Integer);
    table.AddField(QLatin1String(DESCRICAOFATOR), FieldType::Memo);
    table.AddField(QLatin1String(NUMEROQUESTAO), FieldType::Integer);
    table.AddField(QLatin1String(QUESTAO), FieldType::Memo);
    table.AddField(QLatin1String(PONTUACAOMAXIMA), FieldType::Integer);
    table.AddField(QLatin1String(PONTOFORNECEDOR), FieldType::Integer);
    // The two display-text fields are the only String fields and take `kDescSize` (500) as their
    // size. The Integer and Memo fields take no size.
    table.AddField(QLatin1String(FATORDESC), FieldType::String, kDescSize);
    table.AddField(QLatin1String(QUESTAODESC), FieldType::String, kDescSize);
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
