#include "report/PdfExport.h"

#include "model/ProposalMessages.h"
#include "model/ProposalVersion.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ProposalReport.h"
#include "report/ReportPdf.h"
#include "sign/SignatureVerifier.h"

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
        if (modelo.Zip.Restored)
            std::fputs((QStringLiteral("Uma gravação interrompida de %1 foi desfeita: o arquivo "
                                       "voltou ao conteúdo anterior.\n")
                            .arg(proposta))
                           .toLocal8Bit()
                           .constData(),
                       stderr);
        if (ProposalVersion::IsNewer(modelo.Versao, modelo.SubVersao))
            return Fail(ProposalMessages::Outdated());

        ProposalReport::Document documento = ProposalReport::FromModel(modelo);
        documento.fileName = QFileInfo(proposta).fileName();
        // The fingerprint of the very bytes that were read and shown.
        documento.sha256 = QString::fromLatin1(modelo.Zip.Identity.sha256.toHex());
        documento.draft = false;
        documento.generatedAt = QDateTime::currentDateTime();
        const SignatureVerifier::RecordLine assinatura = SignatureVerifier::ForRecord(proposta);
        documento.signature = assinatura.text;
        documento.signatureValid = assinatura.valid;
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

} // namespace PdfExport
