/*
 * Checks SwitchWarnings against a table of command lines, each row listing in order what every
 * warning must name. A warning is a single line: "Warning: ", the named fault, ". Known switches:
 * /AUTO /AUTO1 ", and the rest of the list, ending with the /ResourceName and /InstrumentName
 * forms.
 */
#include <gtest/gtest.h>

#include "app/switch_warnings.h"

using namespace marlix;

// Rows without warnings show the accepted forms: any letter case for slash switches, switches run
// together, a number joined to /LOOP, signed or fractional numbers, quoted values holding slashes
// and spaces, and a bare "--". Among double-dash words only "--console" in lower case passes.
TEST(SwitchWarnings, NameTheWordThatIsNoSwitchOrTheMissingNumber) {
    struct Row {
        const char* commandLine;
        QStringList named;  // what each warning names, in order
    } rows[] = {
        {"/AUTO /EXIT /LOOP 3 /DELAY 2 /HOLD /quick", {}},
        {"/auto1 /Specs /nokeys /HIDE /LOG /ADC /WIDE", {}},
        {"/LOOP3 /DELAY+2 /AUTO/EXIT", {}},
        {R"(/ResourceName "TCPIP0::host/x::inst0" /InstrumentName "/dev/vna 2")", {}},
        {"--console", {}},
        {"/AUOT", {"\"/AUOT\" is not a switch"}},
        {"-AUTO /EXIT", {"\"-AUTO\" is not a switch"}},
        {"--auto --Console --exit=1", {"\"--auto\" is not a switch", "\"--Console\" is not a switch",
                                      "\"--exit=1\" is not a switch"}},
        {"/AUTO -- --", {}},
        {"/AUTO/EXTI", {"\"/AUTO/EXTI\" is not a switch"}},
        {"/LOOP abc", {"/LOOP expects a number, found \"abc\""}},
        {"/LOOP x\ny", {"/LOOP expects a number, found \"x\""}},
        {"/AUTO /DELAY", {"/DELAY expects a number, found nothing"}},
        // The search still finds /LOOP in it, without a number: 5 passes.
        {"/LOOPS 4", {"\"/LOOPS\" is not a switch", "/LOOP expects a number, found \"S\""}},
        {"/LOOP /x", {"\"/x\" is not a switch", "/LOOP expects a number, found \"/x\""}},
        {"/LOOP -3 /DELAY .5", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.commandLine);
        const QStringList warnings = SwitchWarnings(QString::fromUtf8(r.commandLine));
        // ASSERT, not EXPECT, so the loop below never indexes past r.named.
        ASSERT_EQ(warnings.size(), r.named.size()) << qPrintable(warnings.join('\n'));
        for (int i = 0; i < warnings.size(); ++i) {
            EXPECT_TRUE(warnings.at(i).startsWith("Warning: " + r.named.at(i) + ". Known switches: /AUTO /AUTO1 "))
                << qPrintable(warnings.at(i));
            EXPECT_TRUE(warnings.at(i).endsWith("/ResourceName \"name\" /InstrumentName \"name\""));
            EXPECT_FALSE(warnings.at(i).contains('\n'));
        }
    }
}
