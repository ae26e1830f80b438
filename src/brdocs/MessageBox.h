#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through one replaceable function:
// text, caption and Windows-style flags in, the pressed button's identifier out.
namespace MessageBox {

// Buttons and icons, with the values of the Windows message-box flags.
enum Flags : unsigned
{
    Ok = 0x00,
    YesNoCancel = 0x03,
    YesNo = 0x04,
    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    DefaultButton2 = 0x100,
    ButtonMask = 0x0F,
    IconMask = 0xF0,
    DefaultMask = 0xF00,
};

// Identifiers of the pressed button.
enum Result : int
{
    IdOk = 1,
    IdCancel = 2,
    IdYes = 6,
    IdNo = 7,
};

using Handler = std::function<int(const QString& text, const QString& caption, unsigned flags)>;

// Shows a box through the installed handler.
int Show(const QString& text, const QString& caption, unsigned flags);

// Installs a handler and returns the one it replaces. An empty handler puts
// back the default, which shows nothing and answers with the default button.
Handler SetHandler(Handler handler);

// The button a box answers with when the user just presses Enter.
int DefaultAnswer(unsigned flags);

} // namespace MessageBox
