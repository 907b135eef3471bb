/*
 * Runs the administrator's wallet screen against a fake backend and checks what it paints, asks,
 * copies and sends. The usual path is to seed withdrawals and totals, open the screen, wait for
 * its two blocks to leave loading, click a part of a card, then look at the dialog, the snack and
 * the requests the backend recorded. The totals and the list load apart, so a test can fail or
 * reload one and watch the other stay put. The single fixture is started before and stopped after
 * each test, and seeding comes before opening because the screen reads the backend as it loads.
 */
#include "core/format/bidi_text.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/wallet_admin_screen.h"
#include "payout_fixture.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "support/look_cases.h"
#include "support/posted_events.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/widgets/error_view.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {
// Set while the program's globals are built, before any test runs. Auckland is twelve hours ahead
// of UTC on 1 May 2024, so 23:30Z would read 11:30 on 2 May if the screen converted it: a wrong
// conversion changes both the day and the hour.
const bool kAdminZone = testenv::useTimeZone("Pacific/Auckland");

// A withdrawal with its fields filled in; the owner's name follows the id, so "a" gives "Salle a".
// Tests that need a field missing build their object by hand instead.
QJsonObject payoutRequest(const QString& id, double montant) {
    return {{"id", id},         {"montant", montant},        {"number", "0707070707"},
            {"method", "Wave"}, {"ownerNom", "Salle " + id}, {"createdAt", "2024-05-01T23:30:00Z"}};
}
} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data; the helpers above them are plain functions it does not call.
class TstWalletAdminScreen : public QObject {
    Q_OBJECT

    PayoutFixture f;

    // Returns once the totals have left page 0 and the list has left Loading. An error counts as
    // loaded, which lets the failure tests use it too. A timeout just warns and still returns the
    // screen, so the caller's own checks are what fail.
    WalletAdminScreen* openLoaded() {
        auto* screen = f.open(new WalletAdminScreen);
        auto* overview = screen->findChild<QStackedWidget*>("apercu");
        auto* payouts = screen->findChild<AsyncStateView*>("retraitsEtat");
        if (!testenv::waitFor([=] {
                return overview->currentIndex() != 0 && payouts->state() != AsyncStateView::State::Loading;
            }))
            qWarning("the wallets did not load");
        return screen;
    }
    // The key serves twice: it is the field's name in the backend's totals and the object name of
    // the label that shows it.
    static QString amount(QWidget* screen, const char* key) {
        return PayoutFixture::spaced(screen->findChild<QLabel*>(key)->text());
    }
    // Cards are painted, not built from child widgets, so their text is read from the parts
    // recorded for a row. Wait for paintedRow(row) to be non-empty first, as the tests do.
    static QString part(ListView* list, int row, const char* name) {
        return PayoutFixture::spaced(list->paintedRow(row).value(QLatin1String(name)).text);
    }
    // Replaces the totals as a whole, so a test that adds or changes one total must do it after
    // this call. "retraitsEnAttente" is left out on purpose for the test of a missing total.
    void seed(QJsonArray payouts) {
        f.backend().setCollection(FakePayout::kPayouts, payouts);
        f.payout->overview() = {{"revenuCommissionTavik", 12500},
                                {"totalBrutCollecte", 250000},
                                {"soldeDuAuxProprietaires", 237500},
                                {"totalReverse", 100000}};
    }

private slots:
    void init() {
        // A global cannot fail a test by itself, so the result of setting the time zone is checked
        // here, where a failure stops the test.
        QVERIFY(kAdminZone);
        f.start({820, 900});
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
    }
    void cleanup() { f.stop(); }

    void overviewAndCards() {
        // A numeric id and no owner, number, method or date: this card shows what the screen falls
        // back to for each missing field.
        QJsonObject bare{{"id", 7}, {"montant", 3000}, {"mode", "SIMULATION"}};
        QJsonObject simulation = payoutRequest("s", 2000);
        simulation.insert("mode", "SIMULATION");
        // Markup in a name has to reach the card letter for letter, neither rendered nor stripped.
        simulation.insert("ownerNom", "<img src=/etc/x.png><b>X</b>");
        simulation.insert("method", "ORANGE_MONEY");
        seed({payoutRequest("a", 5000), bare, simulation});
        auto* screen = openLoaded();
        QCOMPARE(amount(screen, "revenuCommissionTavik"), QStringLiteral("12 500 FCFA"));
        QCOMPARE(amount(screen, "soldeDuAuxProprietaires"), QStringLiteral("237 500 FCFA"));
        // Absent from the answer: 0.
        QCOMPARE(amount(screen, "retraitsEnAttente"), QStringLiteral("0 FCFA"));

        ListView* list = screen->payouts();
        // Rows are painted after the load ends, so the wait is on the last of the three cards.
        QTRY_VERIFY(!list->paintedRow(2).isEmpty());
        QCOMPARE(part(list, 0, "proprietaire"), QStringLiteral("Salle a"));
        QCOMPARE(part(list, 0, "montant"), QStringLiteral("5 000 FCFA"));
        // As written in the text, whatever the time zone.
        QCOMPARE(part(list, 0, "date"), QStringLiteral("Demandé le 01/05/2024 · 23:30"));
        QCOMPARE(part(list, 0, "compte"), QStringLiteral("Wave  ·  0707070707"));
        // Without an owner's name the card shows a generic word; the account line below does the
        // same with "mobile money" and a dash for the number.
        QCOMPARE(part(list, 1, "proprietaire"), QStringLiteral("Propriétaire"));
        // No date: no SIMULATION mark either.
        QCOMPARE(part(list, 1, "date"), QString());
        QCOMPARE(part(list, 1, "compte"), QStringLiteral("mobile money  ·  —"));
        QCOMPARE(part(list, 2, "date"), QStringLiteral("Demandé le 01/05/2024 · 23:30 · SIMULATION"));
        QCOMPARE(part(list, 2, "proprietaire"), QStringLiteral("<img src=/etc/x.png><b>X</b>"));
        // The method's code named as the owner's own screens name it.
        QCOMPARE(part(list, 2, "compte"), QStringLiteral("Orange Money  ·  0707070707"));
        // Every card is shown: the page scrolls, not the list.
        QVERIFY(list->height() >= list->rowRect(2).bottom());
        f.grab(screen, "wallet_admin");
        screen->window()->resize(420, 900);
        f.grab(screen, "wallet_admin_narrow");
    }

    // A decimal column may come as a text: the card, the totals and the
    // question before marking a withdrawal paid say the amount it holds, never 0.
    void amountsSentAsText_data() {
        // QJsonValue columns let a number and a text go through the same test body unchanged.
        QTest::addColumn<QJsonValue>("montant");
        QTest::addColumn<QJsonValue>("commission");
        QTest::newRow("numbers") << QJsonValue(5000) << QJsonValue(12500);
        QTest::newRow("decimal texts") << QJsonValue("5000.00") << QJsonValue("12500.00");
        // The blanks around " 12500 " are part of the case: they must not turn the amount into 0.
        QTest::newRow("whole texts") << QJsonValue("5000") << QJsonValue(" 12500 ");
    }
    // Follows one amount through three places that read it: the total's label, the card and the
    // question of the payment dialog.
    void amountsSentAsText() {
        QFETCH(QJsonValue, montant);
        QFETCH(QJsonValue, commission);
        seed({QJsonObject{{"id", "a"}, {"montant", montant}}});
        // Comes after seed(), which would otherwise overwrite it with the plain number.
        f.payout->overview().insert("revenuCommissionTavik", commission);
        auto* screen = openLoaded();
        QCOMPARE(amount(screen, "revenuCommissionTavik"), QStringLiteral("12 500 FCFA"));
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        QCOMPARE(part(list, 0, "montant"), QStringLiteral("5 000 FCFA"));
        f.clickPart(list, 0, "paye");
        // The seeded withdrawal has no owner's name, so the question says "ce propriétaire".
        QCOMPARE(f.spaced(f.dialogChild<QLabel>("question")->text()),
                 QStringLiteral("Confirmez avoir envoyé 5 000 FCFA à ce propriétaire."));
        QTest::mouseClick(f.dialogChild<QPushButton>("annuler"), Qt::LeftButton);
        // Waits for the dialog to be gone, so that none is still open when cleanup() stops the
        // fixture.
        QTRY_VERIFY(!Navigator::instance()->currentOverlay());
    }

    // The owner's name runs in its own direction in the question: a
    // right-to-left name takes neither the full stop nor the amount into its run.
    void ownerIsolatedInQuestion_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("latin") << QStringLiteral("Salle Awa");
        QTest::newRow("arabic") << QStringLiteral("\u0642\u0627\u0639\u0629 \u0639\u0627\u0626\u0634\u0629");
        // U+202E forces right-to-left order on what follows until it is closed, and nothing in
        // this name closes it; left bare, it would carry on into the full stop.
        QTest::newRow("stray override") << QStringLiteral("\u202ESalle 12");
    }
    // The expected text is built with the same isolated() helper the formatting header offers, so
    // this checks where the name is wrapped, not which characters do the wrapping.
    void ownerIsolatedInQuestion() {
        QFETCH(QString, owner);
        seed({QJsonObject{{"id", "a"}, {"montant", 5000}, {"ownerNom", owner}}});
        auto* screen = openLoaded();
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        f.clickPart(list, 0, "paye");
        QCOMPARE(f.spaced(f.dialogChild<QLabel>("question")->text()),
                 u"Confirmez avoir envoyé 5 000 FCFA à "_s + isolated(owner) + u"."_s);
        QTest::mouseClick(f.dialogChild<QPushButton>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!Navigator::instance()->currentOverlay());
    }

    // The card without a number is clicked first, with a known text on the clipboard: if that
    // click copied anything, even an empty string, "avant" would be gone.
    void copyNumber() {
        seed({payoutRequest("a", 5000), QJsonObject{{"id", "b"}, {"montant", 1}}});
        auto* screen = openLoaded();
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(1).isEmpty());
        platform::clipboard().setText(QStringLiteral("avant"));
        f.clickPart(list, 1, "compte");
        // Waiting for a change cannot prove that nothing happened. Handling the queued events
        // first makes the two checks below look at the state after the click, not before it.
        testenv::runPosted(); // the click is handled
        QCOMPARE(platform::clipboard().text(), QStringLiteral("avant"));
        QVERIFY(f.snack().isEmpty());
        f.clickPart(list, 0, "compte");
        QTRY_COMPARE(f.snack(), QStringLiteral("Numéro copié"));
        QCOMPARE(platform::clipboard().text(), QStringLiteral("0707070707"));
    }

    // Fails each block in turn while the other is shown, then retries it, and ends with an empty
    // list, which has a state of its own distinct from Content.
    void blocksFailApart() {
        seed({payoutRequest("a", 5000)});
        // Armed before the screen opens so that the very first read of the totals meets the
        // failure.
        f.backend().failNext(500, "/event/wallet/admin/overview");
        auto* screen = openLoaded();
        auto* overview = screen->findChild<QStackedWidget*>("apercu");
        auto* error = screen->findChild<ErrorView*>("apercuErreur");
        QCOMPARE(overview->currentWidget(), error);
        QCOMPARE(error->message(), QStringLiteral("Erreur : ApiException(500): Erreur simulée"));
        auto* payouts = screen->findChild<AsyncStateView*>("retraitsEtat");
        QCOMPARE(payouts->state(), AsyncStateView::State::Content);
        // Taken before the retry and compared after it: an equal count shows that retrying the
        // totals did not read the withdrawals again.
        const int listLoads = f.issuedCount(FakePayout::kPayouts, "GET");
        emit error->retry();
        QTRY_COMPARE(overview->currentIndex(), 2);
        // Its own block only.
        QCOMPARE(f.issuedCount(FakePayout::kPayouts, "GET"), listLoads);

        f.backend().failNext(403, FakePayout::kPayouts);
        // The screen is already loaded, so the provider has to be invalidated to make it read the
        // list again and meet the 403 armed above.
        providers().invalidate(adminWalletPayoutsProvider);
        QTRY_COMPARE(payouts->state(), AsyncStateView::State::Error);
        QCOMPARE(payouts->errorText(), QStringLiteral("Erreur : ApiException(403): Erreur simulée"));
        QCOMPARE(overview->currentIndex(), 2);
        emit payouts->retry();
        QTRY_COMPARE(payouts->state(), AsyncStateView::State::Content);

        f.backend().setCollection(FakePayout::kPayouts, {});
        providers().invalidate(adminWalletPayoutsProvider);
        QTRY_COMPARE(payouts->state(), AsyncStateView::State::Empty);
        f.grab(screen, "wallet_admin_empty");
    }

    // The body column is the exact JSON expected. Typed text is trimmed, so " TX-1 " is sent as
    // "TX-1", and a blank or empty field leaves its key out: the body is then {} and not an empty
    // "ref" or "reason".
    void markPaidOrFailed_data() {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("snack");
        QTest::newRow("paid with reference")
            << true << " TX-1 " << QJsonValue(QJsonObject{{"ref", "TX-1"}}) << "Retrait marqué payé";
        QTest::newRow("paid, blank reference")
            << true << "   " << QJsonValue(QJsonObject{}) << "Retrait marqué payé";
        QTest::newRow("failed with reason")
            << false << "numéro faux" << QJsonValue(QJsonObject{{"reason", "numéro faux"}})
            << "Retrait marqué échoué (fonds rendus)";
        QTest::newRow("failed, no reason")
            << false << "" << QJsonValue(QJsonObject{}) << "Retrait marqué échoué (fonds rendus)";
    }
    // Runs the same path for both outcomes: cancel once, confirm once, press again while the
    // request is running, then check the card, the snack, the request and the reload of the
    // totals.
    void markPaidOrFailed() {
        QFETCH(bool, paid);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, body);
        QFETCH(QString, snack);
        // The slash in "p/1" is deliberate: it has to travel as %2F, or it would split the address
        // into one more segment. The second withdrawal is there to remain after the first one
        // leaves.
        seed({QJsonObject{{"id", "p/1"}, {"montant", 5000}}, payoutRequest("b", 100)});
        auto* screen = openLoaded();
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(1).isEmpty());
        const char* button = paid ? "paye" : "echoue";
        const QString path = paid ? QStringLiteral("/paid") : QStringLiteral("/failed");

        // Cancelled: nothing sent; then each dialog starts empty.
        f.clickPart(list, 0, button);
        if (paid)
            QCOMPARE(f.spaced(f.dialogChild<QLabel>("question")->text()),
                     QStringLiteral("Confirmez avoir envoyé 5 000 FCFA à ce propriétaire."));
        // Left behind in the cancelled dialog; the next one must open with an empty field, or a
        // reference meant for one withdrawal could go out with another.
        f.dialogChild<QLineEdit>("champ")->setText(QStringLiteral("oublié"));
        QTest::mouseClick(f.dialogChild<QPushButton>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!Navigator::instance()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount(path, "PATCH"), 0);

        // Settling a withdrawal changes the totals, so the last check expects at least one more
        // read of them than this.
        const int overviewLoads = f.backend().count("/event/wallet/admin/overview", "GET");
        f.clickPart(list, 0, button);
        QCOMPARE(f.dialogChild<QLineEdit>("champ")->text(), QString());
        f.dialogChild<QLineEdit>("champ")->setText(typed);
        // Holds back the answer so that the second press below lands while the first request is
        // still running.
        f.backend().delayNext(300, path);
        QTest::mouseClick(f.dialogChild<QPushButton>("confirmer"), Qt::LeftButton);
        // A second press while the first runs sends nothing more.
        f.clickPart(list, 0, button);
        // Two withdrawals were seeded, so one row left means the settled one has gone from the
        // list.
        QTRY_COMPARE(list->count(), 1);
        QTRY_COMPARE(f.snack(), snack);
        QCOMPARE(f.backend().count(path, "PATCH"), 1);
        const FakeRequest sent = f.backend().requestsTo(path).first();
        QCOMPARE(sent.rawPath, QStringLiteral("/api/v1/event/wallet/admin/payouts/p%2F1") + path);
        QCOMPARE(sent.json(), body);
        QTRY_VERIFY(f.backend().count("/event/wallet/admin/overview", "GET") > overviewLoads);
    }

    // A refused request keeps the card, tells the error and frees the buttons again; were the card
    // still held as busy, the last click would open no dialog.
    void markFailure() {
        seed({payoutRequest("a", 5000)});
        auto* screen = openLoaded();
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        f.backend().failNext(403, "/paid");
        f.clickPart(list, 0, "paye");
        QCOMPARE(f.spaced(f.dialogChild<QLabel>("question")->text()),
                 u"Confirmez avoir envoyé 5 000 FCFA à "_s + isolated(u"Salle a"_s) + u"."_s);
        QTest::mouseClick(f.dialogChild<QPushButton>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("ApiException(403): Erreur simulée"));
        QCOMPARE(list->count(), 1);
        // Pressable again once the answer came.
        f.clickPart(list, 0, "echoue");
        QVERIFY(f.dialogChild<QPushButton>("annuler"));
        QTest::mouseClick(f.dialogChild<QPushButton>("annuler"), Qt::LeftButton);
    }

    // A withdrawal another administrator settled meanwhile: "Échoué" is
    // refused, the refusal said, the books left as they are (its funds never
    // come back to the balance), and the list read again without it.
    void settledElsewhereIsRefused() {
        seed({payoutRequest("a", 5000)});
        auto* screen = openLoaded();
        ListView* list = screen->payouts();
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        // Settles the withdrawal through the API without going through the screen, whose list
        // still shows the card as pending.
        testenv::await(providers().read(walletApiProvider).adminMarkPaid(QStringLiteral("a"), QString()));
        // Copied after the payment and before the refused click, so the comparison at the end sees
        // just what the refusal changed, which must be nothing.
        const QJsonObject overview = f.payout->overview();
        f.clickPart(list, 0, "echoue");
        QTest::mouseClick(f.dialogChild<QPushButton>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("ApiException(409): Retrait déjà réglé"));
        // The 409 also makes the screen read the list again, and the sole withdrawal, now settled,
        // is no longer in it.
        QTRY_COMPARE(list->count(), 0);
        QCOMPARE(f.payout->overview(), overview);
    }

    void longList() {
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(payoutRequest(QString::number(i), 1000 + i));
        seed(many);
        auto* screen = openLoaded();
        QCOMPARE(screen->payouts()->count(), 3000);
        // More than 100 pixels a card, over 300 000 in all: the list grows to its full height
        // instead of scrolling inside itself, and must bear it with thousands of rows.
        QVERIFY(screen->payouts()->height() > 3000 * 100);
    }
    // Each case at each size the screen is looked at, and the question before
    // marking a withdrawal paid: nothing reaches past the window's sides, a
    // card's amount shows whole beside any owner's name, and totals out of
    // reach say so with "Réessayer".
    void looks_data() { testenv::lookCases("500 retraits"); }
    void looks() {
        QFETCH(QString, data);
        const bool pasted = data == "nom colle"_L1;
        QJsonArray payouts;
        const int count = data == "500 retraits"_L1 ? 500 : 3;
        for (int i = 0; i < count; ++i) {
            // Amounts climb by 25 000 from one card to the next: 1 250 000 for the first, 1 275
            // 000 for the second, 13 725 000 for the last of 500.
            QJsonObject p = payoutRequest(QString::number(i), 1250000 + 25000 * i);
            if (pasted) {
                p.insert("ownerNom", testenv::pastedName());
                p.insert("number", testenv::pastedName());
            } else {
                p.insert("ownerNom", i % 2 ? u"Espace Les Palmiers"_s : u"Salle Akwaba"_s);
            }
            payouts.append(p);
        }
        seed(payouts);
        f.payout->overview().insert("retraitsEnAttente", 3750000);
        // Refuses requests just in the "hors ligne" case, and for the opening alone: it has to
        // exist before openLoaded() and is ended right after it.
        testenv::RefusedBackend refused(data == "hors ligne"_L1);
        auto* screen = openLoaded();
        refused.end();
        QWidget* window = screen->window();
        const QString name = u"wallet_admin-"_s + QString(data).replace(u' ', u'-');
        // A failed check inside this lambda returns from the lambda, not from the test, which is
        // why currentTestFailed() is asked afterwards.
        testenv::atLookSizes(window, name, [&] {
            if (data == "hors ligne"_L1) {
                auto* overview = screen->findChild<ErrorView*>("apercuErreur");
                QVERIFY(overview->isVisible());
                QVERIFY(overview->retryButton()->isVisible());
                auto* payouts = screen->findChild<AsyncStateView*>("retraitsEtat");
                QVERIFY(payouts->errorView()->retryButton()->isVisible());
                return;
            }
            ListView* list = screen->payouts();
            QTRY_VERIFY(!list->paintedRow(0).isEmpty());
            QCOMPARE(part(list, 0, "montant"), u"1 250 000 FCFA"_s);
            // U+2026 is the "…" of a cut text: the pasted name has to be cut, an ordinary one
            // shown whole, and the amount beside either stays complete.
            QCOMPARE(part(list, 0, "proprietaire").contains(QChar(0x2026)), pasted);
        });
        // With the backend out of reach there is no card to click, so the dialog part applies to
        // the other cases.
        if (QTest::currentTestFailed() || data == "hors ligne"_L1)
            return;
        // The sizes tried above leave the window at one of their own, so the dialog is checked at
        // a size fixed here.
        window->resize(860, 600);
        f.clickPart(screen->payouts(), 0, "paye");
        auto* question = f.dialogChild<QLabel>("question");
        QVERIFY(question);
        const QStringList out = testenv::outSideways(window);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(u", "_s)));
        QVERIFY(testenv::withinWindow(f.dialogChild<QPushButton>("confirmer")));
        testenv::grabBothThemes(window, name + u"-confirmer"_s);
        QTest::mouseClick(f.dialogChild<QPushButton>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!Navigator::instance()->currentOverlay());
    }
};

// Supplies main() with its application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstWalletAdminScreen)
#include "tst_wallet_admin_screen.moc"
