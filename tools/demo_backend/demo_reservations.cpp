// Demo spaces and reservations: a filled list for whoever opens the application
// against the demo backend. Dates are set around today so the list and the
// calendar show coming and past events.
#include "demo_reservations.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Fills the fake backend with three spaces, six reservations and their guest badges, and answers
// new reservations posted to it. Each table row becomes JSON through the small builders, which
// take a space by its index and count days from today's local midnight, so the list looks current
// on whatever day the program starts. The three collections are tied by ids: a reservation carries
// its space's id and a short copy of it, a badge its reservation's id. The bulk filler appends to
// the collections already seeded and borrows the first space, so seeding has to come first.
QJsonObject tarif(const QString& libelle, const QString& type, int prixBase, int heures) {
    return {{"libelle", libelle}, {"type", type}, {"prixBase", prixBase}, {"dureesIncluses", heures}};
}

// Builds one space with a single rate. The security deposit and the down payment percentage are
// the same for each space, and visibility follows from the channel: of the three seeded spaces,
// only the one on "tavik" is visible.
QJsonObject espace(const QString& id, const QString& nom, const QString& canal, const QString& type,
                   const QString& commune, const QString& adresse, int capacite,
                   const QJsonObject& tarifRow) {
    return {{"id", id},
            {"nom", nom},
            {"canal", canal},
            {"type", type},
            {"commune", commune},
            {"adresse", adresse},
            {"capaciteMax", capacite},
            {"cautionMontant", 100000},
            {"acomptePourcentage", 50},
            {"visibleSurTavik", canal == QLatin1String("tavik")},
            {"tarifs", QJsonArray{tarifRow}}};
}

// The space as a reservation carries it.
QJsonObject espaceOf(const QJsonObject& space) {
    // A key absent from the space is left out of the copy too: QJsonObject drops a key whose
    // inserted value is undefined.
    QJsonObject brief;
    for (const char* key : {"id", "nom", "commune", "adresse", "capaciteMax"})
        brief.insert(QLatin1String(key), space.value(QLatin1String(key)));
    return brief;
}

// Converts local time to UTC with milliseconds, so 18:00 on a machine one hour ahead of UTC is
// sent as 17:00:00.000Z.
QString utc(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// One row of the reservation table. Rows are filled by position, so a field moved or inserted here
// shifts the values of each row.
struct Demo {
    QString id;
    QString statut;
    QString type;
    QString evenement;
    QString client;
    QString telephone;
    // Index into the array of spaces, not an id; it must stay within that array.
    int espace;
    // Days from today; a negative value makes the event past, which also decides whether its
    // guests have entered.
    int dansJours;
    // Starting hour in local time.
    int heure;
    int invites;
    int montant;
    int acompte;
    // Number of badges to generate, including one that may be revoked.
    int badges;
};

// The deposit already paid, as one or two recorded payments.
QJsonArray payments(const Demo& d, const QDateTime& today) {
    QJsonArray list;
    if (d.acompte <= 0)
        return list;
    // Above 300000 the deposit is split in two: 750000 gives 375000 and 375000, while exactly
    // 300000 stays one payment. The second part is what remains after the first, so an odd amount
    // loses nothing to the division.
    const int first = d.acompte > 300000 ? d.acompte / 2 : d.acompte;
    list.append(QJsonObject{{"libelle", "Acompte"},
                            {"montant", first},
                            {"modePaiement", "mobile_money"},
                            {"datePaiement", utc(today.addDays(-20).addSecs(10 * 3600))}});
    if (first < d.acompte)
        list.append(QJsonObject{{"libelle", "Complément d'acompte"},
                                {"montant", d.acompte - first},
                                {"modePaiement", "virement"},
                                {"datePaiement", utc(today.addDays(-6).addSecs(15 * 3600))}});
    return list;
}

// The guest badges of a reservation: `count` guests of every type, some with a
// table or a phone; for a past event most have entered and one was revoked.
QJsonArray guestBadges(const QString& reservationId, int count, bool past, int firstGuest) {
    static const QStringList prenoms{"Aya",   "Koffi", "Mariam", "Yao",    "Fatou", "Ibrahim", "Adjoua",
                                     "Serge", "Awa",   "Moussa", "Akissi", "Jean",  "Salif",   "Nadia"};
    static const QStringList noms{"Koné",      "Bamba", "Traoré", "Kouassi",   "Diallo", "Ouattara",
                                  "N'Guessan", "Touré", "Yao",    "Coulibaly", "Aka"};
    static const QStringList types{"STANDARD", "STANDARD", "VIP", "STANDARD", "PRESSE", "ORGANISATEUR"};
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // First names advance by one and surnames by seven, over lists of 14 and 11, so a pair
        // comes back only after 154 guests. With firstGuest 5, badge 0 takes first name 5 and
        // surname 8, badge 1 first name 6 and surname 4. In a past event, the fifth badge is the
        // revoked one and each fifth badge starting with the first has not entered: 76 of 95 have.
        QJsonObject badge{
            {"id", QStringLiteral("bdg-%1-%2").arg(reservationId).arg(i + 1)},
            {"reservationId", reservationId},
            {"nomInvite",
             prenoms[(firstGuest + i) % prenoms.size()] + " " + noms[(firstGuest + i * 7 + 3) % noms.size()]},
            {"typeBadge", types[i % types.size()]},
            {"codeQr",
             QStringLiteral("TVK-%1-%2").arg(reservationId.toUpper()).arg(i + 1, 4, 10, QLatin1Char('0'))},
            {"statut", past && i == 4 ? "REVOQUE" : "ACTIF"},
            {"checkedIn", past && i % 5 != 0},
        };
        // Only even positions get a table, so each table seats four: badges 0, 2, 4 and 6 go to
        // table 1, badge 8 opens table 2.
        if (i % 2 == 0)
            badge.insert("tableAssignee", QString::number(i / 8 + 1));
        // Padded to eight digits after the 07 prefix: badge 3 gets 0710206373.
        if (i % 3 == 0)
            badge.insert("telephone",
                         QStringLiteral("07%1").arg(10203040 + i * 1111, 8, 10, QLatin1Char('0')));
        list.append(badge);
    }
    return list;
}

} // namespace

void seedReservations(FakeBackend& backend) {
    // The order matters: the table rows point to spaces by index, and the bulk filler takes the
    // first one.
    const QJsonArray spaces{
        espace("esp-1", "Salle Akwaba", "app", "salle_mariage", "Cocody", "Riviera 2, rue des Jardins", 300,
               tarif("Soirée", "soiree", 450000, 8)),
        espace("esp-2", "Rooftop Lagune", "tavik", "rooftop", "Plateau", "Immeuble Alpha 2000, 12e étage",
               120, tarif("Soirée", "soiree", 300000, 6)),
        espace("esp-3", "Jardin des Manguiers", "app", "jardin", "Bingerville", "Route de l'Université", 500,
               tarif("Journée", "journee", 600000, 12)),
    };
    backend.setCollection("/event/espaces", spaces);

    const QList<Demo> demos{
        {"res-1", "CONFIRME", "mariage", "Mariage Koné & Bamba", "Aminata Koné", "0707123456", 0, 9, 18, 250,
         1500000, 750000, 3},
        {"res-2", "OPTION", "anniversaire", "Anniversaire de Koffi", "Koffi Yao", "0544556677", 1, 16, 20, 80,
         300000, 0, 0},
        {"res-3", "OPTION", "corporate", "Séminaire Orange CI", "Fatou Diallo", "0102030405", 0, 23, 8, 120,
         450000, 90000, 0},
        {"res-4", "CONFIRME", "bapteme", "Baptême du petit Ibrahim", "Mariam Ouattara", "0758961234", 2, 30,
         10, 150, 600000, 300000, 1},
        {"res-5", "TERMINE", "conference", "Conférence Fintech Abidjan", "Serge N'Guessan", "0141526374", 1,
         -12, 9, 100, 350000, 350000, 95},
        {"res-6", "ANNULE", "deuil", "Veillée famille Aka", "Jean-Baptiste Aka", "0566778899", 2, -5, 19, 200,
         400000, 0, 0},
    };
    // Midnight, so that adding a row's hour in seconds lands on that hour.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    QJsonArray reservations;
    QJsonArray badges; // each reservation's, for its "Badges QR" tab
    int number = 1;
    for (const Demo& d : demos) {
        int valid = 0; // the badges a reservation counts: those not revoked
        // The badges made so far shift the starting guest, so that reservations don't all open
        // with the same names: the first starts at 5, and after its three badges the next ones
        // start at 8. The size is read before the loop appends to the same array.
        for (const QJsonValue& badge : guestBadges(d.id, d.badges, d.dansJours < 0, int(badges.size()) + 5)) {
            badges.append(badge);
            // Adds one for a badge that is not revoked: the past conference has 95 badges and
            // counts 94.
            valid += badge.toObject().value("statut").toString() != QLatin1String("REVOQUE");
        }
        const QJsonObject space = spaces[d.espace].toObject();
        const QDateTime debut = today.addDays(d.dansJours).addSecs(d.heure * 3600);
        // Each event lasts eight hours, so one starting at 20:00 ends the next day at 04:00. Only
        // a confirmed reservation shows its security deposit as paid.
        reservations.append(QJsonObject{
            {"id", d.id},
            {"reference",
             QStringLiteral("KRV-%1-%2").arg(today.date().year()).arg(number++, 4, 10, QLatin1Char('0'))},
            {"statut", d.statut},
            {"client", QJsonObject{{"nom", d.client}, {"telephone", d.telephone}}},
            {"espaceId", space.value("id")},
            {"espaceNom", space.value("nom")},
            {"espace", espaceOf(space)},
            {"typeEvenement", d.type},
            {"nomEvenement", d.evenement},
            {"dateDebut", utc(debut)},
            {"dateFin", utc(debut.addSecs(8 * 3600))},
            {"nbInvites", d.invites},
            {"montantTotal", d.montant},
            {"acompteVerse", d.acompte},
            {"cautionVersee", d.statut == QLatin1String("CONFIRME") ? 100000 : 0},
            {"transactions", payments(d, today)},
            {"_count", QJsonObject{{"badges", valid}}},
        });
    }
    backend.setCollection("/event/reservations", reservations);
    backend.setCollection("/event/qr/badges", badges);

    // A creation comes back as the backend shapes it: reference, status, client and space objects.
    backend.route("POST", "/event/reservations", [&backend](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        // The posted fields are kept as they came; the inserts below add to them and win over a
        // posted field of the same name, so a creation is an "OPTION" whatever status was sent.
        QJsonObject record = body;
        // Counted before the new record is added: after the six seeded reservations, the next
        // reference ends in 0007.
        const qsizetype count = backend.collection("/event/reservations").size();
        record.insert("reference", QStringLiteral("KRV-%1-%2")
                                       .arg(QDate::currentDate().year())
                                       .arg(count + 1, 4, 10, QLatin1Char('0')));
        record.insert("statut", "OPTION");
        QJsonObject client{{"nom", body.value("clientNom")}, {"telephone", body.value("clientTelephone")}};
        if (body.contains("clientEmail"))
            client.insert("email", body.value("clientEmail"));
        record.insert("client", client);
        // The request names the space only by id; the name and short copy that the seeded
        // reservations carry are looked up here.
        const QJsonObject space = backend.item("/event/espaces", body.value("espaceId").toString());
        record.insert("espace", espaceOf(space));
        record.insert("espaceNom", space.value("nom"));
        record.insert("transactions", QJsonArray{});
        record.insert("_count", QJsonObject{{"badges", 0}});
        return FakeResponse::json(backend.add("/event/reservations", record), 201);
    });
}

void addManyReservations(FakeBackend& backend, int megabytes) {
    static const char* statuts[] = {"OPTION", "CONFIRME", "TERMINE", "ANNULE"};
    static const char* types[] = {"mariage", "anniversaire", "corporate", "conference", "bapteme", "autre"};
    // Starts from the current list, so the seeded reservations stay ahead of the made-up ones.
    QJsonArray reservations = backend.collection("/event/reservations");
    const QJsonObject space = backend.collection("/event/espaces").at(0).toObject();
    const QJsonObject brief{
        {"id", space.value("id")}, {"nom", space.value("nom")}, {"commune", space.value("commune")}};
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // Widened before multiplying, since 3000 MB would already overflow an int. A target of zero or
    // less adds nothing, as the loop never starts.
    const qsizetype target = qsizetype(megabytes) * 1000 * 1000;
    qsizetype bytes = 0;
    for (int i = 0; bytes < target; ++i) {
        // Spreads the events over a year around today: record 0 falls 180 days ago, record 364 in
        // 184 days, and record 365 starts over.
        const QDateTime debut = today.addDays(i % 365 - 180).addSecs(18 * 3600);
        // The remainders vary the rows predictably, so the same count gives the same list on a
        // given day: guests run from 50 to 449 and amounts from 150000 to 2550000.
        const QJsonObject record{
            {"id", QStringLiteral("res-m%1").arg(i)},
            {"reference",
             QStringLiteral("KRV-%1-M%2").arg(today.date().year()).arg(i, 6, 10, QLatin1Char('0'))},
            {"statut", statuts[i % 4]},
            {"client", QJsonObject{{"nom", QStringLiteral("Aminata Koné %1").arg(i)},
                                   {"telephone", "+225 07 07 12 34 56"},
                                   {"email", "aminata.kone@example.ci"}}},
            {"espace", brief},
            {"typeEvenement", types[i % 6]},
            {"nomEvenement", QStringLiteral("Mariage Koné & Traoré n° %1").arg(i)},
            {"dateDebut", utc(debut)},
            {"dateFin", utc(debut.addSecs(8 * 3600))},
            {"nbInvites", 50 + i % 400},
            {"montantTotal", 150000 + (i % 97) * 25000},
            {"acompteVerse", 50000},
            {"_count", QJsonObject{{"badges", i % 5}}},
        };
        // The existing list is measured once, on the first turn; after that only the new record is
        // serialised, because measuring the whole list each time would get slower as it grows.
        if (i == 0)
            bytes = QJsonDocument(reservations).toJson(QJsonDocument::Compact).size();
        // The extra byte is the comma between two records.
        bytes += QJsonDocument(record).toJson(QJsonDocument::Compact).size() + 1;
        reservations.append(record);
    }
    backend.setCollection("/event/reservations", reservations);
}
