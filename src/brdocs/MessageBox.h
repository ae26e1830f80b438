#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Every message box of the program goes through one replaceable function:
// text, caption and Windows-style flags in, the pressed button's identifier out.
// A box may also carry an informative text (shown under the main text, e.g.
// the cause of a failure); handlers installed with SetHandler do not see it.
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

// A box with everything it shows.
struct Box
{
    QString text;
    QString caption;
    unsigned flags = 0;
    // Shown under the main text; empty: none.
    QString informative;
    // Texts of the buttons in place of the standard ones, in the order Yes,
    // No, Cancel (Ok alone for an Ok box); empty: the standard texts.
    QStringList buttons = {};
};

using BoxHandler = std::function<int(const Box& box)>;

// Shows a box, informative text included, through the installed handler (a
// handler installed with SetHandler gets the box without it).
int Show(const Box& box);

// Installs a handler that sees the whole box and returns the one it replaces
// (a handler installed with SetHandler comes back wrapped). An empty handler
// puts back the default. The handler installed last, by either function, is
// the one in use.
BoxHandler SetBoxHandler(BoxHandler handler);

// The button a box answers with when the user just presses Enter.
int DefaultAnswer(unsigned flags);

} // namespace MessageBox
