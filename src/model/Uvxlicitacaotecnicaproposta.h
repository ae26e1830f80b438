#pragma once

#include "model/TypedList.h"

#include <QString>

// One question of the questionnaire, with the supplier's score.
struct TvxLicitacaoTecnicaProposta_Questao
{
    int CodFator = 0;
    int CodQuestao = 0;
    QString DescricaoFator;
    QString DescricaoQuestao;
    int PontuacaoMaxima = 0;
    int PontuacaoFornecedor = 0;

    bool operator==(const TvxLicitacaoTecnicaProposta_Questao&) const = default;
};

// A technical proposal in memory: format version, tender, supplier and answers.
class TvxLicitacaoTecnicaProposta
{
public:
    TvxLicitacaoTecnicaProposta();
    ~TvxLicitacaoTecnicaProposta();

    TvxLicitacaoTecnicaProposta(const TvxLicitacaoTecnicaProposta&) = delete;
    TvxLicitacaoTecnicaProposta& operator=(const TvxLicitacaoTecnicaProposta&) = delete;

    int Versao = 1;
    int SubVersao = 0;
    int CodEntidade = 0;
    int Exercicio = 0;
    int CodLicitacao = 0;
    int CodTipoLicitacao = 0;
    QString DescricaoEntidade;
    QString DescricaoTipoLicitacao;
    QString DocumentoFornecedor;
    QString NomeFornecedor;
    TypedList<TvxLicitacaoTecnicaProposta_Questao> Respostas;

    // "Versao.SubVersao", without padding.
    QString GetVersaoCompleta() const;

    // Orders versions: both parts formatted with at least three digits and
    // joined ("001" + "005" gives 1005). A joined text that is not a 32-bit
    // integer (beyond its range, or with a negative SubVersao) raises
    // EConvertError rather than wrapping.
    static int GetVersaoInteiro(int Versao, int SubVersao);
};
