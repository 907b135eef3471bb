#include "core/providers/provider_container.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "support/app_fixture.h"
#include "support/fake_menu_settings.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/list/list_view.h"
#include "ui/widgets/floating_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The menu's new promo code, its answer lost, made again by a user who takes
// a moment: from the sheet left open, or from a sheet opened again after
// closing the first while its write was on its way.
class TstTry75avPromoRetry : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeMenuSettings> menu;
    MenuPromosScreen* page = nullptr;

    int held() const { return int(f.backend().collection(FakeMenuSettings::kPromos).size()); }
    int reads() const { return f.backend().count(FakeMenuSettings::kPromos, "GET"); }

    _PromoForm* openSheet() {
        QTest::mouseClick(page->fab(), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_PromoForm>(f.nav());
        if (!sheet)
            return nullptr;
        QTest::keyClicks(sheet->codeField(), u"FETE"_s);
        QTest::keyClicks(sheet->valeurField(), u"10"_s);
        return sheet;
    }
    QString said(const testenv::SnackLog& log, QWidget* sheet) const {
        QString text = log.shown().join(u" | "_s);
        if (QPointer<QWidget> alive(sheet); alive && f.nav()->contains(alive))
            if (auto* message = sheet->findChild<QLabel*>(u"message"_s);
                message && message->isVisibleTo(sheet))
                text += u" | "_s + message->text();
        return text;
    }

private slots:
    void init() {
        f.start({.manualRetries = true, .window = {1000, 800}});
        menu = std::make_unique<FakeMenuSettings>(f.backend());
        QVERIFY(f.show());
        page = f.open(new MenuPromosScreen);
        QVERIFY(
            testenv::waitFor([this] { return page->states()->state() != AsyncStateView::State::Loading; }));
    }
    void cleanup() {
        f.stop();
        menu.reset();
    }

    // Told "incertain" in the sheet, the user reads it, lets whatever the page
    // does settle, and taps "Créer" again: one code FETE.
    void retriedFromTheOpenSheetAfterAMoment() {
        _PromoForm* sheet = openSheet();
        QVERIFY(sheet);
        testenv::SnackLog log;
        const int readsBefore = reads();
        f.backend().loseAnswerNext(FakeMenuSettings::kPromos);
        QTest::mouseClick(sheet->creerButton(), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return held() == 1; }));
        QVERIFY(testenv::waitFor([&] { return !said(log, sheet).isEmpty(); }));
        QVERIFY2(said(log, sheet).contains(QString::fromUtf8(write_faults::kUncertain)),
                 qPrintable(said(log, sheet)));
        // What the page does on its own is over: the promo codes' reads answered.
        testenv::runPostedAndDue(); // a page gone ends here, and reads its list
        QVERIFY(testenv::waitFor([] { return !providers().read(menuPromosProvider).isLoading(); }));
        testenv::runPostedAndDue();
        const int readsMeanwhile = reads() - readsBefore;
        QVERIFY(f.nav()->contains(sheet));
        QTest::mouseClick(sheet->creerButton(), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(FakeMenuSettings::kPromos, "POST") == 2; }));
        QVERIFY(testenv::waitFor([&] { return !f.nav()->currentOverlay() || !said(log, sheet).isEmpty(); }));
        testenv::runPosted();
        QVERIFY2(held() == 1,
                 qPrintable(u"%1 codes; the list was read %2 time(s) while the sheet stood; "
                            "one key: %3; said \"%4\""_s.arg(held())
                                .arg(readsMeanwhile)
                                .arg(write_faults::oneKey(f.backend(), FakeMenuSettings::kPromos))
                                .arg(said(log, sheet))));
    }

    // The sheet closed while the creation is on its way, opened again, the
    // same code typed and confirmed while the first still waits; the first's
    // answer then lost: one code, and the user is not told the second failed.
    void reopenedWhileTheFirstIsOnItsWay() {
        _PromoForm* first = openSheet();
        QVERIFY(first);
        testenv::SnackLog log;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::HoldThenLose,
                            .pathContains = FakeMenuSettings::kPromos,
                            .method = "POST"});
        QTest::mouseClick(first->creerButton(), Qt::LeftButton);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        QPointer<_PromoForm> gone(first);
        f.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !gone || !f.nav()->contains(gone); }));
        _PromoForm* second = openSheet();
        QVERIFY(second);
        QTest::mouseClick(second->creerButton(), Qt::LeftButton);
        testenv::runPostedAndDue();
        f.backend().releaseHeld();
        QVERIFY(testenv::waitFor([&] { return !f.nav()->currentOverlay() || !said(log, second).isEmpty(); }));
        // What the page does on its own is over: the promo codes' reads answered.
        testenv::runPostedAndDue(); // a page gone ends here, and reads its list
        QVERIFY(testenv::waitFor([] { return !providers().read(menuPromosProvider).isLoading(); }));
        testenv::runPostedAndDue();
        const QString told = said(log, second);
        QVERIFY2(held() == 1, qPrintable(u"%1 codes; said \"%2\""_s.arg(held()).arg(told)));
        QVERIFY2(!told.contains(u"Échec"_s), qPrintable(told));
        QVERIFY(testenv::waitFor([this] { return page->list()->count() == 1; }));
    }
};

QTEST_MAIN(TstTry75avPromoRetry)
#include "tst_try75av_promo_retry.moc"
