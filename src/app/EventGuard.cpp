#include "app/EventGuard.h"

#include "rtl/Exceptions.h"
#include "rtl/Guarded.h"
#include "rtl/MessageBox.h"

#include <QString>

namespace {

QString MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

void ShowException(const std::exception& error)
{
    QString text = MessageOf(error);
    // As the original error box does: a message not ending in punctuation gets a full stop.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    MessageBox::Show(text, QStringLiteral("Ofertis"), MessageBox::Ok | MessageBox::IconError);
}

void RunGuarded(const std::function<void()>& handler)
{
    GuardedCall(handler, &ShowException);
}
