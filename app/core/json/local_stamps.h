#pragma once

#include <QHash>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Reads stored local stamps ("yyyy-MM-ddTHH:mm:ss.zzz", no zone) as instants
// (milliseconds since the epoch) without a QDateTime parse per stamp: each
// day's midnight is worked out once, and a day on which the clocks change goes
// through QDateTime. Other shapes are read by QDateTime (ISO 8601 with
// milliseconds). None when unreadable, as QDateTime would find it (a local
// time the clocks skip included).
class LocalStamps {
public:
    std::optional<qint64> instant(QStringView stamp);

    // Whether `stamp` reads as a date-time, as for instant(), through one
    // reader kept for each thread: its days are forgotten when the TZ variable
    // changes (a change of the system's zone file alone is not seen).
    static bool readable(QStringView stamp);

private:
    struct Day {
        qint64 midnight = 0;
        bool uniform = false; // one offset from UTC all day
    };
    QHash<qint64, Day> m_days; // by Julian day
};
