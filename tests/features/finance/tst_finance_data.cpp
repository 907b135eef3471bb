/*
 * Runs the finance data layer against a fake backend and checks what FinanceApi sends, how answers
 * become summaries and transactions, what stored copies still give when requests are dropped, and
 * which writes are queued. Each test starts from the same three ledger entries, sets its routes,
 * delays or faults, then awaits a call and compares the result and the recorded requests. Faults
 * must be set before the call they should hit, and a request must be inspected before the next
 * call takes its place as the last one. The final test watches providers instead and counts the
 * reads that one refresh starts.
 */
#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "features/finance/finance_api.h"
#include "features/finance/finance_providers.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_finance.h"
#include "support/posted_events.h"
#include "support/queue_case.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>

using testenv::await;

namespace {

// Set during static initialisation, before a test can read a date. init() checks the result, so a
// failed switch stops each test there instead of showing up as hours that are off by one.
const bool kZone = testenv::useTimeZone("Africa/Lagos"); // UTC+1 all year

const QString kSummary = QStringLiteral("/event/finance/summary");
const QString kLedger = QStringLiteral("/event/finance/transactions");

// Keeps the order of the rows, so one comparison covers both content and order. A row without
// libelle still takes a place, as finance::kNone, which the tests expect to read "—".
QStringList labels(const QList<FinanceTransaction>& rows) {
    QStringList out;
    for (const FinanceTransaction& t : rows)
        out << t.libelle.value_or(finance::kNone);
    return out;
}

} // namespace

class TstFinanceData : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Built on the fixture's backend: created after f.start() and released before f.stop().
    std::unique_ptr<FakeFinance> ledger;

    FinanceApi api() { return FinanceApi(apiClient()); }

private slots:
    // The April entry catches a month that is ignored: March must give 150000 in, 20000 out and
    // 130000 net, while 155000 in would mean that April was counted too.
    void init() {
        QVERIFY(kZone);
        f.start({.manualRetries = true});
        ledger = std::make_unique<FakeFinance>(f.backend());
        ledger->add("ENTREE", 150000, "2025-03-02T10:00:00.000Z", {{"libelle", "Acompte Awa"}});
        ledger->add("SORTIE", 20000, "2025-03-05T09:00:00.000Z", {{"libelle", "Loyer"}});
        ledger->add("ENTREE", 5000, "2025-04-01T09:00:00.000Z", {{"libelle", "Avril"}});
    }
    void cleanup() {
        ledger.reset();
        f.stop();
    }

    void monthAskedByNumbers() {
        const FinanceSummary summary = await(api().summary({2025, 3}));
        QCOMPARE(summary, (FinanceSummary{150000, 20000, 130000}));
        // Checked before transactions() is called, since that call becomes the last request. The
        // month goes out as "3", without a leading zero.
        QCOMPARE(f.backend().lastRequest().query.value("mois"), QStringLiteral("3"));
        QCOMPARE(f.backend().lastRequest().query.value("annee"), QStringLiteral("2025"));
        // Newest first, as the backend lists them.
        QCOMPARE(labels(await(api().transactions({2025, 3}))), (QStringList{"Loyer", "Acompte Awa"}));
        QCOMPARE(f.backend().lastRequest().apiPath, kLedger);
        QCOMPARE(f.backend().lastRequest().query.value("mois"), QStringLiteral("3"));
        QCOMPARE(f.backend().lastRequest().query.value("annee"), QStringLiteral("2025"));
    }

    void summaryValues_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<FinanceSummary>("read");
        // Fractions are kept and the unknown key "x" is ignored.
        QTest::newRow("numbers") << QJsonObject{{"entrees", 1.5}, {"sorties", 2}, {"net", -0.5}, {"x", 9}}
                                 << FinanceSummary{1.5, 2, -0.5};
        // The text "12" is not parsed as a number: like null and a missing key, it reads as 0.
        QTest::newRow("missing, null or not a number")
            << QJsonObject{{"entrees", QJsonValue::Null}, {"sorties", "12"}} << FinanceSummary{};
    }
    void summaryValues() {
        QFETCH(QJsonObject, answer);
        f.backend().answerNext(FakeResponse::json(answer), kSummary);
        QTEST(await(api().summary({2025, 3})), "read");
    }

    void transactionsAnswer_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("fails");
        // Five items give three rows: 3 and "x" are dropped, while the empty object stays as a row
        // whose label is "—".
        QTest::newRow("items that are not objects skipped, order kept")
            << QJsonValue(QJsonArray{QJsonObject{{"libelle", "B"}}, 3, "x", QJsonObject{{"libelle", "A"}},
                                     QJsonObject{}})
            << QStringList{"B", "A", "—"} << false;
        // A list wrapped in an object is an error and not an empty month, even when the list
        // inside is empty.
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"data", QJsonArray{}}}) << QStringList()
                                   << true;
    }
    void transactionsAnswer() {
        QFETCH(QJsonValue, answer);
        QFETCH(bool, fails);
        // The column holds a QJsonValue so that one table can carry both shapes; it is unwrapped
        // here into the array or the object to answer with.
        f.backend().answerNext(answer.isArray() ? FakeResponse::json(answer.toArray())
                                                : FakeResponse::json(answer.toObject()),
                               kLedger);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(FormatError, await(api().transactions({2025, 3})));
            return;
        }
        QTEST(labels(await(api().transactions({2025, 3}))), "rows");
    }

    // A single summary of the wrong shape raises FormatError. The same answer inside
    // annualSummary() counts as a month of zeros, as yearInMonthOrderWithFailingMonths() shows for
    // July.
    void summaryOfAnotherShapeFails() {
        f.backend().answerNext(FakeResponse::json(QJsonArray{1, 2}), kSummary);
        QVERIFY_THROWS_EXCEPTION(FormatError, await(api().summary({2025, 3})));
    }

    void transactionFields_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("income");
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("day"); // local, empty: none
        // The numeric id becomes the text "42". 23:30 UTC on the 4th is 00:30 on the 5th in Lagos,
        // so the payment changes day.
        QTest::newRow("known codes, numeric id") << QJsonObject{{"id", 42},
                                                                {"type", "SORTIE"},
                                                                {"categorie", "loyer"},
                                                                {"modePaiement", "mtn"},
                                                                {"montant", 25000},
                                                                {"datePaiement", "2025-03-04T23:30:00.000Z"}}
                                                 << "42" << false << "Loyer"
                                                 << "MTN Money" << 25000.0 << "2025-03-05 00:30";
        // Without datePaiement the date comes from createdAt, 08:00 UTC shown as 09:00. A missing
        // type counts as income, and codes without a label are shown as they came.
        QTest::newRow("unknown codes, text id, no type") << QJsonObject{{"id", "t-1"},
                                                                        {"categorie", "cadeau"},
                                                                        {"modePaiement", "bitcoin"},
                                                                        {"createdAt", "2025-03-04T08:00:00Z"}}
                                                         << "t-1" << true << "cadeau"
                                                         << "bitcoin" << 0.0 << "2025-03-04 09:00";
        // An unreadable datePaiement gives no date at all: createdAt is used only when
        // datePaiement is missing. A type that is present but unknown is not income, unlike a
        // missing one.
        QTest::newRow("missing codes, unreadable date, other type")
            << QJsonObject{{"type", "AUTRE"},
                           {"montant", "12"},
                           {"datePaiement", "hier"},
                           {"createdAt", "2025-03-04T08:00:00Z"}}
            << QString() << false << "—"
            << "—" << 0.0 << QString();
        // A date without a time is midnight local time, so it is not moved by the hour that
        // separates Lagos from UTC.
        QTest::newRow("every till and reservation code") << QJsonObject{{"categorie", "vente_pos"},
                                                                        {"modePaiement", "cheque"},
                                                                        {"datePaiement", "2025-03-04"}}
                                                         << QString() << true << "Vente POS"
                                                         << "Chèque" << 0.0 << "2025-03-04 00:00";
    }
    void transactionFields() {
        QFETCH(QJsonObject, json);
        const FinanceTransaction t = FinanceTransaction::fromJson(json);
        QTEST(t.id.value_or(QString()), "id");
        QTEST(t.isIncome(), "income");
        QTEST(finance::categorieLabel(t.categorie), "categorie");
        QTEST(finance::modeLabel(t.modePaiement), "mode");
        QTEST(t.montant, "montant");
        QTEST(t.quand ? t.quand->toString("yyyy-MM-dd HH:mm") : QString(), "day");
    }

    // One reader over many texts gives each the local time of its own instant
    // (as converting it alone would), also on days the clocks change.
    void localTimes_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("local"); // empty: none
        // 08:00+02:00 is 06:00 UTC and so 07:00 here, whereas a text without an offset is already
        // local and keeps its hour. The last text lies before 1970, so its millisecond count is
        // negative, and it still has to land on 00:30 the next day.
        QTest::newRow("one offset all year")
            << QByteArray("Africa/Lagos") << QStringList{"2025-03-04T23:30:00.000Z",  "2025-03-04T08:00:00Z",
                                                         "2025-03-04T08:00:00+02:00", "2025-03-04",
                                                         "2025-03-04T10:00:00",       "hier",
                                                         "1969-12-31T23:30:00Z"}
            << QStringList{"2025-03-05 00:30", "2025-03-04 09:00", "2025-03-04 07:00",
                           "2025-03-04 00:00", "2025-03-04 10:00", "",
                           "1970-01-01 00:30"};
        // Paris: 01:00 UTC on 30 March and 26 October.
        QTest::newRow("clocks go forward")
            << QByteArray("Europe/Paris")
            << QStringList{"2025-03-29T12:00:00Z", "2025-03-29T23:30:00Z", "2025-03-30T00:30:00Z",
                           "2025-03-30T01:30:00Z", "2025-03-30T22:30:00Z", "2025-03-31T12:00:00Z"}
            << QStringList{"2025-03-29 13:00", "2025-03-30 00:30", "2025-03-30 01:30",
                           "2025-03-30 03:30", "2025-03-31 00:30", "2025-03-31 14:00"};
        // 00:30 UTC is still summer time (+2) and 01:30 UTC is winter time (+1), so both read
        // 02:30; only the comparison of milliseconds tells them apart. The third text goes back in
        // time, so the reader cannot count on ascending input.
        QTest::newRow("clocks go back")
            << QByteArray("Europe/Paris")
            << QStringList{"2025-10-26T00:30:00Z", "2025-10-26T01:30:00Z", "2025-10-25T22:30:00Z"}
            << QStringList{"2025-10-26 02:30", "2025-10-26 02:30", "2025-10-26 00:30"};
    }
    void localTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, local);
        testenv::useTimeZone(zone.constData());
        // Runs on the early return of a failed QCOMPARE too; otherwise the tests that follow would
        // run in this row's zone.
        const auto restore = qScopeGuard([] { testenv::useTimeZone("Africa/Lagos"); });
        // One reader for the whole row, created after the zone is set, so an offset wrongly
        // carried over from one text to the next would show.
        finance::LocalTimes times;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const std::optional<QDateTime> when = times.read(texts[i]);
            QCOMPARE(when ? when->toString("yyyy-MM-dd HH:mm") : QString(), local[i]);
            const QDateTime alone = QDateTime::fromString(texts[i], Qt::ISODateWithMs).toLocalTime();
            if (when)
                QCOMPARE(when->toMSecsSinceEpoch(), alone.toMSecsSinceEpoch());
        }
    }

    void storedCopiesWithoutNetwork() {
        const FinanceSummary summary = await(api().summary({2025, 3}));
        const QList<FinanceTransaction> rows = await(api().transactions({2025, 3}));
        // From here on both summary and ledger requests are dropped, so the equal results below
        // can only come from the copies kept by the two reads above.
        f.backend().dropNext({}, -1);
        QCOMPARE(await(api().summary({2025, 3})), summary);
        QCOMPARE(await(api().transactions({2025, 3})), rows);
        // Another month has no copy.
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(api().summary({2025, 4})));
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(api().transactions({2025, 4})));
    }

    // Nothing was read before the drop, so no month has a copy. summary() would raise
    // NetworkException here; annualSummary() gives twelve default summaries instead.
    void yearWithoutNetworkIsZeros() {
        f.backend().dropNext({}, -1);
        const QList<FinanceSummary> year = await(api().annualSummary(2025));
        QCOMPARE(year, QList<FinanceSummary>(12));
    }

    void yearInMonthOrderWithFailingMonths() {
        // The first month asked for answers late; May fails, July is not an
        // object: both zeros.
        f.backend().route("GET", kSummary, [](const FakeRequest& request) {
            const int mois = request.query.value("mois").toInt();
            if (mois == 5)
                return FakeResponse::error(500, "Erreur");
            if (mois == 7)
                return FakeResponse::json(QJsonArray{});
            return FakeResponse::json(QJsonObject{{"entrees", mois * 1000}, {"sorties", mois}});
        });
        // Only one request is held back, so its answer arrives after others. Storing months in
        // order of arrival would put it in the wrong place.
        f.backend().delayNext(300, kSummary);
        const QList<FinanceSummary> year = await(api().annualSummary(2025));
        QCOMPARE(year.size(), 12);
        for (int mois = 1; mois <= 12; ++mois) {
            // The answers carry no net, and 0 is expected: for March {3000, 3, 0}, not 2997. The
            // net is read from the answer, never worked out from the other two.
            const FinanceSummary expected =
                mois == 5 || mois == 7 ? FinanceSummary{} : FinanceSummary{mois * 1000.0, double(mois), 0};
            QCOMPARE(year[mois - 1], expected);
        }
    }

    void yearRequestsAllStartedTogether() {
        // The client opens a few connections at once: six months are asked for
        // before the first (delayed) answer comes back, where months asked for
        // one after the other would take six delays.
        const int delayMs = 10000;
        f.backend().delayNext(delayMs, kSummary, 6);
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        // The coroutine takes its values as parameters because they are kept in its frame, while
        // captures would die with the temporary lambda at the end of this statement. It starts at
        // once and goes on after the returned task is dropped.
        [](FinanceApi api, bool& done) -> QCoro::Task<> {
            co_await api.annualSummary(2025);
            done = true;
        }(api(), done);
        QTRY_VERIFY(f.backend().count(kSummary) >= 6);
        QVERIFY2(clock.elapsed() < delayMs, qPrintable(QString::number(clock.elapsed())));
        // The wait above accepts six or more; this pins it to exactly six, the other months still
        // waiting for a connection.
        QCOMPARE(f.backend().count(kSummary), 6);
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(f.backend().count(kSummary), 12);
    }

    void deletion_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("number") << "42"
                                << "/event/finance/transactions/42";
        // The slash has to become %2F, or the id would split into two path segments and name
        // another resource.
        QTest::newRow("text to encode") << "a/b c"
                                        << "/event/finance/transactions/a%2Fb%20c";
    }
    void deletion() {
        QFETCH(QString, id);
        f.backend().route("DELETE", kLedger + "/:id",
                          [](const FakeRequest&) { return FakeResponse::empty(); });
        await(api().supprimer(id));
        QCOMPARE(f.backend().lastRequest().method, QByteArray("DELETE"));
        // Compares the raw path, because a decoded one would hide whether the id was encoded.
        QTEST(f.backend().lastRequest().rawPath.mid(QStringLiteral("/api/v1").size()), "path");
    }

    // A deletion has no offline fallback: a refusal and a lost connection both reach the caller,
    // and the queue stays empty. Compare creationQueuedWithoutNetwork(), where creer() stores the
    // write.
    void deletionFailuresRaisedNeverQueued() {
        f.backend().failNext(403, kLedger);
        try {
            await(api().supprimer("1"));
            QFAIL("no failure");
        } catch (const ApiException& e) {
            QCOMPARE(e.toString(), QStringLiteral("ApiException(403): Erreur simulée"));
        }
        f.backend().dropNext(kLedger);
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(api().supprimer("1")));
        QVERIFY(queue_case::stored().isEmpty());
    }

    void creationQueuedWithoutNetwork() {
        const QJsonObject body{{"libelle", "Salaire"}, {"type", "SORTIE"}, {"montant", 1000.0}};
        // Connectivity itself is switched off here, not single requests, and the count of 0 below
        // shows that no POST is even tried before the write is queued.
        f.env.connectivity->setOffline(true);
        QVERIFY(await(api().creer(body, "Salaire")).queued);
        const QList<PendingWrite> queued = queue_case::stored();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].path, kLedger);
        QCOMPARE(queued[0].kind, QStringLiteral("finance"));
        QCOMPARE(queued[0].label, QStringLiteral("Transaction Salaire"));
        QCOMPARE(*queued[0].body, body);
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        f.env.connectivity->setOffline(false);
        // Back online, one synchronisation sends the single stored write, and the backend must
        // receive the same body that was queued.
        QCOMPARE(await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 1);
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").value(0).jsonObject(), body);
    }

    void refreshReadsOnlyTheShownMonthAndYear() {
        const FinancePeriod march{2025, 3};
        const FinancePeriod april{2025, 4};
        QList<Subscription> watched;
        // Generic because the providers differ in type. The subscriptions are kept in a list that
        // lives until the end of the test, so all six stay watched during the refresh.
        const auto watch = [&](const auto& provider) {
            watched << providers().listen(provider, this, [](const auto&) {});
        };
        watch(financeSummaryProvider(march));
        watch(financeTransactionsProvider(march));
        watch(annualSummaryProvider(2025));
        watch(financeSummaryProvider(april));
        watch(financeTransactionsProvider(april));
        watch(annualSummaryProvider(2024));
        // Two months' own summaries plus two years of twelve: 2 + 24 = 26. The count rises when a
        // request arrives, so the year 2024 is also awaited before the records are cleared.
        QTRY_COMPARE(f.backend().count(kSummary), 26);
        QTRY_VERIFY(providers().read(annualSummaryProvider(2024)).hasValue());
        f.backend().clearRequests();

        finance_data::refresh(march);
        QTRY_COMPARE(f.backend().count(kLedger), 1);
        // March's own summary and the twelve months of 2025. April's card and the year 2024 are
        // watched as well but must not be read again for themselves.
        QTRY_COMPARE(f.backend().count(kSummary), 13);
        // Every answer is handled: a read it would start has started.
        QTRY_VERIFY(!providers().read(financeSummaryProvider(march)).isLoading() &&
                    !providers().read(financeTransactionsProvider(march)).isLoading() &&
                    !providers().read(annualSummaryProvider(2025)).isLoading());
        // Lets work already posted run, so that a surplus read would be issued before the total is
        // checked: 13 summaries and 1 ledger read make 14.
        testenv::runPosted();
        QCOMPARE(f.issued().size(), 14);
        int marchSummaries = 0;
        for (const FakeRequest& r : f.backend().requests()) {
            QCOMPARE(r.query.value("annee"), QStringLiteral("2025"));
            if (r.apiPath == kLedger)
                QCOMPARE(r.query.value("mois"), QStringLiteral("3"));
            else
                marchSummaries += r.query.value("mois") == QLatin1String("3");
        }
        // The total of 13 alone would also fit a refresh of April's card by mistake; that would
        // leave March with a single summary request.
        QCOMPARE(marchSummaries, 2); // the month's own and the year's
    }
};

QTEST_MAIN(TstFinanceData)
#include "tst_finance_data.moc"
