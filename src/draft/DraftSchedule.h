#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QTimer;

// When a draft is due while changes are unsaved: QuietMs after the last
// change, and at the latest DeadlineMs after the first change not yet kept,
// however steadily changes keep coming.
class DraftSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 5000;
    static constexpr int DeadlineMs = 60000;

    // Milliseconds of a steady clock; tests pass a clock they move by hand.
    using Clock = std::function<qint64()>;

    explicit DraftSchedule(QObject* parent = nullptr, Clock clock = {});

    // A change: the quiet time starts again, the deadline runs on.
    void Changed();
    // Nothing is due any more (saved, discarded, another file).
    void Stop();
    bool Pending() const;

    // When the next draft is due, by the clock; nothing when none is.
    std::optional<qint64> DueAt() const;

    // The two timers ("draftQuiet", "draftDeadline"), each started for the
    // time left until its moment: tests look at them and call Elapse in their
    // place.
    QTimer* Quiet() const { return quiet_; }
    QTimer* Deadline() const { return deadline_; }

    // What either timer does when it runs out: both stop, Due is emitted.
    void Elapse();
    // Elapse when the clock has reached DueAt(): what the timers do, for a
    // clock that is moved by hand.
    void Poll();

Q_SIGNALS:
    void Due();

private:
    Clock clock_;
    QTimer* quiet_;
    QTimer* deadline_;
    std::optional<qint64> quietAt_;
    std::optional<qint64> deadlineAt_;
};
