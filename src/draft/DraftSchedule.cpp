/*
 * Decides when a draft is due, using two single-shot timers. Each change restarts the quiet timer,
 * and restarts the deadline timer for the time left until a deadline fixed by the first change
 * since the last Stop. Whichever timer fires first calls Elapse, which clears both and emits Due.
 * Poll makes the same decision from a hand-moved clock.
 */
#include "draft/DraftSchedule.h"

#include <QTimer>

#include <chrono>

namespace {

qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

DraftSchedule::DraftSchedule(QObject* parent, Clock clock)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(SteadyMs)), quiet_(new QTimer(this)),
      deadline_(new QTimer(this))
{
    quiet_->setObjectName(QStringLiteral("draftQuiet"));
    deadline_->setObjectName(QStringLiteral("draftDeadline"));
    quiet_->setSingleShot(true);
    deadline_->setSingleShot(true);
    quiet_->setInterval(QuietMs);
    deadline_->setInterval(DeadlineMs);
    connect(quiet_, &QTimer::timeout, this, &DraftSchedule::Elapse);
    connect(deadline_, &QTimer::timeout, this, &DraftSchedule::Elapse);
}

void DraftSchedule::Changed()
{
    const qint64 now = clock_();
    quietAt_ = now + QuietMs;
    // The deadline is set by the first change not yet kept; later ones never
    // move it.
    if (!deadlineAt_)
        deadlineAt_ = now + DeadlineMs;
    quiet_->start(QuietMs);
    // Restarting with the time left keeps the deadline fixed, e.g. for a first change at 0 and
    // another at 58000, it runs for 2000; once the deadline has passed, 0 makes it fire at once.
    deadline_->start(int(qMax<qint64>(*deadlineAt_ - now, 0)));
}

void DraftSchedule::Stop()
{
    quietAt_.reset();
    deadlineAt_.reset();
    quiet_->stop();
    deadline_->stop();
}

bool DraftSchedule::Pending() const
{
    return quiet_->isActive();
}

std::optional<qint64> DraftSchedule::DueAt() const
{
    if (!quietAt_)
        return std::nullopt;
    return qMin(*quietAt_, *deadlineAt_);
}

void DraftSchedule::Elapse()
{
    Stop();
    Q_EMIT Due();
}

void DraftSchedule::Poll()
{
    const std::optional<qint64> due = DueAt();
    if (due && clock_() >= *due)
        Elapse();
}
