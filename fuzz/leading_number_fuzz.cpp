// The leading-number conversion reads replies and typed text: any text gives
// a number, blanks in front change nothing, and a sign in front of a number
// only flips it.

#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "instrument/errors.h"
#include "instrument/number_text.h"

using namespace marlix;

namespace {

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::textOf(data, size);
    const double value = LeadingNumber(text);

    if (!same(LeadingNumber(QStringLiteral(" \t ") + text), value)) std::abort();
    const bool startsNumber = !text.isEmpty() && (text[0].isDigit() || text[0] == QLatin1Char('.')) &&
                              text[0].unicode() < 0x80;
    if (startsNumber) {
        if (!same(LeadingNumber(QLatin1Char('+') + text), value)) std::abort();
        if (!same(LeadingNumber(QLatin1Char('-') + text), -value)) std::abort();
    }

    // The counters the program keeps take the number as it comes.
    try {
        const std::int16_t n = ToInt16(value);
        if (std::fabs(double(n) - value) > 0.5) std::abort();
    } catch (const OverflowError&) {
    }
    return 0;
}
