// The command line: any text is read into the settings or refused with a
// Failure naming the cause; nothing else may happen. Tried as one string, as
// start-up gets it, and as the arguments the shell would have split it into.

#include <QStringList>
#include <cstdlib>

#include "app/program.h"
#include "app/startup.h"
#include "app/switch_warnings.h"
#include "fuzz_support.h"
#include "instrument/errors.h"

using namespace marlix;

namespace {

struct Parsed {
    bool refused = false;
    qint16 loopCount = 0, loopInterval = 0;
    bool operator==(const Parsed&) const = default;
};

Parsed parse(const QString& cmd) {
    // Whatever the text, each warning about it is one line of its own.
    for (const QString& warning : SwitchWarnings(cmd))
        if (!warning.startsWith(QLatin1String("Warning: ")) || warning.contains(QLatin1Char('\n')))
            std::abort();
    SessionSettings settings;
    WindowState window;
    try {
        ParseCommandLine(cmd.trimmed(), settings, window);
    } catch (const Failure&) {
        return {true};
    }
    // Loop mode is always automatic.
    if (settings.Looping && !settings.AutoRun) std::abort();
    return {false, settings.LoopCount, settings.LoopInterval};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::textOf(data, size);
    // A word in front that is no switch changes no number behind a switch,
    // whatever its letters: "ß" has a longer upper case than "x".
    const Parsed plain = parse(QStringLiteral("x ") + text);
    if (parse(QStringLiteral("\u00df ") + text) != plain) std::abort();
    if (parse(text).refused && !plain.refused) std::abort();
    parse(JoinCommandLine(text.split(QLatin1Char('\n'))));
    return 0;
}
