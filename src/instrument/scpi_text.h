#pragma once

// The text forms both ends of a SCPI socket share: lines of bounded length,
// program message units joined by ';', arguments by ',', strings in quotes,
// and error queue entries. Everything read here comes from the other end of
// a socket, so nothing trusts its length or its form.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace marlix {

// Longest line either end accepts: far above any reply of the check (an
// analog bus reading of a few hundred bytes), far below what could hurt.
inline constexpr qsizetype kMaxScpiLine = 64 * 1024;

// Splits at `separator` outside double- and single-quoted strings; SCPI
// doubles a quote inside a string, which this keeps as it is. Parts trimmed.
QStringList SplitScpi(QStringView text, QChar separator);

// A SCPI string ("text" or 'text', the quote doubled inside) as its text;
// nothing when `text` is not one whole quoted string.
std::optional<QString> UnquoteScpi(QStringView text);
// `text` in double quotes, a double quote inside doubled.
QString QuoteScpi(const QString& text);

// Entries read from an error queue before giving up on it: far more than an
// instrument queues, so only a queue that never says it is empty ends here.
inline constexpr int kMaxErrorQueueReads = 200;

// The number an error queue entry starts with: 0 for the empty queue, with
// or without its sign and whatever text follows (`0,"No error"`,
// `+0,"No error"`); nothing when the reply starts with no number.
std::optional<int> ErrorQueueNumber(QStringView reply);

// Control characters (C0, DEL, C1) have no place in a reply: they could
// corrupt a terminal or hide what was sent. Shown as \xNN.
bool HasControlCharacters(QStringView text);
QString ShowControlCharacters(QStringView text);

// One entry of the error queue: `-113,"Undefined header"`.
struct ScpiErrorEntry {
    int code = 0;
    QString text;
};
std::optional<ScpiErrorEntry> ParseScpiError(QStringView reply);

// Collects bytes into lines ending in a line feed (a carriage return before
// it is dropped). A line longer than the limit is not kept: its bytes are
// dropped up to its line feed and the line is reported as too long, so
// memory stays bounded whatever the other end sends.
class ScpiLineReader {
  public:
    explicit ScpiLineReader(qsizetype maxLine = kMaxScpiLine) : max_(maxLine) {}

    struct Line {
        QByteArray text;
        bool tooLong = false;
    };

    void append(const QByteArray& bytes);
    // The next whole line, in order.
    std::optional<Line> takeLine();
    // Bytes held for a line not yet ended (never more than the limit).
    qsizetype pending() const { return partial_.size(); }
    // A line beyond the limit is being dropped: no need to wait for its end.
    bool overflowing() const { return dropping_; }
    void clear();

  private:
    qsizetype max_;
    QByteArray partial_;
    bool dropping_ = false;
    QList<Line> lines_;
};

}  // namespace marlix
