#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/EventGuard.h"
#include "app/PdfExport.h"
#include "app/Ufrmprincipal.h"
#include "rtl/Exceptions.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    // The PDF export runs without a display: decided before any window system.
    if (PdfExport::Requested(argc, argv))
        return PdfExport::RunHeadless(argc, argv);
    Application application(argc, argv);
    const CommandLine line = CommandLine::Parse(Application::arguments());
    if (!line.valid) {
        std::fputs(CommandLine::Usage().toLocal8Bit().constData(), stderr);
        return 2;
    }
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
    return 0;
}
