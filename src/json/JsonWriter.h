#pragma once

#include <QString>
#include <QStringView>

// Builds JSON text without any whitespace. Strings escape only the backslash
// and the double quote; every other character, control characters and those
// beyond ASCII included, is written as it is.
class JsonWriter
{
public:
    explicit JsonWriter(qsizetype expectedSize = 0);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();

    // A member's key, escaped as a string; its value follows.
    void Key(const QString& name);

    void Int(int value);
    void String(const QString& text);
    // A string whose content is already escaped.
    void EscapedString(QStringView content);

    QString Take();

    // `text` with every backslash doubled and every double quote preceded by a
    // backslash; the same string when there is nothing to escape.
    static QString Escape(const QString& text);

private:
    void Separate();

    QString out_;
    bool afterValue_ = false;
};
