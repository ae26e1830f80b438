#pragma once

#include <QObject>

class QTimer;

// When a draft is due while changes are unsaved: QuietMs after the last
// change, and at least every DeadlineMs while changes keep coming.
class DraftSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 5000;
    static constexpr int DeadlineMs = 60000;

    explicit DraftSchedule(QObject* parent = nullptr);

    // A change: the quiet timer starts again, the deadline runs on.
    void Changed();
    // Nothing is due any more (saved, discarded, another file).
    void Stop();
    bool Pending() const;

    // The two timers ("draftQuiet", "draftDeadline"): tests look at them and
    // call Elapse in their place.
    QTimer* Quiet() const { return quiet_; }
    QTimer* Deadline() const { return deadline_; }

    // What either timer does when it runs out: both stop, Due is emitted.
    void Elapse();

Q_SIGNALS:
    void Due();

private:
    QTimer* quiet_;
    QTimer* deadline_;
};
