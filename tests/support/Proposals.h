#pragma once

#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QString>

// A question with every member given.
inline TvxLicitacaoTecnicaProposta_Questao MakeQuestao(int fator, int numero,
                                                       const QString& descricaoFator,
                                                       const QString& descricaoQuestao, int maxima,
                                                       int fornecedor = 0)
{
    TvxLicitacaoTecnicaProposta_Questao q;
    q.CodFator = fator;
    q.CodQuestao = numero;
    q.DescricaoFator = descricaoFator;
    q.DescricaoQuestao = descricaoQuestao;
    q.PontuacaoMaxima = maxima;
    q.PontuacaoFornecedor = fornecedor;
    return q;
}
