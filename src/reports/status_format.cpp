#include "reports/status_format.h"

#include "instrument/number_text.h"

namespace marlix {

namespace {

const QDate kOleEpoch(1899, 12, 30);

}  // namespace

double OleDate(const QDateTime& when) {
    const qint64 days = kOleEpoch.daysTo(when.date());
    const double fraction = when.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the whole days count backwards but the fraction still
    // counts forward from midnight, hence the minus.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QString SerialDateText(const QDateTime& when) {
    // The time lines show whole seconds; the serial value agrees with them.
    QDateTime seconds = when;
    seconds.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return SignedBlankNumber(RoundHalfEven(OleDate(seconds), 5));
}

}  // namespace marlix
