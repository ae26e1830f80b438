#pragma once

#include "tally/Tally.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a tally gives the committee: the table printed, the CSV file, and
// the texts the map's PDF shows.
namespace TallyOutput {

// "Licitação nº 37/2024 - Concorrência", the entity on its own line.
QString TenderTitle(const TvxLicitacaoTecnicaProposta_Dados& data);
QString EntityLine(const TvxLicitacaoTecnicaProposta_Dados& data);

// A factor's column heading: "1 - Experiência".
QString FactorHeading(const Questionnaire::Factor& factor);

// "1", "2 (empate)"; empty for a row not apt.
QString RankText(const TallyRow& row);

// "Sim" or "Não".
QString AptText(const TallyRow& row);

// The columns of the CSV, in order.
QStringList CsvHeadings(const Tally::Result& result);
// One row's cells, as CsvHeadings orders them.
QStringList CsvCells(const TallyRow& row);

// The CSV: UTF-8 with a byte-order mark, ";" between fields, CR LF after
// each record, decimal comma, fields quoted when they hold a separator, a
// quote or a line break; a text that a spreadsheet would take for a formula
// starts with an apostrophe.
QByteArray Csv(const Tally::Result& result);

// The table for standard output: the tender, the ranking, the files not
// apt with every reason, and each file's SHA-256 and signature.
QString Table(const Tally::Result& result);

} // namespace TallyOutput
