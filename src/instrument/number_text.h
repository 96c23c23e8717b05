#pragma once

// The two number-to-text forms every message and file uses, the
// leading-number conversion of replies and texts, and rounding.

#include <QString>
#include <QStringView>
#include <cstdint>

namespace marlix {

// Plain form: no leading blank, "-" for negatives, "0.3", no trailing zeros,
// up to 7 significant digits for a float and 15 for a double, the locale's
// decimal separator; very small or large magnitudes in exponent form (1E-05).
//
// Both forms first round to the type's significant digits. Fixed form holds
// for 1E-04 <= |v| < 1E+07 (float) or 1E+15 (double), measured on the
// rounded value; outside it the exponent form is mantissa, "E", sign and at
// least two digits: "1E-05", "2.5E+16", "-1.234568E-06". Zero is "0".
QString PlainNumber(double value);
QString PlainNumber(float value);
QString PlainNumber(int value);

// Signed-blank form: a blank in front of a value that is not negative, no
// zero before the point (" .5", "-.5"), always ".", no trailing zeros, up to
// 7 significant digits for a float and 15 for a double; exponent form as above.
QString SignedBlankNumber(double value);
QString SignedBlankNumber(float value);
QString SignedBlankNumber(int value);

// Skips leading blanks, reads sign, digits, "." and digits, and an exponent
// (E or D); ignores the rest. No leading number gives 0.
double LeadingNumber(QStringView text);

// Rounds to `places` decimals, an exact half to the even neighbour.
double RoundHalfEven(double value, int places);
float RoundHalfEven(float value, int places);

// Rounds half to even into a 16-bit counter; OverflowError when it does not fit.
std::int16_t ToInt16(double value);

}  // namespace marlix
