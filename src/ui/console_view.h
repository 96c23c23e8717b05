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

// What one line of input asks for.
struct ConsoleCommand {
    std::optional<OperatorAction> action;  // the control's action, if the line is one
    bool help = false;                     // "help": the list is printed
    bool unknown = false;                  // no such command: the problem, then the list
    QString problem;                       // why the line is no command, for standard error
};

ConsoleCommand ParseConsoleCommand(const QString& line);
// The command as the list names it ("loops 3"), for messages about it.
QString ConsoleCommandText(const OperatorAction& action);
QString ConsoleCommandList();
// The commands for the window controls that a prompt names, in the order
// named ("view, begin, info N"); empty when it names none.
QString CommandsForControlsNamed(const QString& prompt);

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
    void printError(const QString& text);
    void readInput();
    void showIdentityOnce();
    void showProgress();
    void showCells();

    WindowModel& model_;
    int fd_;
    FILE* out_;
    FILE* err_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
    QString identityShown_;
};

}  // namespace marlix::ui
