#include "reports/line_file.h"

#include "instrument/errors.h"

namespace marlix {

namespace {

[[noreturn]] void fail(const char* verb, const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Cannot %1 \"%2\": %3").arg(QLatin1String(verb), path, reason));
}

}  // namespace

LineFile::~LineFile() {
    // Errors at this point have nobody to go to; the lines are already with
    // the system because every write was passed on at once.
    if (file_.isOpen()) file_.close();
}

void LineFile::open(const QString& path) {
    if (file_.isOpen()) close();
    path_ = path;
    encoder_.resetState();
    file_.setFileName(path);
    // Unbuffered: each line goes to the system in the same call, so a line
    // written is a line kept even when the program ends without closing.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail("open", path, file_.errorString());
    }
}

void LineFile::writeLine(const QString& line) {
    if (!file_.isOpen()) fail("write", path_, QStringLiteral("File is not open"));
    const QByteArray bytes = encoder_(line + QLatin1String("\r\n"));
    const qint64 lineStart = file_.pos();
    // A short write is retried for the rest, so that a lasting failure comes
    // back with the system's own description of it.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file_.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            // A full disk or a size limit can take part of the line: cut it
            // off again, so that the file ends on the last whole line.
            const QString reason = file_.errorString();
            if (done > 0) file_.resize(lineStart);
            fail("write", path_, reason);
        }
        done += written;
    }
    if (!file_.flush()) fail("write", path_, file_.errorString());
}

void LineFile::close() {
    if (!file_.isOpen()) return;
    file_.unsetError();
    if (!file_.flush()) {
        const QString reason = file_.errorString();
        file_.close();
        fail("close", path_, reason);
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError) fail("close", path_, file_.errorString());
}

bool LineFile::isOpen() const { return file_.isOpen(); }

}  // namespace marlix
