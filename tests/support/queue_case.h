#pragma once

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/test_env.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <memory>

// The offline queue's trials: the process's queue, the device's network
// switched, a reservation made while offline, and the sync bar on screen.
namespace queue_case {

inline const QString kReservations = QStringLiteral("/event/reservations");
inline const QString kSpaces = QStringLiteral("/event/espaces");
inline const QString kLedger = QStringLiteral("/event/finance/transactions");

// The trial as it starts: the backend holding no reservation, nor anything at `others`.
inline void start(testenv::AppFixture& f, const QStringList& others = {}) {
    f.start();
    f.backend().setCollection(kReservations, {});
    for (const QString& path : others)
        f.backend().setCollection(path, {});
}

// The trial's end, once what the backend still holds back is let go.
inline void stopReleasing(testenv::AppFixture& f) {
    f.backend().releaseHeld();
    f.stop();
}

inline std::shared_ptr<OfflineQueueNotifier> queue() {
    return providers().read(pendingWritesProvider.notifier());
}

// Once every replay under way has ended: a replay waits for the one under
// way before its own (which sends what the session in use still queues).
inline void replaysEnded() {
    testenv::await(queue()->replay());
}

inline void setOffline(testenv::AppFixture& f, bool offline) {
    f.env.connectivity->setOffline(offline);
    QCoreApplication::processEvents();
}

// The reservation `name` made while offline, then the network back; whether it was queued.
inline bool queueOffline(testenv::AppFixture& f, const QString& name) {
    setOffline(f, true);
    const offline_queue::SendResult made = testenv::await(
        offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{{"nomEvenement", name}},
                                   QStringLiteral("Réservation ") + name, QStringLiteral("reservation")));
    setOffline(f, false);
    return made.queued;
}

// A write made while offline by the session in use, viewing `viewed` (none when empty), queued.
inline void queueWrite(const QString& path, const QJsonObject& body, const QString& label,
                       const QString& kind, const QString& viewed = {}) {
    testenv::await(queue()->enqueue(PendingWrite::create(WriteOwner{session::storeAccount(), viewed},
                                                         QStringLiteral("POST"), path, body, label, kind)));
}

// The reservation `name`, queued.
inline void queueReservation(const QString& name, const QString& viewed = {}) {
    queueWrite(kReservations, QJsonObject{{"nomEvenement", name}}, QStringLiteral("Réservation ") + name,
               QStringLiteral("reservation"), viewed);
}

// The space "Salle", queued.
inline void queueSpace(const QString& viewed = {}) {
    queueWrite(kSpaces, QJsonObject{{"nom", QStringLiteral("Salle")}}, QStringLiteral("Espace Salle"),
               QStringLiteral("espace"), viewed);
}

// An expense `libelle` of 25 000 FCFA, as a queued write of the account in
// use made while viewing `viewed` (empty: not viewing).
inline PendingWrite expense(const QString& libelle, const QString& viewed = {}) {
    return PendingWrite::create(
        WriteOwner{session::storeAccount(), viewed}, QStringLiteral("POST"), kLedger,
        QJsonObject{
            {"libelle", libelle}, {"type", "SORTIE"}, {"montant", 25000}, {"modePaiement", "especes"}},
        QStringLiteral("Transaction ") + libelle, QStringLiteral("finance"));
}

// The expenses `libelles` of 25 000 FCFA each, queued.
inline void queueExpenses(const QStringList& libelles) {
    for (const QString& libelle : libelles)
        testenv::await(queue()->enqueue(expense(libelle)));
}

// The backend's ledger: refuses the expenses `refused` for good (422, the
// words `refusal`), turns `turnedAway` away (503) and records the others.
inline void ledgerAnswering(FakeBackend& backend, const QStringList& refused, const QString& refusal,
                            const QStringList& turnedAway = {}) {
    backend.route("POST", kLedger, [&backend, refused, refusal, turnedAway](const FakeRequest& r) {
        const QString libelle = r.jsonObject().value("libelle").toString();
        if (refused.contains(libelle))
            return FakeResponse::error(422, refusal);
        if (turnedAway.contains(libelle))
            return FakeResponse::error(503, QStringLiteral("Maintenance"));
        backend.add(kLedger, r.jsonObject());
        return FakeResponse::json(r.jsonObject(), 201);
    });
}

// How many times `texts`, the snack bars shown in turn, tell each refused
// write, known by `name` (a pattern whose first group names it): a snack that
// keeps the refusals of the one it replaced in sight names them again without
// telling them again.
inline QHash<QString, int> timesTold(const QStringList& texts, const QRegularExpression& name) {
    QHash<QString, int> told;
    QSet<QString> before;
    for (const QString& text : texts) {
        QSet<QString> named;
        for (auto it = name.globalMatch(text); it.hasNext();)
            named.insert(it.next().captured(1));
        for (const QString& write : std::as_const(named))
            if (!before.contains(write))
                ++told[write];
        before = named;
    }
    return told;
}

// The same over `runs`, the snacks of each run of the program, added up.
inline QHash<QString, int> timesTold(const QList<QStringList>& runs, const QRegularExpression& name) {
    QHash<QString, int> told;
    for (const QStringList& run : runs)
        for (auto [write, times] : timesTold(run, name).asKeyValueRange())
            told[write] += times;
    return told;
}

// Signed in, the backend holding no reservation and refusing each one for
// good, in words that name it ("Refus <name>").
inline void startRefusingReservations(testenv::AppFixture& f) {
    f.start();
    write_faults::signIn(f.backend());
    f.backend().setCollection(kReservations, {});
    f.backend().route("POST", kReservations, [](const FakeRequest& r) {
        return FakeResponse::error(422, QStringLiteral("Refus ") +
                                            r.jsonObject().value("nomEvenement").toString());
    });
}

// Signed in, the ledger refusing the expenses `refused` for good ("Fournisseur
// inconnu"), and a page with its sync bar shown: the main screen a sheet such
// as the sign-out dialog opens above. Whether the window came up.
inline bool startOnPageWithBar(testenv::AppFixture& f, const QStringList& refused) {
    f.start();
    write_faults::signIn(f.backend());
    f.backend().setCollection(kLedger, {});
    ledgerAnswering(f.backend(), refused, QStringLiteral("Fournisseur inconnu"));
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(new PendingSyncBar);
    f.nav()->push(page);
    return f.show();
}

// The queue as the device stores it, the writes readable.
inline QList<PendingWrite> stored() {
    return pending_queue::readable(
        pending_queue::parse(platform::preferences().getString(pending_queue::kKey)));
}

// The sync bar alone in a shown window of 600×200, which `window` then holds.
inline PendingSyncBar* barShown(std::unique_ptr<QWidget>& window) {
    window = std::make_unique<QWidget>();
    window->resize(600, 200);
    auto* bar = new PendingSyncBar;
    (new QVBoxLayout(window.get()))->addWidget(bar);
    window->show();
    return bar;
}

// What a start does: a sync bar shown in `window`, its posted work run, then a
// background replay to its end.
inline void replayAsAStart(std::unique_ptr<QWidget>& window) {
    barShown(window);
    testenv::runPosted();
    offline_queue::replayInBackground();
    replaysEnded();
    testenv::runPosted();
}

// What a sync bar newly shown in `window` tells as it comes (what a
// background replay kept for it), once its posted work has run.
inline QString toldByANewBar(std::unique_ptr<QWidget>& window) {
    barShown(window);
    testenv::runPosted();
    return SnackBar::current() ? SnackBar::current()->text() : QString();
}

} // namespace queue_case
