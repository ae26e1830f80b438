// Opens a proposal file with the model and saves it under another name, as
// the window's Open and Save do; the installer's check runs it under Wine.
//
//   ofertis_resave <source.Ofertis> <target.Ofertis>

#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: ofertis_resave <source.Ofertis> <target.Ofertis>\n", stderr);
        return 2;
    }
    TvxLicitacaoTecnicaProposta proposta;
    if (!proposta.AbrirArquivoJSON(arguments[1]) || !proposta.SalvarArquivoJSON(arguments[2])) {
        std::fprintf(stderr, "ofertis_resave: %s\n", qPrintable(proposta.ErrorString()));
        return 1;
    }
    TvxLicitacaoTecnicaProposta lida;
    if (!lida.AbrirArquivoJSON(arguments[2]) || lida.GetJSON() != proposta.GetJSON()) {
        std::fputs("ofertis_resave: the saved file does not read back as written\n", stderr);
        return 1;
    }
    return 0;
}
