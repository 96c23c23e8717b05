#include "app/session.h"

#include "app/operator_input.h"

namespace marlix {

void Session::waitFor(qint64 ms, const std::function<bool()>& until) {
    // The wait ends by the clock, not by the time it spent waiting itself:
    // handlers that run nested in it (a pause, a hidden toggle's own wait)
    // count towards it.
    const qint64 start = clock.elapsedMs();
    for (;;) {
        const bool acted = HandleOperatorInput(*this);
        if (until && until()) return;
        const qint64 left = ms - (clock.elapsedMs() - start);
        if (ms >= 0 && left <= 0) return;
        if (acted) continue;
        // Whatever is still pending here is held until its control shows,
        // which only our own code can bring about; only news wakes the wait,
        // or it would spin without letting time pass.
        const quint64 seen = window.inputCount();
        clock.wait(ms >= 0 ? left : -1, [&] {
            return window.inputCount() != seen || (until && until());
        });
    }
}

}  // namespace marlix
