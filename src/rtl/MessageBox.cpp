/*
 * Keeps one process-wide box handler and sends each box to it; with none installed, a box answers
 * with its default button instead.
 */
#include "rtl/MessageBox.h"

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
    // Only YesNo and YesNoCancel boxes have a second default: flags 0x104 give IdNo, 0x04 gives
    // IdYes, and any other button set gives IdOk.
    const bool second = (flags & DefaultMask) == DefaultButton2;
    switch (flags & ButtonMask) {
    case YesNo:
    case YesNoCancel:
        return second ? IdNo : IdYes;
    default:
        return IdOk;
    }
}

int Show(const Box& box)
{
    const Handler& handler = Current();
    return handler ? handler(box) : DefaultAnswer(box.flags);
}

int Show(const QString& text, const QString& caption, unsigned flags)
{
    return Show(Box{text, caption, flags, QString()});
}

Handler SetHandler(Handler handler)
{
    return std::exchange(Current(), std::move(handler));
}

} // namespace MessageBox
