/*
 * Produces unique microsecond stamps for new records and converts their date-times between JSON
 * text and local time, leaving the parsing itself to json::LocalDateTime.
 */
#include "core/device_data/local_time_ids.h"

#include "core/json/json_fields.h"
#include "platform/whole_match.h"

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace local_time_ids {

qint64 nextMicroseconds() {
    static qint64 last = 0;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Two calls that both read 1000 give 1000 and 1001; if the system clock is set back, values go
    // on rising from the last one.
    last = std::max<qint64>(now, last + 1);
    return last;
}

std::optional<QDateTime> readIso(const QString& text) {
    // Qt keeps milliseconds only: the digits after them are cut, never rounded
    // up into the next second.
    static const QRegularExpression longFraction =
        wholeTextPattern(uR"((.*T\d{2}:\d{2}:\d{2}[.,]\d{3})\d+(.*))"_s);
    const QRegularExpressionMatch m = longFraction.match(text);
    // "T10:20:30.123987Z" becomes "T10:20:30.123Z", keeping the zone. Three digits or fewer do not
    // match and pass unchanged.
    const QString normalised = m.hasMatch() ? QString(m.captured(1) + m.captured(2)) : text;
    return json::LocalDateTime().read(QJsonValue(normalised));
}

std::optional<QDateTime> IsoLocalTime::read(const QJsonValue& v) const {
    return v.isString() ? readIso(v.toString()) : std::nullopt;
}

QJsonValue IsoLocalTime::write(const QDateTime& when) const {
    return json::LocalDateTime().write(when);
}

} // namespace local_time_ids
