#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_vitrine_screen.h"
#include "features/commande_table/reglages/reglages_fixture.h"
#include "support/write_faults.h"
#include "ui/kit/form_widgets.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kFidelite = u"/event/menu/fidelite-config"_s;
const QString kVitrine = u"/event/menu/vitrine-config"_s;

// A space's setting screen reduced to what the schedules need: its kind on
// the backend, the path it writes, the field typed, and the stored field.
struct Setting {
    QString kind;
    QString path;
    QString field;
    std::function<ReglagesPage*()> make;
    std::function<QLineEdit*(ReglagesPage*)> input;
};

Setting setting(const QString& kind) {
    if (kind == u"fidelite"_s)
        return {kind, kFidelite, u"seuil"_s, [] { return new MenuFideliteScreen(u"e1"_s); },
                [](ReglagesPage* p) { return static_cast<MenuFideliteScreen*>(p)->seuilField(); }};
    return {kind, kVitrine, u"videoUrl"_s, [] { return new MenuVitrineScreen(u"e1"_s); },
            [](ReglagesPage* p) { return static_cast<MenuVitrineScreen*>(p)->lienField(); }};
}

void settingRows() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonValue>("first");  // what the user types first
    QTest::addColumn<QJsonValue>("second"); // what is typed, or set elsewhere, next
    QTest::newRow("fidélité : seuil") << u"fidelite"_s << QJsonValue(12) << QJsonValue(20);
    QTest::newRow("vitrine : vidéo") << u"vitrine"_s << QJsonValue(u"https://youtube.com/watch?v=aaa"_s)
                                     << QJsonValue(u"https://youtube.com/watch?v=bbb"_s);
}

QString typed(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

} // namespace

// A space's menu settings saved from their screens while answers are lost,
// then saved again once the user has seen, or changed, where they stand.
class TstSettingsSetAgain : public QObject {
    Q_OBJECT

    ReglagesFixture f;

    QJsonValue stored(const Setting& s) { return f.menu->config(s.kind, u"e1"_s).value(s.field); }

    ReglagesPage* openLoaded(const Setting& s) {
        ReglagesPage* page = f.openShown(s.make());
        if (!QTest::qWaitFor([page] { return page->states()->state() == AsyncStateView::State::Content; }))
            return nullptr;
        return page;
    }
    // Types `value` and taps "Enregistrer"; what the user is told.
    QString save(const Setting& s, ReglagesPage* page, const QJsonValue& value) {
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        QLineEdit* input = s.input(page);
        input->clear();
        QTest::keyClicks(input, typed(value));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        testenv::waitFor([] { return !testenv::shownSnack().isEmpty(); });
        return testenv::shownSnack();
    }

private slots:
    void init() {
        f.start();
        f.menu->setConfig(u"fidelite"_s, u"e1"_s, {{"active", true}, {"seuil", 10}});
        f.menu->setConfig(u"vitrine"_s, u"e1"_s, {{"videoUrl", "https://youtube.com/watch?v=zzz"}});
    }
    void cleanup() { f.stop(); }

    // The user saves `first`; the answer is lost (the backend stored it) and
    // the screen says "Enregistrement incertain". The manager changes it to
    // `second` from another device. The user opens the screen again: it reads
    // `second`, so the user sees the first save was overtaken, types `first`
    // again and saves.
    //
    // Found: the screen's read is "<path>?espaceId=e1", which the first
    // save's kept key does not take for a read of what it wrote, so the save
    // goes under the first key; the backend replays the first answer and
    // keeps `second`; the screen says "… enregistrée" and closes.
    void aSettingReadAfterAnotherDevicesChangeIsSavedAgain_data() { settingRows(); }
    void aSettingReadAfterAnotherDevicesChangeIsSavedAgain() {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, first);
        QFETCH(QJsonValue, second);
        const Setting s = setting(kind);
        QPointer<ReglagesPage> page = openLoaded(s);
        QVERIFY(page);
        f.backend().loseAnswerNext(s.path);
        QCOMPARE(save(s, page, first), QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(stored(s), first);
        f.nav()->pop();
        QTRY_VERIFY(!f.isOpen(QPointer<QWidget>(page.data())));

        QJsonObject elsewhere = f.menu->config(s.kind, u"e1"_s);
        elsewhere.insert(s.field, second);
        f.menu->setConfig(s.kind, u"e1"_s, elsewhere);

        page = openLoaded(s);
        QVERIFY(page);
        QCOMPARE(s.input(page)->text(), typed(second));
        const QString said = save(s, page, first);
        const QList<FakeRequest> puts = f.backend().requestsTo(s.path, "PUT");
        QVERIFY2(
            stored(s) == first,
            qPrintable(u"typed %1 after reading %2: the backend holds %3, the screen said \"%4\" (%5)"_s.arg(
                typed(first), typed(second), typed(stored(s)), said,
                puts.first().header("Idempotency-Key") == puts.last().header("Idempotency-Key")
                    ? u"sent under the first save's key"_s
                    : u"a key of its own"_s)));
    }

    // `first` saved, answer lost; `second` saved on the same screen, answer
    // lost too (the backend holds `second`); the user types `first` again
    // and saves: the last choice is `first`.
    //
    // Found: the last save goes under the first save's key, the backend
    // replays its first answer and keeps `second`; the screen says
    // "… enregistrée".
    void theFirstValueTypedAgainAfterTwoLostSavesIsStored_data() { settingRows(); }
    void theFirstValueTypedAgainAfterTwoLostSavesIsStored() {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, first);
        QFETCH(QJsonValue, second);
        const Setting s = setting(kind);
        ReglagesPage* page = openLoaded(s);
        QVERIFY(page);
        f.backend().loseAnswerNext(s.path);
        QCOMPARE(save(s, page, first), QString::fromUtf8(write_faults::kUncertain));
        QTRY_VERIFY(!page->saveButton()->isBusy());
        f.backend().loseAnswerNext(s.path);
        QCOMPARE(save(s, page, second), QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(stored(s), second);
        QTRY_VERIFY(!page->saveButton()->isBusy());
        const QString said = save(s, page, first);
        QVERIFY2(stored(s) == first || said == QString::fromUtf8(write_faults::kUncertain),
                 qPrintable(u"typed %1, %2, then %1: the backend holds %3, the screen said \"%4\""_s.arg(
                     typed(first), typed(second), typed(stored(s)), said)));
    }
};

QTEST_MAIN(TstSettingsSetAgain)
#include "tst_settings_set_again.moc"
