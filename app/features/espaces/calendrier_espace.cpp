/*
 * Reads a space's calendar one month at a time and blocks ranges of days in it. calendrierProvider
 * fetches a month and keeps its dates as raw texts, which days later parses and clips to that
 * month. bloquer goes the other way, from local dates to UTC texts. Both sides build a month's
 * address with calendrierPath and moisQuery, so a change to either must keep serving the two.
 */
#include "features/espaces/calendrier_espace.h"

#include "core/api/api_client.h"
#include "core/errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// A value that is not an array gives an empty list. An entry whose date is missing or not a text
// is still kept, with that date unset, and it is days that passes over it.
QList<CalendrierMois::Entry> entries(const QJsonValue& list) {
    QList<CalendrierMois::Entry> out;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        CalendrierMois::Entry e;
        if (o.value(u"dateDebut"_s).isString())
            e.dateDebut = o.value(u"dateDebut"_s).toString();
        if (o.value(u"dateFin"_s).isString())
            e.dateFin = o.value(u"dateFin"_s).toString();
        out << e;
    }
    return out;
}

QString espacePath(const QString& id) {
    return u"/event/espaces/"_s + pathSegment(id);
}

QString calendrierPath(const QString& id) {
    return espacePath(id) + u"/calendrier"_s;
}

QueryParams moisQuery(int year, int month) {
    return {{u"annee"_s, QString::number(year)}, {u"mois"_s, QString::number(month)}};
}

} // namespace

namespace calendrier_espace {

QSet<int> days(const QList<CalendrierMois::Entry>& list, int year, int month) {
    QSet<int> out;
    const QDate first(year, month, 1);
    // The day before the next month's first, so month lengths and leap years need no table: for
    // February 2024, 1 March less one day is the 29th.
    const QDate last = first.addMonths(1).addDays(-1);
    for (const CalendrierMois::Entry& e : list) {
        if (!e.dateDebut || !e.dateFin)
            continue;
        const QDateTime start = QDateTime::fromString(*e.dateDebut, Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(*e.dateFin, Qt::ISODateWithMs);
        if (!start.isValid() || !end.isValid())
            continue;
        // Clipping to the month makes d.day() unambiguous and bounds the loop. An entry from 28
        // January to 3 February, asked for February, gives 1, 2 and 3; one wholly outside the
        // month leaves `from` after `to`, and the loop does not run.
        const QDate from = std::max(start.toLocalTime().date(), first);
        const QDate to = std::min(end.toLocalTime().date(), last);
        for (QDate d = from; d <= to; d = d.addDays(1))
            out.insert(d.day());
    }
    return out;
}

QString monthTitle(int year, int month) {
    const QString title =
        QLocale(QLocale::French, QLocale::France).toString(QDate(year, month, 1), u"MMMM yyyy"_s);
    return title.isEmpty() ? title : title.left(1).toUpper() + title.mid(1);
}

QJsonObject blocageBody(const QDate& first, const QDate& last, const QString& motif) {
    const QString reason = motif.trimmed();
    // QDateTime without a zone means local time, so the UTC text can fall on the day before: at
    // UTC+1, blocking 5 to 6 March 2026 sends 2026-03-04T23:00:00.000Z and
    // 2026-03-06T22:59:00.000Z.
    return {{u"dateDebut"_s, QDateTime(first, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs)},
            {u"dateFin"_s, QDateTime(last, QTime(23, 59)).toUTC().toString(Qt::ISODateWithMs)},
            {u"motif"_s, reason.isEmpty() ? u"Bloqué"_s : reason}};
}

// The parameters are taken by value because the coroutine may outlive the caller's own variables
// while it waits for the backend.
QCoro::Task<> bloquer(QString espaceId, QDate first, QDate last, QString motif) {
    const QJsonObject body = blocageBody(first, last, motif);
    QStringList listedIn;
    // Steps from the first of the month, not from `first`: from 31 January, addMonths would give
    // 28 February and then 28 March, which is past a `last` of 1 March, and March would be left
    // out.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
        listedIn << ApiClient::_cacheKeyFor(calendrierPath(espaceId), moisQuery(month.year(), month.month()));
    const QString path = espacePath(espaceId) + u"/blocages"_s;
    co_await apiClient().create(path, body, listedIn);
}

} // namespace calendrier_espace

const FutureProviderFamily<CalendrierMois, calendrier_espace::Key> calendrierProvider{
    [](Ref, calendrier_espace::Key key) -> QCoro::Task<CalendrierMois> {
        const QString id = std::get<0>(key);
        const int year = std::get<1>(key);
        const int month = std::get<2>(key);
        const QueryParams query = moisQuery(year, month);
        const QString path = calendrierPath(id);
        const QJsonValue answer = co_await apiClient().get(path, query);
        // Without this check an error text or null would pass for a month with nothing booked,
        // since entries turns missing lists into empty ones.
        if (!answer.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        const QJsonObject o = answer.toObject();
        co_return CalendrierMois{entries(o.value(u"reservations"_s)), entries(o.value(u"blocages"_s))};
    },
    {.autoDispose = true}};
