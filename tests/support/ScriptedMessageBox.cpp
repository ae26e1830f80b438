/*
 * Installs a MessageBox handler that logs every box and replies with the next queued button, or
 * MessageBox::DefaultAnswer for the box's flags once the queue is empty.
 */
#include "ScriptedMessageBox.h"

#include "rtl/MessageBox.h"

ScriptedMessageBox::ScriptedMessageBox()
{
    MessageBox::SetHandler([this](const MessageBox::Box& box) {
        boxes_.append({box.text, box.caption, box.flags, box.informative, box.buttons});
        if (answers_.empty())
            return MessageBox::DefaultAnswer(box.flags);
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

ScriptedMessageBox::~ScriptedMessageBox()
{
    MessageBox::SetHandler({});
}
