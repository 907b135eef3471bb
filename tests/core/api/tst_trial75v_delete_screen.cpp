/*
 * Drives the real catalogue screen against the fake backend, through its row menu and confirmation
 * dialog, and judges the outcome by the list, the backend's records and the message shown. The
 * first deletion's answer is held, so its row stays listed and can be confirmed a second time
 * before the answer is released. The order matters: each dialog must be gone before the next step,
 * and the list and a last round trip must settle before the message is read.
 */
#include "core/api/api_client.h"
#include "features/commande_table/catalogue/menu_catalogue_screen.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/round_trip.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QMenu>
#include <QTest>

namespace {
const QString kProduits = "/event/menu/produits";

QJsonObject produit(const QString& id, const QString& nom) {
    return {{"id", id}, {"espaceId", "e1"}, {"nom", nom}, {"categorie", "plat"}, {"prix", 1500}};
}

// Three passes, since handling an event can post another. Deferred deletions are asked for by type
// because a plain sendPostedEvents() may leave them queued.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

// The menu's catalogue: a product's deletion confirmed twice while the first
// is slow to answer. The device replays a queued reservation meanwhile (no
// action of the user, nothing of the menu). The product is gone: the screen
// must not say its deletion failed.
class TstTrial75vDeleteScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;

    QWidget* overlayNamed(const QString& name) {
        QWidget* top = nullptr;
        (void)testenv::waitFor(
            [&] { return (top = f.nav()->currentOverlay()) && top->objectName() == name; });
        // The wait's own result is dropped, so the name is checked again: after a timeout, top may
        // be null or some other overlay.
        return top && top->objectName() == name ? top : nullptr;
    }
    static bool click(QWidget* parent, const QString& name) {
        settle();
        auto* button = parent ? parent->findChild<QAbstractButton*>(name) : nullptr;
        // A missing or disabled button gives false, so the caller's QVERIFY fails here instead of
        // a click being silently ignored.
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    bool confirmDeletion(MenuCatalogueScreen* s, int row) {
        QMenu* menu = s->openMenu(row);
        if (!menu)
            return false;
        // The deletion is picked by position, so a change in the order of the row menu's entries
        // breaks this step.
        menu->actions().at(1)->trigger();
        menu->close();
        return click(overlayNamed("confirmerSuppression"), "supprimer");
    }

private slots:
    void init() { f.start({.manualRetries = true}); }
    void cleanup() { f.stop(); }

    void aDeletionConfirmedTwiceIsNotSaidFailed_data() {
        QTest::addColumn<bool>("replayBetween");
        QTest::newRow("rien entre") << false;
        QTest::newRow("une réservation en file rejouée entre") << true;
    }
    void aDeletionConfirmedTwiceIsNotSaidFailed() {
        QFETCH(bool, replayBetween);
        f.backend().setCollection(kProduits, {produit("p1", "Garba"), produit("p2", "Alloco")});
        f.backend().setCollection("/event/reservations", {});
        auto* s = f.open(new MenuCatalogueScreen("e1", "Maquis Chez Tantie"));
        QVERIFY(f.show());
        QTRY_COMPARE(s->list()->count(), 2);

        f.backend().holdNext(kProduits + "/p1", "DELETE");
        QVERIFY(confirmDeletion(s, 0));
        // The first deletion must have reached the backend before anything else is sent. The
        // dialog must also have closed, or the second confirmation could find the first one's.
        QTRY_COMPARE(f.backend().count(kProduits + "/p1", "DELETE"), 1);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        if (replayBetween)
            QVERIFY(!testenv::failureOf(apiClient()._requestWithRetry(
                "/event/reservations",
                ApiClient::withIdempotencyKey(ApiClient::sender("POST", QJsonObject{{"notes", "Baptême"}}),
                                              "q1"))));
        QVERIFY(confirmDeletion(s, 0)); // still listed: its deletion has not answered
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Lets the second confirmation's posted work run while the first answer is still held;
        // released earlier, the two deletions might not overlap.
        testenv::runPosted();
        f.backend().releaseHeld();

        QTRY_COMPARE(s->list()->count(), 1);
        QVERIFY(f.backend().item(kProduits, "p1").isEmpty());
        // The second deletion, had it gone out again, has been answered and
        // its outcome said: the client sends its requests in order.
        QVERIFY(testenv::roundTrip(f.backend()));
        // Only a message starting with this failure text fails the test. The DELETE count in the
        // report tells whether the second confirmation was sent as well.
        QVERIFY2(!testenv::shownSnack().startsWith("Échec de la suppression"),
                 qPrintable(QString("Garba deleted, the screen says \"%1\" (%2 DELETE of it)")
                                .arg(testenv::shownSnack())
                                .arg(f.backend().count(kProduits + "/p1", "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75vDeleteScreen)
#include "tst_trial75v_delete_screen.moc"
