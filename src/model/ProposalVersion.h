#pragma once

#include <QString>

// The proposal format this program writes and reads: that of a new proposal,
// known without reading any file.
namespace ProposalVersion {

// "Versão: Versao.SubVersao" of the program, as the status bar shows it.
QString ProgramText();

// True when a proposal of this version is newer than the program's, ordered
// as TvxLicitacaoTecnicaProposta::GetVersaoInteiro orders them. A version
// that does not even make a number there (beyond the 32-bit range, or a
// negative SubVersao) is none this program knows: newer.
bool IsNewer(int Versao, int SubVersao);

} // namespace ProposalVersion
