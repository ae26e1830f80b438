/*
 * Compares versions with the program's own, taken from a default-constructed
 * TvxLicitacaoTecnicaProposta_Dados (Versao 1, SubVersao 0), the same format a new proposal
 * carries.
 */
#include "model/ProposalVersion.h"

#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

namespace {

const TvxLicitacaoTecnicaProposta_Dados& Program()
{
    static const TvxLicitacaoTecnicaProposta_Dados program{};
    return program;
}

} // namespace

QString ProposalVersion::ProgramText()
{
    return QStringLiteral("Versão: ") + IntToStr(Program().Versao) + QLatin1Char('.') +
           IntToStr(Program().SubVersao);
}

bool ProposalVersion::IsNewer(int Versao, int SubVersao)
{
    const int program =
        TvxLicitacaoTecnicaProposta::GetVersaoInteiro(Program().Versao, Program().SubVersao);
    try {
        return TvxLicitacaoTecnicaProposta::GetVersaoInteiro(Versao, SubVersao) > program;
    } catch (const EConvertError&) {
        return true;
    }
}
