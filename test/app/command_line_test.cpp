/*
 * Checks how a command line is parsed into SessionSettings and WindowState: switch matching, loop
 * and delay numbers, quoted names and refused input. It also checks joining shell arguments back
 * into one line and several small helpers: the serial cut-off, folder-name cleaning and single-bit
 * reads. Bad input is expected to throw Failure.
 */
#include <gtest/gtest.h>

#include "app/program.h"
#include "app/startup.h"
#include "app/session_helpers.h"

using namespace marlix;

namespace {

struct Parsed {
    SessionSettings settings;
    WindowState window;
};

// Each parse starts from fresh settings and window state on a trimmed command, so a case sees only
// what its own text sets.
Parsed parse(const QString& cmd) {
    Parsed p;
    ParseCommandLine(cmd.trimmed(), p.settings, p.window);
    return p;
}

}  // namespace

TEST(CommandLine, SwitchesAreFoundAnywhereWithoutRegardToCase) {
    // The switches run together in "/auto1/specs" and are still each found. With no /loop,
    // LoopCount stays 0 and Looping stays off.
    const Parsed p = parse(QStringLiteral("/auto1/specs /NoKeys /HIDE /log /adc /wide /exit /hold"));
    EXPECT_TRUE(p.settings.AutoRun);
    EXPECT_TRUE(p.settings.AutoStay);
    EXPECT_TRUE(p.settings.ShowSpecs);
    EXPECT_TRUE(p.settings.NoKeys);
    EXPECT_TRUE(p.settings.HideApp);
    EXPECT_TRUE(p.settings.LogSwitch);
    EXPECT_TRUE(p.settings.AdcMode);
    EXPECT_TRUE(p.settings.WideLimits);
    EXPECT_TRUE(p.settings.ExitWhenDone);
    EXPECT_FALSE(p.window.sweepWhileWaiting);
    EXPECT_FALSE(p.settings.Looping);
    EXPECT_EQ(p.settings.LoopCount, 0);

    const Parsed none = parse(QString());
    EXPECT_FALSE(none.settings.AutoRun);
    EXPECT_TRUE(none.window.sweepWhileWaiting);
}

TEST(CommandLine, LoopAndDelayNumbers) {
    struct Row {
        const char* cmd;
        int loops;
        int interval;
        bool looping, wait;
    } rows[] = {
        {"/LOOP", 5, 0, true, false},
        {"/LOOP 0", 5, 0, true, false},
        {"/LOOP 1", 5, 0, true, false},
        {"/LOOP 2", 2, 0, true, false},
        {"/LOOP 10 /DELAY 3", 10, 3, true, true},
        {"/loop2.5", 2, 0, true, false},       // halves go to the even neighbour
        {"/LOOP 3.5x", 4, 0, true, false},
        {"/DELAY 0", 0, 0, false, false},
        {"/DELAY 1", 0, 1, true, true},
        {"/DELAY 0.4", 0, 0, false, false},
        {"/LOOP -4", 5, 0, true, false},
        // Upper-casing makes "ß" two letters; the number is still the one typed.
        {"\u00df /loop 7 /delay 2", 7, 2, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cmd);
        const Parsed p = parse(QString::fromUtf8(r.cmd));
        EXPECT_EQ(p.settings.LoopCount, r.loops);
        EXPECT_EQ(p.settings.LoopInterval, r.interval);
        EXPECT_EQ(p.settings.Looping, r.looping);
        EXPECT_EQ(p.settings.LoopWait, r.wait);
        // In every row, AutoRun and the loop counter's visibility follow Looping.
        EXPECT_EQ(p.settings.AutoRun, r.looping);
        EXPECT_EQ(p.window.loopCounterVisible, r.looping);
    }
}

TEST(CommandLine, NumbersOutside16BitsAreRefusedByName) {
    for (const char* cmd : {"/LOOP 40000", "/DELAY -32769", "/LOOP 1E9"}) {
        SCOPED_TRACE(cmd);
        try {
            parse(QLatin1String(cmd));
            FAIL() << "accepted";
        } catch (const Failure& f) {
            // The message must contain the command's first six characters, "/LOOP " or "/DELAY".
            // "1E9" is read as a number, so it is refused rather than taken as 1.
            EXPECT_TRUE(f.description().contains(QLatin1String(cmd).left(6)))
                << f.description().toStdString();
        }
    }
    // 32767 is the largest count accepted.
    EXPECT_EQ(parse(QStringLiteral("/LOOP 32767")).settings.LoopCount, 32767);
}

TEST(CommandLine, ResourceAndInstrumentNames) {
    Parsed p = parse(QStringLiteral(R"(/AUTO /ResourceName "TCPIP0::vna7::hislip0" /InstrumentName "Bench 7")"));
    EXPECT_TRUE(p.settings.UseResourceName);
    EXPECT_EQ(p.settings.ResourceName, QStringLiteral("TCPIP0::vna7::hislip0"));
    EXPECT_EQ(p.settings.InstrumentName, QStringLiteral("Bench 7"));
    // With a resource name, the caption takes "  -  " and the instrument name.
    EXPECT_EQ(p.window.caption, QStringLiteral("Operator's Check  -  Bench 7"));

    // Without /InstrumentName the first quoted text from the fifteenth
    // character on is taken, here the resource name itself.
    p = parse(QStringLiteral(R"(/resourcename "PXI0::12" /AUTO)"));
    EXPECT_EQ(p.settings.ResourceName, QStringLiteral("PXI0::12"));
    EXPECT_EQ(p.settings.InstrumentName, QStringLiteral("PXI0::12"));

    // Alone, /InstrumentName leaves the caption as it is (the README says so).
    p = parse(QStringLiteral(R"(/InstrumentName "Bench 7")"));
    EXPECT_EQ(p.window.caption, QStringLiteral("Operator's Check"));
    EXPECT_FALSE(p.settings.UseResourceName);

    // An unquoted value, an unterminated quote and an unquoted instrument name each throw Failure.
    for (const char* bad : {"/ResourceName PXI0", R"(/ResourceName "PXI0)",
                            R"(/ResourceName "A" /InstrumentName Bench)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse(QLatin1String(bad)), Failure);
    }
}

TEST(CommandLine, JoinRestoresQuotesTheShellRemoved) {
    // Values after the two name switches are quoted even without blanks ("X"), and an already
    // quoted "\"Y\"" is not quoted twice.
    EXPECT_EQ(JoinCommandLine({"/AUTO", "/ResourceName", "TCPIP0::a b", "/InstrumentName", "X"}),
              QStringLiteral(R"(/AUTO /ResourceName "TCPIP0::a b" /InstrumentName "X")"));
    EXPECT_EQ(JoinCommandLine({"/ResourceName", "\"Y\""}), QStringLiteral(R"(/ResourceName "Y")"));
}

TEST(SerialCutOff, FlagsSerialsAfterTheirPrefixCutOff) {
    struct Row {
        const char* serial;
        bool skip;
    } rows[] = {
        {"MY61203957", false}, {"MY61203958", true},  {"MY61203956", false},
        {"US61202814", false}, {"US61202815", true},  {"US5", false},
        {"US7", true},         {"SG99999999", false}, {"my99999999", false},
        {"MY6120395A", true},  {"", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.serial);
        // The rows agree with a character-by-character comparison against a per-prefix cut-off:
        // "US5" passes, "US7" and "MY6120395A" are flagged. The lowercase "my", the "SG" prefix
        // and the empty serial are never flagged.
        EXPECT_EQ(SerialSkipsSweepStability(QLatin1String(r.serial)), r.skip);
    }
}

TEST(SafeFolderName, InstrumentTextsCannotLeaveTheResultsFolder) {
    EXPECT_EQ(SafeFolderName(QStringLiteral("T4412A")), QStringLiteral("T4412A"));
    // Separators and the newline become "_", while the dots in a longer name stay; a bare ".."
    // becomes "__".
    EXPECT_EQ(SafeFolderName(QStringLiteral("../../etc")), QStringLiteral(".._.._etc"));
    EXPECT_EQ(SafeFolderName(QStringLiteral("..")), QStringLiteral("__"));
    EXPECT_EQ(SafeFolderName(QStringLiteral("a\\b:c\nd")), QStringLiteral("a_b_c_d"));
}

TEST(TestBit, BitsOfTheUnsignedWord) {
    struct Row {
        qint32 value;
        qint16 bit;
        qint16 result;
    } rows[] = {{3, 1, 1},  {2, 0, 0},  {static_cast<qint32>(0x80000000u), 31, 1},
                {5, 32, -1}, {-1, 30, 1}, {5, -1, -1},
                {-2, 0, 0}, {0x7fffffff, 31, 0}, {4, 2, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.value << " bit " << r.bit);
        // The value is read as an unsigned 32-bit word, so bit 31 of 0x80000000 is 1 and of
        // 0x7fffffff is 0. Bits outside 0..31 give -1.
        EXPECT_EQ(TestBit(r.value, r.bit), r.result);
    }
}
