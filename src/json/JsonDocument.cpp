/*
 * Reads values out of the flat node list the parser builds. A JsonValue is a tree pointer plus a
 * node index; a container's children follow it in the list, and Tree::After skips a child together
 * with its descendants. An object's members are stored as a key node followed directly by its
 * value node. Strings stay raw in the held UTF-16 or UTF-8 text until asked for, then are decoded
 * and have their escapes resolved.
 */
#include "json/JsonDocument.h"

#include "json/JsonWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

using json_detail::HexValue;
using json_detail::Node;
using json_detail::Tree;

namespace {
// The text of a string's raw content with its escapes resolved.
QString Resolve(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    const char16_t* p = raw.utf16();
    const char16_t* const end = p + raw.size();
    // Each run without a backslash is appended in one call rather than unit by unit.
    while (p != end) {
        const char16_t* run = p;
        while (p != end && *p != u'\\')
            ++p;
        out.append(reinterpret_cast<const QChar*>(run), p - run);
        if (p == end)
            break;
        // The parser checked every escape, so it is complete here.
        ++p;
        const char16_t e = *p++;
        switch (e) {
        case u'b':
            out += QChar(u'\b');
            break;
        case u'f':
            out += QChar(u'\f');
            break;
        case u'n':
            out += QChar(u'\n');
            break;
        case u'r':
            out += QChar(u'\r');
            break;
        case u't':
            out += QChar(u'\t');
            break;
        case u'u': {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i)
                unit = char16_t(unit * 16 + HexValue(*p++));
            out += QChar(unit);
            break;
        }
        default: // '"', '\\', '/'
            out += QChar(e);
            break;
        }
    }
    return out;
}

// The raw content of a string of a UTF-8 text as UTF-16, decoded together
// with its closing quote: a sequence cut short by the quote reads as it does
// when the whole text is decoded. QString::fromUtf8 drops a leading BOM,
// which inside a string is a character like any other.
QString DecodeRaw(const Tree& tree, const Node& n)
{
    const char* raw = tree.utf8.constData() + n.pos;
    // Each leading EF BB BF is counted so the U+FEFF characters can be put back after decoding.
    std::int32_t boms = 0;
    while (n.extent - 3 * boms >= 3 && std::memcmp(raw + 3 * boms, "\xEF\xBB\xBF", 3) == 0)
        ++boms;
    // The +1 takes in the closing quote byte, which chop then removes; for raw bytes EF BB BF 41
    // with extent 4, boms is 1, "A\"" is decoded and U+FEFF is prepended to "A".
    QString s = QString::fromUtf8(raw + 3 * boms, n.extent - 3 * boms + 1);
    s.chop(1);
    if (boms > 0)
        s.prepend(QString(boms, QChar(0xFEFF)));
    return s;
}

QString StringOf(const Tree& tree, const Node& n)
{
    if (!tree.isUtf8) {
        const QStringView raw = QStringView(tree.text).mid(n.pos, n.extent);
        return n.escaped ? Resolve(raw) : raw.toString();
    }
    // Escapes are resolved after decoding; their characters are ASCII, so decoding leaves them as
    // they were.
    QString decoded = DecodeRaw(tree, n);
    return n.escaped ? Resolve(decoded) : decoded;
}

bool KeyEquals(const Tree& tree, const Node& k, QStringView name)
{
    if (!tree.isUtf8) {
        const QStringView raw = QStringView(tree.text).mid(k.pos, k.extent);
        return k.escaped ? Resolve(raw) == name : raw == name;
    }
    // Only for an unescaped all-ASCII key does the byte count equal the UTF-16 length, so no
    // decoding is needed.
    if (k.ascii && !k.escaped) {
        // ASCII compares unit by unit.
        if (k.extent != name.size())
            return false;
        const auto* raw = reinterpret_cast<const unsigned char*>(tree.utf8.constData() + k.pos);
        for (std::int32_t i = 0; i < k.extent; ++i) {
            if (raw[i] != name[i].unicode())
                return false;
        }
        return true;
    }
    return StringOf(tree, k) == name;
}

} // namespace

JsonValue JsonDocument::Root() const
{
    return tree_ ? JsonValue(tree_.get(), 0) : JsonValue();
}

JsonType JsonValue::Type() const
{
    // None reads as Null, so a missing member and a JSON null give the same type; IsNone tells
    // them apart.
    return IsNone() ? JsonType::Null : node().type;
}

JsonValue JsonValue::Member(QStringView name) const
{
    if (!IsObject())
        return {};
    const Node& object = node();
    // Starting at the first key, each step tests a key and then skips its value with its
    // descendants. For {"a":[1],"b":2}, the nodes are object, "a", array, 1, "b", 2; looking up
    // "b" goes from key 1 to After(2) = 4 and returns node 5. The first match wins, so later
    // duplicates are never reached.
    std::int32_t key = index_ + 1;
    while (key < object.extent) {
        const Node& k = tree_->nodes[std::size_t(key)];
        if (KeyEquals(*tree_, k, name))
            return JsonValue(tree_, key + 1);
        key = tree_->After(key + 1);
    }
    return {};
}

std::vector<JsonValue> JsonValue::Elements() const
{
    std::vector<JsonValue> elements;
    ForEachElement([&elements](const JsonValue& element) { elements.push_back(element); });
    return elements;
}

std::size_t JsonValue::ElementCount() const
{
    std::size_t count = 0;
    ForEachElement([&count](const JsonValue&) { ++count; });
    return count;
}

QString JsonValue::String() const
{
    if (IsNone() || node().type != JsonType::String)
        return {};
    return StringOf(*tree_, node());
}

QAnyStringView JsonValue::NumberText() const
{
    if (IsNone() || node().type != JsonType::Number)
        return {};
    const Node& n = node();
    // A number holds only ASCII, so its UTF-8 bytes read correctly as Latin-1.
    if (tree_->isUtf8)
        return QLatin1StringView(tree_->utf8.constData() + n.pos, n.extent);
    return QStringView(tree_->text).mid(n.pos, n.extent);
}

QString JsonValue::ToJson() const
{
    QString out;
    // A none value gives an empty text, not "null"; AppendJson reads node() and needs a value.
    if (!IsNone())
        AppendJson(out);
    return out;
}

void JsonValue::AppendJson(QString& out) const
{
    const Node& n = node();
    switch (n.type) {
    case JsonType::Null:
        out += QStringLiteral("null");
        break;
    case JsonType::False:
        out += QStringLiteral("false");
        break;
    case JsonType::True:
        out += QStringLiteral("true");
        break;
    case JsonType::Number:
        if (tree_->isUtf8)
            out += QLatin1StringView(tree_->utf8.constData() + n.pos, n.extent);
        else
            out += QStringView(tree_->text).mid(n.pos, n.extent);
        break;
    case JsonType::String:
        // The string is escaped again from its resolved text, so its escapes can differ from the
        // ones in the document.
        out += QLatin1Char('"') + JsonWriter::Escape(String()) + QLatin1Char('"');
        break;
    case JsonType::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const JsonValue& element : Elements()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            element.AppendJson(out);
        }
        out += QLatin1Char(']');
        break;
    }
    case JsonType::Object: {
        out += QLatin1Char('{');
        // The same key and value walk as Member, but every member is written, duplicates included.
        std::int32_t key = index_ + 1;
        while (key < n.extent) {
            if (key != index_ + 1)
                out += QLatin1Char(',');
            JsonValue(tree_, key).AppendJson(out);
            out += QLatin1Char(':');
            const JsonValue value(tree_, key + 1);
            value.AppendJson(out);
            key = tree_->After(key + 1);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}
