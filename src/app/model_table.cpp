/*
 * Checks the instrument's model, reads its port count and fills the receiver and reference name
 * tables. RcvrDisp then builds one analyzer measurement per receiver, grouped into windows by port
 * count. RcvrDisp reads s.info.NumPorts, which GetModelData sets, so GetModelData has to run
 * first.
 */
#include "app/model_table.h"

#include <array>

#include "app/prompts.h"
#include "app/session.h"
#include "app/session_helpers.h"

namespace marlix {

namespace {

constexpr int kMaxPorts = 32;

// A function-local static, built on the first call and shared by later calls.
const std::array<QString, 12>& knownModels() {
    static const std::array<QString, 12> models{
        QStringLiteral("T4410A"), QStringLiteral("T4411A"), QStringLiteral("T4412A"),
        QStringLiteral("T4413A"), QStringLiteral("T4414A"), QStringLiteral("T4415A"),
        QStringLiteral("W4410A"), QStringLiteral("W4411A"), QStringLiteral("W4412A"),
        QStringLiteral("W4413A"), QStringLiteral("W4414A"), QStringLiteral("W4415A")};
    return models;
}

QString name(const char* prefix, int port) {
    return QLatin1String(prefix) + QString::number(port);
}

}  // namespace

bool IsKnownModel(const QString& model) {
    for (const QString& known : knownModels())
        if (known == model) return true;
    return false;
}

void GetModelData(Session& s) {
    // An unknown model only warns, and the check goes on.
    if (!IsKnownModel(s.info.Model)) {
        ShowMessageBox(s, {QStringLiteral("Unrecognized Tavin Model"),
                           QStringLiteral("The model number of ") + s.info.Model +
                               QStringLiteral(" was not recognized!\nThe test will continue "
                                              "anyway but results are not guaranteed."),
                           BoxIcon::Exclamation, BoxButtons::Ok});
    }
    const int ports = s.analyzer.app->GetNumberOfPorts();
    // The receiver tables describe at most 32 ports; a larger (or negative)
    // count would send every per-port test past their end.
    if (ports < 0 || ports > kMaxPorts) {
        throw AnalyzerError(QStringLiteral("The analyzer reports %1 test ports; Marlix can check "
                                           "from 0 to %2 ports.")
                                .arg(ports)
                                .arg(kMaxPorts));
    }
    s.info.NumPorts = static_cast<qint16>(ports);
    // Clearing both tables first leaves no names behind from a larger port count.
    s.ReceiverName.fill(QString());
    s.ReferenceName.fill(QString());
    // Five or more ports get names b1..bN and a1..aN. Fewer ports always get A to D and R1 to R4,
    // even with only two ports.
    if (ports >= 5) {
        for (int p = 1; p <= ports; ++p) {
            s.ReceiverName[p - 1] = name("b", p);
            s.ReferenceName[p - 1] = name("a", p);
        }
    } else {
        const char* tests[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            s.ReceiverName[i] = QLatin1String(tests[i]);
            s.ReferenceName[i] = name("R", i + 1);
        }
    }
}

void RcvrDisp(Session& s) {
    // The preset comes first. The first receiver reuses the active measurement, and each later one
    // is created.
    PresetAnalyzer(s);
    AnalyzerApplication& app = *s.analyzer.app;
    const int ports = s.info.NumPorts;
    auto first = [&](const QString& receiver, int port) {
        app.GetActiveMeasurement()->SetParameter(receiver, port);
    };
    auto create = [&](const QString& receiver, int port, int window) {
        app.CreateMeasurement(1, receiver, port, window);
    };
    // Two ports give A, B, R1 and R2 in windows 1 to 4, and four ports add C and D with R1 to R4
    // in windows 5 to 8. Any other count below 5 gets only A and B.
    if (ports < 5) {
        first(QStringLiteral("A"), 1);
        create(QStringLiteral("B"), 2, 2);
        if (ports == 2) {
            create(QStringLiteral("R1"), 1, 3);
            create(QStringLiteral("R2"), 2, 4);
        } else if (ports == 4) {
            create(QStringLiteral("C"), 3, 3);
            create(QStringLiteral("D"), 4, 4);
            for (int p = 1; p <= 4; ++p) create(name("R", p), p, 4 + p);
        }
    } else if (ports <= 8) {
        first(QStringLiteral("a1"), 1);
        create(QStringLiteral("b1"), 1, 1);
        for (int p = 2; p <= ports; ++p) {
            create(name("a", p), p, p);
            create(name("b", p), p, p);
        }
    } else {
        first(QStringLiteral("a1"), 1);
        create(QStringLiteral("b1"), 1, 1);
        create(QStringLiteral("a2"), 2, 1);
        create(QStringLiteral("b2"), 2, 1);
        // Above 8 ports, ports 1 and 2 share window 1 and later pairs get one window each. With 9
        // ports, 3–4 go to window 2, 5–6 to 3, 7–8 to 4 and 9 to 5.
        int window = 2;
        for (int p = 3; p <= ports; p += 2, ++window) {
            // An odd count leaves the last port without a partner; it gets
            // its own window rather than naming a port that does not exist.
            for (int q = p; q <= std::min(p + 1, ports); ++q) {
                create(name("a", q), q, window);
                create(name("b", q), q, window);
            }
        }
    }
    app.GetActiveChannel()->SetNumberOfPoints(401);
    // With LogSwitch set, the sweep type becomes 1.
    if (s.settings.LogSwitch) app.GetActiveChannel()->SetSweepType(1);
}

}  // namespace marlix
