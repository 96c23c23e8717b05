#pragma once

#include <QString>
#include <stdexcept>

namespace marlix {

// Anything from the environment that ends the program: the analyzer
// application or the file system. Carries the description the operator sees.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& description() const { return description_; }

private:
    QString description_;
};

// Raised by every failing analyzer operation, with the application's own text.
class AnalyzerError : public Failure {
public:
    using Failure::Failure;
};

// Creating a folder, opening, writing or copying a file failed.
class FileError : public Failure {
public:
    using Failure::Failure;
};

// A value that must fit a 16-bit counter did not.
class OverflowError : public Failure {
public:
    using Failure::Failure;
};

}  // namespace marlix
