#include "features/pos/backoffice/catalogue_driver.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/screen_probe.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {
const QString kP1 = u"/event/pos/produits/p1"_s;
} // namespace

// "Bière", 10 in stock, restocked by 5 from the till's catalogue: the stock
// read, 15 written. The backend carries the write out and closes the
// connection before any byte of the answer; the network layer sends it again
// by itself under its key, and that copy is answered 408 or 409 (the same
// key's first request still being carried out) before the key is looked at.
// The stock is 15, yet the catalogue says the restock could not be made; the
// user restocks again, 5 more onto the 15 read: 20 for one delivery of 5.
class TstTry75aiRestockResendAnswered : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakePos> pos;

    int stock() const { return f.backend().item(kProduits, u"p1"_s).value(u"stock"_s).toInt(); }

private slots:
    void init() { pos = catalogue_driver::start(f, {produit(u"p1"_s, u"Bière"_s, 10)}); }
    void cleanup() {
        f.stop();
        pos.reset();
    }

    // | Qt's own copy | first message               | restocked again | stock |
    // | 408           | not "Réappro impossible"    | (not needed)    | 15    |
    // | 409           | not "Réappro impossible"    | (not needed)    | 15    |
    void resendAnsweredThenRestockedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi de Qt: 408") << 408;
        QTest::newRow("renvoi de Qt: 409, la même clé en cours") << 409;
    }
    void resendAnsweredThenRestockedAgain() {
        QFETCH(int, status);
        PosCatalogueScreen* screen = open(f);
        QVERIFY(screen);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        f.backend().closeUnansweredNext(kP1);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Requête en cours"_s),
                            .pathContains = kP1,
                            .method = "PATCH"});
        ajouter(dialog, u"5"_s);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        const QString first = testenv::shownSnack();
        QCOMPARE(f.backend().requestsTo(kP1, "PATCH").size(), 2);
        QCOMPARE(stock(), 15);

        // Told it failed, the user restocks the same delivery again.
        QString second;
        if (first.startsWith(u"Réappro impossible"_s)) {
            if (SnackBar* shown = SnackBar::current())
                delete shown;
            QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
            dialog = openReappro(f, screen);
            QVERIFY(dialog);
            ajouter(dialog, u"5"_s);
            QTRY_COMPARE(f.backend().requestsTo(kP1, "PATCH").size(), 3);
            second = testenv::shownSnack();
        }
        const int held = stock();
        QVERIFY2(held == 15 && !first.startsWith(u"Réappro impossible"_s),
                 qPrintable(u"Qt's copy answered %1: first told \"%2\", restocked again told \"%3\"; the "
                            u"backend holds a stock of %4 (10 and one delivery of 5)"_s.arg(status)
                                .arg(first, second)
                                .arg(held)));
    }
};

QTEST_MAIN(TstTry75aiRestockResendAnswered)
#include "tst_try75ai_restock_resend_answered.moc"
