#include "json/JsonDocument.h"

#include "json/JsonWriter.h"
#include <limits>

using json_detail::Node;
using json_detail::Tree;

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Recursive descent over the UTF-16 text, recording one node per value (and
// per key) in document order. Any rule broken makes the whole text unreadable.
class Parser
{
public:
    Parser(const QString& text, std::vector<Node>& nodes, std::size_t maxNodes)
        : begin_(reinterpret_cast<const char16_t*>(text.constData())), p_(begin_),
          end_(begin_ + text.size()), nodes_(nodes), maxNodes_(maxNodes)
    {
    }

    bool TooManyValues() const { return tooMany_; }

    bool ParseDocument()
    {
        if (p_ != end_ && *p_ == u'\uFEFF')
            ++p_;
        SkipBlanks();
        if (!ParseValue(0))
            return false;
        SkipBlanks();
        return p_ == end_;
    }

private:
    void SkipBlanks()
    {
        while (p_ != end_ && IsBlank(*p_))
            ++p_;
    }

    std::int32_t Offset(const char16_t* at) const { return static_cast<std::int32_t>(at - begin_); }

    std::int32_t Add(JsonType type, const char16_t* at, std::int32_t len, bool escaped = false)
    {
        const auto index = static_cast<std::int32_t>(nodes_.size());
        nodes_.push_back(Node{type, escaped, Offset(at), len, index + 1});
        return index;
    }

    bool ParseValue(int depth)
    {
        if (p_ == end_)
            return false;
        if (nodes_.size() >= maxNodes_) {
            tooMany_ = true;
            return false;
        }
        switch (*p_) {
        case u'{':
            return ParseObject(depth);
        case u'[':
            return ParseArray(depth);
        case u'"':
            return ParseString();
        case u't':
            return ParseWord(u"true", JsonType::True);
        case u'f':
            return ParseWord(u"false", JsonType::False);
        case u'n':
            return ParseWord(u"null", JsonType::Null);
        default:
            return ParseNumber();
        }
    }

    bool ParseObject(int depth)
    {
        if (depth >= JsonDocument::MaxDepth)
            return false;
        const std::int32_t index = Add(JsonType::Object, p_, 0);
        ++p_;
        SkipBlanks();
        if (p_ != end_ && *p_ == u'}') {
            ++p_;
            return true;
        }
        for (;;) {
            if (p_ == end_ || *p_ != u'"' || !ParseString())
                return false;
            SkipBlanks();
            if (p_ == end_ || *p_ != u':')
                return false;
            ++p_;
            SkipBlanks();
            if (!ParseValue(depth + 1))
                return false;
            SkipBlanks();
            if (p_ == end_)
                return false;
            if (*p_ == u'}')
                break;
            if (*p_ != u',')
                return false;
            ++p_;
            SkipBlanks();
        }
        ++p_;
        nodes_[std::size_t(index)].end = static_cast<std::int32_t>(nodes_.size());
        return true;
    }

    bool ParseArray(int depth)
    {
        if (depth >= JsonDocument::MaxDepth)
            return false;
        const std::int32_t index = Add(JsonType::Array, p_, 0);
        ++p_;
        SkipBlanks();
        if (p_ != end_ && *p_ == u']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!ParseValue(depth + 1))
                return false;
            SkipBlanks();
            if (p_ == end_)
                return false;
            if (*p_ == u']')
                break;
            if (*p_ != u',')
                return false;
            ++p_;
            SkipBlanks();
        }
        ++p_;
        nodes_[std::size_t(index)].end = static_cast<std::int32_t>(nodes_.size());
        return true;
    }

    // Any character stands for itself inside a string, control characters
    // and line breaks included; only the escapes are checked.
    bool ParseString()
    {
        const char16_t* start = ++p_;
        bool escaped = false;
        for (;;) {
            if (p_ == end_)
                return false;
            const char16_t c = *p_;
            if (c == u'"')
                break;
            if (c != u'\\') {
                ++p_;
                continue;
            }
            escaped = true;
            if (++p_ == end_)
                return false;
            switch (*p_) {
            case u'"':
            case u'\\':
            case u'/':
            case u'b':
            case u'f':
            case u'n':
            case u'r':
            case u't':
                ++p_;
                break;
            case u'u':
                if (end_ - p_ < 5)
                    return false;
                for (int i = 1; i <= 4; ++i) {
                    if (HexValue(p_[i]) < 0)
                        return false;
                }
                p_ += 5;
                break;
            default:
                return false;
            }
        }
        Add(JsonType::String, start, static_cast<std::int32_t>(p_ - start), escaped);
        ++p_;
        return true;
    }

    bool ParseWord(std::u16string_view word, JsonType type)
    {
        if (std::size_t(end_ - p_) < word.size() || std::u16string_view(p_, word.size()) != word)
            return false;
        Add(type, p_, static_cast<std::int32_t>(word.size()));
        p_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ParseNumber()
    {
        const char16_t* start = p_;
        if (*p_ == u'-')
            ++p_;
        if (p_ == end_)
            return false;
        if (*p_ == u'0') {
            ++p_;
        } else if (IsDigit(*p_)) {
            while (p_ != end_ && IsDigit(*p_))
                ++p_;
        } else {
            return false;
        }
        if (p_ != end_ && *p_ == u'.') {
            ++p_;
            if (!Digits())
                return false;
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-'))
                ++p_;
            if (!Digits())
                return false;
        }
        Add(JsonType::Number, start, static_cast<std::int32_t>(p_ - start));
        return true;
    }

    bool Digits()
    {
        const char16_t* start = p_;
        while (p_ != end_ && IsDigit(*p_))
            ++p_;
        return p_ != start;
    }

    const char16_t* begin_;
    const char16_t* p_;
    const char16_t* end_;
    std::vector<Node>& nodes_;
    std::size_t maxNodes_;
    bool tooMany_ = false;
};

// The text of a string's raw content with its escapes resolved.
QString Resolve(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    const char16_t* p = raw.utf16();
    const char16_t* const end = p + raw.size();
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

} // namespace

JsonDocument JsonDocument::Parse(const QString& text, std::size_t maxValues)
{
    JsonDocument document;
    if (text.size() >= std::numeric_limits<std::int32_t>::max())
        return document;
    auto tree = std::make_unique<Tree>();
    tree->text = text;
    Parser parser(tree->text, tree->nodes, maxValues);
    if (parser.ParseDocument())
        document.tree_ = std::move(tree);
    document.tooManyValues_ = parser.TooManyValues();
    return document;
}

JsonValue JsonDocument::Root() const
{
    return tree_ ? JsonValue(tree_.get(), 0) : JsonValue();
}

JsonType JsonValue::Type() const
{
    return IsNone() ? JsonType::Null : node().type;
}

JsonValue JsonValue::Member(QStringView name) const
{
    if (!IsObject())
        return {};
    const Node& object = node();
    std::int32_t key = index_ + 1;
    while (key < object.end) {
        const Node& k = tree_->nodes[std::size_t(key)];
        const QStringView raw = QStringView(tree_->text).mid(k.pos, k.len);
        if (k.escaped ? Resolve(raw) == name : raw == name)
            return JsonValue(tree_, key + 1);
        key = tree_->nodes[std::size_t(key) + 1].end;
    }
    return {};
}

std::vector<JsonValue> JsonValue::Elements() const
{
    std::vector<JsonValue> elements;
    if (!IsArray())
        return elements;
    const std::int32_t end = node().end;
    for (std::int32_t i = index_ + 1; i < end; i = tree_->nodes[std::size_t(i)].end)
        elements.push_back(JsonValue(tree_, i));
    return elements;
}

QString JsonValue::String() const
{
    if (IsNone() || node().type != JsonType::String)
        return {};
    const QStringView raw = QStringView(tree_->text).mid(node().pos, node().len);
    return node().escaped ? Resolve(raw) : raw.toString();
}

QStringView JsonValue::NumberText() const
{
    if (IsNone() || node().type != JsonType::Number)
        return {};
    return QStringView(tree_->text).mid(node().pos, node().len);
}

QString JsonValue::ToJson() const
{
    QString out;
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
        out += NumberText();
        break;
    case JsonType::String:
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
        std::int32_t key = index_ + 1;
        while (key < n.end) {
            if (key != index_ + 1)
                out += QLatin1Char(',');
            JsonValue(tree_, key).AppendJson(out);
            out += QLatin1Char(':');
            const JsonValue value(tree_, key + 1);
            value.AppendJson(out);
            key = value.node().end;
        }
        out += QLatin1Char('}');
        break;
    }
    }
}
