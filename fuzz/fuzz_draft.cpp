// DraftFormat on arbitrary bytes, both ways. Read: a draft that reads is the
// one form the writer gives it (written again, the same bytes), and a refusal
// says why. Write: the bytes also describe a draft (any 32-bit codes and
// scores, any UTF-16 texts, lone surrogates included, any file identity and
// time), which must read back equal.
#include "draft/Draft.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Takes values from the front of the input; zeros once it is used up.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    bool Empty() const { return left_ == 0; }

    template <typename T> T Take()
    {
        T value{};
        const std::size_t n = left_ < sizeof(T) ? left_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        left_ -= n;
        return value;
    }

    QString Text()
    {
        QString text;
        for (int n = Take<std::uint8_t>(); n > 0 && !Empty(); --n)
            text += QChar(Take<char16_t>());
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

Draft Described(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Draft draft;
    const auto flags = in.Take<std::uint8_t>();
    draft.file = QLatin1Char('/') + in.Text();
    draft.fileSize = in.Take<qint64>() & std::numeric_limits<qint64>::max();
    draft.fileModifiedNs = in.Take<qint64>();
    if (flags & 1) {
        draft.fileSha256.resize(32);
        for (char& byte : draft.fileSha256)
            byte = char(in.Take<std::uint8_t>());
    }
    // Years 1 to 9999, to the millisecond.
    constexpr qint64 kFirst = -62135596800000;
    constexpr qint64 kSpan = 253402300800000 - kFirst;
    const auto ms = in.Take<std::uint64_t>() % std::uint64_t(kSpan);
    draft.written = QDateTime::fromMSecsSinceEpoch(kFirst + qint64(ms), Qt::UTC);
    draft.documentType = flags & 2 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    draft.document = in.Text();
    draft.name = in.Text();
    while (!in.Empty()) {
        Draft::Score score;
        score.factor = in.Take<std::int32_t>();
        score.question = in.Take<std::int32_t>();
        const auto value = in.Take<std::int32_t>();
        if (in.Take<std::uint8_t>() & 1)
            score.score = value;
        draft.scores.push_back(score);
    }
    return draft;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<Draft> read = DraftFormat::Read(bytes, &error);
    if (read ? DraftFormat::Write(*read) != bytes : error.isEmpty())
        std::abort();

    Draft made = Described(data, size);
    // A question twice is not a draft the window writes: each once, in order.
    std::sort(made.scores.begin(), made.scores.end(), [](const auto& a, const auto& b) {
        return std::pair(a.factor, a.question) < std::pair(b.factor, b.question);
    });
    made.scores.erase(std::unique(made.scores.begin(), made.scores.end(),
                                  [](const auto& a, const auto& b) {
                                      return a.factor == b.factor && a.question == b.question;
                                  }),
                      made.scores.end());
    const std::optional<Draft> back = DraftFormat::Read(DraftFormat::Write(made), &error);
    if (!back || !(*back == made))
        std::abort();
    return 0;
}
