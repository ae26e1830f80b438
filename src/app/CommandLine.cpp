#include "app/CommandLine.h"

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    const QStringList rest = arguments.mid(1);
    if (rest.isEmpty())
        return line;
    // One file, and nothing that looks like an option.
    if (rest.size() != 1 || rest.front().isEmpty() || rest.front().startsWith(QLatin1Char('-'))) {
        line.valid = false;
        return line;
    }
    line.file = rest.front();
    return line;
}

QString CommandLine::Usage()
{
    return QStringLiteral("Uso: ofertis [ARQUIVO.Ofertis]\n"
                          "Abre o Ofertis e, se informado, o arquivo de proposta.\n");
}
