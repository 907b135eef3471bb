/*
 * Seeds the demo's booking links, deposit setting, recorded occupations and promotions.
 * seedBookingLinks() builds partly on what the backend already holds: it reads the reservations
 * and the deposits, so whatever seeds those has to run before it. seedPromotions() reads nothing
 * back. Occupation days without a reservation and promotion ends are computed from today, so they
 * stay past or upcoming whenever the seeding runs.
 */
#include "demo_booking_links.h"

#include "support/fake_backend.h"
#include "support/fake_booking_links.h"
#include "support/fake_promotions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Noon local time, the default, falls on the same calendar day in UTC for offsets from -11 to +12
// hours. A late hour may not: 23:00 at UTC-5 is 04:00 the next day. A negative count gives a past
// day.
QString utcIn(int days, int hour = 12) {
    const QDateTime local(QDate::currentDate().addDays(days), QTime(hour, 0));
    return local.toUTC().toString(Qt::ISODateWithMs);
}

// The link stores the finished string, so the backend's origin must be settled before the seeding
// runs.
QString linkUrl(const FakeBackend& backend, const QString& id) {
    return backend.origin().toString() + QStringLiteral("/r/") + id;
}

} // namespace

void seedBookingLinks(FakeBackend& backend) {
    // A reusable active link, a single-use one not yet used, a single-use one spent after one use,
    // and a disabled one that keeps its counts. Each id is written twice, as id and in linkUrl(),
    // and the two must agree for the URL to name its own link.
    const QJsonArray links{
        QJsonObject{{"id", "bl-1"},
                    {"espaceId", "esp-1"},
                    {"espaceNom", "Salle Akwaba"},
                    {"status", "ACTIVE"},
                    {"mode", "REUSABLE"},
                    {"viewCount", 148},
                    {"usageCount", 6},
                    {"url", linkUrl(backend, "bl-1")}},
        QJsonObject{{"id", "bl-2"},
                    {"espaceId", "esp-2"},
                    {"espaceNom", "Rooftop Lagune"},
                    {"status", "ACTIVE"},
                    {"mode", "SINGLE_USE"},
                    {"viewCount", 1},
                    {"usageCount", 0},
                    {"prefillClientNom", "Aïcha Konan"},
                    {"url", linkUrl(backend, "bl-2")}},
        QJsonObject{{"id", "bl-3"},
                    {"espaceId", "esp-3"},
                    {"espaceNom", "Jardin des Manguiers"},
                    {"status", "USED"},
                    {"mode", "SINGLE_USE"},
                    {"viewCount", 3},
                    {"usageCount", 1},
                    {"url", linkUrl(backend, "bl-3")}},
        QJsonObject{{"id", "bl-4"},
                    {"espaceId", "esp-1"},
                    {"espaceNom", "Salle Akwaba"},
                    {"status", "DISABLED"},
                    {"mode", "REUSABLE"},
                    {"viewCount", 57},
                    {"usageCount", 2},
                    {"url", linkUrl(backend, "bl-4")}},
    };
    backend.setCollection(FakeBookingLinks::kLinks, links);
    // Of the spaces used here, only esp-2 gets a setting; the record's id repeats its espaceId.
    backend.setCollection(
        FakeBookingLinks::kConfigs,
        {QJsonObject{{"id", "esp-2"}, {"espaceId", "esp-2"}, {"acompteObligatoire", true}}});

    // One recorded day matches a reservation of the same space, two match none.
    QJsonArray occupations;
    // Copies the space, date and reference of the first finished reservation, so the recorded day
    // agrees with it by construction. With no TERMINE reservation in the backend nothing is added
    // here, and only occ-2 and occ-3 remain.
    for (const QJsonValue& value : backend.collection(QStringLiteral("/event/reservations"))) {
        const QJsonObject r = value.toObject();
        if (r.value("statut").toString() != QLatin1String("TERMINE"))
            continue;
        occupations.append(QJsonObject{{"id", "occ-1"},
                                       {"espaceId", r.value("espaceId")},
                                       {"espaceNom", r.value("espaceNom")},
                                       {"date", r.value("dateDebut")},
                                       {"anomalie", false},
                                       {"reservation", QJsonObject{{"reference", r.value("reference")}}}});
        // Without this stop, each further finished reservation would add another record with the
        // id occ-1.
        break;
    }
    // The two anomalies have no reservation object, and only this one has a note, so both keys are
    // optional.
    occupations.append(QJsonObject{{"id", "occ-2"},
                                   {"espaceId", "esp-3"},
                                   {"espaceNom", "Jardin des Manguiers"},
                                   {"date", utcIn(-9)},
                                   {"anomalie", true},
                                   {"note", "Mariage constaté par le gardien, aucun contrat"}});
    occupations.append(QJsonObject{{"id", "occ-3"},
                                   {"espaceId", "esp-1"},
                                   {"espaceNom", "Salle Akwaba"},
                                   {"date", utcIn(-3)},
                                   {"anomalie", true}});
    backend.setCollection(FakeBookingLinks::kOccupations, occupations);

    // The deposits are the payout side's (every state, with the wallet's books); each needs an id for
    // the release and refund paths.
    QJsonArray deposits = backend.collection(QString::fromLatin1(FakeBookingLinks::kDeposits));
    // Ids follow the position, not a count of those missing: if the first two deposits have ids
    // and the third has none, it becomes dep-3. Only the key is tested, so an id already there is
    // kept even if empty.
    for (qsizetype i = 0; i < deposits.size(); ++i) {
        QJsonObject deposit = deposits[i].toObject();
        if (!deposit.contains("id"))
            deposit.insert("id", QStringLiteral("dep-%1").arg(i + 1));
        // toObject() gave a separate object, so the change has to be written back to the array,
        // and the array to the backend after the loop.
        deposits[i] = deposit;
    }
    backend.setCollection(QString::fromLatin1(FakeBookingLinks::kDeposits), deposits);
}

void seedPromotions(FakeBackend& backend) {
    // The promotions below name their target by label alone, with no target id, so these labels
    // and each targetLabel must be kept identical.
    backend.setCollection(FakePromotions::kTargets, {QJsonObject{{"type", "espace"},
                                                                 {"id", "esp-2"},
                                                                 {"label", "Rooftop Lagune"},
                                                                 {"zone", "Plateau"},
                                                                 {"online", true}},
                                                     QJsonObject{{"type", "espace"},
                                                                 {"id", "esp-4"},
                                                                 {"label", "Villa Assinie"},
                                                                 {"zone", "Assinie"},
                                                                 {"online", false}}});
    backend.setCollection(FakePromotions::kTitles,
                          {"Offre week-end", "Offre spéciale", "Early booking", "Dernière minute"});
    // live and active are separate: promo-3 is active but ended four days ago and is not live,
    // promo-2 is neither although its end is ahead, and promo-4 is live but not editable. The
    // countdown is fixed text, present just on the two live ones, and does not follow endsAt as
    // time passes.
    backend.setCollection(FakePromotions::kItems,
                          {QJsonObject{{"id", "promo-1"},
                                       {"live", true},
                                       {"active", true},
                                       {"editable", true},
                                       {"targetLabel", "Rooftop Lagune"},
                                       {"preview", "−15 % · Offre week-end (en semaine)"},
                                       {"countdown", "6 j 4 h"},
                                       {"endsAt", utcIn(6, 23)},
                                       {"views", 312}},
                           QJsonObject{{"id", "promo-2"},
                                       {"live", false},
                                       {"active", false},
                                       {"editable", true},
                                       {"targetLabel", "Villa Assinie"},
                                       {"preview", "Dernière minute"},
                                       {"endsAt", utcIn(20, 23)},
                                       {"views", 48}},
                           QJsonObject{{"id", "promo-3"},
                                       {"live", false},
                                       {"active", true},
                                       {"editable", true},
                                       {"targetLabel", "Rooftop Lagune"},
                                       {"preview", "−10 % · Early booking"},
                                       {"endsAt", utcIn(-4, 23)},
                                       {"views", 1290}},
                           QJsonObject{{"id", "promo-4"},
                                       {"live", true},
                                       {"active", true},
                                       {"editable", false},
                                       {"targetLabel", "Rooftop Lagune"},
                                       {"preview", "Saint-Valentin Tavikplace"},
                                       {"countdown", "2 j 1 h"},
                                       {"endsAt", utcIn(2, 23)},
                                       {"views", 87}}});
}
