// Both number forms, for any float, double and int: no crash, the sign where
// the form puts it, and the text reads back (with the leading-number
// conversion) as the value to the form's significant digits.

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fuzz_support.h"
#include "instrument/number_text.h"

using namespace marlix;

namespace {

// The 15 (7) significant digits of a form leave at most half a unit in the
// last digit: 5e-15 (5e-7) of the value. Values next to the top of the range
// round beyond it and read back as infinite.
template <typename T>
void checkRoundTrip(T value, const QString& text, double relative, const char* form) {
    if (!std::isfinite(value)) return;
    const double back = LeadingNumber(text);
    const double v = static_cast<double>(value);
    const bool overTheTop = std::isinf(back) && std::fabs(v) > std::numeric_limits<T>::max() * (1 - relative);
    if (overTheTop) return;
    if (!(std::fabs(back - v) <= std::fabs(v) * relative)) {
        std::fprintf(stderr, "%s of %.17g is \"%s\", which reads back as %.17g\n", form, v,
                     qPrintable(text), back);
        std::abort();
    }
}

template <typename T>
void checkForms(T value, double relative) {
    const QString plain = PlainNumber(value);
    const QString blank = SignedBlankNumber(value);
    if (plain.isEmpty() || blank.isEmpty()) std::abort();
    if (std::isfinite(value) && value != 0) {
        // Plain: "-" for negatives, nothing in front otherwise.
        if ((value < 0) != plain.startsWith(QLatin1Char('-'))) std::abort();
        if (value > 0 && !(plain[0].isDigit())) std::abort();
        // Signed blank: "-" or a blank in front, always.
        if (value < 0 ? !blank.startsWith(QLatin1Char('-')) : !blank.startsWith(QLatin1Char(' '))) std::abort();
    }
    checkRoundTrip(value, plain, relative, "PlainNumber");
    checkRoundTrip(value, blank, relative, "SignedBlankNumber");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The plain form follows the locale; read back with "." it has to be the C one.
    QLocale::setDefault(QLocale::c());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        checkForms(d, 1e-14);
        (void)RoundHalfEven(d, size > 8 ? data[8] % 24 : 5);
    }
    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        checkForms(f, 1e-6);
        (void)RoundHalfEven(f, size > 4 ? data[4] % 24 : 5);

        int i;
        std::memcpy(&i, data, sizeof i);
        if (PlainNumber(i) != QString::number(i)) std::abort();
        if (SignedBlankNumber(i) != (i < 0 ? QString() : QStringLiteral(" ")) + QString::number(i)) std::abort();
    }
    return 0;
}
