/*
 * Implements the program clock on Qt's elapsed timer and event loop. Program time is real time
 * divided by the scale, plus the time that scale-0 waits skipped. A wait runs a nested event loop
 * that a single-shot timer or the woken signal ends, and it checks `until` again each time the
 * loop returns.
 */
#include "app/real_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace marlix {

RealClock::RealClock(double timeScale) : scale_(timeScale) { started_.start(); }

qint64 RealClock::elapsedMs() const {
    // At scale 0.5, 1000 real ms count as 2000 program ms. At scale 0 no real time counts, so only
    // skippedMs_ advances.
    const qint64 real = scale_ > 0 ? std::llround(started_.elapsed() / scale_) : 0;
    return skippedMs_ + real;
}

double RealClock::timeScaleFromEnvironment() {
    bool ok = false;
    const double scale = qEnvironmentVariable("MARLIX_TIME_SCALE").toDouble(&ok);
    return ok && scale >= 0 && std::isfinite(scale) ? scale : 1.0;
}

qint64 RealClock::wait(qint64 ms, const std::function<bool()>& until) {
    if (until && until()) return 0;
    if (ms >= 0 && scale_ == 0) {
        processEvents();
        skippedMs_ += ms;
        return ms;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Program ms turn into real ms by multiplying, so 1000 ms at scale 0.5 is 500 real ms. A
    // negative ms starts no timer, so only `until` or wake ends the wait.
    const qint64 realLimit = ms < 0 ? -1 : std::llround(static_cast<double>(ms) * scale_);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(this, &RealClock::woken, &loop, &QEventLoop::quit);
    for (;;) {
        if (until && until()) break;
        if (realLimit >= 0) {
            const qint64 left = realLimit - elapsed.elapsed();
            if (left <= 0) return ms;
            // QTimer takes an int, so the timer is capped near 2^30 ms and simply restarted for
            // the rest on the next turn.
            timer.start(static_cast<int>(std::min<qint64>(left, 1 << 30)));
        }
        loop.exec();
    }
    const qint64 passed = scale_ > 0 ? std::llround(elapsed.elapsed() / scale_) : 0;
    return ms >= 0 ? std::min(passed, ms) : passed;
}

void RealClock::processEvents() { QCoreApplication::processEvents(); }

void RealClock::wake() { emit woken(); }

QDateTime RealClock::currentDateTime() const { return QDateTime::currentDateTime(); }

}  // namespace marlix
