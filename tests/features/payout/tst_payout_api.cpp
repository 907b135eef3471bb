/*
 * Checks the payout and wallet calls at the level of HTTP: what each write sends, how answers and
 * failures come back to the caller, and what the providers accept when they read. Calls go through
 * PayoutApi, WalletApi and the providers to a fake backend, and await turns each future into a
 * value or an exception. A test prepares the fake's account, wallet, overview and collections
 * first, or plans the next answer, then makes the call and looks at the recorded request or the
 * books. Test functions with a number or text for the call choose it in a switch or by comparing
 * that text, so their data rows and branches must change together.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/payout/payout_api.h"
#include "support/app_fixture.h"
#include "support/fake_payout.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

namespace {

// Names the JSON null for the bodies below, where a key must be present with null and not left
// out.
QJsonValue null() {
    return QJsonValue(QJsonValue::Null);
}

} // namespace

class TstPayoutApi : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Built on the backend of a started fixture, so it is created after start and given up before
    // stop. Declared after the fixture, it is also destroyed first.
    std::unique_ptr<FakePayout> payout;

    // The API object is looked up from the providers at each call and not kept in a member, so no
    // test holds one obtained before its own init.
    PayoutApi payoutApi() { return providers().read(payoutApiProvider); }
    WalletApi walletApi() { return providers().read(walletApiProvider); }

private slots:
    void init() {
        f.start({.manualRetries = true});
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
        payout = std::make_unique<FakePayout>(f.backend());
    }
    void cleanup() {
        // The fake goes first because it was made on the backend that stop takes down.
        payout.reset();
        f.stop();
    }

    void saveSendsThreeKeys_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("number");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("mobile money")
            << "WAVE" << std::optional<QString>("Awa Diop") << std::optional<QString>("0700000000")
            << QJsonObject{
                   {"payoutMethod", "WAVE"}, {"payoutNumber", "0700000000"}, {"payoutName", "Awa Diop"}};
        // Missing name and number are expected as explicit nulls. All three keys are sent in both
        // cases.
        QTest::newRow("cash, no name")
            << "CASH" << std::optional<QString>() << std::optional<QString>()
            << QJsonObject{{"payoutMethod", "CASH"}, {"payoutNumber", null()}, {"payoutName", null()}};
    }
    void saveSendsThreeKeys() {
        QFETCH(QString, method);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, number);
        QFETCH(QJsonObject, body);
        // The request is looked at only after the answer has arrived, so lastRequest is the PUT
        // made by this call.
        const QJsonObject answer = await(payoutApi().save(method, name, number));
        const FakeRequest& sent = f.backend().lastRequest();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.apiPath, QStringLiteral("/organization/payout"));
        QCOMPARE(sent.jsonObject(), body);
        // save returns the object the backend answers with, here the same three keys that were
        // sent.
        QCOMPARE(answer, body);
    }

    // The number in the first column picks the branch of the switch in writesByValue, and any
    // number above 5 falls to its default. An empty byte array means that no body at all is sent,
    // while "{}" means an empty JSON object.
    void writesByValue_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QByteArray>("body");
        // The id "a/b c" has to reach the server as one path segment, so its slash becomes %2F and
        // its space %20. The raw path is compared because a decoded one would hide the difference.
        QTest::newRow("deposit paid back, no body")
            << 0 << QByteArray("PATCH")
            << "/api/v1/event/booking-links/admin/reversements/a%2Fb%20c/mark-paid" << QByteArray();
        QTest::newRow("test credit") << 1 << QByteArray("POST") << "/api/v1/event/wallet/simulate-credit"
                                     << QByteArray(R"({"clientNom":"Client test","montant":50000})");
        QTest::newRow("withdrawal names no amount")
            << 2 << QByteArray("POST") << "/api/v1/event/wallet/payout" << QByteArray("{}");
        QTest::newRow("paid with reference")
            << 3 << QByteArray("PATCH") << "/api/v1/event/wallet/admin/payouts/7/paid"
            << QByteArray(R"({"ref":"TX-1"})");
        // An empty reference is left out of the body instead of being sent as an empty text; the
        // empty reason below follows the same rule.
        QTest::newRow("paid, empty reference")
            << 4 << QByteArray("PATCH") << "/api/v1/event/wallet/admin/payouts/7/paid" << QByteArray("{}");
        QTest::newRow("failed with reason")
            << 5 << QByteArray("PATCH") << "/api/v1/event/wallet/admin/payouts/7/failed"
            << QByteArray(R"({"reason":"Numéro invalide"})");
        QTest::newRow("failed, empty reason")
            << 6 << QByteArray("PATCH") << "/api/v1/event/wallet/admin/payouts/7/failed" << QByteArray("{}");
    }
    void writesByValue() {
        QFETCH(int, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, rawPath);
        QFETCH(QByteArray, body);
        // Withdrawal 7 must exist for the settlements in calls 3 to 6, since the backend answers
        // 404 for one it does not know.
        f.backend().setCollection(FakePayout::kPayouts, {QJsonObject{{"id", "7"}, {"montant", 1000}}});
        switch (call) {
        case 0:
            // A released deposit: only one is paid back.
            f.backend().setCollection(
                FakePayout::kReversements,
                QJsonArray{QJsonObject{{"id", "a/b c"}, {"status", "RELEASED"}, {"amount", 1000}}});
            await(payoutApi().adminMarkPaid("a/b c"));
            break;
        case 1:
            await(walletApi().simulerCredit(50000.0));
            break;
        case 2:
            payout->wallet() = QJsonObject{{"soldeDisponible", 1000}}; // nothing to withdraw is refused
            await(walletApi().demanderRetrait());
            break;
        case 3:
            await(walletApi().adminMarkPaid("7", "TX-1"));
            break;
        case 4:
            await(walletApi().adminMarkPaid("7", ""));
            break;
        case 5:
            await(walletApi().adminMarkFailed("7", "Numéro invalide"));
            break;
        default:
            await(walletApi().adminMarkFailed("7", ""));
            break;
        }
        const FakeRequest& sent = f.backend().lastRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.rawPath, rawPath);
        // Bodies are compared as parsed objects, so key order and spacing do not count. An
        // expected text that is not valid JSON would parse to an empty object, so a mistake in a
        // data row can look like "{}".
        if (body.isEmpty())
            QVERIFY(sent.body.isEmpty());
        else
            QCOMPARE(sent.json(), QJsonDocument::fromJson(body).object());
    }

    // The answers here have a success status but no JSON object: an array, a bare text or nothing.
    // Each must end in a FormatError instead of passing for an empty result, even with a 204.
    void writesNeedAnObjectAnswer_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("save, array") << 0 << FakeResponse::json(QJsonArray{});
        QTest::newRow("save, empty") << 0 << FakeResponse::empty(200);
        QTest::newRow("credit, text") << 1 << FakeResponse::json(QJsonValue("ok"));
        QTest::newRow("withdrawal, empty") << 2 << FakeResponse::empty(204);
    }
    void writesNeedAnObjectAnswer() {
        QFETCH(int, call);
        QFETCH(FakeResponse, answer);
        // Planned before the call, so the prepared answer goes to the write itself.
        f.backend().answerNext(answer);
        if (call == 0)
            QVERIFY_THROWS_EXCEPTION(FormatError, await(payoutApi().save("WAVE", {}, QString("07000000"))));
        else if (call == 1)
            QVERIFY_THROWS_EXCEPTION(FormatError, await(walletApi().simulerCredit(1000)));
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, await(walletApi().demanderRetrait()));
    }

    void refusalsReachTheCaller() {
        // Each planned failure serves one request, so the three calls meet 403, 503 and 500 in
        // that order. The first two come back as ApiException.
        f.backend().failNext(403, "/mark-paid");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(payoutApi().adminMarkPaid("1")));
        f.backend().failNext(503, "/event/wallet/admin/payouts");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(walletApi().adminMarkFailed("1", "x")));
        // A 500 may come after the write was carried out: uncertain, never a refusal.
        f.backend().failNext(500, "/event/wallet/admin/payouts");
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(walletApi().adminMarkFailed("1", "x")));
    }

    // What a real backend refuses it carries nothing of: a deposit whose
    // figures do not hold, a withdrawal settled already or unknown, an
    // administrator's route asked by someone else. The books stay as they were.
    void refusedWritesKeepTheBooks_data() {
        // The text steers the whole test. A start of "not admin" takes the administrator's right
        // away, "paid" or "failed" followed by a second word makes a first settlement, and the
        // ending picks the write that must be refused. "unknown" has no such ending, so it goes to
        // the last branch, with id 8.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QJsonValue>("commission");
        QTest::addColumn<int>("status");
        const QJsonValue none;
        QTest::newRow("negative commission") << "deposit" << QJsonValue(150000) << QJsonValue(-7500) << 409;
        // One franc over the amount, the nearest value that must be refused.
        QTest::newRow("commission over the amount")
            << "deposit" << QJsonValue(150000) << QJsonValue(150001) << 409;
        // The deposit screens read numeric texts, but marking such a deposit as paid is refused
        // with 409.
        QTest::newRow("amount as text") << "deposit" << QJsonValue("150000") << QJsonValue(7500) << 409;
        QTest::newRow("commission as text") << "deposit" << QJsonValue(150000) << QJsonValue("7500") << 409;
        QTest::newRow("negative amount") << "deposit" << QJsonValue(-1) << none << 409;
        QTest::newRow("paid, then failed") << "paid failed" << none << none << 409;
        QTest::newRow("failed, then paid") << "failed paid" << none << none << 409;
        QTest::newRow("paid twice") << "paid paid" << none << none << 409;
        QTest::newRow("unknown withdrawal") << "unknown" << none << none << 404;
        QTest::newRow("not an administrator, deposit") << "not admin deposit" << none << none << 403;
        QTest::newRow("not an administrator, withdrawal") << "not admin paid" << none << none << 403;
    }
    void refusedWritesKeepTheBooks() {
        QFETCH(QString, call);
        QFETCH(QJsonValue, amount);
        QFETCH(QJsonValue, commission);
        QFETCH(int, status);
        // Set before any call. The cases without the right make no first settlement, so the
        // refusal is the first write the backend gets.
        f.accounts().meIsPlatformAdmin = !call.startsWith(u"not admin");
        QJsonObject deposit{{"id", "d1"}, {"status", "RELEASED"}, {"reference", "RES-1"}};
        deposit.insert("amount", amount.isUndefined() ? QJsonValue(150000) : amount);
        if (!commission.isUndefined())
            deposit.insert("commission", commission);
        f.backend().setCollection(FakePayout::kReversements, {deposit});
        f.backend().setCollection(FakePayout::kPayouts, {QJsonObject{{"id", "7"}, {"montant", 90000}}});
        // Wallet, overview and payout list tell the same story: one pending withdrawal of 90 000,
        // linked by id 7. A settlement that went through could therefore show in any of them.
        payout->wallet() = QJsonObject{
            {"soldeDisponible", 0},
            {"entries",
             QJsonArray{QJsonObject{{"net", -90000}, {"statut", "EN_ATTENTE"}, {"retraitId", "7"}}}}};
        payout->overview() = QJsonObject{
            {"soldeDuAuxProprietaires", 240000}, {"totalReverse", 0}, {"retraitsEnAttente", 90000}};
        // The first of two settlements is carried out; the books are read after it.
        if (call == u"paid failed" || call == u"paid paid")
            await(walletApi().adminMarkPaid("7", ""));
        if (call == u"failed paid")
            await(walletApi().adminMarkFailed("7", ""));
        // These are copies, taken after the first settlement. Taken earlier, they would count its
        // rightful changes as damage done by the refused call.
        const QJsonObject wallet = payout->wallet();
        const QJsonObject overview = payout->overview();
        const QJsonArray deposits = f.backend().collection(FakePayout::kReversements);
        const QJsonArray payouts = f.backend().collection(FakePayout::kPayouts);
        try {
            if (call.endsWith(u"deposit"))
                await(payoutApi().adminMarkPaid("d1"));
            else if (call.endsWith(u"failed"))
                await(walletApi().adminMarkFailed("7", ""));
            else
                await(walletApi().adminMarkPaid(call == u"unknown" ? "8" : "7", ""));
            // Reached only if the write did not throw. An exception of a type other than
            // ApiException is not caught here and fails the test as well.
            QFAIL("carried out");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), status);
        }
        // Each of the four books is compared whole, so a change to any field is noticed, not just
        // to the status.
        QCOMPARE(payout->wallet(), wallet);
        QCOMPARE(payout->overview(), overview);
        QCOMPARE(f.backend().collection(FakePayout::kReversements), deposits);
        QCOMPARE(f.backend().collection(FakePayout::kPayouts), payouts);
    }

    // A withdrawal whose answer is lost, read back from a wallet that writes
    // its amounts as a decimal column's text (`format`; empty: numbers).
    void lostWithdrawalFoundInTheWallet_data() {
        // The format is applied to whole francs: 50000 becomes "50000" with the second and
        // "50000.00" with the third. An empty format leaves the numbers as they are.
        QTest::addColumn<QString>("format");
        QTest::newRow("numbers") << QString();
        QTest::newRow("text") << QStringLiteral("%1");
        QTest::newRow("decimal text") << QStringLiteral("%1.00");
    }
    void lostWithdrawalFoundInTheWallet() {
        QFETCH(QString, format);
        payout->wallet() = QJsonObject{{"soldeDisponible", 50000}, {"entries", QJsonArray{}}};
        FakePayout* fake = payout.get();
        // Only the answer to GET is rewritten; the fake's own wallet keeps its numbers, so the
        // withdrawal is computed from them. The route holds a plain pointer to the fake, which
        // payout owns until cleanup.
        f.backend().route("GET", "/event/wallet", [fake, format](const FakeRequest&) {
            QJsonObject wallet = fake->wallet();
            const auto amount = [&format](const QJsonValue& v) {
                return format.isEmpty() ? v : QJsonValue(format.arg(qint64(v.toDouble())));
            };
            wallet.insert("soldeDisponible", amount(wallet.value("soldeDisponible")));
            QJsonArray entries = wallet.value("entries").toArray();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                QJsonObject entry = entries[i].toObject();
                // The withdrawal's entry is negative, so the text form keeps its sign, as in
                // "-50000.00".
                entry.insert("net", amount(entry.value("net")));
                // toObject gave a copy, so the changed entry must be put back into the array, and
                // the array into the wallet.
                entries[i] = entry;
            }
            wallet.insert("entries", entries);
            return FakeResponse::json(wallet);
        });
        // The wallet as it stood before the withdrawal, in the same format as later reads. It is
        // handed to demanderRetrait, so it must be fetched before the call.
        const QJsonObject shown = await(apiClient().get("/event/wallet")).toObject();
        // The withdrawal is carried out but its answer never arrives, so the caller must find it
        // by other means than the POST's reply.
        f.backend().loseAnswerNext("/event/wallet/payout");
        QJsonObject retrait;
        try {
            retrait = await(walletApi().demanderRetrait(shown));
        } catch (const UncertainWrite&) {
            QFAIL("the withdrawal carried out was not found");
        }
        const QJsonArray entries = payout->wallet().value("entries").toArray();
        // One entry and one POST together show that the lost answer did not lead to a second
        // withdrawal.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(f.backend().count("/event/wallet/payout", "POST"), 1);
        // The id comes from the wallet's entry and the amount is the number 50000, positive and
        // without text, whichever format the wallet was read in.
        QCOMPARE(retrait,
                 QJsonObject({{"id", entries[0].toObject().value("retraitId")}, {"montant", 50000}}));
    }

    // Each provider must give back what the fake holds. The two administrator's lists were not
    // filled, and an empty list is a valid answer for them, not a failure.
    void readsTakeTheirShape() {
        payout->account() = QJsonObject{{"payoutMethod", "WAVE"}, {"payoutNumber", "0700000000"}};
        payout->wallet() = QJsonObject{{"soldeDisponible", 1000}};
        payout->overview() = QJsonObject{{"totalReverse", 5}};
        f.backend().setCollection(FakePayout::kDeposits, QJsonArray{QJsonObject{{"amount", 100}}});
        QCOMPARE(await(providers().readFuture(compteReceptionProvider)), payout->account());
        QCOMPARE(await(providers().readFuture(walletProvider)), payout->wallet());
        QCOMPARE(await(providers().readFuture(adminWalletOverviewProvider)), payout->overview());
        QCOMPARE(await(providers().readFuture(payoutDepositsProvider)).size(), 1);
        QCOMPARE(await(providers().readFuture(adminReversementsProvider)), QJsonArray());
        QCOMPARE(await(providers().readFuture(adminWalletPayoutsProvider)), QJsonArray());
    }

    // The number picks the provider in wrongShapesFail: 0 deposits, 1 withdrawals, 2 wallet, and
    // any other the account. A new provider needs its own case before the default.
    void wrongShapesFail_data() {
        QTest::addColumn<int>("provider");
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("deposits, object") << 0 << FakeResponse::json(QJsonObject{});
        // An empty body with status 200 is not taken for an empty list; only a JSON array will do.
        QTest::newRow("deposits, empty body") << 0 << FakeResponse::empty(200);
        // An array wrapped in an object is refused as well: the list is not looked for inside
        // "items".
        QTest::newRow("payouts, object") << 1 << FakeResponse::json(QJsonObject{{"items", QJsonArray{}}});
        QTest::newRow("wallet, array") << 2 << FakeResponse::json(QJsonArray{});
        QTest::newRow("wallet, empty body") << 2 << FakeResponse::empty(200);
        QTest::newRow("account, number") << 3 << FakeResponse::json(QJsonValue(3));
    }
    void wrongShapesFail() {
        QFETCH(int, provider);
        QFETCH(FakeResponse, answer);
        // The prepared answer goes to the next request, so nothing else may be fetched between
        // this line and the read.
        f.backend().answerNext(answer);
        switch (provider) {
        case 0:
            QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(payoutDepositsProvider)));
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(adminWalletPayoutsProvider)));
            break;
        case 2:
            QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(walletProvider)));
            break;
        default:
            QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(compteReceptionProvider)));
        }
    }

    void loadFailureReachesTheReader() {
        // For a read, a 500 is a plain ApiException. The same status on a write gives
        // UncertainWrite, because a write may have been carried out before the failure, while a
        // read changes nothing.
        f.backend().failNext(500, "/event/wallet");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(providers().readFuture(walletProvider)));
    }
};

// Defines this test's own main, so it cannot be linked into one executable with another file that
// uses QTEST_MAIN.
QTEST_MAIN(TstPayoutApi)
#include "tst_payout_api.moc"
