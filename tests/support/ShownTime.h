#pragma once

#include <QDateTime>
#include <QString>

// The local time that `text` shows right after `prefix`, read with `format`
// (the program's own); invalid when there is none.
inline QDateTime ShownTime(const QString& text, const QString& prefix, const QString& format)
{
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return {};
    const qsizetype length = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toString(format).size();
    return QDateTime::fromString(text.mid(at + prefix.size(), length), format);
}

// Whether `shown`, a local time written to the whole `step` of seconds (60 for
// "HH:mm", 1 for "HH:mm:ss"), falls between the local times `before` and
// `after` of what it tells of: a time shown in another zone does not.
inline bool ShownBetween(const QDateTime& shown, const QDateTime& before, const QDateTime& after,
                         int step)
{
    return shown.isValid() && shown.secsTo(before) < step && shown <= after;
}
