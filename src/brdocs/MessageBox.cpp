/*
 * Routes every box through one process-wide slot that holds at most one handler. Show prefers a
 * whole-box handler, then a plain one, and with neither it answers with the flags' default button.
 * Each setter empties the slot before installing its handler, then hands back the displaced
 * handler in its own shape, wrapping one of the other kind when needed.
 */
#include "brdocs/MessageBox.h"

namespace MessageBox {
namespace {

// One handler at a time: the plain kind or the whole-box kind.
struct Installed
{
    Handler plain;
    BoxHandler whole;
};

Installed& Current()
{
    static Installed installed;
    return installed;
}

} // namespace

int DefaultAnswer(unsigned flags)
{
    // YesNo | DefaultButton2 is 0x104, and masked with 0xF00 it gives 0x100, so the answer is
    // IdNo. A YesNoCancel box never defaults to IdCancel, and any other button set gives IdOk.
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

int Show(const Box& box)
{
    const Installed& installed = Current();
    if (installed.whole)
        return installed.whole(box);
    if (installed.plain)
        return installed.plain(box.text, box.caption, box.flags);
    return DefaultAnswer(box.flags);
}

int Show(const QString& text, const QString& caption, unsigned flags)
{
    return Show(Box{text, caption, flags, QString()});
}

Handler SetHandler(Handler handler)
{
    Installed previous = std::move(Current());
    Current() = Installed{std::move(handler), {}};
    if (previous.plain || !previous.whole)
        return previous.plain;
    return [whole = std::move(previous.whole)](const QString& text, const QString& caption,
                                               unsigned flags) {
        return whole(Box{text, caption, flags, QString()});
    };
}

BoxHandler SetBoxHandler(BoxHandler handler)
{
    Installed previous = std::move(Current());
    Current() = Installed{{}, std::move(handler)};
    if (previous.whole || !previous.plain)
        return previous.whole;
    return [plain = std::move(previous.plain)](const Box& box) {
        return plain(box.text, box.caption, box.flags);
    };
}

} // namespace MessageBox
