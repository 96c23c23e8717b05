/*
 * Text helpers shared by both ends: splitting at a separator outside quotes, quoting and unquoting
 * SCPI strings, reading error queue replies and making control characters visible. ScpiLineReader
 * cuts a byte stream into LF-ended lines with a length limit. append keeps an unfinished line in
 * partial_ across calls and queues complete ones for takeLine, and clear discards both.
 */
#include "instrument/scpi_text.h"

#include <algorithm>

namespace marlix {

// Parts are trimmed. A quote of either kind protects separators until the same quote closes it,
// and an empty text gives one empty part.
QStringList SplitScpi(QStringView text, QChar separator) {
    QStringList parts;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();  // a doubled quote reopens at once
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == separator) {
            parts << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed().toString();
    return parts;
}

// Example: 'It''s' gives It's; a lone quote inside, or unmatched outer quotes, gives nothing.
std::optional<QString> UnquoteScpi(QStringView text) {
    text = text.trimmed();
    if (text.size() < 2) return std::nullopt;
    const QChar quote = text.front();
    if ((quote != u'"' && quote != u'\'') || text.back() != quote) return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text[i] == quote) {
            if (i + 1 >= text.size() - 1 || text[i + 1] != quote) return std::nullopt;
            ++i;
        }
        out += text[i];
    }
    return out;
}

QString QuoteScpi(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Example: -113,"Undefined header" gives code -113 and the unquoted text. A reply with no comma,
// or with a comma as its first character, is not an entry, and unquoted text is kept as sent.
std::optional<ScpiErrorEntry> ParseScpiError(QStringView reply) {
    reply = reply.trimmed();
    const qsizetype comma = reply.indexOf(u',');
    if (comma <= 0) return std::nullopt;
    bool ok = false;
    const int code = reply.left(comma).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    const QStringView rest = reply.mid(comma + 1).trimmed();
    const auto text = UnquoteScpi(rest);
    return ScpiErrorEntry{code, text ? *text : rest.toString()};
}

// Reads only the leading signed ASCII digits, so +0,"No error" gives 0 and the rest of the reply
// is ignored.
std::optional<int> ErrorQueueNumber(QStringView reply) {
    reply = reply.trimmed();
    qsizetype i = 0;
    if (i < reply.size() && (reply[i] == u'+' || reply[i] == u'-')) ++i;
    const qsizetype digits = i;
    while (i < reply.size() && reply[i].isDigit() && reply[i].unicode() < 128) ++i;
    if (i == digits) return std::nullopt;
    bool ok = false;
    const int number = reply.left(i).toInt(&ok);
    // A number too long for an int is no entry an instrument sends.
    if (!ok) return std::nullopt;
    return number;
}

namespace {
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    // C0 controls below space, DEL and the C1 range all count.
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}
}  // namespace

bool HasControlCharacters(QStringView text) {
    return std::any_of(text.begin(), text.end(), isControl);
}

QString ShowControlCharacters(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void ScpiLineReader::append(const QByteArray& bytes) {
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        const qsizetype take = end - from;
        if (!dropping_) {
            // Once a line would exceed max_ bytes its text is dropped and the bytes up to the next
            // LF are skipped. The line is then queued empty with its flag set, so the reader
            // learns that a line was lost.
            if (partial_.size() + take > max_) {
                dropping_ = true;
                partial_.clear();
            } else {
                partial_.append(bytes.constData() + from, take);
            }
        }
        // Without an LF, the partial text waits for the next append.
        if (nl < 0) break;
        if (dropping_) {
            lines_.append(Line{{}, true});
        } else {
            // A CR before the LF is removed, so CRLF and LF endings give the same line.
            if (partial_.endsWith('\r')) partial_.chop(1);
            lines_.append(Line{partial_, false});
        }
        partial_.clear();
        dropping_ = false;
        from = nl + 1;
    }
}

std::optional<ScpiLineReader::Line> ScpiLineReader::takeLine() {
    if (lines_.isEmpty()) return std::nullopt;
    return lines_.takeFirst();
}

void ScpiLineReader::clear() {
    partial_.clear();
    dropping_ = false;
    lines_.clear();
}

}  // namespace marlix
