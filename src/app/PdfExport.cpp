#include "app/PdfExport.h"

#include "app/CommandLine.h"
#include "app/ProposalReport.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>

namespace {

// The window's texts for the same failures.
const QString kErroAbrir = QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON");
const QString kDesatualizado = QStringLiteral(
    "Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da Vertaluz Sistemas!");

int Fail(const QString& message)
{
    std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return 1;
}

// As the window's version check: a proposal of a newer format is refused.
bool VersaoAceita(const TvxLicitacaoTecnicaProposta& proposta)
{
    const TvxLicitacaoTecnicaProposta programa;
    try {
        return TvxLicitacaoTecnicaProposta::GetVersaoInteiro(proposta.Versao, proposta.SubVersao) <=
               TvxLicitacaoTecnicaProposta::GetVersaoInteiro(programa.Versao, programa.SubVersao);
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace

int ExportarPdf(const QString& proposta, const QString& saida)
{
    try {
        const QFileInfo entrada(proposta);
        if (QFileInfo(saida).absoluteFilePath() == entrada.absoluteFilePath() ||
            (QFileInfo::exists(saida) &&
             QFileInfo(saida).canonicalFilePath() == entrada.canonicalFilePath()))
            return Fail(QStringLiteral("O PDF não pode substituir o arquivo da proposta: ") +
                        saida);

        // The window's text, then why, as the window's box shows it.
        TvxLicitacaoTecnicaProposta modelo;
        if (!modelo.AbrirArquivoJSON(proposta))
            return Fail(kErroAbrir + QLatin1Char('\n') + modelo.ErrorString());
        const std::optional<QString> sha256 = ProposalReport::FileFingerprint(proposta);
        if (!sha256)
            return Fail(kErroAbrir);
        if (!VersaoAceita(modelo))
            return Fail(kDesatualizado);

        ProposalReport::Document documento = ProposalReport::FromModel(modelo);
        documento.arquivo = entrada.fileName();
        documento.sha256 = *sha256;
        documento.rascunho = false;
        documento.geradoEm = QDateTime::currentDateTime();
        QString erro;
        if (!ProposalReport::WritePdf(documento, saida, &erro))
            return Fail(QStringLiteral("Não foi possível gravar o PDF em %1: %2").arg(saida, erro));
        return 0;
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}

namespace PdfExport {

namespace {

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

int RunHeadless(int argc, char** argv, const QString& proposta, const QString& saida)
{
    qInstallMessageHandler(QuietMessages);
    // No window system: Qt draws fonts and pages on its offscreen platform.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return ExportarPdf(proposta, saida);
}

} // namespace PdfExport
