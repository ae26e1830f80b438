#pragma once

#include "model/ProposalData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A questionnaire kept in a spreadsheet and saved as CSV, read into the data
// of a new proposal file: first the tender's header as "key;value" lines,
// then a blank line, then the table of questions under the heading
// "Fator;Descrição do fator;Questão;Descrição da questão;Pontuação máxima".
// UTF-8 (with or without a byte-order mark) or Windows-1252, ";" or ","
// between fields, both found from the file; quoted fields may hold line
// breaks.
namespace QuestionnaireCsv {

// One record of a CSV text, with the line it starts on (1-based).
struct Record
{
    int line = 0;
    QStringList cells;

    bool Blank() const;
};

// The records of `text`, fields separated by `separator`; a quote left open
// is reported in *error (with its line), the records before it kept.
QList<Record> Records(const QString& text, QChar separator, QString* error = nullptr);

// The bytes as text: UTF-8 when they are (a byte-order mark dropped), else
// Windows-1252.
QString Decode(const QByteArray& bytes);

struct Problem
{
    int line = 0; // 0: the file as a whole
    QString text;

    // "linha 7: ..." (or the text alone for the file as a whole).
    QString Line() const;
};

struct Parsed
{
    TvxLicitacaoTecnicaProposta_Dados data; // format 1.0, no supplier, scores 0
    QChar separator;
    QList<Problem> problems; // every one found, in the file's order

    bool Ok() const { return problems.isEmpty(); }
};

// Reads the CSV file's bytes, checking every row.
Parsed Read(const QByteArray& bytes);

// The keys of the header and the headings of the table, as written.
const QStringList& HeaderKeys();
const QStringList& TableHeadings();

// The CSV of `data`'s tender and questionnaire, as Read reads it (UTF-8 with
// a byte-order mark, ";").
QByteArray Write(const TvxLicitacaoTecnicaProposta_Dados& data);

} // namespace QuestionnaireCsv
