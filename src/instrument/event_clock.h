#pragma once

#include <QDateTime>
#include <functional>

namespace marlix {

// The one place where the program waits. Real time in the program, virtual
// time in tests. All durations are program milliseconds, before any scaling.
class EventClock {
public:
    virtual ~EventClock() = default;

    // Waits until `ms` program milliseconds have passed or `until` holds,
    // handling pending events meanwhile. ms < 0 waits without a time limit.
    // Returns the program milliseconds that passed (ms itself when the time
    // ran out). `until` is checked before any waiting.
    virtual qint64 wait(qint64 ms, const std::function<bool()>& until) = 0;

    // Handles the events already pending, once, without waiting.
    virtual void processEvents() = 0;

    // Program milliseconds since the clock started, counting every wait
    // and the time between them, so a wait can tell how much of it is left
    // after handlers that ran nested in it.
    virtual qint64 elapsedMs() const = 0;

    // A wait in progress re-checks its condition (operator input arrived).
    virtual void wake() = 0;

    // Wall-clock date and time for file names, headers and titles.
    virtual QDateTime currentDateTime() const = 0;
};

}  // namespace marlix
