#include "app/CommandLine.h"

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    const QStringList rest = arguments.mid(1);
    if (rest.isEmpty())
        return line;
    if (rest.front() == QStringLiteral("--pdf")) {
        line.valid = rest.size() == 3 && !rest.at(1).isEmpty() && !rest.at(2).isEmpty();
        if (line.valid) {
            line.pdfProposta = rest.at(1);
            line.pdfSaida = rest.at(2);
        }
        return line;
    }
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
                          "Abre o Ofertis e, se informado, o arquivo de proposta.\n"
                          "     ofertis --pdf PROPOSTA.Ofertis SAIDA.pdf\n"
                          "Grava o PDF da proposta em SAIDA.pdf, sem abrir janela.\n");
}
