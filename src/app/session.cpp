#include "app/session.h"

#include "app/operator_input.h"

namespace marlix {

void Session::waitFor(qint64 ms, const std::function<bool()>& until) {
    qint64 left = ms;
    for (;;) {
        const bool acted = HandleOperatorInput(*this);
        if (until && until()) return;
        if (ms >= 0 && left <= 0) return;
        if (acted) continue;
        // Whatever is still pending here is held until its control shows,
        // which only our own code can bring about; only news wakes the wait,
        // or it would spin without letting time pass.
        const quint64 seen = window.inputCount();
        const qint64 passed = clock.wait(left, [&] {
            return window.inputCount() != seen || (until && until());
        });
        if (ms >= 0) left -= passed;
    }
}

}  // namespace marlix
