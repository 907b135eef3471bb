#include "../finance/finance_fixture.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "support/fake_booking_links.h"
#include "support/fake_menu_settings.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/widgets/floating_button.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

const bool kZone = testenv::useTimeZone("Africa/Lagos"); // UTC+1 all year

namespace {

const QString kUncertain = QString::fromUtf8(write_faults::kUncertain);
const QString kQueued = u"Transaction enregistrée hors-ligne — synchronisation au retour du réseau."_s;

// The next `method` to `path` carried out, its answer kept back, then cut.
void holdThenLose(FakeBackend& backend, const QString& path, const QByteArray& method) {
    backend.inject({.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = path, .method = method});
}

} // namespace

// A form closed by the user while its write is on its way, the answer then
// lost: the write may have landed, and the user, who closed it, is told so.
class TstTry75atClosedInFlight : public QObject {
    Q_OBJECT

    // The ledger's fixture, with the menu's settings beside it.
    FinanceFixture f;
    std::unique_ptr<FakeMenuSettings> menu;
    std::unique_ptr<FakeBookingLinks> links;

private slots:
    void init() {
        f.start();
        menu = std::make_unique<FakeMenuSettings>(f.backend());
    }
    void cleanup() {
        f.stop();
        menu.reset();
        links.reset();
        app_clock::setClock(nullptr);
    }

    // A promo code created, the sheet closed while the creation is on its
    // way, the answer lost: nothing is said and the list is not read again.
    // The code is on the backend.
    void aPromoSheetClosedInFlightSaysTheCodeMayExist() {
        const QString promos = FakeMenuSettings::kPromos;
        auto* s = f.open(new MenuPromosScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([s] { return s->states()->state() == AsyncStateView::State::Empty; }));
        QTest::mouseClick(s->fab(), Qt::LeftButton);
        auto* form = testenv::overlayOf<_PromoForm>(f.nav());
        QVERIFY(form);
        QTest::keyClicks(form->codeField(), u"FETE"_s);
        QTest::keyClicks(form->valeurField(), u"10"_s);
        testenv::SnackLog log;
        holdThenLose(f.backend(), promos, "POST");
        QTest::mouseClick(form->creerButton(), Qt::LeftButton);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        // The user gives up waiting and closes the sheet.
        QPointer<_PromoForm> sheet(form);
        f.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !sheet || !f.nav()->contains(sheet); }));
        f.backend().releaseHeld();
        QCOMPARE(f.backend().collection(promos).size(), 1);
        QVERIFY2(QTest::qWaitFor([&] { return log.shown().contains(kUncertain); }, 3000),
                 qPrintable(u"said: \"%1\"; the list shows %2 code(s)"_s.arg(log.shown().join(u" | "_s))
                                .arg(s->list()->count())));
    }

    // The same with an expense: its first sending and the replay at once both
    // lost, the sheet closed while the first was on its way. The expense is
    // queued or on the backend; the user is told neither.
    void anExpenseSheetClosedInFlightSaysWhereItStands() {
        FinanceFixture& ff = f;
        _AddTransactionSheet* sheet = ff.openSheet();
        QVERIFY(sheet);
        FinanceFixture::typeExpense(sheet);
        testenv::SnackLog log;
        const QString path = u"/event/finance/transactions"_s;
        holdThenLose(ff.backend(), path, "POST");
        ff.backend().loseAnswerNext(path);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"enregistrer"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return ff.backend().heldCount() == 1; }));
        QPointer<_AddTransactionSheet> shown(sheet);
        ff.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !shown || !ff.nav()->contains(shown); }));
        ff.backend().releaseHeld();
        QVERIFY(testenv::waitFor([&] { return ff.backend().count(path, "POST") == 2; }));
        const auto told = [&] { return log.shown().contains(kUncertain) || log.shown().contains(kQueued); };
        QVERIFY2(QTest::qWaitFor(told, 3000), qPrintable(u"said: \"%1\""_s.arg(log.shown().join(u" | "_s))));
    }

    // A held deposit released, the page left while the release is on its
    // way, its answer then lost: money that may have moved, and nothing said.
    void aDepositPageLeftInFlightSaysTheReleaseMayHaveGone() {
        links = std::make_unique<FakeBookingLinks>(f.backend());
        const QString deposits = QString::fromLatin1(FakeBookingLinks::kDeposits);
        f.backend().setCollection(deposits, QJsonArray{QJsonObject{{"id", "d1"}, {"status", "HELD"}}});
        auto* page = f.open(new DepositsScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([page] { return page->list()->count() == 1; }));
        testenv::SnackLog log;
        holdThenLose(f.backend(), u"/d1/release"_s, "PATCH");
        const QRect box = page->list()->paintedRow(0).value(u"liberer"_s).rect;
        QVERIFY(box.isValid());
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        QPointer<DepositsScreen> shown(page);
        f.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !shown || !f.nav()->contains(shown); }));
        f.backend().releaseHeld();
        QCOMPARE(f.backend().item(deposits, u"d1"_s).value("status").toString(), u"RELEASED"_s);
        QVERIFY2(QTest::qWaitFor([&] { return log.shown().contains(kUncertain); }, 3000),
                 qPrintable(u"said: \"%1\""_s.arg(log.shown().join(u" | "_s))));
    }
};

QTEST_MAIN(TstTry75atClosedInFlight)
#include "tst_try75at_closed_in_flight.moc"
