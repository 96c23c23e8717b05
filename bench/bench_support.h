#pragma once
// Pieces the benchmark rows share.

#include <sys/resource.h>

#include "instrument/event_clock.h"
#include "app/real_clock.h"

namespace marlix::bench {

// Adds up the program time of every timed wait, as the program asked for it.
class CountingClock : public EventClock {
public:
    explicit CountingClock(RealClock& real) : real_(real) {}
    qint64 wait(qint64 ms, const std::function<bool()>& until) override {
        const qint64 passed = real_.wait(ms, until);
        if (ms >= 0) prescribed_ += passed;
        return passed;
    }
    void processEvents() override { real_.processEvents(); }
    void wake() override { real_.wake(); }
    qint64 elapsedMs() const override { return real_.elapsedMs(); }
    QDateTime currentDateTime() const override { return real_.currentDateTime(); }
    qint64 prescribedMs() const { return prescribed_; }

private:
    RealClock& real_;
    qint64 prescribed_ = 0;
};

inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

}  // namespace marlix::bench
