/*
 * Works the booking-link form through its widgets and checks what it shows and which requests
 * reach the fake backend. A typical test opens the form, waits for the spaces, picks one with
 * choose(), sets other fields and presses genererLien. choose() has to finish before the deposit
 * switches are used, because the answer with the space's rule can still change them. The clock and
 * the time zone are fixed, so the picker's limits and the expiry sent have exact expected values.
 */
#include "core/clock.h"
#include "features/reservations/online/screens/booking_link_form_screen.h"
#include "features/reservations/screens/date_time_picker.h"
#include "online_fixture.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/widgets/toggle_switch.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Dates are sent as the UTC form of local days: one hour ahead of UTC here.
static const bool g_lagos = testenv::useTimeZone("Africa/Lagos");

// The booking-link form through its widgets against the fake backend.
class TstBookingLinkFormScreen : public QObject {
    Q_OBJECT
    OnlineFixture f;

    // Returns the form once the two spaces from the fixture have arrived, so a test can choose
    // index 0 (e1) or 1 (e2) straight away.
    BookingLinkFormScreen* openForm() {
        auto* form = f.openShown(new BookingLinkFormScreen);
        // QTRY_COMPARE returns without a value when it fails, which does not compile in a function
        // that returns a pointer. The lambda takes that return, so after a failure the form is
        // still handed back and the test runs on, marked as failed.
        [&] { QTRY_COMPARE(form->findChild<DropDown*>("espace")->count(), 2); }();
        return form;
    }
    template <class W> static W* child(BookingLinkFormScreen* form, const char* name) {
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    // Chooses a space and waits for its deposit rule to be read and shown. The
    // request's arrival says nothing of its answer's: the rule is read once more
    // to its end, after the answer to the choice has gone out.
    void choose(BookingLinkFormScreen* form, int index) {
        // Both counts are taken before the choice, as the waits below are relative to them. From 0
        // reads and 0 answers, the choice brings one read, and the extra read made here brings the
        // answers to 2.
        const int reads = f.backend().count("/espace-config", "GET");
        const int answers = form->configAnswers();
        auto* espace = child<DropDown>(form, "espace");
        espace->setCurrentIndex(index);
        [&] { QTRY_COMPARE(f.backend().count("/espace-config", "GET"), reads + 1); }();
        testenv::wait(form->_loadEspaceCfg(espace->itemData(index).toString()));
        // The choice's own read is answered too.
        [&] { QTRY_COMPARE(form->configAnswers(), answers + 2); }();
    }
    // Goes through the picker, so day has to lie within the calendar's range: 10 January 2027 to 1
    // January 2029 under the test clock.
    void pickExpiry(BookingLinkFormScreen* form, const QDate& day) {
        QTest::mouseClick(child<QPushButton>(form, "expiration"), Qt::LeftButton);
        auto* picker = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(day);
        QTest::mouseClick(picker->findChild<QPushButton*>("ok"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_COMPARE(form->expiry(), std::optional<QDate>(day));
    }
    QJsonObject sentBody() {
        // With no POST yet the body is an empty object, so a comparison fails instead of last()
        // being called on an empty list.
        const QList<FakeRequest> posts = f.backend().requestsTo(FakeBookingLinks::kLinks, "POST");
        return posts.isEmpty() ? QJsonObject() : posts.last().jsonObject();
    }

private slots:
    // Qt Test runs this before each data row too. The clock is in place before a form is opened,
    // since the picker's limits depend on today's date.
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2027, 1, 10), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void startsEmptyAndReusable() {
        auto* form = openForm();
        QCOMPARE(form->mode(), "REUSABLE");
        QCOMPARE(child<QPushButton>(form, "reutilisable")->property("segment").toString(), "on");
        QCOMPARE(child<QPushButton>(form, "usageUnique")->property("segment").toString(), "off");
        QCOMPARE(child<QPushButton>(form, "expiration")->text(), "Expiration (optionnel)");
        QVERIFY(!child<QToolButton>(form, "effacerExpiration")->isVisible());
        QVERIFY(!child<ToggleSwitch>(form, "acompteObligatoire")->isVisible()); // no space yet
        QVERIFY(!child<QLineEdit>(form, "montantAcompte")->isVisible());
        f.grab("lien_formulaire");
    }

    // One form is taken through the refusals in order: no space, no amount, an amount of 0, then
    // 0,5. Filling in one thing moves the form on to its next check.
    void checksComeBeforeAnyRequest() {
        auto* form = openForm();
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(form->errorText(), "Choisissez un espace.");
        choose(form, 0);
        QTest::mouseClick(child<ToggleSwitch>(form, "demanderAcompte"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(form, "montantAcompte")->isVisible());
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(form->errorText(), "Indiquez le montant de l'acompte.");
        QTest::keyClicks(child<QLineEdit>(form, "montantAcompte"), "0");
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(form->errorText(), "Indiquez le montant de l'acompte.");
        // Cents are refused under the field, not read as a deposit of 5.
        QTest::keyClicks(child<QLineEdit>(form, "montantAcompte"), ",5");
        QCOMPARE(child<QLabel>(form, "montantAcompteErreur")->text(),
                 "Pas de décimales : les montants sont en FCFA entiers");
        QVERIFY(child<QLabel>(form, "montantAcompteErreur")->isVisible());
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(form->errorText(), "Indiquez le montant de l'acompte.");
        // Counted at the end, so it covers the four presses of genererLien together.
        QCOMPARE(f.issuedCount(FakeBookingLinks::kLinks, "POST"), 0);
        f.grab("lien_formulaire_erreur");
    }

    void sendsWhatWasChosen_data() {
        QTest::addColumn<bool>("singleUse");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<QString>("amount");
        // The whole body is compared, so a key sent without need fails a row just as a missing one
        // does.
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject base{{"espaceId", "e1"}, {"mode", "REUSABLE"}};
        // Lays extra over a copy of base: a key already there is replaced, as when mode becomes
        // SINGLE_USE, and a new key such as expiresAt is added.
        const auto with = [&](QJsonObject extra) {
            QJsonObject b = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                b[it.key()] = it.value();
            return b;
        };
        QTest::newRow("space alone") << false << ""
                                     << "" << QDate() << false << "" << base;
        QTest::newRow("single use, prefill trimmed") << true << "  Awa Kone "
                                                     << " 0700000000 " << QDate() << false << ""
                                                     << with({{"mode", "SINGLE_USE"},
                                                              {"prefillClientNom", "Awa Kone"},
                                                              {"prefillClientTel", "0700000000"}});
        // After trimming nothing is left, and the two keys are then left out, not sent as empty
        // strings.
        QTest::newRow("blank prefill not sent") << false << "   "
                                                << "  " << QDate() << false << "" << base;
        // Midnight on 5 March 2027, one hour ahead of UTC, is 23:00 on 4 March in UTC, so the date
        // sent is a day earlier than the one picked.
        QTest::newRow("expiry as the UTC form of local midnight")
            << false << ""
            << "" << QDate(2027, 3, 5) << false << "" << with({{"expiresAt", "2027-03-04T23:00:00.000Z"}});
        QTest::newRow("deposit with its amount")
            << false << ""
            << "" << QDate() << true << "25000" << with({{"requireDeposit", true}, {"depositAmount", 25000}});
        QTest::newRow("deposit grouped as written")
            << false << ""
            << "" << QDate() << true << "25 000"
            << with({{"requireDeposit", true}, {"depositAmount", 25000}});
        QTest::newRow("amount typed, deposit off") << false << ""
                                                   << "" << QDate() << false << "25000" << base;
    }
    void sendsWhatWasChosen() {
        QFETCH(bool, singleUse);
        QFETCH(QDate, expiry);
        QFETCH(bool, deposit);
        QFETCH(QString, amount);
        auto* form = openForm();
        choose(form, 0);
        if (singleUse)
            QTest::mouseClick(child<QPushButton>(form, "usageUnique"), Qt::LeftButton);
        QFETCH(QString, nom);
        QTest::keyClicks(child<QLineEdit>(form, "clientNom"), nom);
        QFETCH(QString, tel);
        QTest::keyClicks(child<QLineEdit>(form, "clientTel"), tel);
        if (expiry.isValid()) {
            pickExpiry(form, expiry);
            QCOMPARE(child<QPushButton>(form, "expiration")->text(),
                     "Expire le " + expiry.toString("d/M/yyyy"));
        }
        // The amount field shows while the deposit is asked, so the switch goes on for the typing
        // even in the row without a deposit. There it goes off again, which checks that a typed
        // amount left behind is not sent.
        if (!amount.isEmpty()) {
            QTest::mouseClick(child<ToggleSwitch>(form, "demanderAcompte"), Qt::LeftButton);
            QTest::keyClicks(child<QLineEdit>(form, "montantAcompte"), amount);
            if (!deposit)
                QTest::mouseClick(child<ToggleSwitch>(form, "demanderAcompte"), Qt::LeftButton);
        }
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(FakeBookingLinks::kLinks, "POST"), 1);
        QFETCH(QJsonObject, body);
        QCOMPARE(sentBody(), body);
        // A created link closes the form. The pointer is compared and not followed here, as the
        // page may be gone by then.
        QTRY_VERIFY(f.nav()->currentPage() != form);
    }

    // With the clock at 10 January 2027, the picker starts at today, preselects 9 February, 30
    // days on, and ends at 1 January 2029. Cancelling must not take over the preselected day.
    void thePickerOffersTodayToTheYearAfterNext() {
        auto* form = openForm();
        QTest::mouseClick(child<QPushButton>(form, "expiration"), Qt::LeftButton);
        auto* picker = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2027, 1, 10));
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2027, 2, 9));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2029, 1, 1));
        QTest::mouseClick(picker->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QVERIFY(!form->expiry());
        pickExpiry(form, QDate(2027, 6, 1));
        QTest::mouseClick(child<QToolButton>(form, "effacerExpiration"), Qt::LeftButton);
        QVERIFY(!form->expiry());
        QCOMPARE(child<QPushButton>(form, "expiration")->text(), "Expiration (optionnel)");
    }

    // The space's standing rule and the deposit asked on the link.
    void depositRuleFollowsTheChosenSpace_data() {
        QTest::addColumn<bool>("firstRequired");
        QTest::addColumn<bool>("secondRequired");
        QTest::addColumn<bool>("obligationAfter");
        QTest::addColumn<bool>("depositAfter");
        QTest::addColumn<bool>("depositLocked");
        QTest::newRow("obligatory space") << true << false << true << true << true;
        // e1 switches the deposit on and locks it; e2 lifts the obligation and the lock but does
        // not switch the deposit off.
        QTest::newRow("then a free space: deposit stays, unlocked") << true << true << false << true << false;
        QTest::newRow("free space") << false << false << false << false << false;
    }
    void depositRuleFollowsTheChosenSpace() {
        QFETCH(bool, firstRequired);
        QFETCH(bool, secondRequired);
        // Set before the choice, because the form reads the rule when a space is chosen. e2 keeps
        // the fake's own rule, which the rows expect to be free.
        f.links->setDepositRequired("e1", firstRequired);
        auto* form = openForm();
        choose(form, 0);
        if (secondRequired) // "then": a second choice, of the free space e2
            choose(form, 1);
        auto* obligation = child<ToggleSwitch>(form, "acompteObligatoire");
        auto* deposit = child<ToggleSwitch>(form, "demanderAcompte");
        QFETCH(bool, obligationAfter);
        QCOMPARE(obligation->isChecked(), obligationAfter);
        QFETCH(bool, depositAfter);
        QCOMPARE(deposit->isChecked(), depositAfter);
        QFETCH(bool, depositLocked);
        QCOMPARE(!deposit->isEnabled(), depositLocked);
        QCOMPARE(child<QLabel>(form, "acompteSousTitre")->text(),
                 obligation->isChecked() ? "Obligatoire pour cet espace (verrouillé)."
                                         : "Le client paie pour bloquer la date (Wave, Orange, MTN). La "
                                           "réservation se confirme automatiquement.");
        QCOMPARE(child<QLineEdit>(form, "montantAcompte")->isVisible(), deposit->isChecked());
        if (obligation->isChecked())
            f.grab("lien_formulaire_obligatoire");
    }

    // e2 starts free, so the first press sends true and the second lifts the obligation. The first
    // PATCH is waited for before the second press, which keeps the two writes apart and the counts
    // exact.
    void settingTheObligationWritesItAndLocksTheDeposit() {
        auto* form = openForm();
        choose(form, 1);
        QTest::mouseClick(child<ToggleSwitch>(form, "acompteObligatoire"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/espace-config", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/espace-config", "PATCH").first().jsonObject(),
                 (QJsonObject{{"espaceId", "e2"}, {"acompteObligatoire", true}}));
        QVERIFY(form->depositAsked());
        QVERIFY(!child<ToggleSwitch>(form, "demanderAcompte")->isEnabled());
        // Turned off again: the deposit keeps its position and can be changed.
        QTest::mouseClick(child<ToggleSwitch>(form, "acompteObligatoire"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/espace-config", "PATCH"), 2);
        QVERIFY(form->depositAsked());
        QVERIFY(child<ToggleSwitch>(form, "demanderAcompte")->isEnabled());
    }

    void aFailedObligationChangePutsTheSwitchBack() {
        auto* form = openForm();
        choose(form, 1);
        // Armed after choose(), whose reads use the same path and would take the failure meant for
        // the write.
        f.backend().failNext(503, "/espace-config");
        QTest::mouseClick(child<ToggleSwitch>(form, "acompteObligatoire"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(503): Erreur simulée");
        QVERIFY(!child<ToggleSwitch>(form, "acompteObligatoire")->isChecked());
        QVERIFY(!form->depositRequired());
        QVERIFY(child<ToggleSwitch>(form, "demanderAcompte")->isEnabled());
    }

    void aRuleReadForASpaceLeftSinceIsDropped() {
        f.links->setDepositRequired("e1", true);
        auto* form = openForm();
        // This count includes answers that are dropped; without that the test could not tell when
        // the late one has been dealt with.
        const int answers = form->configAnswers();
        // Holds e1's answer back, so e2's can come first and e1's obligation arrives when e2 is
        // already chosen. If it were applied, the two checks at the end would fail.
        f.backend().delayNext(300, "espaceId=e1");
        // Set directly, since choose() would wait for e1's answer before going on to e2.
        child<DropDown>(form, "espace")->setCurrentIndex(0);
        child<DropDown>(form, "espace")->setCurrentIndex(1);
        QTRY_COMPARE(f.backend().count("/espace-config", "GET"), 2);
        // The slow answer for the space left behind has come and is dropped.
        QTRY_COMPARE(form->configAnswers(), answers + 2);
        QVERIFY(!form->depositRequired());
        QVERIFY(!form->depositAsked());
    }

    void anObligatorySpaceWithTheModuleOffCreatesWithoutDeposit() {
        f.org().features.insert("encaissementAvance", false);
        f.links->setDepositRequired("e1", true);
        auto* form = openForm();
        choose(form, 0);
        // The rule of e1 still asks for a deposit, but with the module off the section is hidden
        // and neither deposit key is sent.
        QVERIFY(!child<QWidget>(form, "acompte")->isVisible());
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(FakeBookingLinks::kLinks, "POST"), 1);
        QCOMPARE(sentBody(), (QJsonObject{{"espaceId", "e1"}, {"mode", "REUSABLE"}}));
    }

    void aRefusalShowsTheBackendMessageAlone() {
        auto* form = openForm();
        choose(form, 0);
        f.backend().answerNext(FakeResponse::error(422, "Espace non publié"), FakeBookingLinks::kLinks);
        QTest::mouseClick(child<QPushButton>(form, "genererLien"), Qt::LeftButton);
        // The message stands alone, without the ApiException prefix that the snack shows for a
        // failed rule change.
        QTRY_COMPARE(form->errorText(), "Espace non publié");
        QCOMPARE(f.nav()->currentPage(), form);
        QVERIFY(child<QPushButton>(form, "genererLien")->isEnabled());
    }

    void aHostileSpaceNameStaysText() {
        f.backend().setCollection(
            "/event/espaces", QJsonArray{QJsonObject{{"id", "x"}, {"nom", "<img src=/etc/x.png><b>X</b>"}}});
        // Opened without openForm(), which waits for two spaces; the list here has one.
        auto* form = f.openShown(new BookingLinkFormScreen);
        QTRY_COMPARE(form->findChild<DropDown*>("espace")->count(), 1);
        // The name must come through character for character, its tags included.
        QCOMPARE(form->findChild<DropDown*>("espace")->itemText(0), "<img src=/etc/x.png><b>X</b>");
    }
};

QTEST_MAIN(TstBookingLinkFormScreen)
#include "tst_booking_link_form_screen.moc"
