#include "core/errors.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/round_trip.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/kit/form_widgets.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {

const QString kP1 = u"/event/pos/produits/p1"_s;

} // namespace

// A restock whose answer was lost, read back as carried out, then another
// device sells the product down to where it was, and the bar restocks it by
// the same quantity again (a crate of 24, from empty to 24, twice). The
// second restock is an action of its own: the backend must carry it out.
class TstRestockSameTotalAgain : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    QJsonValue stockOnBackend() const { return f.backend().item(kProduits, u"p1"_s).value(u"stock"_s); }

private slots:
    void init() {
        f.start();
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 0)});
    }
    void cleanup() { f.stop(); }

    // Found: the second restock's write carries the first one's key (the same
    // stock written to the same product, the first one's outcome never settled
    // by the filtered reads of the till's catalogue), the backend answers it
    // with the first one's answer and changes nothing: the stock stays 0, and
    // the screen says nothing of it.
    void secondRestockOfTheSameTotalIsCarriedOut_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("500 après écriture") << u"500"_s;
        QTest::newRow("réponse perdue") << u"perdue"_s;
    }
    void secondRestockOfTheSameTotalIsCarriedOut() {
        QFETCH(QString, fault);
        auto* screen = open(f);
        SheetScaffold* first = openReappro(f, screen);
        QVERIFY(first);
        if (fault == u"500"_s)
            f.backend().landThenFailNext(500, kP1);
        else
            f.backend().loseAnswerNext(kP1);
        ajouter(first, u"24"_s);
        QTRY_COMPARE(testenv::shownSnack(), u"Réappro enregistrée : stock 24"_s);
        QCOMPARE(stockOnBackend(), QJsonValue(24));

        // Another device sells the 24.
        changedElsewhere(f.backend(), u"p1"_s, u"stock"_s, 0);
        QTRY_COMPARE(screen->list()->count(), 1);

        SheetScaffold* second = openReappro(f, screen);
        QVERIFY(second);
        ajouter(second, u"24"_s);
        QVERIFY(testenv::waitFor([this] { return f.backend().count(kP1, "PATCH") >= 2; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        const QList<FakeRequest> patches = f.backend().requestsTo(kP1, "PATCH");
        const QByteArray firstKey = patches.first().header("Idempotency-Key");
        const QByteArray secondKey = patches.last().header("Idempotency-Key");
        QVERIFY2(stockOnBackend() == QJsonValue(24),
                 qPrintable(u"stock left at %1 on the backend; keys of the two restocks: %2, %3"_s
                                .arg(stockOnBackend().toInteger())
                                .arg(QString::fromLatin1(firstKey), QString::fromLatin1(secondKey))));
        QVERIFY2(secondKey != firstKey, "the second restock went under the first one's key");
    }

    // The same with an edit: a price set to 2000 whose answer was lost, the
    // catalogue read again shows 2000, another device sets it back to 1500,
    // the user sets 2000 again. The till's filtered list holds the product:
    // its read shows the first edit's outcome, so the second is carried out.
    void secondEditOfTheSamePriceIsCarriedOut_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("500 après écriture") << u"500"_s;
        QTest::newRow("réponse perdue") << u"perdue"_s;
    }
    void secondEditOfTheSamePriceIsCarriedOut() {
        QFETCH(QString, fault);
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        auto edit = [&] {
            trigger(menuOf(screen, 0), u"Modifier"_s);
            auto* form = testenv::overlayOf<_ProduitForm>(f.nav());
            if (!form)
                return form;
            form->_prixCtrl->clear();
            QTest::keyClicks(form->_prixCtrl, u"2000"_s);
            QTest::mouseClick(form->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
            return form;
        };
        if (fault == u"500"_s)
            f.backend().landThenFailNext(500, kP1);
        else
            f.backend().loseAnswerNext(kP1);
        _ProduitForm* first = edit();
        QVERIFY(first);
        QVERIFY(testenv::waitFor([this] { return f.backend().count(kP1, "PATCH") == 1; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(f.backend().item(kProduits, u"p1"_s).value(u"prix"_s), QJsonValue(2000));
        first->close();
        QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));

        // Another device sets the price back; the form reads the product first.
        changedElsewhere(f.backend(), u"p1"_s, u"prix"_s, 1500);
        QVERIFY(edit());
        QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
        const QList<FakeRequest> patches = f.backend().requestsTo(kP1, "PATCH");
        QCOMPARE(patches.size(), 2);
        QVERIFY2(patches.last().header("Idempotency-Key") != patches.first().header("Idempotency-Key"),
                 "the second edit went under the first one's key");
        QCOMPARE(f.backend().item(kProduits, u"p1"_s).value(u"prix"_s), QJsonValue(2000));
    }

    // A deletion the backend did not carry out, its outcome unknown to the
    // device (the connection dropped, or a 500); the catalogue read again
    // still lists the product, and the user deletes it again: a new action,
    // under a new key, carried out.
    void deletionMadeAgainAfterTheListStillHoldsItIsCarriedOut_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("500") << u"500"_s;
        QTest::newRow("connexion coupée") << u"coupee"_s;
    }
    void deletionMadeAgainAfterTheListStillHoldsItIsCarriedOut() {
        QFETCH(QString, fault);
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        if (fault == u"500"_s)
            f.backend().failNext(500, kP1);
        else
            f.backend().dropNext(kP1);
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QVERIFY(testenv::waitFor([this] { return f.backend().count(kP1, "DELETE") == 1; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(f.backend().collection(kProduits).size(), 1);

        // The catalogue read again still lists it.
        const int reads = f.backend().count(kProduits, "GET");
        providers().invalidate(produitsCaisseProvider(kBar.id));
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits, "GET") > reads; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        QTRY_COMPARE(screen->list()->count(), 1);

        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(f.backend().count(kP1, "DELETE"), 2);
        QTRY_COMPARE(f.backend().collection(kProduits).size(), 0);
        const QList<FakeRequest> deletions = f.backend().requestsTo(kP1, "DELETE");
        QVERIFY2(deletions.last().header("Idempotency-Key") != deletions.first().header("Idempotency-Key"),
                 "the second deletion went under the first one's key");
    }

    // A product created while its answer was lost shows in the catalogue; the
    // user deletes it, then creates the same product again (same name, price
    // and stock). The new creation is an action of its own. Found: it carries
    // the first creation's key (the catalogue's reads are filtered by till, and
    // none of them settles it), the backend answers with the first creation's
    // answer, the form closes as saved, and the till has no such product.
    void productMadeAgainAfterItsDeletionIsMade() {
        f.backend().setCollection(kProduits, {});
        auto* screen = open(f);
        auto create = [&] {
            QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
            auto* sheet = testenv::overlayOf<_ProduitForm>(f.nav());
            QTest::keyClicks(sheet->_nomCtrl, u"Jus de bissap"_s);
            QTest::keyClicks(sheet->_prixCtrl, u"1500"_s);
            QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
            return sheet;
        };
        f.backend().loseAnswerNext(kProduits);
        _ProduitForm* first = create();
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        QCOMPARE(f.backend().collection(kProduits).size(), 1);
        first->close();
        // The catalogue read again shows it: the user deletes it.
        providers().invalidate(produitsCaisseProvider(kBar.id));
        QTRY_COMPARE(screen->list()->count(), 1);
        trigger(menuOf(screen, 0), u"Supprimer"_s);
        QTRY_COMPARE(f.backend().collection(kProduits).size(), 0);
        QTRY_COMPARE(screen->list()->count(), 0);

        create();
        QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
        const QList<FakeRequest> posts = f.backend().requestsTo(kProduits, "POST");
        QCOMPARE(posts.size(), 2);
        QVERIFY2(f.backend().collection(kProduits).size() == 1,
                 qPrintable(u"the form closed as saved, the backend holds no product; keys: %1, %2"_s.arg(
                     QString::fromLatin1(posts.first().header("Idempotency-Key")),
                     QString::fromLatin1(posts.last().header("Idempotency-Key")))));
    }

    // A restock of 3 on a stock of 10 whose write did not land (cut off before
    // the backend carried it out, or a gateway failing before it), while another
    // device restocks the same product by the same 3 just after: the read back
    // finds 13, the value this restock wrote. Nothing tells which hand wrote it:
    // to the device each of these is an answer lost after the request left, and
    // a read back of the value written is taken as recorded. Known limit: the
    // screen says "Réappro enregistrée : stock 13" while the backend holds only
    // the other device's 3 (13, where 16 was due).
    void restockNotLandedIsNotSaidRecorded_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("connexion coupée avant l'écriture") << u"drop"_s;
        QTest::newRow("passerelle 502") << u"502"_s;
        QTest::newRow("passerelle 504") << u"504"_s;
        QTest::newRow("500 sans écriture") << u"500"_s;
    }
    void restockNotLandedIsNotSaidRecorded() {
        QFETCH(QString, fault);
        SheetScaffold* dialog = reapproEnEchec(f, fault).dialog;
        QVERIFY(dialog);
        // Once our write has failed: another device adds its own 3.
        const QObject hook;
        onFirstWrite(f.backend(), hook, [this] { changedElsewhere(f.backend(), u"p1"_s, u"stock"_s, 13); });
        ajouter(dialog, u"3"_s);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QCOMPARE(f.backend().count(kP1, "PATCH"), 1);
        QVERIFY(testenv::roundTrip(f.backend()));
        // Only the other device's restock is on the backend.
        QCOMPARE(stockOnBackend(), QJsonValue(13));
        QEXPECT_FAIL("", "full-value stock writes cannot tell another device's equal restock from ours",
                     Continue);
        QCOMPARE(testenv::shownSnack(), u"Réappro incertaine : vérifiez le stock avant de recommencer"_s);
    }
};

QTEST_MAIN(TstRestockSameTotalAgain)
#include "tst_restock_same_total_again.moc"
