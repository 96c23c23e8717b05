/*
 * Advances time only inside wait: each pass pumps events, which runs every action due by now_ and
 * then the hook, stops once `until` holds or `ms` has passed, and otherwise jumps now_ to the
 * deadline or to an earlier scheduled action.
 */
#include "support/virtual_clock.h"

namespace marlix::testing {

void VirtualClock::runDue() {
    while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
        // The action is taken out and erased before it runs, so an action that calls at() does not
        // disturb the entry being removed.
        auto action = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        action();
    }
}

void VirtualClock::processEvents() {
    ++pumps_;
    runDue();
    if (hook_) hook_();
}

qint64 VirtualClock::wait(qint64 ms, const std::function<bool()>& until) {
    const qint64 begin = now_;
    if (ms >= 0) ++timedWaits_[ms];
    for (;;) {
        processEvents();
        if (until && until()) break;
        if (ms >= 0 && now_ - begin >= ms) break;
        qint64 target = ms >= 0 ? begin + ms : -1;
        if (!scheduled_.empty() && (target < 0 || scheduled_.begin()->first < target))
            target = std::max(now_, scheduled_.begin()->first);
        if (target < 0)
            throw std::logic_error("the program waits for the operator and the script has nothing left");
        waited_ += target - now_;
        now_ = target;
    }
    return now_ - begin;
}

}  // namespace marlix::testing
