/*
 * Fills the fake backend with deposits, opens the page, and checks what its list paints and what
 * its buttons send. Data goes from a backend collection through the page's first read to painted
 * rows, which OnlineFixture looks up by row and part name; clicks go back the same way as PATCH
 * requests that the backend counts. Collections are therefore set before the page opens, while
 * delays and failures are set just before the request meant to meet them. The results of clicks
 * arrive later, so they are waited for with the QTRY macros.
 */
#include "core/providers/provider_container.h"
#include "features/reservations/online/booking_link_providers.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "online_fixture.h"
#include "support/look_cases.h"
#include "ui/kit/async_state_view.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/error_view.h"

using namespace Qt::StringLiterals;

// Runs while statics are initialised, before main, so that the zone is in place before a test
// turns a date into local time.
static const bool g_lagos = testenv::useTimeZone("Africa/Lagos");

namespace {
// Serves both as the name of the backend's collection and as the start of the request paths.
const QString kDeposits = QString::fromLatin1(FakeBookingLinks::kDeposits);
} // namespace

// The deposits held through booking links, through the page's widgets
// against the fake backend.
class TstDepositsScreen : public QObject {
    Q_OBJECT
    OnlineFixture f;

    // Shows the page and returns once its first read has settled, whether in a list, an empty
    // state or an error. The wait sits in a lambda because on failure the macro does a bare
    // return, which would not compile in a method that returns a pointer; after a timeout the test
    // is marked failed and the page is still returned.
    DepositsScreen* openScreen() {
        auto* s = f.openShown(new DepositsScreen);
        [&] { QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading); }();
        return s;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void cardsByState_data() {
        QTest::addColumn<QJsonObject>("deposit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("buttons");
        // A deposit with no status is shown as awaiting payment.
        QTest::newRow("no status") << QJsonObject{{"id", "d"}} << "En attente de paiement"
                                   << "warning" << false;
        QTest::newRow("held") << QJsonObject{{"id", "d"}, {"status", "HELD"}} << "Détenu"
                              << "info" << true;
        QTest::newRow("released") << QJsonObject{{"id", "d"}, {"status", "RELEASED"}} << "Libéré"
                                  << "success" << false;
        QTest::newRow("refunded") << QJsonObject{{"id", "d"}, {"status", "REFUNDED"}} << "Remboursé"
                                  << "muted" << false;
        QTest::newRow("failed") << QJsonObject{{"id", "d"}, {"status", "FAILED"}} << "Échoué"
                                << "error" << false;
        // An unknown status is painted as it came, in the warning colour, and offers no buttons;
        // of these rows, only "HELD" does.
        QTest::newRow("other") << QJsonObject{{"id", "d"}, {"status", "DISPUTED"}} << "DISPUTED"
                               << "warning" << false;
    }
    void cardsByState() {
        QFETCH(QJsonObject, deposit);
        // The second entry is a plain text where an object is expected. It has to be skipped
        // without spoiling the list, hence the single row below.
        f.backend().setCollection(kDeposits, {deposit, "not an object"});
        auto* s = openScreen();
        QCOMPARE(s->list()->count(), 1);
        QFETCH(QString, label);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "statut"), label);
        const AppColorsData c = AppColors::of(s);
        // The colours are taken from the page's own theme, so the test checks which role a state
        // uses and not a fixed shade.
        const QMap<QString, QColor> tones{{"warning", c.warning},
                                          {"info", c.info},
                                          {"success", c.success},
                                          {"muted", c.textMuted},
                                          {"error", c.error}};
        QFETCH(QString, tone);
        QCOMPARE(s->list()->paintedRow(0).value("statut").color, tones.value(tone));
        QFETCH(bool, buttons);
        QCOMPARE(OnlineFixture::hasPart(s->list(), 0, "liberer"), buttons);
        QCOMPARE(OnlineFixture::hasPart(s->list(), 0, "rembourser"), buttons);
        // The rows give neither a name, an amount nor a date: the card shows a dash, a zero amount
        // and an empty day.
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "clientNom"), "—");
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "montant"), u"0\u00A0FCFA"_s);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "date"), "");
    }

    void amountsAndDays() {
        f.backend().setCollection(kDeposits, {QJsonObject{{"id", "d1"},
                                                          {"status", "HELD"},
                                                          {"clientNom", "<b>Awa</b> Koné"},
                                                          {"amount", 150000},
                                                          {"createdAt", "2027-03-14T23:30:00.000Z"}}});
        auto* s = openScreen();
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "clientNom"), "<b>Awa</b> Koné");
        // The narrow and the ordinary no-break space, along with plain spaces, are taken out, so
        // that only digits and currency are compared.
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "montant")
                     .remove(QChar(0x202F))
                     .remove(QChar(0xA0))
                     .remove(' '),
                 "150000FCFA");
        // 23:30 UTC on the 14th is 00:30 on the 15th in Lagos, one hour ahead: the card shows the
        // local day.
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "date"), "15/03/2027");
        f.grab("acomptes");
    }

    // A decimal column may come as a text: the card shows the amount it
    // holds, as the owner's deposits page reads it, never 0.
    void amountSentAsText_data() {
        // The three rows write the same amount as a number, as a text with decimals and as a text
        // with spaces around it, and all have to paint 150000.
        QTest::addColumn<QJsonValue>("amount");
        QTest::newRow("number") << QJsonValue(150000);
        QTest::newRow("decimal text") << QJsonValue("150000.00");
        QTest::newRow("whole text") << QJsonValue(" 150000 ");
    }
    void amountSentAsText() {
        QFETCH(QJsonValue, amount);
        f.backend().setCollection(kDeposits,
                                  {QJsonObject{{"id", "d1"}, {"status", "HELD"}, {"amount", amount}}});
        auto* s = openScreen();
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "montant")
                     .remove(QChar(0x202F))
                     .remove(QChar(0xA0))
                     .remove(' '),
                 "150000FCFA");
    }

    void emptyAndFailed() {
        auto* s = openScreen();
        QCOMPARE(s->states()->state(), AsyncStateView::State::Empty);
        auto* empty = s->findChild<EmptyView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), "Aucun acompte");
        f.nav()->pop();
        // Opening the page again before this point could show the list already loaded, and the
        // failure set below would meet no read.
        QTRY_VERIFY(!providers().exists(depositsProvider)); // the list is dropped once the page is gone
        f.backend().failNext(503, kDeposits);
        auto* failed = openScreen();
        QCOMPARE(failed->states()->errorText(), "Erreur : ApiException(503): Erreur simulée");
    }

    void releaseAndRefund_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("after");
        QTest::newRow("release") << "liberer"
                                 << "release"
                                 << "Acompte libéré ✓"
                                 << "Libéré";
        QTest::newRow("refund") << "rembourser"
                                << "refund"
                                << "Acompte remboursé ✓"
                                << "Remboursé";
    }
    void releaseAndRefund() {
        QFETCH(QString, part);
        QFETCH(QString, action);
        f.backend().setCollection(kDeposits,
                                  {QJsonObject{{"id", "d1"}, {"status", "HELD"}, {"amount", 5000}}});
        auto* s = openScreen();
        OnlineFixture::clickPart(s->list(), 0, qPrintable(part));
        QFETCH(QString, snack);
        QTRY_COMPARE(testenv::shownSnack(), snack);
        QCOMPARE(f.backend().count(kDeposits + "/d1/" + action, "PATCH"), 1);
        // The action is told by the path alone; the request carries no body.
        QCOMPARE(f.backend().requestsTo(kDeposits + "/d1/", "PATCH").first().body, QByteArray());
        QFETCH(QString, after);
        // The message and the new state are waited for separately, so the test does not rely on
        // both showing at once.
        QTRY_COMPARE(OnlineFixture::painted(s->list(), 0, "statut"), after);
        QVERIFY(!OnlineFixture::hasPart(s->list(), 0, "liberer"));
    }

    void aDoubleClickMovesTheMoneyOnce() {
        f.backend().setCollection(kDeposits,
                                  {QJsonObject{{"id", "d1"}, {"status", "HELD"}, {"amount", 5000}}});
        auto* s = openScreen();
        // Keeps the first request open long enough for the next two clicks to fall while it runs.
        f.backend().delayNext(300, kDeposits + "/d1/");
        OnlineFixture::clickPart(s->list(), 0, "liberer");
        QVERIFY(s->isRunning("d1"));
        OnlineFixture::clickPart(s->list(), 0, "liberer");
        // The other button is refused too: what is running is tracked by deposit, not by action.
        OnlineFixture::clickPart(s->list(), 0, "rembourser");
        QTRY_COMPARE(testenv::shownSnack(), "Acompte libéré ✓");
        // The clicks while it ran were refused as they came: one change only.
        QTRY_VERIFY(!s->isRunning("d1"));
        // The path stops before the action's name, so a release and a refund would both be counted
        // here.
        QCOMPARE(f.backend().count(kDeposits + "/d1/", "PATCH"), 1);
    }

    void aRefusalKeepsTheButtons() {
        f.backend().setCollection(kDeposits, {QJsonObject{{"id", "d1"}, {"status", "HELD"}}});
        auto* s = openScreen();
        // Taken after the page has loaded, so that any later difference would be a new read caused
        // by the refusal.
        const int reads = f.issuedCount(kDeposits, "GET");
        // The longer path aims the failure at the deposit's action and not at the reading of the
        // list.
        f.backend().failNext(409, kDeposits + "/d1/");
        OnlineFixture::clickPart(s->list(), 0, "rembourser");
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(409): Erreur simulée");
        QCOMPARE(f.issuedCount(kDeposits, "GET"), reads);
        QVERIFY(!s->isRunning("d1"));
        QVERIFY(OnlineFixture::hasPart(s->list(), 0, "liberer"));
    }
    // Each case at each size the page is looked at: nothing reaches past the
    // window's sides, a card's amount and state show whole beside any name,
    // and deposits out of reach say so with "Réessayer".
    void looks_data() { testenv::lookCases("500 acomptes"); }
    void looks() {
        QFETCH(QString, data);
        const bool pasted = data == "nom colle"_L1;
        // States are dealt out in turn by i % 5: row 0 is "HELD", row 4 "FAILED" and, in the long
        // list, row 5 "HELD" again. Row 0 is the one checked below.
        const QStringList states{u"HELD"_s, u"PENDING"_s, u"RELEASED"_s, u"REFUNDED"_s, u"FAILED"_s};
        QJsonArray deposits;
        const int count = data == "500 acomptes"_L1 ? 500 : 5;
        for (int i = 0; i < count; ++i)
            deposits.append(QJsonObject{{"id", u"d"_s + QString::number(i)},
                                        {"status", states[i % states.size()]},
                                        {"clientNom", pasted ? testenv::pastedName() : u"Aya Kouassi"_s},
                                        {"amount", 1500000 + 1000 * i},
                                        {"createdAt", "2027-03-14T10:30:00.000Z"}});
        f.backend().setCollection(kDeposits, deposits);
        // Has to exist before the page opens, so that its first read is the one refused; it is
        // ended once that read has settled.
        testenv::RefusedBackend refused(data == "hors ligne"_L1);
        auto* s = openScreen();
        refused.end();
        // Spaces in the case's name become dashes: "500 acomptes" gives "acomptes-500-acomptes".
        testenv::atLookSizes(s->window(), u"acomptes-"_s + QString(data).replace(u' ', u'-'), [&] {
            if (data == "hors ligne"_L1) {
                QCOMPARE(s->states()->state(), AsyncStateView::State::Error);
                QVERIFY(s->states()->errorView()->retryButton()->isVisible());
                // Leaves only the lambda for this size; an error state has no rows to look at.
                return;
            }
            QTRY_VERIFY(!s->list()->paintedRow(0).isEmpty());
            // Compared with its exact separators here: narrow no-break spaces between the
            // thousands, a no-break space before the currency.
            QCOMPARE(OnlineFixture::painted(s->list(), 0, "montant"), u"1\u202F500\u202F000\u00A0FCFA"_s);
            QCOMPARE(OnlineFixture::painted(s->list(), 0, "statut"), u"Détenu"_s);
            // The name may be cut with an ellipsis only when it is the overlong pasted one; an
            // ordinary name has to show whole.
            QCOMPARE(OnlineFixture::painted(s->list(), 0, "clientNom").contains(QChar(0x2026)), pasted);
        });
    }
};

QTEST_MAIN(TstDepositsScreen)
#include "tst_deposits_screen.moc"
