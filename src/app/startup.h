#pragma once

#include <QString>

#include "app/session.h"

namespace marlix {

// Reads the switches of the trimmed command line into the settings (and the
// window controls they act on). Throws Failure with a message naming the
// cause for a number that does not fit 16 bits or a value without quotes.
void ParseCommandLine(const QString& cmd, SessionSettings& settings, WindowState& window);
// Sets ResourceName and InstrumentName from their quoted values.
void ParseResourceArgs(const QString& cmd, SessionSettings& settings);
void initVars(Session& s);
void SetTestLimits(Session& s);
// True when the serial lies on the flagged side of its prefix's cut-off.
bool SerialSkipsSweepStability(const QString& serial);
// A text from the instrument made safe as one folder name.
QString SafeFolderName(const QString& text);
// The start-up line naming the analyzer the program talks to, for example
// "Analyzer: the simulated analyzer, built-in profile". Shown before
// connecting, so an operator sees what a slow or failing start-up was for.
QString AnalyzerInUse(const Session& s);
// The whole start-up sequence; with an automatic switch it runs the check.
void Form_Load(Session& s, const QString& commandLine);

}  // namespace marlix
