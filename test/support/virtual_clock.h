#pragma once

#include <QDateTime>
#include <functional>
#include <map>
#include <stdexcept>

#include "instrument/event_clock.h"

namespace marlix::testing {

// Virtual time for tests: a wait jumps straight to its deadline, or to the
// next scheduled operator action if that comes first. A wait without a time
// limit that nothing can ever end is a script error and throws.
class VirtualClock : public EventClock {
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 12, 4), QTime(15, 50, 48)))
        : start_(start) {}

    qint64 wait(qint64 ms, const std::function<bool()>& until) override;
    void processEvents() override;
    void wake() override {}
    qint64 elapsedMs() const override { return now_; }
    QDateTime currentDateTime() const override { return start_.addMSecs(now_); }

    // Runs `action` once virtual time reaches `atMs` (inside a wait).
    void at(qint64 atMs, std::function<void()> action) { scheduled_.emplace(atMs, std::move(action)); }
    // Runs `hook` every time events are processed.
    void onEvents(std::function<void()> hook) { hook_ = std::move(hook); }

    qint64 nowMs() const { return now_; }
    qint64 totalWaitedMs() const { return waited_; }
    int eventPumps() const { return pumps_; }
    // The timed waits asked for, counted by their length in ms.
    const std::map<qint64, int>& timedWaits() const { return timedWaits_; }

private:
    void runDue();

    QDateTime start_;
    qint64 now_ = 0;
    qint64 waited_ = 0;
    int pumps_ = 0;
    std::map<qint64, int> timedWaits_;
    std::multimap<qint64, std::function<void()>> scheduled_;
    std::function<void()> hook_;
};

}  // namespace marlix::testing
