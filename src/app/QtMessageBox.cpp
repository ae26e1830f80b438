/*
 * Maps a toolkit-neutral MessageBox request onto a QMessageBox and maps the answer back.
 * ShowQtMessageBox takes the icon and the button set from masked flag bits, puts the request's own
 * texts on the buttons, sets the default and escape buttons, runs the box modally and turns the
 * clicked button into a MessageBox id. InstallQtMessageBox registers it as the handler.
 */
#include "app/QtMessageBox.h"

#include "rtl/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace {

int ShowQtMessageBox(const MessageBox::Box& shown)
{
    const QString& text = shown.text;
    const QString& caption = shown.caption;
    const unsigned flags = shown.flags;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Any icon value other than the four mapped here leaves the box without an icon.
    switch (flags & MessageBox::IconMask) {
    case MessageBox::IconError:
        icon = QMessageBox::Critical;
        break;
    case MessageBox::IconQuestion:
        icon = QMessageBox::Question;
        break;
    case MessageBox::IconWarning:
        icon = QMessageBox::Warning;
        break;
    case MessageBox::IconInformation:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }

    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Only YesNo and YesNoCancel are mapped; any other button value gives a single Ok button.
    switch (flags & MessageBox::ButtonMask) {
    case MessageBox::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageBox::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    default:
        break;
    }

    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The cause of a failure, under the main text (plain text, as the main text).
    if (!shown.informative.isEmpty()) {
        box.setInformativeText(shown.informative);
        // The informative label is found by Qt's internal object name. If it is not found, the
        // informative text is still set, but its format and width stay as QMessageBox sets them.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            // Room for a path on a line of its own, rather than a narrow column.
            label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 60);
        }
    }
    // Texts of the box's own in place of the standard ones.
    const QList<QMessageBox::StandardButton> order =
        buttons == QMessageBox::Ok ? QList<QMessageBox::StandardButton>{QMessageBox::Ok}
                                   : QList<QMessageBox::StandardButton>{
                                         QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    // Texts are matched by position. In a Yes/No box, two texts relabel Yes and No, and a third
    // text goes to Cancel only if that button exists. Extra texts are ignored.
    for (qsizetype i = 0; i < qMin(shown.buttons.size(), order.size()); ++i) {
        if (QAbstractButton* button = box.button(order[i]))
            button->setText(shown.buttons[i]);
    }
    // Any default answer other than Yes or No selects Ok.
    switch (MessageBox::DefaultAnswer(flags)) {
    case MessageBox::IdNo:
        box.setDefaultButton(QMessageBox::No);
        break;
    case MessageBox::IdYes:
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default:
        box.setDefaultButton(QMessageBox::Ok);
        break;
    }
    // Escape maps to Cancel when the box has it, else to No; an Ok-only box keeps QMessageBox's
    // own escape handling.
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);

    // Any result other than Yes, No or Cancel, including closing an Ok box, is reported as IdOk.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageBox::IdYes;
    case QMessageBox::No:
        return MessageBox::IdNo;
    case QMessageBox::Cancel:
        return MessageBox::IdCancel;
    default:
        return MessageBox::IdOk;
    }
}

} // namespace

void InstallQtMessageBox()
{
    MessageBox::SetHandler(&ShowQtMessageBox);
}
