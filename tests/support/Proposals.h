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

// Proposal data whose every member holds a value of its own, different from
// its default and from every other member's, so that a member lost or
// swapped on the way shows. The version (0.999) is one this program opens;
// the supplier's document is a valid CPF, so the window saves it as it is.
inline TvxLicitacaoTecnicaProposta_Dados EveryMemberDistinct()
{
    TvxLicitacaoTecnicaProposta_Dados d{
        .Versao = 0,
        .SubVersao = 999,
        .CodEntidade = 101,
        .Exercicio = 2031,
        .CodLicitacao = 103,
        .CodTipoLicitacao = 104,
        .DescricaoEntidade = QStringLiteral("Câmara de Vereadores de Itaúna"),
        .DescricaoTipoLicitacao = QStringLiteral("Concurso — melhor técnica"),
        .DocumentoFornecedor = QStringLiteral("529.982.247-25"),
        .NomeFornecedor = QStringLiteral("Oficina Ávila & Filhos"),
        .Respostas = {},
    };
    d.Respostas.Add(MakeQuestao(21, 22, QStringLiteral("Equipe técnica"),
                                QStringLiteral("Engenheiros com\r\nregistro"), 25, 23));
    d.Respostas.Add(MakeQuestao(11, 32, QStringLiteral("Prazo de execução"),
                                QStringLiteral("Cronograma físico"), 35, 34));
    return d;
}
