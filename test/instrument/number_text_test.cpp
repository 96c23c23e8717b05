/*
 * Tests for the number helpers: the plain and signed-blank text forms for float, double and int,
 * the leading-number reader, half-to-even rounding, and narrowing to a 16-bit integer with a range
 * check. Most cases are rows in a table, walked in a loop or fed to a parameterised suite, so a
 * new case is one more row. Two tests switch the process-wide default QLocale to German and then
 * put the previous one back. They do this to show that only the plain form follows the regional
 * separator.
 */
#include "instrument/number_text.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "instrument/errors.h"

namespace marlix {
namespace {

// ---------------------------------------------------------------- text forms

struct FormatRow {
    double value;
    bool asFloat;  // formatted through the 32-bit overloads
    // Expected PlainNumber text for the row's value.
    const char* plain;
    // Expected SignedBlankNumber text. A blank stands where a minus would go, and a zero before
    // the point is dropped, so 0.3 gives " .3" and -0.5 gives "-.5".
    const char* signedBlank;
};

// Google Test calls this overload to name a failing parameter. The message then shows the type and
// the plain text instead of the struct's raw bytes.
void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << (row.asFloat ? "float " : "double ") << row.plain;
}

class NumberFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(NumberFormat, PlainAndSignedBlank) {
    const FormatRow& row = GetParam();
    // The row keeps its value as a double. It is narrowed here so the float overloads, with their
    // shorter digit count, are the ones under test.
    if (row.asFloat) {
        const float f = static_cast<float>(row.value);
        EXPECT_EQ(PlainNumber(f), QLatin1String(row.plain));
        EXPECT_EQ(SignedBlankNumber(f), QLatin1String(row.signedBlank));
    } else {
        EXPECT_EQ(PlainNumber(row.value), QLatin1String(row.plain));
        EXPECT_EQ(SignedBlankNumber(row.value), QLatin1String(row.signedBlank));
    }
}

// The boundaries are set by the rows. A double keeps 15 significant digits, so 999999999999999
// stays plain and 1e15 turns to "1E+15". A float keeps 7, so 1234567 stays plain and 1e7 turns to
// "1E+07". 0.0001 stays plain and 0.00001 gives "1E-05". The exponent always has a sign and two
// digits. Negative zero prints with no minus. 0.1 + 0.2 prints as "0.3", because its tail lies
// beyond the 15th digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, NumberFormat,
    ::testing::Values(
        FormatRow{0.0, false, "0", " 0"}, FormatRow{-0.0, false, "0", " 0"},
        FormatRow{0.3, false, "0.3", " .3"}, FormatRow{-0.5, false, "-0.5", "-.5"},
        FormatRow{0.5, true, "0.5", " .5"}, FormatRow{-3.0, false, "-3", "-3"},
        FormatRow{100.0, false, "100", " 100"}, FormatRow{12.5, false, "12.5", " 12.5"},
        // Exponent form below 1E-04, and from 10^digits up.
        FormatRow{0.001, false, "0.001", " .001"}, FormatRow{0.0001, false, "0.0001", " .0001"},
        FormatRow{0.00001, false, "1E-05", " 1E-05"},
        FormatRow{-1.5e-5, false, "-1.5E-05", "-1.5E-05"},
        FormatRow{1.5e16, false, "1.5E+16", " 1.5E+16"},
        FormatRow{999999999999999.0, false, "999999999999999", " 999999999999999"},
        FormatRow{1e15, false, "1E+15", " 1E+15"},
        FormatRow{1234567.0, true, "1234567", " 1234567"}, FormatRow{1e7, true, "1E+07", " 1E+07"},
        FormatRow{12345678.0, true, "1.234568E+07", " 1.234568E+07"},
        FormatRow{-1.2345678e-6, true, "-1.234568E-06", "-1.234568E-06"},
        // 7 significant digits for a float, 15 for a double of the same value.
        FormatRow{double(15.2f - 15.0f), true, "0.1999998", " .1999998"},
        FormatRow{double(15.2f - 15.0f), false, "0.199999809265137", " .199999809265137"},
        FormatRow{0.02000046, true, "0.02000046", " .02000046"},
        FormatRow{2.0 / 3.0, true, "0.6666667", " .6666667"},
        FormatRow{2.0 / 3.0, false, "0.666666666666667", " .666666666666667"},
        FormatRow{0.1 + 0.2, false, "0.3", " .3"},
        FormatRow{46360.66028, false, "46360.66028", " 46360.66028"}));

// Integers follow the same blank-for-sign rule as doubles. None of these rows reaches an exponent.
TEST(NumberFormatInt, PlainAndSignedBlank) {
    const struct {
        int value;
        const char* plain;
        const char* signedBlank;
    } rows[] = {{0, "0", " 0"}, {7, "7", " 7"}, {10, "10", " 10"}, {-12, "-12", "-12"}};
    for (const auto& row : rows) {
        EXPECT_EQ(PlainNumber(row.value), QLatin1String(row.plain)) << row.value;
        EXPECT_EQ(SignedBlankNumber(row.value), QLatin1String(row.signedBlank)) << row.value;
    }
}

// The plain form follows the regional decimal separator; the signed-blank
// form, which goes into files read by programs, never does.
TEST(NumberFormatLocale, OnlyPlainFormUsesTheLocaleSeparator) {
    // The previous default is saved first. Every check below is an EXPECT, which does not leave
    // the test, so the restore on the last line always runs. A German default therefore cannot
    // leak into later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PlainNumber(-0.25), QStringLiteral("-0,25"));
    // The float overload follows the locale as well: only the separator changes, and the exponent
    // keeps its form.
    EXPECT_EQ(PlainNumber(1.5e-5f), QStringLiteral("1,5E-05"));
    EXPECT_EQ(SignedBlankNumber(-0.25), QStringLiteral("-.25"));
    EXPECT_EQ(SignedBlankNumber(1234.5), QStringLiteral(" 1234.5"));
    QLocale::setDefault(before);
}

// ------------------------------------------------------- leading-number reads

TEST(LeadingNumber, ReadsTheLeadingNumberAndIgnoresTheRest) {
    const double inf = std::numeric_limits<double>::infinity();
    // These rows fix the reader's rules. Leading blanks and tabs are skipped, and an optional sign
    // must touch the digits. D or d works as an exponent marker, as E does. A marker with no
    // digits after it leaves the mantissa ("1E+" reads 1). Text with no digits reads 0. A value
    // too large gives infinity with its sign, and one too small gives 0.
    const struct {
        const char* text;
        double expected;
    } rows[] = {
        {"42", 42},
        {"  -5.42dBm", -5.42},
        {"\t +3", 3},
        {"- 3", 0},  // a blank after the sign ends the number
        {"1,2", 1},
        {"abc", 0},
        {"", 0},
        {"+.5", 0.5},
        {".", 0},
        {"-", 0},
        {"5.", 5},
        {"  .25E1", 2.5},
        {"1e", 1},
        {"1E+", 1},
        {"1D3", 1000},
        {"1d-2", 0.01},
        {"2.5e-3xyz", 0.0025},
        {"-1.5E+2", -150},
        {"+9.91E+37", 9.91e37},
        {"1 2", 1},
        {"e5", 0},
        {"1e999", inf},
        {"-1e999", -inf},
        {"0.00001e-400", 0},
        {"0e99999", 0},
    };
    // The compare is exact. The failing text is printed in quotes so that leading blanks and an
    // empty string can be seen.
    for (const auto& row : rows) {
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(row.text)), row.expected)
            << '"' << row.text << '"';
    }
}

TEST(LeadingNumber, PointIsTheSeparatorWhateverTheLocale) {
    const QLocale before;
    // Under a German default the comma is the regional separator. The reader still takes only the
    // point, so "3,25" stops at the comma and gives 3.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LeadingNumber(u"3.25"), 3.25);
    EXPECT_EQ(LeadingNumber(u"3,25"), 3.0);
    QLocale::setDefault(before);
}

// ------------------------------------------------------------------- rounding

TEST(RoundHalfEven, ExactHalvesGoToEvenOthersByTheirBinaryValue) {
    // 0.125 and 0.375 are exact halves in binary, so they go to the even digit: 0.12 and 0.38.
    // Other values round by the double actually stored. 2.675 is stored just below 2.675, so it
    // gives 2.67. 0.085 goes up to 0.09 while 0.075 goes down to 0.07, each following the side of
    // the half its stored double lies on. A value whose whole part already exceeds the digits
    // asked for, such as 1e300, comes back unchanged.
    const struct {
        double value;
        int places;
        double expected;
    } rows[] = {
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {-0.125, 2, -0.12},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {0.0625, 3, 0.062},
        {12.3456, 3, 12.346},
        // The product lands exactly on a half although the value is not one.
        {2.675, 2, 2.67},
        {0.075, 2, 0.07},
        {0.015, 2, 0.01},
        {0.085, 2, 0.09},
        {1.005, 2, 1.0},
        {-2.675, 2, -2.67},
        {123456.789, 0, 123457},
        {1e300, 2, 1e300},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RoundHalfEven(row.value, row.places), row.expected)
            << row.value << " to " << row.places << " places";
    }
}

// The float overload rounds the float's own value before narrowing. 1.2345f lies just above the
// half, so it gives 1.235, though the double 1.2345 lies just below it. -0.5f goes to the even 0.
// EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of that zero is not checked.
TEST(RoundHalfEven, FloatRoundsItsOwnValueThenNarrows) {
    const struct {
        float value;
        int places;
        float expected;
    } rows[] = {
        {0.125f, 2, 0.12f},
        {2.675f, 2, 2.67f},    // 2.67499995.. as a float
        {1.2345f, 3, 1.235f},  // 1.23450005.. as a float, 1.23449999.. as a double literal
        {-0.5f, 0, 0.0f},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RoundHalfEven(row.value, row.places), row.expected)
            << row.value << " to " << row.places << " places";
    }
}

// Rounding comes before the range check. 32767.4 rounds to 32767 and fits. -32768.5 rounds to the
// even -32768 and fits as well.
TEST(ToInt16, RoundsHalfToEvenWithinRange) {
    const struct {
        double value;
        std::int16_t expected;
    } rows[] = {{2.5, 2},       {3.5, 4},         {-2.5, -2},       {0.4, 0},
                {32767, 32767}, {32767.4, 32767}, {-32768, -32768}, {-32768.5, -32768}};
    for (const auto& row : rows) EXPECT_EQ(ToInt16(row.value), row.expected) << row.value;
}

// 32767.5 rounds half-to-even up to 32768, which is out of range even though 32767.4 fitted. The
// description must name the value in full digits, so 1e10 appears as "10000000000". Any exception
// other than OverflowError escapes the catch and fails the test. A NaN raises the same error.
TEST(ToInt16, OutOfRangeRaisesOverflowNamingTheValue) {
    const struct {
        double value;
        const char* named;
    } rows[] = {{32767.5, "32767.5"},
                {32768, "32768"},
                {-32769, "-32769"},
                {40000, "40000"},
                {1e10, "10000000000"}};
    for (const auto& row : rows) {
        try {
            ToInt16(row.value);
            ADD_FAILURE() << "no error for " << row.value;
        } catch (const OverflowError& e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(row.named))) << e.what();
        }
    }
    EXPECT_THROW(ToInt16(std::nan("")), OverflowError);
}

}  // namespace
}  // namespace marlix
