/*
 * Returns the fixed Portuguese messages about proposal files; only SaveUndone takes input, the
 * path, which QuotedPath formats before it fills the %1 placeholder.
 */
#include "model/ProposalMessages.h"

#include "file/FileError.h"

QString ProposalMessages::OpenFailed()
{
    return QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON");
}

QString ProposalMessages::Outdated()
{
    return QStringLiteral(
        "Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da Vertaluz Sistemas!");
}

QString ProposalMessages::SaveUndone(const QString& path)
{
    return QStringLiteral("A gravação interrompida de %1 foi desfeita: o arquivo voltou ao "
                          "conteúdo anterior.")
        .arg(QuotedPath(path));
}
