/*
 * Sets fixed answers for the version and push-test routes once at seeding, and registers a
 * dashboard route that recomputes its figures at each request. The handler reads the reservations
 * collection afresh, so it keeps no state of its own between calls.
 */
#include "demo_dashboard.h"

#include "support/fake_backend.h"
#include "support/fake_dashboard.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>

namespace {

// Converted to local time because the caller compares its date with QDate::currentDate(): at
// UTC+1, a start stored as 23:30Z belongs to the next day.
QDateTime startOf(const QJsonObject& reservation) {
    return QDateTime::fromString(reservation.value("dateDebut").toString(), Qt::ISODateWithMs).toLocalTime();
}

bool cancelled(const QJsonObject& reservation) {
    return reservation.value("statut").toString() == QLatin1String("ANNULE");
}

} // namespace

void seedDashboard(FakeBackend& backend, FakeDashboard& dashboard) {
    dashboard.version = {{"latestCode", QString::fromLatin1(TAVIK_BUILD_NUMBER).toInt()},
                         {"minCode", 1},
                         {"latestName", QString::fromLatin1(TAVIK_VERSION)},
                         {"notes", "Version actuelle de Tavik Event."},
                         {"windowsUrl", "https://tavik.ci/telecharger/tavik-event.exe"}};
    // No device is registered for push messages: the backend sends nothing.
    dashboard.pushTest = {{"message", "Aucun appareil enregistré : aucune notification envoyée."},
                          {"firebaseReady", false},
                          {"deviceTokens", 0},
                          {"ok", false}};

    // The figures follow the reservations, so a new one shows on the next refresh.
    backend.route("GET", "/event/reservations/dashboard", [&backend](const FakeRequest&) {
        const QJsonArray all = backend.collection("/event/reservations");
        const QDate today = QDate::currentDate();
        const QDateTime now = QDateTime::currentDateTime();
        QJsonArray aujourdhui;
        QList<QJsonObject> prochaines;
        for (const QJsonValue& value : all) {
            const QJsonObject r = value.toObject();
            const QDateTime debut = startOf(r);
            // A reservation later today lands in both lists; one that started earlier today is
            // only in this one.
            if (debut.date() == today && !cancelled(r))
                aujourdhui.append(r);
            if (debut >= now && !cancelled(r))
                prochaines.append(r);
        }
        // Sorting comes before the cut to five, otherwise the five kept would follow the
        // collection's order instead of the nearest dates.
        std::sort(prochaines.begin(), prochaines.end(),
                  [](const QJsonObject& a, const QJsonObject& b) { return startOf(a) < startOf(b); });
        QJsonArray upcoming;
        // first() needs a count no larger than the list, hence the minimum: 2 upcoming gives 2, 8
        // gives 5.
        for (const QJsonObject& r : prochaines.first(std::min<qsizetype>(prochaines.size(), 5)))
            upcoming.append(r);
        // The total counts cancelled reservations too; the two lists leave them out.
        return FakeResponse::json(QJsonObject{{"totalReservations", all.size()},
                                              {"reservationsAujourdhui", aujourdhui},
                                              {"prochaines", upcoming}});
    });
}
