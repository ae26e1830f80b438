/*
 * Builds a new proposal file from a questionnaire CSV. The file is read whole under a size cap and
 * parsed. It is written only when the parse reports no problem and the target name is free. Every
 * failure reaches standard error through Fail, with exit code 1. Success prints the output path
 * with its counts of questions and factors.
 */
#include "app/CreateCommand.h"

#include "app/CommandOutput.h"
#include "file/SafeFile.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "tally/Questionnaire.h"
#include "tally/QuestionnaireCsv.h"

#include <QFileInfo>

namespace CreateCommand {

int Run(const QString& csv, const QString& output)
{
    using CommandOutput::Fail;
    try {
        // A spreadsheet of a million questions fits well within this.
        constexpr qint64 kMaxCsv = qint64(256) << 20;
        QByteArray bytes;
        try {
            bytes = SafeFile::ReadWhole(csv, nullptr, kMaxCsv);
        } catch (const EFileError& error) {
            return Fail(error.Message());
        }
        const QuestionnaireCsv::Parsed parsed = QuestionnaireCsv::Read(bytes);
        if (!parsed.Ok()) {
            // All problems are printed before the closing line, each prefixed with the CSV's file
            // name. With 3 problems, that line reads "corrija os 3 problemas".
            for (const QuestionnaireCsv::Problem& problem : parsed.problems)
                CommandOutput::Error(QFileInfo(csv).fileName() + QStringLiteral(": ") +
                                     problem.Line());
            return Fail(
                QStringLiteral("Nada foi gravado: corrija %1 e tente de novo.")
                    .arg(parsed.problems.size() == 1
                             ? QStringLiteral("o problema")
                             : QStringLiteral("os %1 problemas").arg(parsed.problems.size())));
        }
        const QFileInfo target(output);
        // isSymLink also catches a dangling link, which exists() reports as absent because it
        // follows the link.
        if (target.exists() || target.isSymLink())
            return Fail(QStringLiteral("%1 já existe: o Ofertis não substitui um arquivo ao criar "
                                       "uma proposta. Escolha outro nome.")
                            .arg(output));
        TvxLicitacaoTecnicaProposta proposal;
        proposal.Dados() = parsed.data;
        if (!proposal.SalvarArquivoJSON(output))
            return Fail(QStringLiteral("Não foi possível gravar a proposta em %1.\n%2")
                            .arg(output, proposal.ErrorString()));
        CommandOutput::Out(QStringLiteral("Proposta criada: %1 (%2 questões em %3 fatores)\n")
                               .arg(output)
                               .arg(parsed.data.Respostas.Count())
                               .arg(Questionnaire::FactorsOf(parsed.data.Respostas).size()));
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("Falta memória para ler a planilha."));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}

} // namespace CreateCommand
