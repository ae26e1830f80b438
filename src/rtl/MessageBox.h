#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The platform's message box, as one replaceable function: every box of the
// program (the four of Uvxfuncoesproposta, the error box of the guard, the
// window's own questions) goes through Show, and Show through the one
// handler installed. The window installs Qt's boxes (app/QtMessageBox.h);
// tests install a scripted answerer (tests/support/ScriptedMessageBox.h).
// Without a handler, a box shows nothing and answers with its default button.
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

// A box with everything it shows.
struct Box
{
    QString text;
    QString caption;
    unsigned flags = 0;
    // Shown under the main text (a failure's cause); empty: none.
    QString informative;
    // Texts of the buttons in place of the standard ones, in the order Yes,
    // No, Cancel (Ok alone for an Ok box); empty: the standard texts.
    QStringList buttons = {};
};

// Shows the box; the pressed button.
int Show(const Box& box);

// The same for a box of text, caption and flags only.
int Show(const QString& text, const QString& caption, unsigned flags);

// What shows the boxes: the box in, the pressed button out.
using Handler = std::function<int(const Box& box)>;

// Installs a handler and returns the one it replaces. An empty handler puts
// back the default.
Handler SetHandler(Handler handler);

// The button a box answers with when the user just presses Enter.
int DefaultAnswer(unsigned flags);

} // namespace MessageBox
