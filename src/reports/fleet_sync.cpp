/*
 * Copies finished passes from local history files into the fleet database one pass at a time, and
 * marks each pass sent in its file only after the fleet took it. SyncHistory reads MARLIX_HISTORY
 * once, then goes through the files in order. All the files share one fleet connection, which
 * SendPasses opens on first use and gives up on at the first refusal. The sent and failed counts
 * are added up across the files to decide the exit status.
 */
#include "reports/fleet_sync.h"

#include "reports/history_store.h"

namespace marlix {

namespace {

// Each line is flushed at once so that output and errors keep their order when both go to one
// terminal.
void say(FILE* f, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), f);
    std::fflush(f);
}

}  // namespace

// `permission` chooses between the two wordings. Both name the local history file and the sync
// command, so the operator knows the passes are kept.
QString FleetProblemText(const QString& shown, const QString& reason, bool permission) {
    if (permission)
        return QStringLiteral("The fleet history %1 refuses this station's role: %2. docs/fleet-schema.sql "
                              "lists the grants a station needs; passes are kept in %3 and sent by "
                              "marlix --sync-history.")
            .arg(shown, reason.simplified(), QLatin1String(kHistoryFileName));
    return QStringLiteral("The fleet history %1 cannot be reached: %2. Passes are kept in %3 and sent by "
                          "marlix --sync-history.")
        .arg(shown, reason.simplified(), QLatin1String(kHistoryFileName));
}

FleetSendResult SendPasses(HistoryStore& local, const QStringList& ids, const FleetTarget& target,
                           std::unique_ptr<HistoryStore>* fleet) {
    FleetSendResult r;
    for (const QString& id : ids) {
        QString error;
        bool permission = false;
        // The connection is opened on first use and then reused for the following passes and,
        // through the caller's pointer, for the following files.
        if (!*fleet) *fleet = HistoryStore::openFleet(target, &error, &permission);
        if (!*fleet) {
            r.problem = FleetProblemText(target.shown, error, permission);
            r.connectionFailed = true;
            // Counts this pass and every pass after it as failed. For example, with 5 ids and 2
            // sent, a failure at the third adds 3.
            r.failed += int(ids.size()) - r.sent;
            return r;
        }
        const PassRecord p = local.pass(id);
        // Counted as neither sent nor failed.
        if (p.id.isEmpty()) continue;  // gone meanwhile
        // The fleet keeps what it has by id and sequence, so a pass sent
        // again after a failure here changes nothing there.
        if (!(*fleet)->sendPass(p)) {
            r.problem = FleetProblemText(target.shown, (*fleet)->lastError(), (*fleet)->lastErrorIsPermission());
            r.connectionFailed = true;
            r.failed += int(ids.size()) - r.sent;
            return r;
        }
        // The fleet already has this pass, but it stays unmarked here, so the next sync offers it
        // again. It counts as failed without stopping the loop.
        if (!local.setSent(id, true)) {
            r.problem = QStringLiteral("Pass %1 was sent but cannot be marked as sent: %2")
                            .arg(id, local.lastError());
            ++r.failed;
            continue;
        }
        ++r.sent;
    }
    return r;
}

int SyncHistory(const QStringList& files, FILE* out, FILE* err) {
    const QString url = qEnvironmentVariable("MARLIX_HISTORY");
    if (url.isEmpty()) {
        say(err, QStringLiteral("Error: MARLIX_HISTORY names no fleet database to send to."));
        return 2;
    }
    QString error;
    const auto target = ParseFleetUrl(url, &error);
    if (!target) {
        say(err, QStringLiteral("Error: ") + error + QLatin1Char('.'));
        return 2;
    }
    std::unique_ptr<HistoryStore> fleet;
    int sent = 0, failed = 0;
    // A file that cannot be opened is counted once as failed, and the remaining files are still
    // tried.
    for (const QString& file : files) {
        const auto local = HistoryStore::openLocal(file, &error);
        if (!local) {
            say(err, QStringLiteral("Error: cannot write \"%1\" (it keeps which passes were sent): %2")
                         .arg(file, error));
            ++failed;
            continue;
        }
        const FleetSendResult r = SendPasses(*local, local->sendablePassIds(), *target, &fleet);
        sent += r.sent;
        failed += r.failed;
        if (!r.problem.isEmpty()) say(err, QStringLiteral("Error: ") + r.problem);
        if (r.connectionFailed) break;  // the other files would fail alike
    }
    // The plural follows the count: 1 gives "Sent 1 pass", and 0 or 3 give "passes".
    say(out, QStringLiteral("Sent %1 pass%2 to %3.")
                 .arg(QString::number(sent), sent == 1 ? QString() : QStringLiteral("es"), target->shown));
    // Status 2 whenever anything failed, including a file that could not be opened.
    return failed ? 2 : 0;
}

}  // namespace marlix
