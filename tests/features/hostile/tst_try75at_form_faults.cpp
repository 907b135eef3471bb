/*
 * Runs the creation of an event and of a promo code through a table of write faults, checking what
 * the backend holds and what the user is told. A row opens the form's screen, fills the form, arms
 * its fault and confirms. Faults that call for a retry then either click confirm again on the same
 * form or, for "restart" and "signout", reopen the screen and read its list. The fixture, the two
 * fakes and the count of listed records are members shared by the helpers, so openForm has to run
 * before confirm or any look at that count.
 */
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/evenement/billetterie/billetterie_screen.h"
#include "support/app_fixture.h"
#include "support/fake_billetterie.h"
#include "support/fake_menu_settings.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/list/list_view.h"
#include "ui/widgets/floating_button.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class Creation { Event, Promo };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a template of Qt's global
// namespace.
Q_DECLARE_METATYPE(Creation)

// The ticketing's new event and the menu's new promo code, two creations the
// write routes' table does not walk, through every row of the write faults'
// table: one record on the backend whatever is lost, every sending under one
// key, and never "Échec" for a creation that may have landed.
class TstTry75atFormFaults : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Both fakes are built on the fixture's backend, so init makes them after f.start().
    std::unique_ptr<FakeBilletterie> events;
    std::unique_ptr<FakeMenuSettings> menu;
    // Minus one matches no real count. openForm overwrites it once the list has stopped loading,
    // and only the "restart" and "signout" rows compare it.
    int listed = -1; // the records the list under the form showed as it opened

    // One string serves twice: as the collection that held() counts and as the route whose POSTs
    // are faulted and counted.
    static QString path(Creation form) {
        return form == Creation::Event ? QString::fromLatin1(FakeBilletterie::kPath)
                                       : FakeMenuSettings::kPromos;
    }
    int held(Creation form) const { return int(f.backend().collection(path(form)).size()); }

    // Opens the form's screen and its form, filled the same every time; the form.
    QWidget* openForm(Creation form) {
        if (form == Creation::Event) {
            auto* page = f.open(new BilletterieScreen);
            if (!testenv::waitFor(
                    [page] { return page->states()->state() != AsyncStateView::State::Loading; }))
                return nullptr;
            // Taken before the form opens, so it counts what the backend returned and not the
            // record about to be created.
            listed = page->list()->count();
            QTest::mouseClick(page->findChild<QPushButton*>(u"nouvelEvenement"_s), Qt::LeftButton);
            auto* sheet = testenv::overlayOf<_CreateSheet>(f.nav());
            if (!sheet)
                return nullptr;
            sheet->findChild<QLineEdit*>(u"titre"_s)->setText(u"Soirée jazz"_s);
            // first() needs a sheet that opens with one ticket row already in it.
            _TypeRow* row = sheet->rows().first();
            QTest::keyClicks(row->nom, u"Standard"_s);
            QTest::keyClicks(row->prix, u"5000"_s);
            QTest::keyClicks(row->quota, u"100"_s);
            return sheet;
        }
        auto* page = f.open(new MenuPromosScreen);
        if (!testenv::waitFor([page] { return page->states()->state() != AsyncStateView::State::Loading; }))
            return nullptr;
        listed = page->list()->count();
        QTest::mouseClick(page->fab(), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_PromoForm>(f.nav());
        if (!sheet)
            return nullptr;
        QTest::keyClicks(sheet->codeField(), u"FETE"_s);
        QTest::keyClicks(sheet->valeurField(), u"10"_s);
        return sheet;
    }
    static void confirm(Creation form, QWidget* sheet) {
        QTest::mouseClick(
            sheet->findChild<QPushButton*>(form == Creation::Event ? u"creer"_s : u"creerCode"_s),
            Qt::LeftButton);
    }
    // What the form or a snack bar says now, once something is said.
    QString said(const testenv::SnackLog& log, QWidget* sheet) const {
        // An empty result means neither has spoken yet, and the test's wait keeps polling on it.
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
        events = std::make_unique<FakeBilletterie>(f.backend());
        menu = std::make_unique<FakeMenuSettings>(f.backend());
        QVERIFY(f.show());
    }
    void cleanup() {
        // The app stops before the fakes go, so they outlive whatever it still does while closing.
        f.stop();
        events.reset();
        menu.reset();
    }

    void oneRecordWhateverIsLost_data() {
        QTest::addColumn<Creation>("form");
        QTest::addColumn<QString>("fault");
        // Crosses both forms with every fault, each row named after the two, as in "événement / "
        // followed by the fault's name.
        for (const auto& [name, form] :
             {std::pair("événement", Creation::Event), std::pair("code promo", Creation::Promo)})
            for (const write_faults::Row& row : write_faults::allRows())
                QTest::addRow("%s / %s", name, row.name) << form << QString::fromLatin1(row.fault);
    }
    void oneRecordWhateverIsLost() {
        QFETCH(Creation, form);
        QFETCH(QString, fault);
        write_faults::begin(f.backend(), fault);
        QWidget* sheet = openForm(form);
        QVERIFY(sheet);
        testenv::SnackLog log;
        // Armed after the list was read and the form filled, just before the click that sends the
        // creation.
        write_faults::arm(f.backend(), fault, path(form));
        confirm(form, sheet);
        QVERIFY(testenv::waitFor([&] { return held(form) == 1; }));
        // Two endings are accepted: a message, or the form closing by itself.
        QVERIFY(testenv::waitFor([&] { return !said(log, sheet).isEmpty() || !f.nav()->currentOverlay(); }));
        testenv::runPosted();
        const QString first = said(log, sheet);
        QVERIFY2(!first.contains(u"Échec"_s), qPrintable(first));
        if (write_faults::retried(fault)) {
            QVERIFY2(first.contains(QString::fromUtf8(write_faults::kUncertain)), qPrintable(first));
            // The filled form does not survive these two, so nothing is confirmed again: the
            // reopened list must show the one record, and the row ends before the key check.
            if (fault == "restart" || fault == "signout") {
                write_faults::between(f, fault, [] {});
                QVERIFY(f.show());
                sheet = openForm(form);
                QVERIFY(sheet);
                // The list read again shows the record: typed again, it is a new one.
                QCOMPARE(listed, 1);
                QCOMPARE(held(form), 1);
                return;
            }
            confirm(form, sheet);
            // At least two, since the first POST is already counted. The collection must still
            // hold one record afterwards: two sendings, one creation.
            QVERIFY(testenv::waitFor([&] { return f.backend().count(path(form), "POST") >= 2; }));
            QVERIFY(testenv::waitFor([this] { return !f.nav()->currentOverlay(); }));
        }
        QCOMPARE(held(form), 1);
        QVERIFY(write_faults::oneKey(f.backend(), path(form)));
    }
};

QTEST_MAIN(TstTry75atFormFaults)
#include "tst_try75at_form_faults.moc"
