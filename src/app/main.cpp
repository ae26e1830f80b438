#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/CreateCommand.h"
#include "app/EventGuard.h"
#include "app/PdfCommand.h"
#include "app/SignCommand.h"
#include "app/TallyCommand.h"
#include "app/Ufrmprincipal.h"
#include "file/Process.h"
#include "file/SafeFile.h"
#include "model/ProposalMessages.h"
#include "rtl/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// While the application object connects to the display, Qt's messages are
// held back: when no display can be had, Qt ends with a fatal message (and an
// abort) in English; the program says so in one Portuguese line instead and
// ends with its own exit code. Once connected, what was held is printed.
namespace start {
bool connecting = false;
QStringList held;
QByteArray program;
QtMessageHandler previous = nullptr;

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!connecting) {
        previous(type, context, message);
        return;
    }
    if (type != QtFatalMsg) {
        held << qFormatLogMessage(type, context, message);
        return;
    }
    Print(stderr, QStringLiteral("Nenhuma tela disponível (DISPLAY vazio ou inacessível): "
                                 "inicie o Ofertis com: xvfb-run -a ") +
                      QString::fromLocal8Bit(program) + QLatin1Char('\n'));
    std::_Exit(CommandLine::kExitNoDisplay);
}

// Creates the application object, or ends the program when there is no display.
std::unique_ptr<Application> Connect(int& argc, char** argv)
{
    program = argc > 0 ? QByteArray(argv[0]) : QByteArrayLiteral("ofertis");
    connecting = true;
    previous = qInstallMessageHandler(Handler);
    auto application = std::make_unique<Application>(argc, argv);
    connecting = false;
    qInstallMessageHandler(previous);
    for (const QString& line : std::as_const(held))
        Print(stderr, line + QLatin1Char('\n'));
    held.clear();
    return application;
}
} // namespace start

#ifdef Q_OS_WIN
// The arguments as typed, in UTF-16 (argv holds them in the ANSI code page).
QStringList Arguments(int, char**)
{
    QStringList arguments;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
    }
    return arguments;
}

// A program built for the window has no console of its own: when started
// from cmd or PowerShell, its output goes to theirs, unless it is already
// redirected to a file or a pipe. The bytes go out as written (UTF-8, LF).
void AttachParentConsole()
{
    const bool out = ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool err = ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if ((!out || !err) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        ::SetConsoleOutputCP(CP_UTF8);
        if (!out)
            (void)std::freopen("CONOUT$", "w", stdout);
        if (!err)
            (void)std::freopen("CONOUT$", "w", stderr);
    }
    (void)::_setmode(::_fileno(stdout), _O_BINARY);
    (void)::_setmode(::_fileno(stderr), _O_BINARY);
}
#else
QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
#endif

// The first argument whose bytes the system's encoding does not carry exactly
// (a file name that is not UTF-8): read as text it would name another file.
// Windows hands the arguments over as UTF-16, always exact.
std::optional<QString> UndecodableArgument([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#ifndef Q_OS_WIN
    for (int i = 1; i < argc; ++i) {
        const QString text = QString::fromLocal8Bit(argv[i]);
        if (QFile::encodeName(text) != QByteArray(argv[i]))
            return text;
    }
#endif
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    AttachParentConsole();
#endif
    // No core dump may keep the password or the supplier's data.
    Process::DisableCoreDumps();
    // The command line first, with no application object: --help, --version
    // and a wrong line need no display.
    if (const std::optional<QString> undecodable = UndecodableArgument(argc, argv)) {
        Print(stderr, QStringLiteral("ofertis: o argumento \"%1\" tem bytes que não são texto "
                                     "UTF-8; um arquivo com esse nome não pode ser lido nem "
                                     "gravado com o nome exato. Renomeie-o e tente de novo.\n")
                          .arg(*undecodable));
        return CommandLine::kExitUsage;
    }
    const CommandLine line = CommandLine::Parse(Arguments(argc, argv));
    switch (line.action) {
    case CommandLine::Action::Help:
        Print(stdout, CommandLine::Usage());
        return CommandLine::kExitOk;
    case CommandLine::Action::Version:
        Print(stdout, CommandLine::VersionText() + QLatin1Char('\n'));
        return CommandLine::kExitOk;
    case CommandLine::Action::Invalid:
        Print(stderr, QStringLiteral("ofertis: ") + line.error + QStringLiteral("\n\n") +
                          CommandLine::Usage());
        return CommandLine::kExitUsage;
    case CommandLine::Action::Pdf:
    case CommandLine::Action::Sign:
    case CommandLine::Action::Verify:
    case CommandLine::Action::Certificates:
    case CommandLine::Action::Tally:
    case CommandLine::Action::Create:
    case CommandLine::Action::Open:
        break;
    }
    if (line.action == CommandLine::Action::Pdf)
        return PdfCommand::RunHeadless(argc, argv, line.file, line.output);
    if (line.action == CommandLine::Action::Sign) {
        const QCoreApplication application(argc, argv);
        return SignCommand::Sign({line.files, line.pkcs12, line.pkcs11, line.allowOtherDocument,
                                  line.timeStampUrl, line.noTimeStamp});
    }
    if (line.action == CommandLine::Action::Tally)
        return TallyCommand::RunHeadless(argc, argv,
                                         {line.file, line.inputs, line.csv, line.output});
    if (line.action == CommandLine::Action::Create) {
        const QCoreApplication application(argc, argv);
        return CreateCommand::Run(line.file, line.output);
    }
    if (line.action == CommandLine::Action::Verify) {
        const QCoreApplication application(argc, argv);
        return SignCommand::Verify(line.file, line.output, line.caFile);
    }
    if (line.action == CommandLine::Action::Certificates) {
        const QCoreApplication application(argc, argv);
        return SignCommand::Certificates();
    }

    // Saves killed while they rewrote a file in place are undone when the
    // window starts; the headless commands undo only that of the file they
    // read, as every read does.
    for (const QString& restored : SafeFile::RestoreInterrupted())
        Print(stderr, QStringLiteral("ofertis: ") + ProposalMessages::SaveUndone(restored) +
                          QLatin1Char('\n'));
    const std::unique_ptr<Application> application = start::Connect(argc, argv);
    try {
        TfrmPrincipal form;
        frmPrincipal = &form;
        form.show();
        if (!line.file.isEmpty())
            QTimer::singleShot(0, &form, [&form, &line] { form.AbrirArquivo(line.file); });
        Application::exec();
        frmPrincipal = nullptr;
    } catch (const std::exception& error) {
        frmPrincipal = nullptr;
        ShowException(error);
    } catch (...) {
        frmPrincipal = nullptr;
        ShowException(Exception());
    }
    return CommandLine::kExitOk;
}
