#include "brdocs/MessageBox.h"

namespace MessageBox {
namespace {

Handler& Current()
{
    static Handler handler;
    return handler;
}

} // namespace

int DefaultAnswer(unsigned flags)
{
    const bool second = (flags & DefaultMask) == DefaultButton2;
    switch (flags & ButtonMask) {
    case YesNo:
        return second ? IdNo : IdYes;
    case YesNoCancel:
        return second ? IdNo : IdYes;
    default:
        return IdOk;
    }
}

int Show(const QString& text, const QString& caption, unsigned flags)
{
    const Handler& handler = Current();
    if (!handler)
        return DefaultAnswer(flags);
    return handler(text, caption, flags);
}

Handler SetHandler(Handler handler)
{
    Handler previous = std::move(Current());
    Current() = std::move(handler);
    return previous;
}

} // namespace MessageBox
