#include "model/ProposalMessages.h"

QString ProposalMessages::OpenFailed()
{
    return QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON");
}

QString ProposalMessages::Outdated()
{
    return QStringLiteral(
        "Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da Vertaluz Sistemas!");
}
