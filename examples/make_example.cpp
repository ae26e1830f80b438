// Turns the readable source of an example proposal (its JSON document,
// indented) into a proposal file, with the model's own reader and writer.
//
//   ofertis_make_example <source.json> <target.Ofertis>

#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "ofertis_make_example: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object lets the model find the settings file beside
    // this program.
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return Fail(QStringLiteral("usage: ofertis_make_example <source.json> <target.Ofertis>"));

    QFile source(arguments[1]);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(arguments[1] + QStringLiteral(": ") + source.errorString());
    const QString document = QString::fromUtf8(source.readAll());

    TvxLicitacaoTecnicaProposta proposta;
    try {
        proposta.CarregarClasseJSON(document);
    } catch (const std::exception& error) {
        return Fail(arguments[1] + QStringLiteral(": not a proposal document: ") +
                    QString::fromUtf8(error.what()));
    }
    if (proposta.Respostas.Count() == 0)
        return Fail(arguments[1] + QStringLiteral(": no questions"));
    if (!proposta.SalvarArquivoJSON(arguments[2]))
        return Fail(arguments[2] + QStringLiteral(": could not be written"));

    // What was written must read back as the same proposal.
    TvxLicitacaoTecnicaProposta lida;
    if (!lida.AbrirArquivoJSON(arguments[2]) || lida.GetJSON() != proposta.GetJSON())
        return Fail(arguments[2] + QStringLiteral(": does not read back as written"));
    return 0;
}
