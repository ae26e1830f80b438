#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

// Answers every message box in place of the user while it lives, and records
// what each box showed. Unscripted boxes answer with their default button.
class ScriptedMessageBox
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned flags = 0;
        QString informative; // the text under the main one (a failure's cause)
        QStringList buttons; // the box's own button texts, if any
    };

    ScriptedMessageBox();
    ~ScriptedMessageBox();
    ScriptedMessageBox(const ScriptedMessageBox&) = delete;
    ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

    // The next box answers with this button (MessageBox::IdYes, ...).
    void setNextAnswer(int button) { answers_.push_back(button); }

    const QList<Box>& boxes() const { return boxes_; }
    int count() const { return static_cast<int>(boxes_.size()); }
    const Box& last() const { return boxes_.back(); }
    void clear() { boxes_.clear(); }

private:
    std::deque<int> answers_;
    QList<Box> boxes_;
};
