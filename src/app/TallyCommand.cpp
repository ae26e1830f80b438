/*
 * Runs the tally from the command line. It opens the original and refuses any output path that
 * lands on the original, on a returned file or on that file's ".p7s". It then runs the tally with
 * the options taken from the saved settings, prints the table, and writes the CSV and PDF that
 * were asked for. RunHeadless prepares a QGuiApplication without a display before calling Run, and
 * every failure goes through CommandOutput::Fail, whose return value becomes the exit code.
 */
#include "app/TallyCommand.h"

#include "app/CommandOutput.h"
#include "document/OpenProposal.h"
#include "file/SafeFile.h"
#include "model/ProposalSettings.h"
#include "report/TallyMap.h"
#include "tally/Tally.h"
#include "tally/TallyOutput.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

namespace TallyCommand {
namespace {

// Only critical and fatal Qt messages reach the command's error output; debug, info and warning
// messages are dropped.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        CommandOutput::Error(qFormatLogMessage(type, context, message));
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    // Two paths match when they spell the same absolute path, or when both files exist and resolve
    // to the same canonical path. The exists test matters because canonicalFilePath is empty for a
    // missing file, so two missing files would otherwise match.
    return x.absoluteFilePath() == y.absoluteFilePath() ||
           (x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath());
}

} // namespace

int Run(const Request& request)
{
    using CommandOutput::Fail;
    try {
        Tally::Original original;
        QString error;
        if (!original.Open(request.original, &error))
            return Fail(error);
        const QStringList files = Tally::Inputs(request.inputs, request.original);
        for (const QString& output : {request.csv, request.pdf}) {
            if (output.isEmpty())
                continue;
            bool input = SameFile(output, request.original);
            for (const QString& file : files)
                input = input || SameFile(output, file) ||
                        SameFile(output, file + QStringLiteral(".p7s"));
            if (input)
                return Fail(QStringLiteral("A saída %1 não pode substituir um arquivo conferido.")
                                .arg(output));
        }

        const Tally::Options options =
            Tally::Options::From(SignSettingsOf(ProposalSettings::Load()));
        Tally::Result result(original);
        result.madeAt = QDateTime::currentDateTime();
        Tally::Run(result, files, options);
        CommandOutput::Out(TallyOutput::Table(result));

        int code = 0;
        if (!request.csv.isEmpty()) {
            // A failed CSV sets the exit code, but the PDF is still attempted.
            FileError failure;
            if (!SafeFile::WriteWhole(request.csv, TallyOutput::Csv(result), &failure))
                code = Fail(QStringLiteral("Não foi possível gravar o CSV em %1: %2")
                                .arg(request.csv, failure.Message()));
        }
        if (!request.pdf.isEmpty() && !TallyMap::WritePdf(result, request.pdf, &error))
            code = Fail(
                QStringLiteral("Não foi possível gravar o PDF em %1: %2").arg(request.pdf, error));
        return code;
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("Falta memória para a apuração."));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}

int RunHeadless(int argc, char** argv, const Request& request)
{
    qInstallMessageHandler(QuietMessages);
#ifndef Q_OS_WIN
    // This is set before the application is built, since Qt chooses its platform plugin at that
    // point.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    QGuiApplication application(argc, argv);
    // The default locale is set after the application exists and before any output is formatted.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return Run(request);
}

} // namespace TallyCommand
