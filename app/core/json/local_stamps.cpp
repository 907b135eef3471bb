/*
 * Turns a stored stamp into milliseconds since the epoch by adding its time of day to a cached
 * midnight. A stamp of another shape or out of range, and a day without one steady offset, go
 * through QDateTime instead. The cached midnights hold only for the time zone they were worked out
 * in, so readable() drops them when TZ changes.
 */
#include "core/json/local_stamps.h"

#include <QDateTime>
#include <cstdlib>
#include <string>

namespace {

// The number of `n` digits at `at`, or -1.
int stampDigits(QStringView s, qsizetype at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

std::optional<qint64> instantOf(const QDateTime& t) {
    return t.isValid() ? std::optional(t.toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

std::optional<qint64> LocalStamps::instant(QStringView s) {
    // The length test comes first: it keeps the fixed indexes here and in stampDigits() within the
    // text.
    if (s.size() != 23 || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':' ||
        s[19] != u'.')
        return instantOf(QDateTime::fromString(s.toString(), Qt::ISODateWithMs));
    const int y = stampDigits(s, 0, 4), mo = stampDigits(s, 5, 2), d = stampDigits(s, 8, 2);
    const int h = stampDigits(s, 11, 2), mi = stampDigits(s, 14, 2), se = stampDigits(s, 17, 2),
              ms = stampDigits(s, 20, 3);
    const QDate date(y, mo, d);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0 || ms < 0 || !date.isValid() || h > 23 ||
        mi > 59 || se > 59)
        return instantOf(QDateTime::fromString(s.toString(), Qt::ISODateWithMs));
    auto it = m_days.constFind(date.toJulianDay());
    if (it == m_days.constEnd()) {
        const QDateTime midnight(date, QTime(0, 0));
        const QDateTime next(date.addDays(1), QTime(0, 0));
        // Midnight plus elapsed time is right only if the day lasts exactly 24 hours at one
        // offset; the result is cached either way.
        Day day{midnight.toMSecsSinceEpoch(), midnight.isValid() && next.isValid() &&
                                                  midnight.offsetFromUtc() == next.offsetFromUtc() &&
                                                  midnight.msecsTo(next) == 86400000};
        it = m_days.insert(date.toJulianDay(), day);
    }
    if (!it->uniform)
        return instantOf(QDateTime(date, QTime(h, mi, se, ms)));
    // For 14:30:15.250 this adds ((14 * 60 + 30) * 60 + 15) * 1000 + 250 = 52215250 ms to
    // midnight.
    return it->midnight + ((qint64(h) * 60 + mi) * 60 + se) * 1000 + ms;
}

bool LocalStamps::readable(QStringView stamp) {
    // One per thread: records are also read off the GUI thread (the till home's day summary).
    thread_local LocalStamps shared;
    thread_local std::optional<std::string> zone;
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
    // The size limit keeps a long-lived thread's cache bounded; dropped days are worked out again
    // on demand.
    if (now != zone || shared.m_days.size() > 10000) {
        shared.m_days.clear();
        zone = now;
    }
    return shared.instant(stamp).has_value();
}
