#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "instrument/event_clock.h"

namespace marlix {

// Event-driven waits on Qt's event loop: a timer for the time limit and a
// wake-up signal for operator input, so a wait uses no processor while
// nothing happens. Durations are multiplied by the time scale; at scale 0 a
// timed wait only handles pending events once.
class RealClock : public QObject, public EventClock {
    Q_OBJECT
public:
    explicit RealClock(double timeScale = 1.0);

    // MARLIX_TIME_SCALE, or 1 when unset or not a number >= 0.
    static double timeScaleFromEnvironment();

    qint64 wait(qint64 ms, const std::function<bool()>& until) override;
    void processEvents() override;
    void wake() override;
    qint64 elapsedMs() const override;
    QDateTime currentDateTime() const override;

    double timeScale() const { return scale_; }

signals:
    void woken();

private:
    double scale_;
    QElapsedTimer started_;
    qint64 skippedMs_ = 0;  // waits that scale 0 let pass at once
};

}  // namespace marlix
