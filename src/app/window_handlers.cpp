/*
 * Implements the main window's handlers outside the run itself. Each one acts on the shared
 * Session: it flips a setting and confirms it in a box, or resizes the window, or emits a
 * WindowModel signal so the view opens help, about, info, the trend, or the log.
 */
#include "app/window_handlers.h"

#include <QFileInfo>

#include "app/prompts.h"
#include "app/session.h"
#include "app/session_helpers.h"

namespace marlix {

void lblHidden_DblClick(Session& s) {
    // This is the same setting /SPECS turns on at start-up.
    s.settings.ShowSpecs = !s.settings.ShowSpecs;
    UserMsgBox(s, s.settings.ShowSpecs
                      ? QStringLiteral("\n\n                               Limits will be shown.")
                      : QStringLiteral("\n\n                              Limits will not be shown."));
    Delay(s, 500);
}

void lblHidden2_DblClick(Session& s) {
    s.settings.WideLimits = !s.settings.WideLimits;
    UserMsgBox(s, s.settings.WideLimits
                      ? QStringLiteral("\n\n      Wider Receiver limits will be used for extreme "
                                       "temperatures.")
                      : QStringLiteral("\n\n               Normal Receiver limits will be used."));
    Delay(s, 500);
}

void lblResults_Click(Session& s, int index) {
    // Clicks outside 0 to 7, or on a disabled label, are ignored. Label 7 stays disabled unless
    // Form_Load enabled sweep stability.
    if (index < 0 || index > 7 || !s.window.state().resultLabelEnabled[index]) return;
    emit s.window.infoRequested(index);
}

void mnuHelp_Click(Session& s) {
    // Without a parser, for example before connecting, the menu does nothing.
    if (!s.analyzer.parser) return;
    QString reply = s.analyzer.parser->Execute(QStringLiteral("DIAG:HELP:FILE?"));
    // The reply is stripped of quotes and newlines so that it can be used as a path.
    reply.remove(QLatin1Char('"')).remove(QLatin1Char('\n'));
    // An analyzer reached over the network names a file on its own host.
    if (!QFileInfo::exists(reply)) {
        ShowMessageBox(s, {QStringLiteral("Help"),
                           QStringLiteral("The help file is on the analyzer, not on this "
                                          "computer:\n") + reply,
                           BoxIcon::Exclamation, BoxButtons::Ok});
        return;
    }
    emit s.window.helpRequested(reply);
}

void mnuAbout_Click(Session& s) { emit s.window.aboutRequested(); }

void mnuAdvanced_Click(Session& s) {
    WindowState& w = s.window.state();
    // Toggles between two heights: any height below 6500 becomes 7260, and anything else returns
    // to 6150, the start-up height.
    w.outerHeightTwips = w.outerHeightTwips < 6500 ? 7260 : 6150;
    s.window.notifyChanged();
    s.clock.processEvents();
}

void mnuTrend_Click(Session& s) {
    emit s.window.trendRequested(s.ResultsPath + QLatin1String(kHistoryFileName), s.info.Serial);
}

void cmdView_Click(Session& s) {
    // With unique naming on, the log named by s.UniqueLogName is opened instead of the fixed name.
    const QString name = s.window.state().uniqueName ? s.UniqueLogName
                                                      : QStringLiteral("MarlixLog.txt");
    emit s.window.viewResultsRequested(s.ResultsPath + name);
}

}  // namespace marlix
