#pragma once

#include "app/CommandLine.h"

#include <QStringList>

#include <optional>

// The committee's modes of the command line, read on their own: their --pdf
// takes a value, unlike the proposal's --pdf.
//
//   ofertis --apurar ORIGINAL.Ofertis ENTRADA... [--csv SAIDA.csv] [--pdf SAIDA.pdf]
//   ofertis --criar QUESTIONARIO.csv SAIDA.Ofertis
//
// Nothing when `arguments` name neither --apurar nor --criar (before "--").
std::optional<CommandLine> ParseCommittee(const QStringList& arguments);
