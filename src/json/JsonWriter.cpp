#include "json/JsonWriter.h"

#include <utility>

JsonWriter::JsonWriter(qsizetype expectedSize)
{
    out_.reserve(expectedSize);
}

void JsonWriter::Separate()
{
    if (afterValue_)
        out_ += QLatin1Char(',');
    afterValue_ = false;
}

void JsonWriter::BeginObject()
{
    Separate();
    out_ += QLatin1Char('{');
}

void JsonWriter::EndObject()
{
    out_ += QLatin1Char('}');
    afterValue_ = true;
}

void JsonWriter::BeginArray()
{
    Separate();
    out_ += QLatin1Char('[');
}

void JsonWriter::EndArray()
{
    out_ += QLatin1Char(']');
    afterValue_ = true;
}

void JsonWriter::Key(const QString& name)
{
    Separate();
    out_ += QLatin1Char('"');
    out_ += Escape(name);
    out_ += QLatin1String("\":");
}

void JsonWriter::Int(int value)
{
    Separate();
    out_ += QString::number(value);
    afterValue_ = true;
}

void JsonWriter::String(const QString& text)
{
    EscapedString(Escape(text));
}

void JsonWriter::EscapedString(QStringView content)
{
    Separate();
    out_ += QLatin1Char('"');
    out_ += content;
    out_ += QLatin1Char('"');
    afterValue_ = true;
}

QString JsonWriter::Take()
{
    afterValue_ = false;
    return std::exchange(out_, QString());
}

QString JsonWriter::Escape(const QString& text)
{
    qsizetype extra = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            ++extra;
    }
    if (extra == 0)
        return text;
    QString out;
    out.reserve(text.size() + extra);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
