#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// A proposal's unsaved changes kept aside: the file they belong to as it was
// opened, the supplier and every question's score. The proposal file itself
// is never touched.
struct Draft
{
    // One question's score, keyed by its factor and question codes; no score
    // when the cell was blank.
    struct Score
    {
        int factor = 0;
        int question = 0;
        std::optional<int> score;

        friend bool operator==(const Score&, const Score&) = default;
    };

    // The proposal file (its canonical path) and its identity as opened.
    QString file;
    qint64 fileSize = 0;
    qint64 fileModifiedNs = 0;
    QByteArray fileSha256; // 32 bytes; empty when unknown
    // When the draft was written (UTC, to the millisecond).
    QDateTime written;
    // The supplier: "CNPJ" or "CPF", the document as typed (its mask's text)
    // and the name.
    QString documentType;
    QString document;
    QString name;
    std::vector<Score> scores;

    friend bool operator==(const Draft&, const Draft&) = default;
};

// The draft's file: UTF-8 lines, a name and version first, one line per
// member, one line per score, then "end". Texts are percent-encoded.
namespace DraftFormat {

// The largest draft read, and the most scores it holds.
constexpr qint64 MaxSize = qint64(64) << 20;
constexpr int MaxScores = 2'000'000;
// The longest path, document and name taken.
constexpr int MaxText = 1 << 20;

QByteArray Write(const Draft& draft);

// The draft in bytes; nothing, with *error saying why in Portuguese, when
// the bytes are not a whole draft of this version with every field valid.
std::optional<Draft> Read(const QByteArray& bytes, QString* error);

} // namespace DraftFormat
