#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/providers/provider.h"
#include "features/payout/payout_api.h"
#include "features/reservations/reservation_detail.h"
#include "support/api_fixture.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>
#include <functional>

using testenv::await;

namespace {

// One write of the application: its method and path as the backend sees them,
// and the call that makes it (the API class's where it is cheap to drive, else
// the client's, with the path the screen sends).
struct Route {
    QByteArray method;
    QString path;
    std::function<QCoro::Task<>()> call;
};

std::function<QCoro::Task<>()> raw(QByteArray method, QString path) {
    return [method, path]() -> QCoro::Task<> {
        const QJsonObject body{{"champ", "valeur"}};
        if (method == "POST")
            co_await apiClient().post(path, body);
        else if (method == "PUT")
            co_await apiClient().put(path, body);
        else if (method == "PATCH")
            co_await apiClient().patch(path, body);
        else
            co_await apiClient().del(path);
    };
}

// Every write route of the application (the API classes' and the screens' own).
QList<Route> routes() {
    QList<Route> all;
    const QList<QPair<QByteArray, QString>> plain{
        {"POST", "/event/reservations"},
        {"POST", "/event/espaces"},
        {"POST", "/event/espaces/e1/photos"},
        {"PUT", "/event/espaces/e1"},
        {"POST", "/event/espaces/e1/tarifs"},
        {"POST", "/event/espaces/e1/indisponibilites"},
        {"POST", "/event/qr/scanner"},
        {"POST", "/event/qr/badge"},
        {"PATCH", "/event/qr/badge/b1/revoquer"},
        {"POST", "/event/booking-links"},
        {"PATCH", "/event/booking-links/l1/disable"},
        {"PATCH", "/event/booking-links/espace-config"},
        {"POST", "/event/booking-links/occupations"},
        {"PATCH", "/event/booking-links/occupations/o1/delete"},
        {"PATCH", "/event/booking-links/deposits/d1/confirmer"},
        {"PATCH", "/event/booking-links/admin/reversements/r1/mark-paid"},
        {"POST", "/event/disputes/d1/messages"},
        {"PATCH", "/billetterie/events/e1/active"},
        {"PATCH", "/event/menu/produits/p1"},
        {"DELETE", "/event/menu/produits/p1"},
        {"PATCH", "/event/menu/commandes/c1/statut"},
        {"PATCH", "/event/menu/commandes/c1/payer"},
        {"PATCH", "/event/menu/commandes/c1/livraison"},
        {"PATCH", "/event/menu/commandes/c1/location"},
        {"DELETE", "/event/menu/tables/t1"},
        {"PATCH", "/event/menu/tables/t1/cloturer"},
        {"PATCH", "/event/menu/promos/p1"},
        {"DELETE", "/event/menu/promos/p1"},
        {"PUT", "/event/menu/fidelite-config"},
        {"PUT", "/event/menu/retrait-config"},
        {"PUT", "/event/menu/vitrine-config"},
        {"PUT", "/users/me/profile"},
        {"DELETE", "/event/finance/transactions/t1"},
        {"PUT", "/organization/payout"},
        {"PUT", "/organization/features"},
        {"PUT", "/organization/sectors"},
        {"PUT", "/organization/branding"},
        {"POST", "/event/wallet/simulate-credit"},
        {"PATCH", "/event/wallet/admin/payouts/p1/paid"},
        {"PATCH", "/event/wallet/admin/payouts/p1/failed"},
        {"DELETE", "/event/equipe/m1"},
        {"PATCH", "/event/equipe/m1"},
        {"POST", "/event/equipe/invitations"},
        {"PATCH", "/admin/users/u1/active"},
        {"PATCH", "/admin/settings/cle"},
        {"PATCH", "/admin/beta-access/settings"},
        {"PATCH", "/admin/beta-access/b1"},
        {"DELETE", "/admin/beta-access/b1"},
        {"PUT", "/admin/landing"},
        {"POST", "/host/promotions"},
        {"PATCH", "/host/promotions/p1"},
        {"DELETE", "/host/promotions/p1"},
        {"POST", "/event/pos/produits"},
        {"PATCH", "/event/pos/produits/p1"},
        {"DELETE", "/event/pos/produits/p1"},
        {"POST", "/event/pos/produits/bulk-import"},
        {"POST", "/event/pos/produits/import-menu"},
        {"POST", "/documents"},
        {"POST", "/notifications/device-token"},
        {"POST", "/notifications/test"},
    };
    for (const auto& [method, path] : plain)
        all.append({method, path, raw(method, path)});
    all.append({"PATCH", "/event/reservations/r1/statut", []() -> QCoro::Task<> {
                    co_await ReservationDetailApi(apiClient())
                        .changerStatut(QStringLiteral("r1"), QStringLiteral("CONFIRME"));
                }});
    all.append(
        {"POST", "/event/finance/transactions", []() -> QCoro::Task<> {
             const QJsonObject body = reservation_detail::paiement(
                 QStringLiteral("Acompte"), QStringLiteral("100000"), QStringLiteral("especes"),
                 QStringLiteral("r1"), QStringLiteral("me"), QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
             co_await ReservationDetailApi(apiClient())
                 .ajouterPaiement(
                     body,
                     PaiementsIncertains(QStringLiteral("r1")).key(reservation_detail::paiementAction(body)));
         }});
    all.append({"POST", "/event/wallet/payout",
                []() -> QCoro::Task<> { co_await WalletApi(apiClient()).demanderRetrait(); }});
    return all;
}

enum class Fault { LostOnce, LostTwice, ClosedBeforeAnswer, UserRetry, RestartThenRetry };

} // namespace

Q_DECLARE_METATYPE(Fault)

// Every write route × every way its answer can be lost: the backend carries
// each write out once, and the application says what it knows.
class TstWriteRoutes : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    int carriedOut = 0;

    // One attempt; its failure, none when it passed.
    static std::exception_ptr attempt(const Route& route) { return testenv::failureOf(route.call()); }

    // The route at `index`, which the backend now carries out: one record per write.
    Route served(int index) {
        const Route route = routes().at(index);
        backend->route(route.method, route.path, [this](const FakeRequest&) {
            ++carriedOut;
            return FakeResponse::json(QJsonObject{{"id", QString::number(carriedOut)}}, 201);
        });
        // The payment is read back from its reservation, which does not list it here.
        backend->route("GET", "/event/reservations/r1", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"id", "r1"}});
        });
        return route;
    }
    // The name of the row of `route` under `fault`.
    static QByteArray rowName(const Route& route, const char* fault) {
        return (QString::fromLatin1(route.method) + QLatin1Char(' ') + route.path + QStringLiteral(" / ") +
                QString::fromUtf8(fault))
            .toUtf8();
    }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setRequireAuth(true);
        backend->signIn();
        carriedOut = 0;
    }
    void cleanup() {
        api.stop();
        ProviderContainer::resetGlobal();
    }

    void onceWhateverIsLost_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<Fault>("fault");
        const QList<Route> all = routes();
        const QList<QPair<const char*, Fault>> faults{{"perdue une fois", Fault::LostOnce},
                                                      {"perdue deux fois", Fault::LostTwice},
                                                      {"coupée avant la réponse", Fault::ClosedBeforeAnswer},
                                                      {"nouvel essai", Fault::UserRetry},
                                                      {"redémarrage puis essai", Fault::RestartThenRetry}};
        for (int i = 0; i < all.size(); ++i)
            for (const auto& [name, fault] : faults)
                QTest::newRow(rowName(all[i], name).constData()) << i << fault;
    }
    void onceWhateverIsLost() {
        QFETCH(int, index);
        QFETCH(Fault, fault);
        const Route route = served(index);

        switch (fault) {
        case Fault::LostOnce: {
            // Qt's network layer sends it again by itself: the key makes that harmless.
            backend->closeUnansweredNext(route.path);
            QVERIFY(!attempt(route));
            QCOMPARE(backend->count(route.path, route.method), 2);
            break;
        }
        case Fault::LostTwice:
        case Fault::ClosedBeforeAnswer: {
            if (fault == Fault::LostTwice)
                backend->closeUnansweredNext(route.path, 2);
            else
                backend->loseAnswerNext(route.path);
            // Cut after its first bytes, the answer is not sent again: whether Qt
            // ends the reply on the closed connection or with the partial body,
            // the write is uncertain.
            const std::exception_ptr failure = attempt(route);
            QVERIFY(uncertainWrite(failure));
            QCOMPARE(userMessage(failure), kUncertainWrite);
            break;
        }
        case Fault::UserRetry:
        case Fault::RestartThenRetry: {
            backend->closeUnansweredNext(route.path, 2);
            QVERIFY(uncertainWrite(attempt(route)));
            // Qt resends on its own or not, as its connection's state at the
            // close goes: what it did not use of the faults is not the retry's.
            const qsizetype sentBefore = backend->requestsTo(route.path, route.method).size();
            backend->clearFaults();
            if (fault == Fault::RestartThenRetry)
                ProviderContainer::resetGlobal(); // what the device keeps stays
            QVERIFY(!attempt(route));
            const QList<FakeRequest> sent = backend->requestsTo(route.path, route.method);
            QCOMPARE(sent.size(), sentBefore + 1);
            QCOMPARE(sent.last().header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
            break;
        }
        }
        QCOMPARE(carriedOut, 1);
        for (const FakeRequest& request : backend->requestsTo(route.path, route.method))
            QVERIFY(!request.header("Idempotency-Key").isEmpty());
    }

    // Every write route × a failure the backend answered, then the user's retry:
    // a 500 may come after the write was carried out, so it is said uncertain
    // and the retry goes under the same key; a 503 or a 400 carried nothing out,
    // is said as the failure it is, and the retry is a new action. Each ends with
    // one record.
    void answeredFailureThenRetry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("landed"); // the backend wrote before answering so
        QTest::addColumn<bool>("uncertain");
        const QList<Route> all = routes();
        for (int i = 0; i < all.size(); ++i)
            for (const write_faults::Answered& a : write_faults::answeredFailures())
                QTest::newRow(rowName(all[i], a.name).constData())
                    << i << a.status << a.landed << a.uncertain;
    }
    void answeredFailureThenRetry() {
        QFETCH(int, index);
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(bool, uncertain);
        const Route route = served(index);
        write_faults::answerNext(*backend, status, landed, route.path, route.method);
        const std::exception_ptr failure = attempt(route);
        QVERIFY(failure);
        QCOMPARE(mayHaveLanded(failure), uncertain);
        QCOMPARE(uncertainWrite(failure), uncertain);
        QCOMPARE(failureLine(QStringLiteral("Échec"), failure),
                 uncertain ? kUncertainWrite : QStringLiteral("Échec : Erreur simulée"));
        QCOMPARE(carriedOut, landed ? 1 : 0);
        QVERIFY(!attempt(route));
        QCOMPARE(carriedOut, 1);
        const QList<FakeRequest> sent = backend->requestsTo(route.path, route.method);
        QCOMPARE(sent.size(), 2);
        QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
        QCOMPARE(sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key"), uncertain);
    }

    // A write answered with what cannot be read may have landed: uncertain, its
    // key kept for the retry. An answer refused for its size says so, key kept.
    void unreadableAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("tronquée") << QByteArray("{\"id\":") << true;
        QTest::newRow("pas du JSON") << QByteArray("<html>ok</html>") << true;
        QTest::newRow("trop volumineuse") << QByteArray("\"" + QByteArray(3000, 'a') + "\"") << false;
    }
    void unreadableAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, uncertain);
        ApiClient::setMaxAnswerBytes(2000);
        auto restore = qScopeGuard([] { ApiClient::setMaxAnswerBytes(ApiClient::kDefaultMaxAnswerBytes); });
        backend->route("POST", "/event/espaces", [this, body](const FakeRequest&) {
            ++carriedOut;
            return FakeResponse::raw(201, body, "application/json");
        });
        const Route route{"POST", "/event/espaces", raw("POST", "/event/espaces")};
        const std::exception_ptr failure = attempt(route);
        QCOMPARE(uncertainWrite(failure), uncertain);
        if (!uncertain) {
            try {
                std::rethrow_exception(failure);
            } catch (const AnswerTooLargeException&) {
            } catch (...) {
                QFAIL("not refused for its size");
            }
        }
        QVERIFY(attempt(route));
        const QList<FakeRequest> sent = backend->requestsTo(route.path, route.method);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
        QCOMPARE(carriedOut, 1);
    }
};

QTEST_MAIN(TstWriteRoutes)
#include "tst_write_routes.moc"
