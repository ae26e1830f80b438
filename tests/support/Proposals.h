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
    TvxLicitacaoTecnicaProposta_Dados d;
    d.Versao = 0;
    d.SubVersao = 999;
    d.CodEntidade = 101;
    d.Exercicio = 2031;
    d.CodLicitacao = 103;
    d.CodTipoLicitacao = 104;
    d.DescricaoEntidade = QStringLiteral("Câmara de Vereadores de Itaúna");
    d.DescricaoTipoLicitacao = QStringLiteral("Concurso — melhor técnica");
    d.DocumentoFornecedor = QStringLiteral("529.982.247-25");
    d.NomeFornecedor = QStringLiteral("Oficina Ávila & Filhos");
    d.Respostas.Add(MakeQuestao(21, 22, QStringLiteral("Equipe técnica"),
                                QStringLiteral("Engenheiros com\r\nregistro"), 25, 23));
    d.Respostas.Add(MakeQuestao(11, 32, QStringLiteral("Prazo de execução"),
                                QStringLiteral("Cronograma físico"), 35, 34));
    return d;
}
