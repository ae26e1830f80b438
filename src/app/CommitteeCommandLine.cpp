/*
 * Reads the committee's two modes, --apurar and --criar. A first pass decides whether either one
 * is named at all. A QCommandLineParser that knows only these options then checks the rest and
 * yields Create, Tally or Help, or Invalid with one line in Portuguese. Help is checked before the
 * modes, so it wins even over a wrong line.
 */
#include "app/CommitteeCommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

CommandLine Invalid(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    line.error = error;
    return line;
}

// Scans from the second argument, since the first is the program. Only --option or -option as a
// whole argument counts, so "--apurar=x" does not match. "--" ends the scan, so a file named like
// the option after it is ignored.
bool Names(const QStringList& arguments, const QString& option)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--") + option || argument == QLatin1String("-") + option)
            return true;
    }
    return false;
}

} // namespace

std::optional<CommandLine> ParseCommittee(const QStringList& arguments)
{
    const bool tally = Names(arguments, QStringLiteral("apurar"));
    const bool create = Names(arguments, QStringLiteral("criar"));
    if (!tally && !create)
        return std::nullopt;

    QCommandLineParser parser;
    // Reads "-apurar" as the long option, as Names accepts it, and not as the letters a, p, u and
    // so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, {}});
    parser.addOption({QStringLiteral("apurar"), {}});
    parser.addOption({QStringLiteral("criar"), {}});
    parser.addOption({QStringLiteral("csv"), {}, QStringLiteral("SAIDA.csv")});
    parser.addOption({QStringLiteral("pdf"), {}, QStringLiteral("SAIDA.pdf")});
    // parse fails on an unknown option or a missing value. With no unknown name, the message takes
    // the failure to be --csv or --pdf, the only options here that take a value.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return Invalid(QStringLiteral("opção desconhecida com --%1: %2")
                               .arg(tally ? QStringLiteral("apurar") : QStringLiteral("criar"),
                                    unknown.front()));
        return Invalid(QStringLiteral("falta o valor de --csv ou --pdf"));
    }
    CommandLine line;
    if (parser.isSet(QStringLiteral("help"))) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    const QStringList files = parser.positionalArguments();
    // Checked after help, so "--apurar --criar -h" still prints the usage.
    if (tally && create)
        return Invalid(QStringLiteral("--apurar e --criar não se combinam"));
    // An empty positional argument such as "" is refused in either mode, before any count is
    // checked.
    if (files.contains(QString()))
        return Invalid(QStringLiteral("nome de arquivo vazio"));
    if (create) {
        if (parser.isSet(QStringLiteral("csv")) || parser.isSet(QStringLiteral("pdf")))
            return Invalid(QStringLiteral("--csv e --pdf não valem com --criar"));
        if (files.size() != 2)
            return Invalid(QStringLiteral("--criar pede a planilha e o arquivo a criar: --criar "
                                          "QUESTIONARIO.csv SAIDA.Ofertis"));
        line.action = CommandLine::Action::Create;
        line.file = files.at(0);
        line.output = files.at(1);
        return line;
    }
    // For example, "--apurar A.Ofertis B.Ofertis pasta" gives file A.Ofertis and inputs B.Ofertis
    // and pasta.
    if (files.size() < 2)
        return Invalid(QStringLiteral("--apurar pede o original e ao menos uma proposta devolvida: "
                                      "--apurar ORIGINAL.Ofertis ENTRADA… [--csv SAIDA.csv] "
                                      "[--pdf SAIDA.pdf]"));
    const QString csv = parser.value(QStringLiteral("csv"));
    const QString pdf = parser.value(QStringLiteral("pdf"));
    // isSet with an empty value means the option was given as "". An unset option also yields an
    // empty string, and that is stored as it is.
    if ((parser.isSet(QStringLiteral("csv")) && csv.isEmpty()) ||
        (parser.isSet(QStringLiteral("pdf")) && pdf.isEmpty()))
        return Invalid(QStringLiteral("nome de arquivo vazio em --csv ou --pdf"));
    // Two empty values are equal, hence the isEmpty test before the comparison.
    if (!csv.isEmpty() && csv == pdf)
        return Invalid(QStringLiteral("--csv e --pdf não podem ser o mesmo arquivo"));
    line.action = CommandLine::Action::Tally;
    line.file = files.front();
    line.inputs = files.mid(1);
    line.csv = csv;
    line.output = pdf;
    return line;
}
