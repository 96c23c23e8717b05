/*
 * Builds a whole session over the simulated analyzer. The constructor redirects QSettings,
 * completes the profile and creates the journaling analyzer, then creates the session over that
 * analyzer, the clock and the window. The remaining methods pass calls to the program's start-up
 * and results-file functions or to the window's action queue, or read back results files and
 * journal lines.
 */
#include "support/session_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <stdexcept>

#include "app/startup.h"
#include "app/results_files.h"

namespace marlix::testing {

namespace {

// Passes write the status settings; tests keep them out of the user's own.
void isolateSettings() {
    // Static, so the settings paths are redirected once per process. The folder lives until the
    // process exits.
    static QTemporaryDir dir;
    static const bool done = [] {
        // Both formats and both scopes, so no settings reach the user's or the system's files.
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, dir.path() + QStringLiteral("/user"));
            QSettings::setPath(format, QSettings::SystemScope, dir.path() + QStringLiteral("/system"));
        }
        return true;
    }();
    (void)done;
}

}  // namespace

SessionFixture::SessionFixture(const QByteArray& profileJson) {
    isolateSettings();
    // Invalid JSON gives an empty object, so only the defaults below apply.
    QJsonObject profile = QJsonDocument::fromJson(profileJson).object();
    if (!profile.contains(QStringLiteral("directoryPath")))
        profile.insert(QStringLiteral("directoryPath"), dir.path());
    if (!profile.contains(QStringLiteral("noise"))) profile.insert(QStringLiteral("noise"), 0);
    analyzer = std::make_unique<sim::SimulatedAnalyzer>(sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(profile).toJson(), QStringLiteral("test profile")));
    // The journal is turned on before the session exists, so its first calls are recorded as well.
    analyzer->keepJournal();
    // Created last, because the session refers to the analyzer, the clock and the window.
    session = std::make_unique<Session>(*analyzer, clock, window);
}

SessionFixture::~SessionFixture() = default;

void SessionFixture::startUp(const QString& commandLine) { Form_Load(*session, commandLine); }

void SessionFixture::openFiles() { OpenResultFiles(*session); }

void SessionFixture::closeFiles() { CloseResultFiles(*session); }

void SessionFixture::post(ActionKind kind, bool on, const QString& text, int index) {
    window.post(OperatorAction{kind, on, text, index});
}

QStringList SessionFixture::fileLines(const QString& name) const {
    QFile f(session->ResultsPath + name);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
    QString text = QString::fromLocal8Bit(f.readAll());
    // One trailing CR LF is dropped, so "a\r\nb\r\n" gives ["a", "b"] with no empty last line.
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QStringList SessionFixture::journalWith(const QString& fragment) const {
    return analyzer->journal().filter(fragment);
}

}  // namespace marlix::testing
