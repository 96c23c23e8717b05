#pragma once

// What the fuzz targets share: a clock that never waits, and a session on
// the simulated analyzer for targets that drive the program's own code.

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

#include <functional>

#include "instrument/event_clock.h"

namespace marlix::fuzz {

// Every wait ends at once, as if its time had passed.
class NoWaitClock : public EventClock {
public:
    qint64 wait(qint64 ms, const std::function<bool()>& until) override {
        if (until && until()) return 0;
        if (ms > 0) elapsed_ += ms;
        return ms < 0 ? 0 : ms;
    }
    void processEvents() override {}
    void wake() override {}
    qint64 elapsedMs() const override { return elapsed_; }
    QDateTime currentDateTime() const override {
        return QDateTime(QDate(2026, 12, 4), QTime(15, 50, 48));
    }

private:
    qint64 elapsed_ = 0;
};

inline QString textOf(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace marlix::fuzz
