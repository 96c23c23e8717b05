#pragma once

// What the simulated analyzer is: one JSON profile, every key optional. The
// defaults describe a healthy two-port instrument whose every reading lies
// well inside the operator's check limits.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace marlix::sim {

// Offsets of one receiver, in dB.
struct ReceiverProfile {
    double level = 0;       // mean minus the port's source power while its own port sources
    double flatness = 0;    // peak-to-peak over a sweep that ends at or below 20 GHz
    double flatness26 = 0;  // peak-to-peak over a sweep that reaches above 20 GHz
    bool operator==(const ReceiverProfile&) const = default;
};

struct PortPowerLimit {
    bool enabled = false;
    double level = 30;  // dBm
    bool operator==(const PortPowerLimit&) const = default;
};

// A wide-IF-bandwidth swept trace normalised to a 10 kHz one.
struct SweepStabilityProfile {
    double offset = 0.012;                      // dB, the whole trace
    std::array<double, 2> normal{-0.18, 0.21};  // [min, max] deviation, normal sweep mode
    std::array<double, 2> fast{-1.35, 1.62};    // [min, max] deviation, fast sweep mode
    bool operator==(const SweepStabilityProfile&) const = default;
};

// Makes call number `call` (1-based) of `operation` ("Object.Operation") fail.
struct FaultProfile {
    QString operation;
    int call = 1;
    QString description;
    bool repeat = false;  // every later call fails too
    bool operator==(const FaultProfile&) const = default;
};

struct Profile {
    QString identity = QStringLiteral("Calvora,T4412A,MY61100123,A.14.20.05");
    QString options = QStringLiteral("010,103,S93");
    int ports = 2;
    double sourcePower = -5;
    double maxFrequency = 9e9;
    double presetStartFrequency = 300e3;
    double presetStopFrequency = 9e9;  // parseProfile: maxFrequency unless given
    QString directoryPath;             // empty: defaultDirectoryPath()
    QString helpFile;                  // empty: defaultHelpFile()
    QStringList errorQueue;
    QString abus = defaultAbus();  // the reply text of "DIAG:abus? 1"
    QStringList hwerr{QStringLiteral("0")};
    // Indexed by port - 1; parseProfile and builtIn fill one entry per port.
    QList<PortPowerLimit> powerLimits;
    // Receivers not listed behave as defaultReceiver(); parseProfile and
    // builtIn list every receiver of the port count.
    QMap<QString, ReceiverProfile> receivers;
    double noiseFloor = -100;
    std::array<double, 8> attenuatorErrors{0.12, 0.05, -0.03, 0.02, -0.06, 0.09, -0.14, 0.31};
    std::array<double, 2> traceNoise{0.05, 0.1};
    SweepStabilityProfile sweepStability;
    double noise = 0.002;  // dB rms
    quint32 seed = 1;
    QList<FaultProfile> faults;
    QStringList resources;  // the names the configurator answers to; none by default

    bool operator==(const Profile&) const = default;

    ReceiverProfile receiver(const QString& name) const;
    QString directory() const;
    // The profile's help file, or the shipped page (put in place when first
    // asked for).
    QString help() const;
    // Fills powerLimits and receivers up to the port count with defaults.
    void complete();

    static QString defaultAbus();
    static ReceiverProfile defaultReceiver(bool reference);
    // A per-user data folder of the simulated application.
    static QString defaultDirectoryPath();
    // The help page shipped in the program, in the data folder's "help".
    QString defaultHelpFile() const;
};

// Reads a profile; throws ProfileError naming `source` and the key at fault.
Profile ParseProfileJson(const QByteArray& json, const QString& source);

}  // namespace marlix::sim
