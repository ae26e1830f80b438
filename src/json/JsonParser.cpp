// The reader behind JsonDocument::Parse and ParseUtf8, over UTF-16 or UTF-8
// units.
#include "json/JsonDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

using json_detail::HexValue;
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

// Recursive descent over the text's code units (UTF-16, or UTF-8 bytes as
// unsigned char), recording one node per value (and per key) in document
// order. Every character of the grammar is ASCII, so both forms follow the
// same rules; anything beyond ASCII outside a string is an error in either.
// Any rule broken makes the whole text unreadable.
template <typename Unit> class Parser
{
public:
    Parser(const Unit* text, std::size_t size, std::vector<Node>& nodes, std::size_t maxNodes,
           std::size_t maxText)
        : begin_(text), p_(begin_), end_(begin_ + size), nodes_(nodes), maxNodes_(maxNodes),
          maxText_(maxText)
    {
    }

    bool TooManyValues() const { return tooMany_; }
    // A string longer than allowed stopped the parse: the node of the key
    // whose value it is (-1 when it is a key, or an element of an array).
    bool TextTooLong() const { return textTooLong_; }
    std::int32_t LongTextKey() const { return longTextKey_; }

    bool ParseDocument()
    {
        if constexpr (sizeof(Unit) == 1) {
            if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF)
                p_ += 3;
        } else {
            if (p_ != end_ && *p_ == u'\uFEFF')
                ++p_;
        }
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

    std::int32_t Offset(const Unit* at) const { return static_cast<std::int32_t>(at - begin_); }

    std::int32_t Add(JsonType type, const Unit* at, std::int32_t len, bool escaped = false,
                     bool ascii = false)
    {
        const auto index = static_cast<std::int32_t>(nodes_.size());
        Node node{type, escaped, ascii, Offset(at), len};
        if (node.IsContainer())
            node.extent = index + 1; // empty until its end is known
        nodes_.push_back(node);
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
            return ParseWord("true", JsonType::True);
        case u'f':
            return ParseWord("false", JsonType::False);
        case u'n':
            return ParseWord("null", JsonType::Null);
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
        for (bool closed = false; !closed;) {
            currentKey_ = -1;
            if (p_ == end_ || *p_ != u'"' || !ParseString())
                return false;
            currentKey_ = static_cast<std::int32_t>(nodes_.size()) - 1;
            SkipBlanks();
            if (p_ == end_ || *p_ != u':')
                return false;
            ++p_;
            SkipBlanks();
            if (!ParseValue(depth + 1) || !Next(u'}', closed))
                return false;
        }
        Close(index);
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
        for (bool closed = false; !closed;) {
            currentKey_ = -1;
            if (!ParseValue(depth + 1) || !Next(u']', closed))
                return false;
        }
        Close(index);
        return true;
    }

    // After a member or an element: past the comma and the blanks that
    // follow, or at the container's closing character (`closed` set);
    // false at anything else.
    bool Next(char16_t close, bool& closed)
    {
        SkipBlanks();
        if (p_ == end_)
            return false;
        if (*p_ == close) {
            closed = true;
            return true;
        }
        if (*p_ != u',')
            return false;
        ++p_;
        SkipBlanks();
        return true;
    }

    // Past the closing character, the container's extent set.
    void Close(std::int32_t index)
    {
        ++p_;
        nodes_[std::size_t(index)].extent = static_cast<std::int32_t>(nodes_.size());
    }

    // Moves past whole runs of eight bytes of a UTF-8 text that hold neither
    // a double quote nor a backslash, noting in `seen` a byte above ASCII.
    void SkipPlainBytes(unsigned& seen)
    {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        const auto hasByte = [](std::uint64_t word, unsigned char byte) {
            const std::uint64_t x = word ^ (ones * byte);
            return ((x - ones) & ~x & highs) != 0;
        };
        std::uint64_t high = 0;
        while (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, sizeof word);
            if (hasByte(word, '"') || hasByte(word, '\\'))
                break;
            high |= word;
            p_ += 8;
        }
        if (high & highs)
            seen |= 0x80;
    }

    // Any character stands for itself inside a string, control characters
    // and line breaks included; only the escapes are checked.
    bool ParseString()
    {
        const Unit* start = ++p_;
        bool escaped = false;
        unsigned seen = 0;
        for (;;) {
            if constexpr (sizeof(Unit) == 1)
                SkipPlainBytes(seen);
            while (p_ != end_ && *p_ != u'"' && *p_ != u'\\')
                seen |= *p_++;
            if (p_ == end_)
                return false;
            if (*p_ == u'"')
                break;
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
        if (std::size_t(p_ - start) > maxText_ && TextLength(start, p_) > maxText_) {
            textTooLong_ = true;
            longTextKey_ = currentKey_;
            return false;
        }
        Add(JsonType::String, start, static_cast<std::int32_t>(p_ - start), escaped,
            sizeof(Unit) == 1 && seen < 0x80);
        ++p_;
        return true;
    }

    // The UTF-16 code units of a checked string's text, escapes decoded.
    static std::size_t TextLength(const Unit* from, const Unit* to)
    {
        std::size_t length = 0;
        while (from != to) {
            const unsigned unit = *from;
            if (unit == u'\\') {
                from += from[1] == u'u' ? 6 : 2;
                ++length;
                continue;
            }
            ++from;
            if constexpr (sizeof(Unit) == 1) {
                // A sequence's first byte; four bytes make two units.
                if ((unit & 0xC0) != 0x80)
                    length += unit >= 0xF0 ? 2 : 1;
            } else {
                ++length;
            }
        }
        return length;
    }

    bool ParseWord(std::string_view word, JsonType type)
    {
        if (std::size_t(end_ - p_) < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (p_[i] != static_cast<unsigned char>(word[i]))
                return false;
        }
        Add(type, p_, static_cast<std::int32_t>(word.size()));
        p_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ParseNumber()
    {
        const Unit* start = p_;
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
        const Unit* start = p_;
        while (p_ != end_ && IsDigit(*p_))
            ++p_;
        return p_ != start;
    }

    const Unit* begin_;
    const Unit* p_;
    const Unit* end_;
    std::vector<Node>& nodes_;
    std::size_t maxNodes_;
    std::size_t maxText_;
    std::int32_t currentKey_ = -1;
    std::int32_t longTextKey_ = -1;
    bool textTooLong_ = false;
    bool tooMany_ = false;
};

} // namespace

void JsonDocument::Finish(std::unique_ptr<json_detail::Tree> tree, bool parsed, bool tooManyValues,
                          bool textTooLong, std::int32_t longTextKey)
{
    tooManyValues_ = tooManyValues;
    textTooLong_ = textTooLong;
    if (textTooLong && longTextKey >= 0)
        longTextKey_ = JsonValue(tree.get(), longTextKey).String();
    if (parsed)
        tree_ = std::move(tree);
}

JsonDocument JsonDocument::Parse(const QString& text, std::size_t maxValues,
                                 std::size_t maxTextLength)
{
    JsonDocument document;
    if (text.size() >= std::numeric_limits<std::int32_t>::max())
        return document;
    auto tree = std::make_unique<Tree>();
    tree->text = text;
    Parser<char16_t> parser(reinterpret_cast<const char16_t*>(tree->text.constData()),
                            std::size_t(tree->text.size()), tree->nodes, maxValues, maxTextLength);
    const bool parsed = parser.ParseDocument();
    document.Finish(std::move(tree), parsed, parser.TooManyValues(), parser.TextTooLong(),
                    parser.LongTextKey());
    return document;
}

JsonDocument JsonDocument::ParseUtf8(QByteArray text, std::size_t maxValues,
                                     std::size_t maxTextLength)
{
    JsonDocument document;
    if (text.size() >= std::numeric_limits<std::int32_t>::max())
        return document;
    auto tree = std::make_unique<Tree>();
    tree->utf8 = std::move(text);
    tree->isUtf8 = true;
    // A value takes at least two bytes of text but for the last one; the
    // proposal documents hold about one per sixteen bytes.
    tree->nodes.reserve(std::min<std::size_t>(maxValues, std::size_t(tree->utf8.size()) / 16 + 16));
    Parser<unsigned char> parser(reinterpret_cast<const unsigned char*>(tree->utf8.constData()),
                                 std::size_t(tree->utf8.size()), tree->nodes, maxValues,
                                 maxTextLength);
    const bool parsed = parser.ParseDocument();
    document.Finish(std::move(tree), parsed, parser.TooManyValues(), parser.TextTooLong(),
                    parser.LongTextKey());
    return document;
}
