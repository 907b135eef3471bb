#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

// Ids of records created on the device and the date-times they are stamped with.
namespace local_time_ids {

// The system clock in microseconds since the epoch; never the same value twice
// in one process, even for two calls within one microsecond.
qint64 nextMicroseconds();

// A new record (with members id and createdAt) stamped from one reading of
// nextMicroseconds(): the id is the reading, createdAt the same instant to the
// millisecond.
template <class R> R newRecord() {
    const qint64 micros = nextMicroseconds();
    R record;
    record.id = QString::number(micros);
    record.createdAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return record;
}

// An ISO-8601 text, with or without zone, with any number of fractional digits
// (beyond milliseconds they are dropped), as local time; none when it is not one.
std::optional<QDateTime> readIso(const QString& text);

// A field codec: any ISO-8601 text on reading, local time with milliseconds and
// no zone designator on writing.
struct IsoLocalTime {
    using Type = QDateTime;
    static constexpr const char* expected = "n'est pas une date";
    std::optional<QDateTime> read(const QJsonValue& v) const;
    QJsonValue write(const QDateTime& when) const;
};

} // namespace local_time_ids
