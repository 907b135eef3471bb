/*
 * Fills the ledger in two passes, both through finance.add. The first copies the payments already
 * listed on the reservations and gives each payment the id of its ledger entry. The second invents
 * twelve months of entries with a seeded generator, going back from the current month and sorting
 * each month before adding it. The reservations must therefore be seeded first, and no generated
 * entry is dated after the present moment.
 */
#include "demo_finance.h"

#include "support/fake_backend.h"
#include "support/fake_finance.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace {

// A template for generated entries: the label is picked from `libelles` and the amount lies
// between the two bounds, both included.
struct Kind {
    const char* type;
    const char* categorie;
    QStringList libelles;
    int minimum; // in thousands of FCFA
    int maximum;
};

// Each row is equally likely to be drawn, so four draws in seven bring money in. Adding, removing
// or moving a row changes the generated ledger, since rows are picked by index.
const QList<Kind>& kinds() {
    static const QList<Kind> table{
        {"ENTREE",
         "acompte",
         {"Acompte mariage Koné", "Acompte baptême Traoré", "Acompte gala Orange CI"},
         50,
         400},
        {"ENTREE",
         "solde",
         {"Solde anniversaire Bamba", "Solde conférence BICICI", "Solde mariage Yao"},
         80,
         600},
        {"ENTREE", "vente_pos", {"Ventes caisse bar", "Ventes caisse restaurant"}, 20, 180},
        {"ENTREE", "reservation", {"Paiement réservation en ligne"}, 30, 250},
        {"SORTIE",
         "depense",
         {"Achat boissons", "Décoration florale", "Carburant groupe électrogène"},
         10,
         120},
        {"SORTIE", "salaire", {"Salaire serveurs", "Salaire agent de sécurité"}, 60, 200},
        {"SORTIE", "materiel", {"Chaises et nappes", "Sonorisation"}, 40, 300},
    };
    return table;
}

// Also picked by index, so its order and length shape the generated entries.
const QStringList kModes{"wave", "orange_money", "mtn", "especes", "virement", "carte", "cheque"};

// The payments the reservations list are the ledger's own entries, so Finance shows
// them and deleting one there takes it back from its reservation.
void seedPayments(FakeBackend& backend, FakeFinance& finance) {
    const QString path = QStringLiteral("/event/reservations");
    // This and the objects read from it below are copies, so each change is written back level by
    // level: payment, payments array, reservation, then collection.
    QJsonArray reservations = backend.collection(path);
    for (qsizetype i = 0; i < reservations.size(); ++i) {
        QJsonObject reservation = reservations[i].toObject();
        QJsonArray payments = reservation.value("transactions").toArray();
        for (qsizetype j = 0; j < payments.size(); ++j) {
            QJsonObject payment = payments[j].toObject();
            const QString date = payment.value("datePaiement").toString();
            // The entry keeps the payment's own date for both the payment and its creation, and
            // records the reservation's id, which is the link from ledger to reservation.
            const QJsonObject entry = finance.add("ENTREE", payment.value("montant").toDouble(), date,
                                                  {{"libelle", payment.value("libelle")},
                                                   {"categorie", "reservation"},
                                                   {"modePaiement", payment.value("modePaiement")},
                                                   {"reservationId", reservation.value("id")},
                                                   {"createdAt", date}});
            // The link the other way: the payment takes the ledger entry's id in place of any it
            // had, so both sides name the same record.
            payment.insert("id", entry.value("id"));
            payments[j] = payment;
        }
        reservation.insert("transactions", payments);
        reservations[i] = reservation;
    }
    backend.setCollection(path, reservations);
}

} // namespace

void seedFinance(FakeBackend& backend, FakeFinance& finance) {
    seedPayments(backend, finance);
    // The draws below depend on their order: adding, removing or moving one changes all the
    // entries that come after it.
    QRandomGenerator random(2408); // the same ledger at each start
    // In UTC like the entry times, so comparing the two never mixes zones.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    // Newest first, as the backend lists them.
    for (int back = 0; back <= 11; ++back) {
        const QDate month = thisMonth.addMonths(-back);
        // The current month stops at today; earlier months run to their last day, 28 to 31.
        const int lastDay = back == 0 ? now.date().day() : month.daysInMonth();
        QList<std::pair<QDateTime, QJsonObject>> entries;
        // Between 18 and 37 attempts, as bounded(20) gives 0 to 19.
        const int count = 18 + int(random.bounded(20));
        for (int i = 0; i < count; ++i) {
            const Kind& kind = kinds()[int(random.bounded(int(kinds().size())))];
            // Adding 0 to lastDay - 1 days to the 1st covers each day of the range, the last
            // included.
            const QDate day = month.addDays(int(random.bounded(lastDay)));
            const QDateTime when(day, QTime(8 + int(random.bounded(12)), int(random.bounded(60))), Qt::UTC);
            // A time drawn for later today is dropped, so the current month can hold fewer entries
            // than `count`.
            if (when > now)
                continue;
            // The + 1 makes the maximum reachable: a deposit ranges from 50 to 400 thousand, thus
            // 50 000 to 400 000 FCFA in round thousands.
            const int thousands = kind.minimum + int(random.bounded(kind.maximum - kind.minimum + 1));
            QJsonObject fields{{"type", kind.type},
                               {"montant", thousands * 1000.0},
                               {"libelle", kind.libelles[int(random.bounded(int(kind.libelles.size())))]},
                               {"categorie", kind.categorie},
                               {"modePaiement", kModes[int(random.bounded(int(kModes.size())))]}};
            // About one entry in five carries a note.
            if (random.bounded(5) == 0)
                fields.insert("notes", "Reçu remis au client.");
            entries.append({when, fields});
        }
        // The rent, once a month on the 5th.
        const QDateTime rent(month.addDays(4), QTime(9, 0), Qt::UTC);
        // Early in a month, before the 5th at 09:00 UTC, that month has no rent yet.
        if (rent <= now)
            entries.append({rent, QJsonObject{{"type", "SORTIE"},
                                              {"montant", 250000.0},
                                              {"libelle", "Loyer de la salle"},
                                              {"categorie", "loyer"},
                                              {"modePaiement", "virement"}}});
        // Days were drawn at random and the rent was added last, so the month is put in order
        // here. As months are handled from the latest back, the generated entries come out newest
        // first overall; entries at the same minute keep the order they were drawn in.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [when, fields] : entries) {
            // Set only now because the time was kept beside the fields for sorting; it serves as
            // both creation and entry date.
            fields.insert("createdAt", when.toString(Qt::ISODateWithMs));
            finance.add(fields.value("type").toString(), fields.value("montant").toDouble(),
                        when.toString(Qt::ISODateWithMs), fields);
        }
    }
}
