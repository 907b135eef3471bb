#pragma once

#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <algorithm>

// The ways a write's answer is lost, and what happens before the user tries
// again, as one table for every screen that writes:
//
//   void oneRecord_data() { write_faults::rows(); }
//   void oneRecord() {
//       QFETCH(QString, fault);
//       write_faults::begin(f.backend(), fault);
//       ...open the screen...
//       write_faults::arm(f.backend(), fault, "/event/finance/transactions", "/event/reservations/r1");
//       ...confirm on the screen; the first message; one record...
//       if (write_faults::retried(fault)) { write_faults::between(f, fault, reopen); ...again: one record }
//   }
namespace write_faults {

inline constexpr auto kUncertain = "Enregistrement incertain : vérifiez avant de recommencer";

struct Row {
    const char* name;
    const char* fault;
    bool uncertain;
};
inline const QList<Row>& allRows() {
    static const QList<Row> all{{"perdue une fois (renvoi de Qt)", "once", false},
                                {"perdue deux fois, relue", "twice", false},
                                {"coupée avant la réponse", "closed", true},
                                {"nouvel essai", "retry", true},
                                {"redémarrage puis essai", "restart", true},
                                {"déconnexion et retour puis essai", "signout", true},
                                {"renouvellement en cours", "renewal", true}};
    return all;
}

// "fault" and whether the first message is the uncertain one ("uncertain").
inline void rows() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("uncertain");
    for (const Row& row : allRows())
        QTest::newRow(row.name) << QString::fromLatin1(row.fault) << row.uncertain;
}

// The rows for a write that waits in the offline queue when its answer is lost:
// its replay at once under the same key answered, and each row whose answer is
// lost again with that replay's answer lost too ("replayLost": then it waits).
inline void queuedRows() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("uncertain");
    QTest::addColumn<bool>("replayLost");
    for (const Row& row : allRows())
        QTest::newRow(row.name) << QString::fromLatin1(row.fault) << row.uncertain << false;
    for (const Row& row : allRows())
        if (QLatin1String(row.fault) != QLatin1String("once"))
            QTest::addRow("%s, renvoi perdu aussi", row.name)
                << QString::fromLatin1(row.fault) << row.uncertain << true;
}

// After arm(): the replay at once of the write to `path` loses its answer too.
inline void loseReplay(FakeBackend& backend, const QString& path) {
    backend.loseAnswerNext(path);
}

// Whether the row tries the same action again after the first message.
inline bool retried(const QString& fault) {
    return fault == "retry" || fault == "restart" || fault == "signout" || fault == "renewal";
}

// The account the rows sign out of and back into.
inline constexpr auto kLogin = "awa@ex.ci";

// The session of `kLogin` opened with fresh tokens: signing in (again).
inline void signIn(FakeBackend& backend) {
    const FakeBackend::Tokens tokens = backend.issueTokens();
    testenv::await(session::openSession(QString::fromLatin1(kLogin), tokens.access, tokens.refresh));
}

// Before the screen opens: the rows that sign out open the session by name.
inline void begin(FakeBackend& backend, const QString& fault) {
    if (fault == "signout")
        signIn(backend);
}

// Once the screen is open: makes the next write to `path` lose its answer as
// the row says; the rows whose first message is uncertain also fail the
// read-back at `readBack` once (none: the write has no read-back).
// "renewal": the write is refused for an expired token, and its replay after
// the renewal is the one whose answer is lost.
inline void arm(FakeBackend& backend, const QString& fault, const QString& path,
                const QString& readBack = {}) {
    if (fault == "once")
        backend.closeUnansweredNext(path);
    if (fault == "twice")
        backend.closeUnansweredNext(path, 2);
    if (fault == "closed" || fault == "retry" || fault == "restart" || fault == "signout")
        backend.loseAnswerNext(path);
    if (fault == "renewal") {
        // The write's token has expired on its way (whatever the screen read before):
        // refused, renewed, and the replay's answer lost.
        FakeResponse expired = FakeResponse::error(401, QStringLiteral("Token invalide ou expiré"));
        expired.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        backend.inject({.kind = FakeBackend::Fault::Kind::Respond,
                        .response = expired,
                        .pathContains = path,
                        .method = "POST"});
        auto* once = new QObject(&backend);
        QObject::connect(&backend, &FakeBackend::requestReceived, once,
                         [&backend, path, once](const FakeRequest& request) {
                             if (!request.path.contains(path) || request.method == "GET")
                                 return;
                             backend.expireAccessTokens();
                             backend.loseAnswerNext(path);
                             once->deleteLater();
                         });
    }
    if (fault != "once" && fault != "twice" && !readBack.isEmpty())
        backend.inject({.kind = FakeBackend::Fault::Kind::Respond,
                        .response = FakeResponse::error(500, "Erreur simulée"),
                        .pathContains = readBack,
                        .method = "GET"});
}

// What happens between the uncertain message and the retry: "restart" closes
// the window and starts a fresh container on the same device store,
// "signout" signs out and back into the same account; `reopen` then shows the
// screen again.
template <class Fixture, class Reopen> void between(Fixture& f, const QString& fault, Reopen reopen) {
    if (fault == "signout") {
        testenv::await(sign_out::signOut());
        signIn(f.backend());
    }
    if (fault == "restart" || fault == "signout") {
        f.closeWindow();
        f.restartProviders();
        reopen();
    }
}

// For a write that waits in the offline queue when its answer is lost: the
// message the row's first sending gives (none when an answer came back, its
// replay's at once included).
inline QString queuedSaid(bool replayLost, const QString& queued) {
    return replayLost ? queued : QString();
}

// A write the backend answered with a failure: a 500 may come after the write
// was carried out (said uncertain, the retry under the same key); a 503 or a
// 400 carried nothing out (said as failed, the retry a new action).
struct Answered {
    const char* name;
    int status;
    bool landed; // carried out before the failure was answered
    bool uncertain;
};
inline const QList<Answered>& answeredFailures() {
    static const QList<Answered> all{{"500 avant d'écrire", 500, false, true},
                                     {"500 après avoir écrit", 500, true, true},
                                     {"503", 503, false, false},
                                     {"400", 400, false, false}};
    return all;
}

// The rows of answeredFailures(): "status", "landed" and what the screen says
// ("said"): kUncertain, or `failed` with the status in place of "%1".
inline void answeredRows(const QString& failed) {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("landed");
    QTest::addColumn<QString>("said");
    for (const Answered& a : answeredFailures())
        QTest::newRow(a.name) << a.status << a.landed
                              << (a.uncertain ? QString::fromUtf8(kUncertain) : failed.arg(a.status));
}

// Answers the next `method` request to `path` with `status` ("Erreur simulée"),
// after carrying it out when `landed`.
inline void answerNext(FakeBackend& backend, int status, bool landed, const QString& path,
                       const QByteArray& method) {
    backend.inject(
        {.kind = landed ? FakeBackend::Fault::Kind::LandThenFail : FakeBackend::Fault::Kind::Respond,
         .response = FakeResponse::error(status, QStringLiteral("Erreur simulée")),
         .pathContains = path,
         .method = method});
}

// The key of a retry, the second of two `method` sendings to `path`: "same" as
// the first one's, or "new"; empty when there were not two keyed sendings.
inline QString retryKey(const FakeBackend& backend, const QString& path, const QByteArray& method) {
    const QList<FakeRequest> sent = backend.requestsTo(path, method);
    if (sent.size() != 2 || sent[0].header("Idempotency-Key").isEmpty())
        return {};
    return sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key") ? QStringLiteral("same")
                                                                                  : QStringLiteral("new");
}
// What retryKey() is after a first sending that said `said`.
inline QString retryKeyAfter(const QString& said) {
    return said == QString::fromUtf8(kUncertain) ? QStringLiteral("same") : QStringLiteral("new");
}

// Every sending of the write to `path` carried the same key.
inline bool oneKey(const FakeBackend& backend, const QString& path) {
    const QList<FakeRequest> posts = backend.requestsTo(path, "POST");
    return !posts.isEmpty() && std::all_of(posts.cbegin(), posts.cend(), [&](const FakeRequest& post) {
        return !post.header("Idempotency-Key").isEmpty() &&
               post.header("Idempotency-Key") == posts.first().header("Idempotency-Key");
    });
}

} // namespace write_faults
