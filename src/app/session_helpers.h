#pragma once

// Small procedures every test uses: the preset, the waits and the bit test.

#include <QString>
#include <QtGlobal>

namespace marlix {

class Session;
class AnalyzerFactory;

// Connects to the analyzer application and prepares it; fills MaxFrequency.
void ConnectAnalyzer(Session& s);
// Reads "system:error?" until the analyzer says its queue is empty.
// Throws AnalyzerError when it never does.
void DrainErrorQueue(Session& s);
// The analyzer application's data folder, without a check run.
QString AnalyzerDataFolder(AnalyzerFactory& factory);
// Fills Model, Serial, FirmwareRev and Options.
void ReadIdentity(Session& s);
// Presets the analyzer, then applies NoKeys and HideApp.
void PresetAnalyzer(Session& s);
// Waits at least ms milliseconds while the operator's actions go on;
// ms <= 0 returns at once without handling any event.
void Delay(Session& s, qint32 ms);
// The same contract, for the long waits between loop passes.
void IdleDelay(Session& s, qint32 ms);
// 1 when `bit` of value (as an unsigned word) is set, 0 when clear, -1 when
// bit lies outside 0 to 31.
qint16 TestBit(qint32 value, qint16 bit);

}  // namespace marlix
