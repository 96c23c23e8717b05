/*
 * Scans ports 1..NumPorts for an enabled power limit below 26 dBm. If one is found, it asks the
 * operator whether to remove the limits. A No, or the unattended default, stops the program, and a
 * Yes disables the limit on every port.
 */
#include "app/power_limit_guard.h"

#include "app/prompts.h"
#include "app/session.h"

namespace marlix {

void CheckGlobalPowerLimit(Session& s) {
    s.analyzer.powerLimits = s.analyzer.app->GetPowerLimits();
    PowerLimits& limits = *s.analyzer.powerLimits;
    bool found = false;
    for (int p = 1; p <= s.info.NumPorts; ++p) {
        const bool enabled = limits.GetPortPowerLimitEnabled(p);
        const double level = limits.GetPortPowerLimit(p);
        // The scan does not stop early. A port enabled at 20 triggers the question, while one at
        // 30, or one disabled at 10, does not.
        if (enabled && level < 26.0) found = true;
    }
    if (!found) return;
    const BoxAnswer answer = ShowMessageBox(
        s, {QStringLiteral("Global Power Limit Set"),
            QStringLiteral("A global power limit was found on one or more ports!\n"
                           "In order for the Operator's Check to function properly, the global "
                           "power limit will be disabled.\n\n"
                           "Is it okay to remove this limit?  'No' will exit without making any "
                           "changes."),
            BoxIcon::Exclamation, BoxButtons::YesNo});
    if (answer != BoxAnswer::Yes) {
        s.outcome.stopped();
        // Ends the program without calling Form_Unload.
        throw ProgramEnd(false);
    }
    for (int p = 1; p <= s.info.NumPorts; ++p) limits.SetPortPowerLimitEnabled(p, false);
}

}  // namespace marlix
