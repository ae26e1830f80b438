#include "draft/DraftSchedule.h"

#include <QTimer>

DraftSchedule::DraftSchedule(QObject* parent)
    : QObject(parent), quiet_(new QTimer(this)), deadline_(new QTimer(this))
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
    quiet_->start();
    if (!deadline_->isActive())
        deadline_->start();
}

void DraftSchedule::Stop()
{
    quiet_->stop();
    deadline_->stop();
}

bool DraftSchedule::Pending() const
{
    return quiet_->isActive();
}

void DraftSchedule::Elapse()
{
    Stop();
    Q_EMIT Due();
}
