#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string_view>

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

// Builds JSON text as UTF-8 straight into bytes, for a document whose form is
// known: punctuation and keys go in as bytes already escaped, integers and
// strings are encoded in place. Strings escape only the backslash and the
// double quote, as JsonWriter does; what else they hold is encoded as
// QString::toUtf8 does (a lone surrogate as '?'), and their line breaks
// follow the rule asked for.
class JsonUtf8Writer
{
public:
    enum class Breaks
    {
        // Every line break (CR LF, a lone CR, a lone LF) written as CR LF.
        CrLf,
        // CR LF and a lone LF written as the escapes \r\n and \n; a lone CR
        // as CR LF.
        Escaped
    };

    // `expectedSize`: the bytes to make room for at once.
    explicit JsonUtf8Writer(qsizetype expectedSize = 0);

    void Raw(std::string_view bytes);
    void Int(int value);
    // `text` between double quotes.
    void String(QStringView text, Breaks breaks);

    QByteArray Take();

    // The most bytes String writes for `units` UTF-16 code units.
    static constexpr qsizetype MaxStringBytes(qsizetype units) { return 3 * units + 2; }

private:
    // Room for `n` more bytes; the place to write them.
    char* Room(qsizetype n);

    QByteArray out_;
    qsizetype size_ = 0;
};
