#pragma once

#include "model/TypedList.h"
#include "rtl/Exceptions.h"

#include <QString>

#include <cstddef>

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

// The data of a technical proposal: format version, tender, supplier and
// answers. A plain value: copied, compared and put back as a whole.
struct TvxLicitacaoTecnicaProposta_Dados
{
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

    bool operator==(const TvxLicitacaoTecnicaProposta_Dados&) const = default;
};

// A proposal beyond what the program holds: more questions than MaxQuestoes,
// a document of more JSON values than MaxValoresJson, or a text longer than
// MaxTexto.
class EPropostaGrande : public Exception
{
public:
    using Exception::Exception;
};

// What the program opens, checked before the memory is taken, so that any
// proposal it accepts fits in about 1 GiB: up to a million questions, a
// document of at most 16 JSON values (keys included) per question allowed,
// and texts of at most 64 Ki UTF-16 code units (far beyond any real
// proposal's, and within what text layout handles). A save that would go
// past these, or past the entry size the reader accepts (256 MiB), writes
// nothing.
namespace ProposalLimits {
inline constexpr int MaxQuestoes = 1000000;
inline constexpr std::size_t MaxValoresJson = std::size_t(16) * MaxQuestoes + 4096;
inline constexpr qsizetype MaxTexto = 65536;
} // namespace ProposalLimits
