#pragma once

// The text front end: prints what the window would show, line by line, and
// reads one command per line from standard input as the window's clicks.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "app/window_model.h"

class QSocketNotifier;

namespace marlix::ui {

// The action a console command stands for; nullopt for "help" and for an
// unknown command (the caller prints the list).
std::optional<OperatorAction> ParseConsoleCommand(const QString& line, bool* known);
QString ConsoleCommandList();

class ConsoleView : public QObject {
    Q_OBJECT
public:
    // Reads commands from `inputFd` (-1: none) and writes to `out` and `err`.
    ConsoleView(WindowModel& model, int inputFd = 0, FILE* out = stdout, FILE* err = stderr);
    ~ConsoleView() override;

    // One command line as if typed.
    void handleLine(const QString& line);

private:
    void print(const QString& text);
    void readInput();
    void showIdentityOnce();

    WindowModel& model_;
    int fd_;
    FILE* out_;
    FILE* err_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
    QString identityShown_;
};

}  // namespace marlix::ui
