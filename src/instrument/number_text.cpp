#include "instrument/number_text.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "instrument/errors.h"

namespace marlix {

namespace {

constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;

// The shortest text of at most `digits` significant digits, with "." and
// "E": fixed form while the rounded value's decimal exponent lies in
// -4 .. digits-1, otherwise mantissa, "E", sign and at least two exponent
// digits. Zero of either sign is "0". A fixed-form fraction always comes out
// as "0.x" or "-0.x", which the signed-blank form shortens.
QString generalText(double value, int digits) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    if (value == 0) return QStringLiteral("0");
    // to_chars is locale-independent, unlike printf, and "general" with a
    // precision drops trailing zeros and picks the form by the rule above.
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::general, digits);
    QString text = QString::fromLatin1(buf.data(), res.ptr - buf.data());
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) text[e] = QLatin1Char('E');
    return text;
}

QString plainFrom(QString text) {
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}

QString signedBlankFrom(QString text) {
    if (text.startsWith(QLatin1String("0."))) {
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("-0."))) {
        text.remove(1, 1);
    }
    if (!text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char(' '));
    return text;
}

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

QString PlainNumber(double value) { return plainFrom(generalText(value, kDoubleDigits)); }
QString PlainNumber(float value) { return plainFrom(generalText(value, kFloatDigits)); }
QString PlainNumber(int value) { return QString::number(value); }

QString SignedBlankNumber(double value) {
    return signedBlankFrom(generalText(value, kDoubleDigits));
}
QString SignedBlankNumber(float value) { return signedBlankFrom(generalText(value, kFloatDigits)); }
QString SignedBlankNumber(int value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

double LeadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;

    // Gather the recognised part in the form from_chars reads, which is the
    // same whatever locale the process runs in.
    std::string number;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-')) number += '-';
        ++i;
    }
    bool anyDigit = false;
    std::string mantissa;
    while (i < n && isDigit(text[i])) {
        mantissa += char(text[i++].unicode());
        anyDigit = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        mantissa += '.';
        while (i < n && isDigit(text[i])) {
            mantissa += char(text[i++].unicode());
            anyDigit = true;
        }
    }
    if (!anyDigit) return 0;
    if (mantissa.front() == '.') mantissa.insert(mantissa.begin(), '0');
    number += mantissa;

    // An exponent letter counts only with at least one digit after it
    // ("1e" is 1, "1D3" is 1000).
    long exponent = 0;
    if (i < n) {
        const char letter = char(text[i].toUpper().unicode());
        if (letter == 'E' || letter == 'D') {
            qsizetype j = i + 1;
            bool negative = false;
            if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
                negative = text[j] == QLatin1Char('-');
                ++j;
            }
            if (j < n && isDigit(text[j])) {
                // Saturate: far below this every exponent over- or underflows.
                while (j < n && isDigit(text[j])) {
                    exponent = std::min(exponent * 10 + text[j++].digitValue(), 100000L);
                }
                if (negative) exponent = -exponent;
                number += 'e' + std::to_string(exponent);
            }
        }
    }

    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec != std::errc::result_out_of_range) return value;

    // from_chars leaves the value alone when it does not fit; an exponent that
    // puts the first significant digit above the point overflows, else it underflows.
    const bool negative = number.front() == '-';
    const auto first = mantissa.find_first_not_of("0.");
    if (first == std::string::npos) return negative ? -0.0 : 0.0;
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const long magnitude = long(point) - long(first) - (first < point ? 1 : 0) + exponent;
    const double size = magnitude > 0 ? HUGE_VAL : 0.0;
    return negative ? -size : size;
}

double RoundHalfEven(double value, int places) {
    places = std::clamp(places, 0, int(kPowersOfTen.size()) - 1);
    if (!std::isfinite(value)) return value;
    const double scale = kPowersOfTen[places];
    const double scaled = value * scale;
    // Beyond 2^52 every double is whole: nothing left to round.
    if (std::fabs(scaled) >= 0x1p52) return value;
    // The product may itself have been rounded onto a half (2.675 * 100 gives
    // exactly 267.5 although 2.675 is 2.67499.. in binary); the exact
    // remainder tells which side of the half the true product lies.
    const double remainder = std::fma(value, scale, -scaled);
    double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - std::trunc(scaled)) == 0.5 && remainder != 0) {
        whole = remainder > 0 ? std::ceil(scaled) : std::floor(scaled);
    }
    return whole / scale;
}

float RoundHalfEven(float value, int places) {
    return static_cast<float>(RoundHalfEven(static_cast<double>(value), places));
}

std::int16_t ToInt16(double value) {
    const double whole = std::nearbyint(value);
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        throw OverflowError(
            QStringLiteral("Overflow: %1 does not fit a 16-bit integer").arg(PlainNumber(value)));
    }
    return static_cast<std::int16_t>(whole);
}

}  // namespace marlix
