/*
 * Types money into the ledger sheet, the event expense sheet and the provider sheet, and a phone
 * number into the payout account screen. Each test fills what else is needed, enters the row's
 * text, submits, and reads the figure back from where it ends up: a POST, device storage, the save
 * callback or a PUT. An undefined expected value means refusal, with nothing sent or stored. The
 * payout screen loads first and also keeps its save button disabled while the number is refused,
 * so its checks differ from the sheets'.
 */
#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/evenement/screens/rentabilite_tab.h"
#include "features/finance/screens/add_transaction_sheet.h"
#include "features/payout/screens/compte_reception_screen.h"
#include "support/fake_payout.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using sweep::refused;

// The money typed into the ledger, an event's expenses and its providers'
// quotes, and the payout account's number, tried with the sweep's rows: read exactly or refused under the
// field, nothing sent or stored while refused.
class TstSweepFinance : public QObject {
    Q_OBJECT

    EventFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(u"/event/finance/transactions"_s, {});
    }
    void cleanup() { f.stop(); }

    void transaction_data() {
        sweep::columns();
        // An amount in the ledger must be above zero: the empty rows and the 0 are both refused,
        // unlike the quote further down, where both are read as 0.
        sweep::rows(u"montant"_s, {refused, refused, refused, refused, refused, refused, refused,
                                   QJsonValue(1000), QJsonValue(12)});
    }
    void transaction() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/event/finance/transactions"_s;
        auto* sheet = f.open(new _AddTransactionSheet({}));
        sheet->findChild<QLineEdit*>(u"libelle"_s)->setText(u"Loyer"_s);
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            // Run before counting, so that a POST put off until after the click would be seen.
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(path, "POST").last().jsonObject().value(field), expected);
    }

    void eventExpense_data() {
        sweep::columns();
        // Same outcomes as the ledger: an expense of 0 is no expense, and the empty rows are
        // refused with it.
        sweep::rows(u"montant"_s, {refused, refused, refused, refused, refused, refused, refused,
                                   QJsonValue(1000), QJsonValue(12)});
    }
    void eventExpense() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        auto* sheet = f.open(new _AddDepenseSheet(u"r1"_s));
        sheet->findChild<QLineEdit*>(u"libelle"_s)->setText(u"Traiteur"_s);
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"enregistrer"_s), Qt::LeftButton);
        // A copy taken right after the click. It serves the refused rows; the accepted ones read
        // the storage again below, so a save that lands a moment later is still found.
        const QJsonArray stored = EventFixture::stored(u"depenses_r1"_s);
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QCOMPARE(stored.size(), 0);
            return;
        }
        QTRY_COMPARE(EventFixture::stored(u"depenses_r1"_s).size(), 1);
        QCOMPARE(EventFixture::stored(u"depenses_r1"_s)[0].toObject().value(field), expected);
    }

    void providerQuote_data() {
        sweep::columns();
        // Empty is a quote of 0, as its placeholder says.
        sweep::rows(u"montant"_s, {QJsonValue(0), QJsonValue(0), refused, refused, refused, QJsonValue(0),
                                   refused, QJsonValue(1000), QJsonValue(12)});
    }
    void providerQuote() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        std::optional<Prestataire> added;
        // The provider as a whole is copied out of the callback, so that added is empty when the
        // sheet refused and holds the quote when it saved.
        auto* sheet =
            f.open(new _AddPrestataireSheet(u"r1"_s, [&added](const Prestataire& p) { added = p; }));
        sheet->findChild<QLineEdit*>(u"nom"_s)->setText(u"Déco Plus"_s);
        // The phone is left empty here, which this sheet accepts, so the quote decides alone.
        sweep::enter(sheet->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"ajouterPrestataire"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            QVERIFY(!sweep::messageUnder(sheet, field).isEmpty());
            QVERIFY(!added);
            return;
        }
        QVERIFY(added);
        // The field is "montant" but the figure is kept as montantDevis, so it is compared
        // directly and not looked up by the field's name.
        QCOMPARE(QJsonValue(added->montantDevis), expected);
    }

    void payoutNumber_data() {
        sweep::columns();
        // No Need is given, in contrast to the staff and provider phones: here the number is
        // required and a blank one keeps the account from being saved.
        sweep::phoneRows(u"numero"_s);
    }
    void payoutNumber() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/organization/payout"_s;
        // Set up before the screen opens, because the screen loads the account as soon as it is
        // shown.
        const FakePayout payout(f.backend());
        auto* screen = f.open(new CompteReceptionScreen);
        // Typing starts only once loading is over, so that the loaded account cannot replace what
        // the test enters.
        QTRY_VERIFY(!screen->isLoading());
        // A payment method is chosen first, which leaves the number as the one thing that can hold
        // back the save.
        QTest::mouseClick(screen->findChild<QAbstractButton*>(u"methode_WAVE"_s), Qt::LeftButton);
        sweep::enter(screen->findChild<QLineEdit*>(field), text);
        auto* save = screen->findChild<QAbstractButton*>(u"enregistrer"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            // The refusal shows on the button as well: it is disabled, so the click above does
            // nothing.
            QVERIFY(!save->isEnabled());
            // The two sides must agree: a blank text gives no message, any other refused text
            // gives one. For "07 07-a9" the trimmed text is not empty, so a message must be there.
            QCOMPARE(sweep::messageUnder(screen, field).isEmpty(), text.trimmed().isEmpty());
            QCOMPARE(f.issuedCount(path, "PUT"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "PUT"), 1);
        // The whole expected string is compared here, not the text as typed, so this is where the
        // form in which a number is sent is pinned down.
        QCOMPARE(f.backend().requestsTo(path, "PUT").last().jsonObject().value(u"payoutNumber"_s), expected);
    }

    // A look by eye: a hostile holder's name and a refused number, narrow.
    void payoutGrabs() {
        const FakePayout payout(f.backend());
        auto* screen = f.open(new CompteReceptionScreen);
        QTRY_VERIFY(!screen->isLoading());
        QTest::mouseClick(screen->findChild<QAbstractButton*>(u"methode_MOOV_MONEY"_s), Qt::LeftButton);
        screen->findChild<QLineEdit*>(u"nom"_s)->setText(testenv::hostileName());
        sweep::enter(screen->findChild<QLineEdit*>(u"numero"_s), u"07 07-a9"_s);
        // The save button is not clicked: the message has to come from the entry alone.
        QVERIFY(!sweep::messageUnder(screen, u"numero"_s).isEmpty());
        testenv::grabNarrow(screen, u"compte_reception_hostile"_s);
    }
};

QTEST_MAIN(TstSweepFinance)
#include "tst_sweep_finance.moc"
