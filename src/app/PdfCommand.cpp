#include "app/PdfCommand.h"

#include "app/CommandOutput.h"
#include "document/OpenProposal.h"
#include "model/ProposalMessages.h"
#include "report/ProposalReport.h"
#include "report/ReportPdf.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

namespace PdfCommand {
namespace {

// Standard error carries the export's own reasons only: Qt's notes about the
// missing desktop session (no runtime folder, no display) are dropped.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        CommandOutput::Error(qFormatLogMessage(type, context, message));
}

} // namespace

int Export(const QString& proposta, const QString& saida)
{
    using CommandOutput::Fail;
    try {
        if (ProposalReport::ReplacesProposal(saida, proposta))
            return Fail(QStringLiteral("O PDF não pode substituir o arquivo da proposta: ") +
                        saida);

        // The window's text, then why, as the window's box shows it.
        OpenProposal proposal;
        if (!proposal.Open(proposta))
            return Fail(ProposalMessages::OpenFailed() + QLatin1Char('\n') +
                        proposal.ErrorString());
        if (proposal.Restored())
            CommandOutput::Error(ProposalMessages::SaveUndone(proposta));
        if (proposal.Outdated())
            return Fail(ProposalMessages::Outdated());

        // What was read, with the fingerprint of those very bytes and what
        // the signature says of them.
        ProposalReport::Document documento = ProposalReport::Of(proposal);
        documento.generatedAt = QDateTime::currentDateTime();
        QString erro;
        if (!ProposalReport::WritePdf(documento, saida, &erro))
            return Fail(QStringLiteral("Não foi possível gravar o PDF em %1: %2").arg(saida, erro));
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail(
            QStringLiteral("O arquivo %1 é grande demais para o Ofertis: falta memória para "
                           "gerar o PDF.")
                .arg(proposta));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}

int RunHeadless(int argc, char** argv, const QString& proposta, const QString& saida)
{
    qInstallMessageHandler(QuietMessages);
#ifndef Q_OS_WIN
    // No window system: Qt draws fonts and pages on its offscreen platform.
    // (Windows always has its own, with the system's fonts.)
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    QGuiApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return Export(proposta, saida);
}

} // namespace PdfCommand
