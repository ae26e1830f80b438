#include "report/PdfExport.h"

#include "model/ProposalMessages.h"
#include "model/ProposalVersion.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ProposalReport.h"
#include "report/ReportPdf.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <cstdio>

namespace PdfExport {
namespace {

int Fail(const QString& message)
{
    std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return 1;
}

// Standard error carries the export's own reasons only: Qt's notes about the
// missing desktop session (no runtime folder, no display) are dropped.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fputs((qFormatLogMessage(type, context, message) + QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
}

} // namespace

int Export(const QString& proposta, const QString& saida)
{
    try {
        if (ProposalReport::ReplacesProposal(saida, proposta))
            return Fail(QStringLiteral("O PDF não pode substituir o arquivo da proposta: ") +
                        saida);

        // The window's text, then why, as the window's box shows it.
        TvxLicitacaoTecnicaProposta modelo;
        if (!modelo.AbrirArquivoJSON(proposta))
            return Fail(ProposalMessages::OpenFailed() + QLatin1Char('\n') + modelo.ErrorString());
        const std::optional<QString> sha256 = ProposalReport::FileFingerprint(proposta);
        if (!sha256)
            return Fail(ProposalMessages::OpenFailed());
        if (ProposalVersion::IsNewer(modelo.Versao, modelo.SubVersao))
            return Fail(ProposalMessages::Outdated());

        ProposalReport::Document documento = ProposalReport::FromModel(modelo);
        documento.fileName = QFileInfo(proposta).fileName();
        documento.sha256 = *sha256;
        documento.draft = false;
        documento.generatedAt = QDateTime::currentDateTime();
        QString erro;
        if (!ProposalReport::WritePdf(documento, saida, &erro))
            return Fail(QStringLiteral("Não foi possível gravar o PDF em %1: %2").arg(saida, erro));
        return 0;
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

} // namespace PdfExport
