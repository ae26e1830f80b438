#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The proposal document's JSON reader: standard JSON plus what the files
// issued by the entities hold (raw control characters and line breaks inside
// strings, a leading U+FEFF). Numbers keep the characters they had, strings
// are resolved only when asked for, and the first of duplicate keys counts.
// The text is read as UTF-16 or straight from UTF-8 bytes, with the same
// result as reading QString::fromUtf8 of those bytes.

enum class JsonType : std::uint8_t
{
    Null,
    False,
    True,
    Number,
    String,
    Array,
    Object
};

namespace json_detail {

struct Node
{
    JsonType type;
    bool escaped;     // a string or key with backslash escapes
    bool ascii;       // a string or key of a UTF-8 text whose raw bytes are all ASCII
    std::int32_t pos; // first code unit in the text (inside the quotes for strings)
    // Of a number or string, the code units of its raw content; of an array
    // or object, the index of the node after it and its descendants.
    std::int32_t extent;

    bool IsContainer() const { return type == JsonType::Array || type == JsonType::Object; }
};
static_assert(sizeof(Node) == 12, "a node is held per value: keep it small");

// The parsed text, held in the form it was given in: UTF-16 or UTF-8.
struct Tree
{
    QString text;
    QByteArray utf8;
    bool isUtf8 = false;
    std::vector<Node> nodes;

    // The index of the node after node `i` and its descendants.
    std::int32_t After(std::int32_t i) const
    {
        const Node& n = nodes[std::size_t(i)];
        return n.IsContainer() ? n.extent : i + 1;
    }
};

// The value of a hexadecimal digit, -1 for any other unit.
inline int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace json_detail

// A value inside a parsed document, or none. It refers to its document, which
// must outlive it.
class JsonValue
{
public:
    JsonValue() = default;

    bool IsNone() const { return tree_ == nullptr; }
    JsonType Type() const;
    bool IsObject() const { return !IsNone() && Type() == JsonType::Object; }
    bool IsArray() const { return !IsNone() && Type() == JsonType::Array; }

    // Of an object: the first member named exactly `name`; none when there is
    // no such member or this is not an object.
    JsonValue Member(QStringView name) const;

    // Of an array, its elements in order; empty for other values.
    std::vector<JsonValue> Elements() const;
    // The same, counted or visited one by one without a list of them.
    std::size_t ElementCount() const;
    template <typename Visit> void ForEachElement(Visit&& visit) const
    {
        if (!IsArray())
            return;
        const std::int32_t end = node().extent;
        for (std::int32_t i = index_ + 1; i < end; i = tree_->After(i))
            visit(JsonValue(tree_, i));
    }

    // Of a string: its text with the escapes resolved; empty for other values.
    QString String() const;

    // The value as JSON text: a number as the characters it had, a string in
    // double quotes (backslash and double quote escaped), the words true,
    // false and null, containers without whitespace.
    QString ToJson() const;

    // Of a number, the characters it had in the document (ASCII only).
    QAnyStringView NumberText() const;

private:
    friend class JsonDocument;
    JsonValue(const json_detail::Tree* tree, std::int32_t index) : tree_(tree), index_(index) {}

    const json_detail::Node& node() const { return tree_->nodes[std::size_t(index_)]; }
    void AppendJson(QString& out) const;

    const json_detail::Tree* tree_ = nullptr;
    std::int32_t index_ = 0;
};

// One parsed text. Parse never throws for bad input: a text that is not
// exactly one JSON value gives a document without a root.
class JsonDocument
{
public:
    // Containers nested deeper than this make the text unreadable.
    static constexpr int MaxDepth = 512;

    // A text of more than `maxValues` values (keys included), or with a
    // string of more than `maxTextLength` UTF-16 code units once its escapes
    // are read, is not read: the parse stops there, before holding any more.
    static JsonDocument Parse(const QString& text,
                              std::size_t maxValues = std::numeric_limits<std::size_t>::max(),
                              std::size_t maxTextLength = std::numeric_limits<std::size_t>::max());
    // The same for a text in UTF-8, read without converting it whole: the
    // document holds the bytes and decodes only the strings asked for, as
    // QString::fromUtf8 would (an invalid sequence reads as U+FFFD). One
    // leading byte-order mark (EF BB BF) is skipped.
    static JsonDocument
    ParseUtf8(QByteArray text, std::size_t maxValues = std::numeric_limits<std::size_t>::max(),
              std::size_t maxTextLength = std::numeric_limits<std::size_t>::max());

    // The one value of the text; none when the text was not readable.
    JsonValue Root() const;
    bool IsValid() const { return tree_ != nullptr; }
    // The text was not read because it holds more values than allowed.
    bool TooManyValues() const { return tooManyValues_; }
    // The text was not read because a string in it is longer than allowed;
    // the key of the member it is the value of (empty for a key, or an
    // element of an array).
    bool TextTooLong() const { return textTooLong_; }
    const QString& LongTextKey() const { return longTextKey_; }

private:
    void Finish(std::unique_ptr<json_detail::Tree> tree, bool parsed, bool tooManyValues,
                bool textTooLong, std::int32_t longTextKey);

    std::unique_ptr<json_detail::Tree> tree_;
    bool tooManyValues_ = false;
    bool textTooLong_ = false;
    QString longTextKey_;
};
