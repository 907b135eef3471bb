/*
 * Counts what the device holds for the account, words those counts in French and ends the session.
 * Two paths run side by side: heldRecords() reads lists from the preference store for heldText(),
 * while heldOnDevice() gathers the offline queue, the till's waiting sales and the open orders
 * into an UnsentWork for unsentText(). sendUnsentWork() pushes first and counts through that same
 * path afterwards, so its result is what remains. A std::exception from the queue, the till
 * service or the store counts as nothing found. signOut() counts nothing itself, so a caller that
 * wants the figures asks for them first.
 */
#include "features/profile/sign_out.h"

#include "core/api/api_client.h"
#include "core/api/token_storage.h"
#include "core/clock.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/account_api.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace sign_out {

namespace {

// Just 1 takes the singular: 1 gives "1 incident", 3 gives "3 incidents". Zero is kept out
// beforehand, by the guards in unsentText() and by the filter in heldRecords().
QString counted(int n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// The till's sales and cancellations waiting for the ledger; unreadable ones count as none.
void countSales(ProviderContainer& container, UnsentWork& work) {
    try {
        // The counts are copied once the read has succeeded, so an exception leaves all three at
        // their zero defaults rather than a partial set.
        const PosSyncService::EnAttente waiting = container.read(posSyncServiceProvider)->enAttenteParSorte();
        work.ventes = waiting.ventes;
        work.annulations = waiting.annulations;
        work.stocks = waiting.stocks;
    } catch (const std::exception&) {
    }
}

// The entries of the array stored under `key`; none when absent or unreadable.
QJsonArray storedArray(const QString& key) {
    // An absent key, text that is not JSON and JSON whose root is not an array all end as an empty
    // array: fromJson() reports bad text through a null document, not an exception. The catch is
    // for the store itself.
    try {
        const std::optional<QByteArray> text = platform::preferences().getUtf8(key);
        return text ? QJsonDocument::fromJson(*text).array() : QJsonArray();
    } catch (const std::exception&) {
        return {};
    }
}

// The keys of the lists each reservation keeps for its event day.
const QStringList& eventDayPrefixes() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. What follows the prefix in a key is the reservation's id, and no prefix here
    // begins another, so a key matches one at most.
    static const QStringList prefixes{QStringLiteral("personnel_"), QStringLiteral("prestataires_"),
                                      QStringLiteral("billetterie_types_"),
                                      QStringLiteral("billetterie_ventes_"), QStringLiteral("depenses_")};
    return prefixes;
}

// Counts reservations, not lists: "personnel_12" and "depenses_12" both leave "12", which the set
// keeps once. A key that is a bare prefix names no reservation and is passed over, and so is a
// list that is stored but empty. The name tests come first, so a list is read and parsed only when
// its key fits.
int reservationsWithEventDayLists(const QStringList& keys) {
    QSet<QString> reservations;
    for (const QString& key : keys)
        for (const QString& prefix : eventDayPrefixes())
            if (key.startsWith(prefix) && key.size() > prefix.size() && !storedArray(key).isEmpty())
                reservations.insert(key.mid(prefix.size()));
    return static_cast<int>(reservations.size());
}

// Today's sales over every till, the legacy list included.
int salesOfTheDay(const QStringList& keys) {
    // Taken once before the loop, so the whole count is made against a single day even if midnight
    // passes meanwhile.
    const QDate today = app_clock::now().toLocalTime().date();
    int n = 0;
    for (const QString& key : keys) {
        // The closing underscore matters: without it, a key that merely starts with the same
        // letters would be counted as a till's sales.
        if (key != QLatin1String("pos_ventes") && !key.startsWith(QLatin1String("pos_ventes_")))
            continue;
        for (const QJsonValue& vente : storedArray(key)) {
            // Both sides are compared as local dates. At UTC+2, a sale stored as 22:30Z on the 1st
            // took place at 00:30 on the 2nd and belongs to the 2nd. An entry that is no object,
            // or has no readable createdAt, gives an invalid date and adds nothing.
            const QDateTime when =
                QDateTime::fromString(vente[QLatin1String("createdAt")].toString(), Qt::ISODateWithMs);
            n += when.isValid() && when.toLocalTime().date() == today ? 1 : 0;
        }
    }
    return n;
}

// Counts the array's elements as they are, without looking inside them.
int entries(const QString& key) {
    return static_cast<int>(storedArray(key).size());
}

// The tills the user created: the device creates the default one by itself the
// first time the tills are read, whoever signed in.
int tillsCreated() {
    int n = 0;
    // The default till is recognised by its id, so a stored list of that till and two others gives
    // 2, and a device whose tills were never read gives 0.
    for (const QJsonValue& caisse : storedArray(QStringLiteral("pos_caisses")))
        n += caisse[QLatin1String("id")].toString() == pos_models::kCaisseDefautId ? 0 : 1;
    return n;
}

} // namespace

// The key names are read once and handed to the two counts that search by prefix; the other kinds
// each read one fixed key.
QList<HeldKind> heldRecords() {
    QStringList keys;
    try {
        keys = platform::preferences().keys();
    } catch (const std::exception&) {
        // Without the key names the whole answer is empty, the kinds with a fixed key included.
        return {};
    }
    // The order here is the order in which heldText() names the kinds. Each entry gives the
    // singular, the plural and the count, and both forms are needed even when they are alike, as
    // for "devis".
    const QList<HeldKind> all{
        {QStringLiteral("réservation avec personnel, prestataires ou billetterie"),
         QStringLiteral("réservations avec personnel, prestataires ou billetterie"),
         reservationsWithEventDayLists(keys)},
        {QStringLiteral("incident"), QStringLiteral("incidents"), entries(QStringLiteral("incidents_all"))},
        {QStringLiteral("sortie de matériel"), QStringLiteral("sorties de matériel"),
         entries(QStringLiteral("sorties_materiel"))},
        {QStringLiteral("caisse"), QStringLiteral("caisses"), tillsCreated()},
        {QStringLiteral("serveur"), QStringLiteral("serveurs"), entries(QStringLiteral("pos_serveurs"))},
        {QStringLiteral("vente du jour"), QStringLiteral("ventes du jour"), salesOfTheDay(keys)},
        {QStringLiteral("devis"), QStringLiteral("devis"), entries(QStringLiteral("devis_list"))},
        {QStringLiteral("prospect"), QStringLiteral("prospects"), entries(QStringLiteral("crm_prospects"))},
        {QStringLiteral("option additionnelle"), QStringLiteral("options additionnelles"),
         entries(QStringLiteral("options_additionnelles"))},
    };
    // Dropping the empty kinds here is what makes heldText() return an empty text when nothing is
    // held.
    QList<HeldKind> held;
    for (const HeldKind& kind : all)
        if (kind.count > 0)
            held << kind;
    return held;
}

QString heldText(const QList<HeldKind>& kinds) {
    QStringList parts;
    for (const HeldKind& kind : kinds)
        parts << counted(kind.count, kind.one, kind.many);
    // No part gives an empty text and a single part stands alone; the "et" below needs at least
    // two.
    if (parts.size() < 2)
        return parts.join(QString());
    // The last part is taken off before the join, so that a, b and c read "a, b et c".
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

QCoro::Task<UnsentWork> unsentWork(ProviderContainer& container) {
    // Every write the account keeps is counted, those of another view too:
    // erasing the account's values takes them all.
    co_return heldOnDevice(container);
}

// The container is held by reference across the waits, so it must outlive the task. Each sending
// has its own try, so a queue that fails does not keep the sales from being sent. The notifiers
// are held in local shared pointers, which keeps them alive while their sending is suspended.
QCoro::Task<UnsentWork> sendUnsentWork(ProviderContainer& container) {
    try {
        const std::shared_ptr<OfflineQueueNotifier> queue = container.read(pendingWritesProvider.notifier());
        co_await queue->synchroniser();
    } catch (const std::exception&) {
        // What could not be sent stays queued and is counted below.
    }
    try {
        const std::shared_ptr<VentesNonSyncNotifier> ventes =
            container.read(ventesNonSyncProvider.notifier());
        co_await ventes->synchroniser();
    } catch (const std::exception&) {
        // Likewise for the sales.
    }
    // Counted after both attempts, whatever their outcome, so work that failed to leave shows up
    // again.
    co_return co_await unsentWork(container);
}

UnsentWork heldOnDevice(ProviderContainer& container) {
    UnsentWork work;
    try {
        const offline_queue::Held writes = offline_queue::held();
        // The total covers both groups, and the next two fields are shares of it, not additions to
        // it. With 5 writes here, 1 of them perhaps received, and 2 elsewhere, ecritures is 7,
        // autresVues 2 and incertaines 1.
        work.ecritures = writes.here + writes.elsewhere;
        work.autresVues = writes.elsewhere;
        work.incertaines = writes.hereMaybeReceived;
    } catch (const std::exception&) {
        // An unreadable queue holds nothing that could be sent.
    }
    countSales(container, work);
    work.commandes = PosSessions::instance().commandesEnCours();
    return work;
}

// Builds up to four sentences, in this order: work surely unsent, writes perhaps received, open
// orders, writes of another view.
QString unsentText(const UnsentWork& work) {
    QStringList parts;
    if (work.ventes > 0)
        parts << counted(work.ventes, QStringLiteral("vente de caisse"), QStringLiteral("ventes de caisse"));
    if (work.annulations > 0)
        parts << counted(work.annulations, QStringLiteral("annulation de vente"),
                         QStringLiteral("annulations de vente"));
    if (work.stocks > 0)
        parts << counted(work.stocks, QStringLiteral("mise à jour de stock"),
                         QStringLiteral("mises à jour de stock"));
    // Takes out the two shares that get sentences of their own, so no write is announced twice: 7
    // writes with 2 elsewhere and 1 uncertain leave 4 here.
    const int ecritures = work.ecritures - work.autresVues - work.incertaines;
    if (ecritures > 0)
        parts << counted(ecritures, QStringLiteral("modification"), QStringLiteral("modifications"));
    QStringList sentences;
    if (!parts.isEmpty()) {
        // The verb agrees with the total, not with the last part: one sale alone takes "n'a pas",
        // while one sale and one cancellation make 2 and take "n'ont pas".
        const bool one = work.ventes + work.annulations + work.stocks + ecritures == 1;
        // Must come before the test on parts below, which then tells whether anything is left to
        // join with "et".
        const QString last = parts.takeLast();
        sentences << (parts.isEmpty() ? last
                                      : parts.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last) +
                         (one ? QStringLiteral(" n'a pas encore été envoyée.")
                              : QStringLiteral(" n'ont pas encore été envoyées."));
    }
    // Sent without an answer: perhaps carried out already.
    if (work.incertaines > 0)
        sentences << counted(work.incertaines, QStringLiteral("modification"),
                             QStringLiteral("modifications")) +
                         (work.incertaines == 1
                              ? QStringLiteral(" n'a peut-être pas encore été envoyée.")
                              : QStringLiteral(" n'ont peut-être pas encore été envoyées."));
    // Kept apart from the first sentence because these orders wait for payment, not for a sending.
    if (work.commandes > 0)
        sentences << counted(work.commandes, QStringLiteral("commande en cours"),
                             QStringLiteral("commandes en cours")) +
                         (work.commandes == 1 ? QStringLiteral(" n'est pas encore encaissée.")
                                              : QStringLiteral(" ne sont pas encore encaissées."));
    // Sent only under the session they were made in: no sending from here takes them.
    if (work.autresVues == 1)
        sentences << QStringLiteral("1 modification faite dans une autre vue (« Voir comme ») ne peut pas "
                                    "être envoyée depuis cette session : elle reste sur cet appareil et ne "
                                    "partira que dans la vue où elle a été faite.");
    else if (work.autresVues > 1)
        sentences << QString::number(work.autresVues) +
                         QStringLiteral(
                             " modifications faites dans une autre vue (« Voir comme ») ne peuvent "
                             "pas être envoyées depuis cette session : elles restent sur cet appareil "
                             "et ne partiront que dans la vue où elles ont été faites.");
    return sentences.join(QLatin1Char(' '));
}

// The two steps have separate try blocks, so the device's own values are dealt with whether or not
// the backend answered. The logout request goes first, while the tokens are still in the store,
// and the local step starts once that request has ended.
QCoro::Task<> signOut(bool erase) {
    try {
        AccountApi api(apiClient());
        co_await api.logout();
    } catch (const std::exception&) {
        // The backend may be out of reach or refuse: the device signs out anyway.
    }
    try {
        // Unless the caller asks to erase, the account's values are set aside rather than removed.
        co_await TokenStorage::clear(erase ? session::ClearMode::Full : session::ClearMode::SetAside);
    } catch (const std::exception&) {
        // The store refused: the values stay as they were (one transaction); the session is over.
    }
}

} // namespace sign_out
