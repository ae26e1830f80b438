#include "app/FileDialog.h"

#include <QFileDialog>

namespace FileDialog {
namespace {

Handler& Current()
{
    static Handler handler;
    return handler;
}

} // namespace

QString GetOpenFileName(const OpenRequest& request)
{
    if (const Handler& handler = Current())
        return handler(request);
    return QFileDialog::getOpenFileName(request.parent, QString(), QString(), request.filter);
}

Handler SetHandler(Handler handler)
{
    Handler previous = std::move(Current());
    Current() = std::move(handler);
    return previous;
}

} // namespace FileDialog
