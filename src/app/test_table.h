#pragma once

// The program's revision and the eight tests' names, in test order. The
// index is also the test's cell in the result grid and its CurrentTest value.
// Held once here: the log, the windows and the console all read them.

#include <QString>
#include <array>

namespace marlix {

inline constexpr int kTestCount = 8;

inline constexpr char kRevisionText[] = "Revision:  A.06.40;  Jul 6, 2018";

inline constexpr std::array<const char*, kTestCount> kTestNames = {
    "System",      "Phase Lock",  "Receiver Cal", "Receivers", "Src Attenuator (Ref=15dB)",
    "Noise Floor", "Trace Noise", "Swp Stability"};

inline QString TestTableName(int index) { return QString::fromLatin1(kTestNames.at(index)); }

}  // namespace marlix
