/*
 * Reads and writes a tender's questionnaire as CSV text: key and value lines for the tender, a
 * blank line, then a five-column table of questions. Read decodes the bytes (UTF-8, else ANSI),
 * picks the separator, splits the text into Records honouring quotes, and Reader walks those
 * records in order: header lines, blank lines, table heading, question rows, appending each
 * problem with its line to Parsed. Write produces the same layout with ';', CR LF line ends and a
 * UTF-8 byte order mark. HeaderKeys and TableHeadings are shared by both directions.
 */
#include "tally/QuestionnaireCsv.h"

#include "rtl/Conversions.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <optional>
#include <utility>

namespace QuestionnaireCsv {
namespace {

// Values follow the order of HeaderKeys(), since ReadHeader casts a position in that list to
// HeaderKey; reordering one without the other pairs keys with the wrong fields.
enum HeaderKey
{
    Entidade,
    CodigoEntidade,
    Licitacao,
    Exercicio,
    Modalidade,
    CodigoModalidade,
};

// Headings and keys are compared after trimming and case folding, so "  FATOR " matches "Fator".
QString Normalized(const QString& text)
{
    return text.trimmed().toCaseFolded();
}

// A 32-bit integer written in decimal digits (a minus sign allowed when
// `negative`), blanks around it ignored.
std::optional<int> Integer(const QString& cell, bool negative)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only digits pass, plus a leading '-' when negative is allowed and followed by more, so a
        // lone "-" or "+5" is rejected before toInt sees it.
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(i == 0 && negative && c == QLatin1Char('-') && text.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt fails on values outside the int range, e.g. "99999999999", which then reads as not a
    // number.
    if (!ok)
        return std::nullopt;
    return value;
}

// Line breaks inside a cell as the proposal's texts hold them: CR LF.
QString Text(const QString& cell)
{
    QString text = cell.trimmed();
    // CR LF is collapsed first so it is not doubled, lone CR becomes LF, then every LF becomes CR
    // LF: "a\r\nb\rc" gives "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

class Reader
{
public:
    Reader(const QList<Record>& records, Parsed& parsed) : records_(records), parsed_(parsed) {}

    void Run()
    {
        qsizetype i = 0;
        // Blank lines before the header are let be.
        while (i < records_.size() && records_.at(i).Blank())
            ++i;
        // Moves i past the header lines, stopping at the first blank line or at a table heading
        // met too early.
        ReadHeader(i);
        while (i < records_.size() && records_.at(i).Blank())
            ++i;
        if (i == records_.size()) {
            Add(0, QStringLiteral("falta a tabela de questões, com o cabeçalho \"%1\"")
                       .arg(TableHeadings().join(parsed_.separator)));
            return;
        }
        // The first non-blank record after the header must be the heading; otherwise no question
        // row is read at all.
        if (!IsTableHeading(records_.at(i).cells)) {
            Add(records_.at(i).line,
                QStringLiteral("esperava o cabeçalho da tabela de questões \"%1\"")
                    .arg(TableHeadings().join(parsed_.separator)));
            return;
        }
        for (++i; i < records_.size(); ++i) {
            if (!records_.at(i).Blank())
                ReadQuestion(records_.at(i));
        }
        // Reported only when nothing else went wrong, so rows that all failed do not also yield
        // this message.
        if (parsed_.data.Respostas.Count() == 0 && parsed_.problems.isEmpty())
            Add(0, QStringLiteral("a tabela não tem nenhuma questão"));
    }

private:
    void Add(int line, const QString& text) { parsed_.problems.append({line, text}); }

    bool IsTableHeading(const QStringList& cells) const
    {
        QStringList given;
        for (const QString& cell : cells)
            given << Normalized(cell);
        // Trailing empty cells are dropped so a heading followed by extra separators still
        // matches.
        while (!given.isEmpty() && given.back().isEmpty())
            given.removeLast();
        QStringList expected;
        for (const QString& heading : TableHeadings())
            expected << Normalized(heading);
        return given == expected;
    }

    QString CheckedText(int line, const QString& what, const QString& cell)
    {
        const QString text = Text(cell);
        // The problem is recorded but the text is still returned, so the caller keeps going and
        // further problems on the row are reported too.
        if (text.isEmpty())
            Add(line, QStringLiteral("%1 vazia").arg(what));
        else if (text.size() > ProposalLimits::MaxTexto)
            Add(line, QStringLiteral("%1 com %2 caracteres (o máximo é %3)")
                          .arg(what)
                          .arg(text.size())
                          .arg(ProposalLimits::MaxTexto));
        return text;
    }

    void ReadHeader(qsizetype& i)
    {
        QHash<HeaderKey, std::pair<int, QString>> values;
        int lastLine = 1;
        for (; i < records_.size() && !records_.at(i).Blank(); ++i) {
            const Record& record = records_.at(i);
            lastLine = record.line;
            const QString key = Normalized(record.cells.value(0));
            // A table heading reached inside the header means the blank line is missing; breaking
            // leaves i on the heading, so Run still recognises it and reads the table.
            if (IsTableHeading(record.cells)) {
                Add(record.line, QStringLiteral("falta a linha em branco entre o cabeçalho da "
                                                "licitação e a tabela de questões"));
                break;
            }
            // Position of the key in HeaderKeys(), or -1 when it is none of them.
            const qsizetype known = [&key] {
                for (qsizetype k = 0; k < HeaderKeys().size(); ++k)
                    if (Normalized(HeaderKeys().at(k)) == key)
                        return k;
                return qsizetype(-1);
            }();
            if (known < 0) {
                Add(record.line, QStringLiteral("chave desconhecida no cabeçalho: \"%1\" (as "
                                                "chaves são %2)")
                                     .arg(record.cells.value(0).trimmed(),
                                          HeaderKeys().join(QStringLiteral(", "))));
                continue;
            }
            bool extra = false;
            // Cell 1 holds the value; any non-blank cell from index 2 on counts as a second value.
            for (qsizetype c = 2; c < record.cells.size(); ++c)
                extra = extra || !record.cells.at(c).trimmed().isEmpty();
            if (extra)
                Add(record.line, QStringLiteral("a linha de \"%1\" tem mais de um valor")
                                     .arg(HeaderKeys().at(known)));
            const auto keyOf = static_cast<HeaderKey>(known);
            // The first occurrence of a key is kept; its line is quoted in the message for the
            // repeat.
            if (values.contains(keyOf)) {
                Add(record.line, QStringLiteral("chave repetida no cabeçalho: \"%1\" (já na "
                                                "linha %2)")
                                     .arg(HeaderKeys().at(known))
                                     .arg(values.value(keyOf).first));
                continue;
            }
            // value(1) yields an empty string for a line holding a key alone, which then fails as
            // empty text or as not a number below.
            values.insert(keyOf, {record.line, record.cells.value(1)});
        }

        auto& data = parsed_.data;
        for (qsizetype k = 0; k < HeaderKeys().size(); ++k) {
            const auto key = static_cast<HeaderKey>(k);
            if (!values.contains(key)) {
                Add(lastLine, QStringLiteral("falta a chave \"%1\" no cabeçalho da licitação")
                                  .arg(HeaderKeys().at(k)));
                continue;
            }
            const auto& [line, value] = values.value(key);
            const QString& name = HeaderKeys().at(k);
            // Entity and modality are texts; the other four keys are integers, minus sign allowed.
            if (key == Entidade || key == Modalidade) {
                const QString text = CheckedText(line, QStringLiteral("\"%1\"").arg(name), value);
                (key == Entidade ? data.DescricaoEntidade : data.DescricaoTipoLicitacao) = text;
                continue;
            }
            const std::optional<int> number = Integer(value, true);
            if (!number) {
                Add(line, QStringLiteral("\"%1\" deve ser um número inteiro: \"%2\"")
                              .arg(name, value.trimmed()));
                continue;
            }
            switch (key) {
            case CodigoEntidade:
                data.CodEntidade = *number;
                break;
            case Licitacao:
                data.CodLicitacao = *number;
                break;
            case Exercicio:
                data.Exercicio = *number;
                break;
            case CodigoModalidade:
                data.CodTipoLicitacao = *number;
                break;
            default:
                break;
            }
        }
    }

    void ReadQuestion(const Record& record)
    {
        const QStringList& cells = record.cells;
        bool extra = false;
        // Cells past the fifth are allowed only when blank, such as trailing separators.
        for (qsizetype c = 5; c < cells.size(); ++c)
            extra = extra || !cells.at(c).trimmed().isEmpty();
        if (cells.size() < 5 || extra) {
            Add(record.line, QStringLiteral("a linha deve ter 5 colunas (%1), tem %2")
                                 .arg(TableHeadings().join(QStringLiteral(", ")))
                                 .arg(cells.size()));
            return;
        }
        // Counting problems first means any failed cell drops the row before the optionals are
        // dereferenced, since each empty optional adds a problem.
        const int before = int(parsed_.problems.size());
        TvxLicitacaoTecnicaProposta_Questao question;
        const std::optional<int> factor = Integer(cells.at(0), true);
        if (!factor)
            Add(record.line, QStringLiteral("o código do fator deve ser um número inteiro: "
                                            "\"%1\"")
                                 .arg(cells.at(0).trimmed()));
        question.DescricaoFator =
            CheckedText(record.line, QStringLiteral("a descrição do fator"), cells.at(1));
        const std::optional<int> number = Integer(cells.at(2), true);
        if (!number)
            Add(record.line, QStringLiteral("o número da questão deve ser um número inteiro: "
                                            "\"%1\"")
                                 .arg(cells.at(2).trimmed()));
        question.DescricaoQuestao =
            CheckedText(record.line, QStringLiteral("a descrição da questão"), cells.at(3));
        const std::optional<int> maximum = Integer(cells.at(4), false);
        if (!maximum)
            Add(record.line, QStringLiteral("a pontuação máxima deve ser um número inteiro não "
                                            "negativo: \"%1\"")
                                 .arg(cells.at(4).trimmed()));
        if (int(parsed_.problems.size()) != before)
            return;
        question.CodFator = *factor;
        question.CodQuestao = *number;
        question.PontuacaoMaxima = *maximum;

        // factors_ holds the first line and description of each factor; a later row with the same
        // factor but another description is reported, and the row still goes on to be added.
        const auto fator = factors_.constFind(question.CodFator);
        if (fator != factors_.constEnd() && fator->second != question.DescricaoFator)
            Add(record.line, QStringLiteral("o fator %1 tem outra descrição na linha %2")
                                 .arg(question.CodFator)
                                 .arg(fator->first));
        else if (fator == factors_.constEnd())
            factors_.insert(question.CodFator, {record.line, question.DescricaoFator});
        // A second row with the same factor and number is reported with the first one's line and
        // not added.
        const auto seen = questions_.constFind({question.CodFator, question.CodQuestao});
        if (seen != questions_.constEnd()) {
            Add(record.line, QStringLiteral("a questão %1.%2 já está na linha %3")
                                 .arg(question.CodFator)
                                 .arg(question.CodQuestao)
                                 .arg(*seen));
            return;
        }
        questions_.insert({question.CodFator, question.CodQuestao}, record.line);
        // The pair is already recorded, so every row past the limit is reported, each with its own
        // line.
        if (parsed_.data.Respostas.Count() >= ProposalLimits::MaxQuestoes) {
            Add(record.line,
                QStringLiteral("mais de %1 questões").arg(ProposalLimits::MaxQuestoes));
            return;
        }
        parsed_.data.Respostas.Add(question);
    }

    const QList<Record>& records_;
    Parsed& parsed_;
    QHash<int, std::pair<int, QString>> factors_;
    QHash<std::pair<int, int>, int> questions_;
};

} // namespace

bool Record::Blank() const
{
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// Splits text into records of cells: a quote opens only when the cell so far is blank, a doubled
// quote inside quotes is a literal quote, and line breaks inside quotes stay in the cell while
// advancing the line count, so each record carries the physical line it starts on.
QList<Record> Records(const QString& text, QChar separator, QString* error)
{
    QList<Record> records;
    Record record;
    QString cell;
    int line = 1;
    record.line = 1;
    bool quoted = false;
    bool started = false; // something of the record read
    int quoteLine = 0;
    const auto endCell = [&] {
        record.cells << cell;
        cell.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            // CR LF counts as one line: a CR followed by LF is skipped here and the LF counts.
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && !(i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))))
                ++line;
            cell += c;
            continue;
        }
        if (c == QLatin1Char('"') && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = true;
            started = true;
            quoteLine = line;
        } else if (c == separator) {
            endCell();
            started = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF, a lone CR and a lone LF each end a record; the pair is consumed as one.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endCell();
            records << record;
            record = Record();
            record.line = ++line;
            started = false;
        } else {
            cell += c;
            started = true;
        }
    }
    // An unclosed quote sets the error with the line where it opened; the record in progress is
    // not added.
    if (quoted) {
        if (error)
            *error = QStringLiteral("linha %1: aspas abertas e não fechadas").arg(quoteLine);
        return records;
    }
    // A last line without a line break is kept, while text ending in a line break adds no empty
    // record at the end.
    if (started || !cell.isEmpty()) {
        endCell();
        records << record;
    }
    return records;
}

QString Decode(const QByteArray& bytes)
{
    // Stateless decoding of the whole buffer; if the bytes are not valid UTF-8 the whole text is
    // read as ANSI instead, and only the UTF-8 path strips a byte order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return AnsiToString(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString Problem::Line() const
{
    return line > 0 ? QStringLiteral("linha %1: %2").arg(line).arg(text) : text;
}

const QStringList& HeaderKeys()
{
    static const QStringList keys = {
        QStringLiteral("Entidade"),   QStringLiteral("Código da entidade"),
        QStringLiteral("Licitação"),  QStringLiteral("Exercício"),
        QStringLiteral("Modalidade"), QStringLiteral("Código da modalidade"),
    };
    return keys;
}

const QStringList& TableHeadings()
{
    static const QStringList headings = {
        QStringLiteral("Fator"),
        QStringLiteral("Descrição do fator"),
        QStringLiteral("Questão"),
        QStringLiteral("Descrição da questão"),
        QStringLiteral("Pontuação máxima"),
    };
    return headings;
}

Parsed Read(const QByteArray& bytes)
{
    const QString text = Decode(bytes);
    // The separator that makes the table's heading read as its five
    // columns; else the one the text holds.
    Parsed parsed;
    // ';' is tried first: a file using ',' does not show the five-column heading under ';' and
    // does under ','. When neither shows it, ';' is chosen if the text holds any ';', else ','.
    for (const QChar separator : {QLatin1Char(';'), QLatin1Char(',')}) {
        QString error;
        const QList<Record> records = Records(text, separator, &error);
        bool found = false;
        for (const Record& record : records) {
            QStringList cells;
            for (const QString& cell : record.cells)
                cells << Normalized(cell);
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
            if (cells.size() == 5 && cells.front() == Normalized(TableHeadings().front()) &&
                cells.back() == Normalized(TableHeadings().back())) {
                found = true;
                break;
            }
        }
        if (found || separator == QLatin1Char(',')) {
            parsed.separator =
                found || !text.contains(QLatin1Char(';')) ? separator : QLatin1Char(';');
            break;
        }
    }
    QString error;
    // The split is redone with the chosen separator; the trial splits' errors are discarded, so an
    // unclosed quote is reported only from here.
    const QList<Record> records = Records(text, parsed.separator, &error);
    if (!error.isEmpty()) {
        parsed.problems.append({0, error});
        return parsed;
    }
    Reader(records, parsed).Run();
    // When the parse is not Ok(), the questions read are cleared so no partial table reaches the
    // caller; the problems and header fields remain.
    if (!parsed.Ok())
        parsed.data.Respostas.Clear();
    return parsed;
}

QByteArray Write(const TvxLicitacaoTecnicaProposta_Dados& data)
{
    // A value is quoted only when it holds ';', '"', CR or LF, with inner quotes doubled: a "b"
    // becomes "a ""b""".
    const auto field = [](const QString& text) {
        if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
            !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
            return text;
        return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    // The values follow HeaderKeys() order, as the loop below pairs them by position.
    const QStringList values = {
        data.DescricaoEntidade,
        QString::number(data.CodEntidade),
        QString::number(data.CodLicitacao),
        QString::number(data.Exercicio),
        data.DescricaoTipoLicitacao,
        QString::number(data.CodTipoLicitacao),
    };
    QString text;
    for (qsizetype k = 0; k < HeaderKeys().size(); ++k)
        text +=
            HeaderKeys().at(k) + QLatin1Char(';') + field(values.at(k)) + QStringLiteral("\r\n");
    text +=
        QStringLiteral("\r\n") + TableHeadings().join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (int i = 0; i < data.Respostas.Count(); ++i) {
        const auto& q = data.Respostas.Items(i);
        text += QStringLiteral("%1;%2;%3;%4;%5\r\n")
                    .arg(q.CodFator)
                    .arg(field(q.DescricaoFator))
                    .arg(q.CodQuestao)
                    .arg(field(q.DescricaoQuestao))
                    .arg(q.PontuacaoMaxima);
    }
    // The UTF-8 byte order mark is prefixed; Decode removes it again on reading.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace QuestionnaireCsv
