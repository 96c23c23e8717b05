/*
 * Supplies the texts of the test description window: a name, a title and a list of drawn lines for
 * each test index. TestName takes the name from the core's test table, and TestDescriptionTitle
 * puts a fixed prefix before that name. TestDescription chooses a fixed list of lines with a
 * switch over the index: cases 0 to 6 are listed, and the default carries the last test's text.
 * None of them keeps state, so they can be called in any order.
 */
#include "ui/test_descriptions.h"

#include <QtGlobal>

namespace marlix::ui {

// No range check is made here, and the name is taken as TestTableName gives it, so a change in the
// core's table shows here too.
QString TestName(int index) { return TestTableName(index); }

QString TestDescriptionTitle(int index) {
    // For example, index 2 gives "Test Description for " followed by whatever TestTableName(2)
    // returns; the blank at the end of the prefix separates the two.
    return QStringLiteral("Test Description for ") + TestName(index);
}

QStringList TestDescription(int index) {
    // The check only runs where Q_ASSERT is compiled in. Without it, any index the cases below do
    // not match, negative ones included, falls through to the default text.
    Q_ASSERT(index >= 0 && index < kTestCount);
    // Each case builds its QStringList in place from a braced list. No entry is trimmed, so the
    // blanks and empty entries reach the drawing exactly as written.
    switch (index) {
        case 0:
            return {
                " This will verify that various power supplies are within",
                " tolerance. Several voltages are checked and other limits",
                " such as temperature are also checked.",
            };
        case 1:
            // Seven entries: the fourth is empty and separates two paragraphs, and the sixth keeps
            // its blank at the end.
            return {
                " The power is set to the minimum possible",
                " This is the worst-case condition for phase locking.  The # of points",
                " is set to 1601. The NA is then checked for a phase-locked condition.",
                "",
                " In somes cases, an existing phase lock problem may prevent the",
                " program from executing properly.  In this case, you will be ",
                " prompted with a message and then the program will shut down.",
            };
        case 2:
            return {
                " This test verifies that the NA has a reasonably valid mixer adjustment.",
                " It does NOT check the validity of the adjustment over the frequency",
                " range.  Instead, it simply verifies the R1 receiver is measuring the",
                " expected preset power level.  To avoid frequency response uncertainties,",
                " this test is only performed to 3 GHz.  If this test should fail on any",
                " receiver, it is likely that subsequent tests will also fail. ",
                "",
                " Try performing the Receiver (Mixer) adjustment.",
                " Note: The receiver adjustment is also dependent upon the results ",
                " of the source adjustment, which should be performed first. ",
            };
        case 3:
            // The last entry is empty, so this description ends on a blank line.
            return {
                " This test verifies that all the receivers are functioning properly.",
                " Inputs R1, R2, A, and B are tested; and more in some cases.",
                " Both the mean level of each receiver, as well as the peak-to-peak",
                " variations are monitored.  A good quality Short/Open must be used.",
                "",
                " Results of this test are very dependent upon the receiver adjustment, ",
                " and, to a lesser extent, the source adjustment.  If the Receiver Cal",
                " test failed, then this test will also likely fail.  In this case, try",
                " performing a Receiver (Mixer) adjustment.  ",
                "",
            };
        case 4:
            return {
                " This tests the individual sections of the electronic attenuator. ",
                " This is a 5dB step attenuator with a maximum attenuation of 35dB.",
                " Each step is checked for proper accuracy across the frequency range.",
                "",
                " There is no equivalent manual method for this test because the ",
                " attenuator cannot be independently controlled by the user. ",
            };
        case 5:
            // Twelve entries, in which two empty ones split the text into three paragraphs.
            return {
                " This is more a partial Dynamic Range test as opposed to a true ",
                " noise floor test.",
                "",
                " First, the mean level of each receiver is measured with full preset ",
                " power applied.  The signal is then removed and the resulting noise ",
                " floor trace is measured.  The MEAN of the full-power trace is ",
                " compared to the PEAK of the noise floor trace.  The difference ",
                " between these two values is tested against an expected value that ",
                " varies depending upon the preset power level of the module.",
                "",
                " Crosstalk could affect this test since the full power is always on.",
                " A Bandwidth of 1 KHz is used for all measurements. ",
            };
        case 6:
            // The fifth entry is a single blank rather than an empty string, and it is kept that
            // way.
            return {
                " The peak-to-peak trace noise is tested with full preset power applied",
                " to each input.  A single trace is taken while in stepped-sweep mode ",
                " and this is then normalized.  ",
                " Another sweep is taken and the peak-to-peak variations are measured.",
                " ",
                " A Bandwidth of 1 KHz is used for all measurements. ",
            };
        // Index 7, the table's last entry, has no case of its own and is answered here.
        default:
            return {
                " This tests RF and LO ability to track each other at fast sweep speeds.",
                " This is tested even if option 103/104 is not installed. Only one port on",
                " module is tested since ports will behave identically. ",
                " ",
                " Sweeps are tested at various number of points at 100kHz and 300KHz IFBW.",
                " A sweep is first taken with point averaging set to 10 and then normalized.",
                " Point averaging is turned off and another sweep is taken. The peak ",
                " variation is then recorded.",
                " If option 103/104 is installed, the test is repeated in fast sweep mode.",
            };
    }
}

}  // namespace marlix::ui
