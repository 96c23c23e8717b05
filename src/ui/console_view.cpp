#include "ui/console_view.h"

#include <QSocketNotifier>
#include <unistd.h>

#include "app/history_commands.h"
#include "ui/test_descriptions.h"

namespace marlix::ui {

namespace {

std::optional<bool> onOff(const QString& word) {
    if (word == QLatin1String("on")) return true;
    if (word == QLatin1String("off")) return false;
    return std::nullopt;
}

}  // namespace

QString ConsoleCommandList() {
    return QStringLiteral(
        "Commands: begin, continue, pause, exit, view | yes, no, ok |\n"
        "  all-ports on|off, pause-on-failure on|off, unique on|off, show-limits on|off |\n"
        "  looping on|off, loops N, interval N, init-delay N, sweep-while-waiting on|off |\n"
        "  toggle-limits, toggle-wide | info N (0-7), about, trend, help |\n"
        "  an empty line presses the button that has the focus");
}

std::optional<OperatorAction> ParseConsoleCommand(const QString& line, bool* known) {
    *known = true;
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return OperatorAction{ActionKind::Default};
    const QString cmd = words.at(0).toLower();
    const QString arg = words.size() > 1 ? words.at(1) : QString();
    struct Simple {
        const char* word;
        ActionKind kind;
    };
    static const Simple simple[] = {
        {"begin", ActionKind::Begin},        {"continue", ActionKind::Continue},
        {"pause", ActionKind::Pause},        {"exit", ActionKind::Exit},
        {"view", ActionKind::ViewResults},   {"yes", ActionKind::Yes},
        {"no", ActionKind::No},              {"ok", ActionKind::Ok},
        {"toggle-limits", ActionKind::ToggleLimits}, {"toggle-wide", ActionKind::ToggleWide},
        {"about", ActionKind::About},        {"trend", ActionKind::Trend},
    };
    if (words.size() == 1) {
        for (const Simple& s : simple)
            if (cmd == QLatin1String(s.word)) return OperatorAction{s.kind};
    }
    static const Simple switches[] = {
        {"all-ports", ActionKind::AllPorts},         {"pause-on-failure", ActionKind::PauseOnFailure},
        {"unique", ActionKind::UniqueName},          {"show-limits", ActionKind::ShowLimits},
        {"looping", ActionKind::Looping},            {"sweep-while-waiting", ActionKind::SweepWhileWaiting},
    };
    if (words.size() == 2) {
        for (const Simple& s : switches)
            if (cmd == QLatin1String(s.word))
                if (auto on = onOff(arg.toLower())) return OperatorAction{s.kind, *on};
        static const Simple texts[] = {{"loops", ActionKind::Loops},
                                       {"interval", ActionKind::Interval},
                                       {"init-delay", ActionKind::InitDelay}};
        for (const Simple& s : texts)
            if (cmd == QLatin1String(s.word)) return OperatorAction{s.kind, false, arg};
        bool isNumber = false;
        const int index = arg.toInt(&isNumber);
        if (cmd == QLatin1String("info") && isNumber && index >= 0 && index <= 7)
            return OperatorAction{ActionKind::Info, false, {}, index};
    }
    *known = cmd == QLatin1String("help") && words.size() == 1;
    return std::nullopt;
}

ConsoleView::ConsoleView(WindowModel& model, int inputFd, FILE* out, FILE* err)
    : model_(model), fd_(inputFd), out_(out), err_(err) {
    connect(&model, &WindowModel::changed, this, &ConsoleView::showIdentityOnce);
    connect(&model, &WindowModel::promptShown, this, [this](const QString& text) {
        for (const QString& line : text.split(QLatin1Char('\n'))) print(line);
    });
    connect(&model, &WindowModel::statusShown, this,
            [this](const QString& text) { print(QStringLiteral("[Status] ") + text); });
    connect(&model, &WindowModel::messageBoxShown, this, [this](const MessageBox& box) {
        print(QStringLiteral("[%1]").arg(box.title));
        for (const QString& line : box.text.split(QLatin1Char('\n'))) print(line);
        print(box.buttons == BoxButtons::YesNo ? QStringLiteral("(answer: yes or no)")
                                               : QStringLiteral("(answer: ok)"));
    });
    connect(&model, &WindowModel::infoRequested, this, [this](int test) {
        print(QStringLiteral("[Test Description for %1]").arg(TestName(test)));
        for (const QString& line : TestDescription(test)) print(line);
    });
    connect(&model, &WindowModel::aboutRequested, this, [this] {
        print(QStringLiteral("[About] Operator's Check"));
        print(QString::fromLatin1(kRevisionText));
    });
    connect(&model, &WindowModel::helpRequested, this,
            [this](const QString& file) { print(QStringLiteral("Help file: ") + file); });
    connect(&model, &WindowModel::viewResultsRequested, this,
            [this](const QString& path) { print(QStringLiteral("Results log: ") + path); });
    connect(&model, &WindowModel::errorShown, this, [this](const QString& description) {
        std::fputs(qPrintable(QStringLiteral("Error: ") + description + QLatin1Char('\n')), err_);
        std::fflush(err_);
    });
    connect(&model, &WindowModel::historyProblem, this,
            [this](const QString& text) { print(QStringLiteral("[History] ") + text); });
    connect(&model, &WindowModel::trendRequested, this,
            [this](const QString& file, const QString& serial) {
                QString error;
                const QList<TrendSeries> trends = LoadTrends(file, serial, &error);
                if (!error.isEmpty()) print(QStringLiteral("[Trend] ") + error.trimmed());
                print(trends.isEmpty() ? QStringLiteral("[Trend] No passes recorded yet.")
                                       : TrendTable(trends));
            });
    connect(&model, &WindowModel::finished, this,
            [this](const QString& path) { print(QStringLiteral("Results folder: ") + path); });
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ConsoleView::readInput);
    } else {
        model_.endInput();
    }
}

ConsoleView::~ConsoleView() = default;

void ConsoleView::print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

// The identity frame of the window, printed when start-up fills it in.
void ConsoleView::showIdentityOnce() {
    const WindowState& w = model_.state();
    if (w.model.isEmpty()) return;
    const QString identity = QStringLiteral("Model: %1   Serial: %2   Rev: %3\nOptions: %4")
                                 .arg(w.model, w.serial, w.revision, w.options);
    if (identity == identityShown_) return;
    identityShown_ = identity;
    for (const QString& line : identity.split(QLatin1Char('\n'))) print(line);
}

void ConsoleView::handleLine(const QString& line) {
    bool known = false;
    const auto action = ParseConsoleCommand(line, &known);
    if (action) {
        model_.post(*action);
    } else {
        print(ConsoleCommandList());
    }
}

void ConsoleView::readInput() {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        pending_.append(buffer, n);
        qsizetype nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            if (line.endsWith('\r')) line.chop(1);
            handleLine(QString::fromLocal8Bit(line));
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    notifier_->setEnabled(false);
    if (!pending_.isEmpty()) handleLine(QString::fromLocal8Bit(pending_));
    pending_.clear();
    model_.endInput();
}

}  // namespace marlix::ui
