#include "features/promotions/screens/promotions_screen.h"
#include "support/app_fixture.h"
#include "support/fake_promotions.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/list/list_view.h"
#include "ui/widgets/snack_bar.h"

#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kItems = QString::fromLatin1(FakePromotions::kItems);
const QString kPromo = u"/host/promotions/p1"_s;
const QJsonObject kTarget{{"type", "espace"}, {"id", "e1"}, {"label", "Salle Émeraude"}, {"online", true}};

QJsonObject promo(bool active) {
    return {{"id", "p1"},
            {"targetLabel", "Salle Émeraude"},
            {"preview", "−10 % · Offre week-end"},
            {"live", true},
            {"active", active},
            {"editable", true},
            {"views", 42},
            {"endsAt", "2027-03-05T10:00:00.000Z"}};
}

} // namespace

// A promotion's state set from the promotions screen while an answer is
// lost, and what the screen then tells.
class TstPromotionStateTold : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    std::unique_ptr<FakePromotions> fake;

    QString painted(PromotionsScreen* s, const char* name) {
        return s->list()->paintedRow(0).value(QString::fromLatin1(name)).text;
    }
    // Taps the row's menu, then its entry that suspends or reactivates.
    void toggle(PromotionsScreen* s) {
        const QRect box = s->list()->paintedRow(0).value(u"menu"_s).rect;
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, box.center());
        QMenu* menu = nullptr;
        QVERIFY(testenv::waitFor([&] { return (menu = s->findChild<QMenu*>("menuPromotion")) != nullptr; }));
        const QList<QAction*> entries = menu->actions();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [](QAction* a) { return a->data() == QVariant(u"toggle"_s); });
        QVERIFY(it != entries.end());
        QCOMPARE((*it)->text(), u"Suspendre"_s);
        (*it)->trigger();
        menu->close();
    }
    bool active() { return f.backend().item(kItems, u"p1"_s).value("active").toBool(); }

private slots:
    void init() {
        f.start({.manualRetries = true});
        fake = std::make_unique<FakePromotions>(f.backend());
        f.backend().setCollection(FakePromotions::kTargets, {kTarget});
        f.backend().setCollection(kItems, {promo(true)});
    }
    void cleanup() {
        f.stop();
        fake.reset();
    }

    // "Suspendre": the answer is lost (the backend suspended it), the screen
    // says "Enregistrement incertain". Another device sets it back on. The
    // user refreshes the list (F5), which shows it "En cours", and taps
    // "Suspendre" again.
    //
    // Found: the tap goes under the first key; the backend replays its first
    // answer and keeps the promotion on; the screen says "Promotion
    // suspendue." and its list, read again, shows it "En cours".
    void aPromotionSuspendedAgainAfterTheListShowedItOn() {
        auto* s = f.open(new PromotionsScreen);
        QVERIFY(f.show());
        QTRY_VERIFY(!s->loading());
        f.backend().loseAnswerNext(kPromo);
        toggle(s);
        QTRY_COMPARE(testenv::shownSnack(), QString::fromUtf8(write_faults::kUncertain));
        QTRY_VERIFY(!s->acting());
        QVERIFY(!active());

        f.backend().setCollection(kItems, {promo(true)}); // another device
        // The offscreen platform gives the window back no activation once the
        // menu, a window of its own, is gone: the shortcut needs it.
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s->window()));
        QTest::keySequence(s, QKeySequence::Refresh);
        QTRY_VERIFY(!s->loading());
        QCOMPARE(painted(s, "statut"), u"En cours"_s);

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        toggle(s);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!s->acting());
        QTRY_VERIFY(!s->loading());
        QVERIFY2(!active() || testenv::shownSnack() == QString::fromUtf8(write_faults::kUncertain),
                 qPrintable(u"the screen says \"%1\" and shows \"%2\"; the backend holds it active"_s.arg(
                     testenv::shownSnack(), painted(s, "statut"))));
    }
};

QTEST_MAIN(TstPromotionStateTold)
#include "tst_promotion_state_told.moc"
