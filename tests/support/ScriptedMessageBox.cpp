#include "ScriptedMessageBox.h"

#include "brdocs/MessageBox.h"

ScriptedMessageBox::ScriptedMessageBox()
{
    MessageBox::SetHandler([this](const QString& text, const QString& caption, unsigned flags) {
        boxes_.append({text, caption, flags});
        if (answers_.empty())
            return MessageBox::DefaultAnswer(flags);
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

ScriptedMessageBox::~ScriptedMessageBox()
{
    MessageBox::SetHandler({});
}
