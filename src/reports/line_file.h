#pragma once

#include <QFile>
#include <QString>
#include <QStringEncoder>

namespace marlix {

// A text file written whole lines at a time: created or truncated on open,
// each line ended by carriage return and line feed, in the system's code
// page, and handed to the system at once so that a line written is a line
// kept, however the program ends. Every failure raises FileError with the
// system's description and the file's name.
class LineFile {
public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    void open(const QString& path);
    void writeLine(const QString& line);
    void close();
    bool isOpen() const;
    QString path() const { return path_; }

private:
    QFile file_;
    QString path_;
    QStringEncoder encoder_{QStringConverter::System};
};

}  // namespace marlix
