#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class JsonDocument;
class JsonValue;
struct TvxLicitacaoTecnicaProposta_Dados;

// The proposal's JSON document and the data it carries. One table of members
// (key, member, line-break rule) drives the reader and both writers.
namespace ProposalDocument {

// Fills `data` from a parsed document (none when it was not readable): raises
// EPropostaGrande, leaving `data` untouched, for a document beyond the
// program's limits; clears Respostas, assigns the header members (0 and empty
// when the root is not an object), then reads "respostas". Raises Exception
// when there is no "respostas" array or one of its elements is not an object;
// the questions read before stay.
void Read(const JsonDocument& document, TvxLicitacaoTecnicaProposta_Dados& data);

// Read from the UTF-8 text of a proposal file's entry (one leading BOM
// skipped, invalid UTF-8 read as U+FFFD), at most MaxValoresJson values.
void ReadUtf8(QByteArray entry, TvxLicitacaoTecnicaProposta_Dados& data);

// The document in its fixed text form: members in their order, no
// whitespace, only backslash and double quote escaped, and the line breaks of
// the two question texts turned into \r\n and \n.
QString Text(const TvxLicitacaoTecnicaProposta_Dados& data);

// The bytes of a proposal file's entry: the BOM, then Text() in UTF-8 with
// every line break (CR LF, a lone CR, a lone LF) written as CR LF, the last
// line included. Raises EPropostaGrande, before anything is built, for more
// questions than the program opens.
QByteArray Entry(const TvxLicitacaoTecnicaProposta_Dados& data);

// The member `name` of `object` as a 32-bit integer: 0 with no object or no
// such member, -1 when its JSON text is not a decimal integer in range.
int IntValue(QStringView name, const JsonValue& object);

// The member `name` of `object` as text: a string's text; any other value's
// JSON text without double quotes; empty with no object or no such member.
QString StringValue(QStringView name, const JsonValue& object);

// `text` with CR LF turned into the escape \r\n, then every other LF into \n.
QString EscapeLineBreaks(const QString& text);

// `text` without any double quote.
QString RemoveQuotes(const QString& text);

} // namespace ProposalDocument
