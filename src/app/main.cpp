#include "app/Application.h"
#include "app/EventGuard.h"
#include "app/Ufrmprincipal.h"
#include "rtl/Exceptions.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    try {
        TfrmPrincipal form;
        frmPrincipal = &form;
        form.show();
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
