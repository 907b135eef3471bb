/*
 * Drives four creation screens and the deposits screen against a fake backend that carries out a
 * write and then loses its answer, and checks that the page in front catches up with what the
 * backend holds. A Creation bundles one screen's page with closures for filling its form, counting
 * its rows and counting the backend's records, so a single data-driven test serves all four. The
 * order matters: the page opens on the old state, the fault is armed, and only then is the form
 * confirmed. After that come the uncertain message, the closing of the form and the check of the
 * list.
 */
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/tables/menu_tables_screen.h"
#include "features/evenement/billetterie/billetterie_screen.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "support/app_fixture.h"
#include "support/fake_billetterie.h"
#include "support/fake_booking_links.h"
#include "support/fake_menu_settings.h"
#include "support/fake_menu_tables.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/widgets/floating_button.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The value picks the branch of open() that builds the Creation, so a new one needs a branch there
// and a data row in the test.
enum class Screen { Event, Promo, Tables, Occupation };

// One creation screen: its list, what opens its form, the form's fields and
// button, and the collection its records land in.
struct Creation {
    QWidget* page = nullptr;
    std::function<int()> listed;  // the records the page lists now
    std::function<bool()> create; // opens the form, fills it and confirms; false when it cannot
    QString path;                 // the write's path
    std::function<int()> held;    // the records the backend holds
};

} // namespace

// Lets Screen travel as a test column through addColumn and QFETCH. The macro has to stand at
// global scope, hence its place after the anonymous namespace closes.
Q_DECLARE_METATYPE(Screen)

// A creation whose answer is lost says "Enregistrement incertain : vérifiez
// avant de recommencer". The user checks the list the same screen shows
// (the form closed, the list in front): it is the one read before the write,
// and does not hold the record the backend now keeps. Told to check, the user
// finds nothing there and makes it again, another record when anything typed
// differs. The team's screen reads its list again once a write may have
// landed; these do not.
class TstTry75atCheckedListStale : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Rebuilt by init() for each data row on that row's backend, so records made by one row do not
    // count in the next.
    std::unique_ptr<FakeBilletterie> events;
    std::unique_ptr<FakeMenuSettings> menu;
    std::unique_ptr<FakeBookingLinks> links;

    // A missing root, a missing button and a disabled button all give false. The create closures
    // pass that on, so the test stops at its check of create() instead of dereferencing null or
    // clicking a button that would ignore it.
    static bool clickNamed(QWidget* root, const QString& name) {
        auto* button = root ? root->findChild<QAbstractButton*>(name) : nullptr;
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // A template because the pages are used through their own states() accessor. Any state other
    // than Loading counts, an error or an empty list included; it does not promise that rows
    // arrived.
    template <class Page> static bool loaded(Page* page) {
        return testenv::waitFor([page] { return page->states()->state() != AsyncStateView::State::Loading; });
    }

    // Opens the page at once but touches no form: the clicks sit in the create closure, which
    // leaves the test room to arm its fault in between. The closures hold the raw page pointer and
    // this, so they may be called only while the page is still open.
    Creation open(Screen screen) {
        Creation c;
        // There is no default branch. A Screen value without a case would come back with empty
        // functions, and calling one throws std::bad_function_call.
        switch (screen) {
        case Screen::Event: {
            auto* page = f.open(new BilletterieScreen);
            c.page = page;
            c.path = QString::fromLatin1(FakeBilletterie::kPath);
            c.listed = [page] { return page->list()->count(); };
            c.create = [this, page] {
                if (!loaded(page) || !clickNamed(page, u"nouvelEvenement"_s))
                    return false;
                auto* sheet = testenv::overlayOf<_CreateSheet>(f.nav());
                if (!sheet)
                    return false;
                sheet->findChild<QLineEdit*>(u"titre"_s)->setText(u"Soirée jazz"_s);
                // The sheet must open with at least one row already in it, since first() on an
                // empty list is not allowed.
                _TypeRow* row = sheet->rows().first();
                QTest::keyClicks(row->nom, u"Standard"_s);
                QTest::keyClicks(row->prix, u"5000"_s);
                QTest::keyClicks(row->quota, u"100"_s);
                return clickNamed(sheet, u"creer"_s);
            };
            c.held = [this] {
                return int(f.backend().collection(QString::fromLatin1(FakeBilletterie::kPath)).size());
            };
            break;
        }
        case Screen::Promo: {
            auto* page = f.open(new MenuPromosScreen);
            c.page = page;
            c.path = FakeMenuSettings::kPromos;
            c.listed = [page] { return page->list()->count(); };
            c.create = [this, page] {
                if (!loaded(page))
                    return false;
                // This click reports nothing, so a button that did not react shows up as the
                // missing form just below.
                QTest::mouseClick(page->fab(), Qt::LeftButton);
                auto* form = testenv::overlayOf<_PromoForm>(f.nav());
                if (!form)
                    return false;
                QTest::keyClicks(form->codeField(), u"FETE"_s);
                QTest::keyClicks(form->valeurField(), u"10"_s);
                QTest::mouseClick(form->creerButton(), Qt::LeftButton);
                // True means only that the click was made. Whether the form accepted the values is
                // settled by the test's wait for the POST.
                return true;
            };
            c.held = [this] { return int(f.backend().collection(FakeMenuSettings::kPromos).size()); };
            break;
        }
        case Screen::Tables: {
            auto* page = f.open(new MenuTablesScreen(u"e1"_s, u"Salle Akwaba"_s));
            c.page = page;
            c.path = fake_menu_tables::kTables;
            c.listed = [page] { return page->grid()->count(); };
            c.create = [this, page] {
                // Read once: the grid shows the space's tables (none).
                testenv::waitFor([this] { return f.backend().count(fake_menu_tables::kTables, "GET") > 0; });
                // The count rises when the request reaches the backend, which can be before the
                // page has handled the answer; the posted events are run so the page can catch up
                // before its button is looked for.
                testenv::runPosted();
                if (!clickNamed(page, u"generer"_s))
                    return false;
                auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
                // Other sheets may share the SheetScaffold type, so the object name confirms that
                // the right one is in front.
                if (!dialog || dialog->objectName() != u"genererTables"_s)
                    return false;
                auto* count = dialog->findChild<QLineEdit*>(u"nombreTables"_s);
                // Typing replaces selected text. Without the selection, a field already holding 5
                // would end up as 53 rather than 3.
                count->selectAll();
                QTest::keyClicks(count, u"3"_s);
                return clickNamed(dialog, u"confirmer"_s);
            };
            c.held = [this] { return int(f.backend().collection(fake_menu_tables::kTables).size()); };
            break;
        }
        case Screen::Occupation: {
            auto* page = f.open(new OccupationScreen);
            c.page = page;
            c.path = QString::fromLatin1(FakeBookingLinks::kOccupations);
            c.listed = [page] { return page->list()->count(); };
            c.create = [this, page] {
                if (!loaded(page) || !clickNamed(page, u"dateOccupee"_s))
                    return false;
                auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
                if (!sheet || sheet->objectName() != u"ajoutOccupation"_s)
                    return false;
                // Only the note is filled in; the date stays as the sheet proposes it.
                sheet->findChild<QLineEdit*>(u"note"_s)->setText(u"Fête vue sur place"_s);
                return clickNamed(sheet, u"enregistrer"_s);
            };
            c.held = [this] {
                return int(
                    f.backend().collection(QString::fromLatin1(FakeBookingLinks::kOccupations)).size());
            };
            break;
        }
        }
        return c;
    }

private slots:
    void init() {
        // The backend belongs to the running fixture, so start() comes before the fakes that are
        // built on it, and show() comes last, once they can all answer.
        f.start({.manualRetries = true, .window = {1000, 800}});
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Salle Akwaba"}}});
        events = std::make_unique<FakeBilletterie>(f.backend());
        menu = std::make_unique<FakeMenuSettings>(f.backend());
        links = std::make_unique<FakeBookingLinks>(f.backend());
        fake_menu_tables::install(f.backend());
        QVERIFY(f.show());
    }
    void cleanup() {
        // The fixture stops first, while the fakes set on its backend still exist; then they are
        // released.
        f.stop();
        events.reset();
        menu.reset();
        links.reset();
    }

    void theListCheckedAfterAnUncertainCreationHoldsIt_data() {
        QTest::addColumn<Screen>("screen");
        QTest::newRow("événement de billetterie") << Screen::Event;
        QTest::newRow("code promo") << Screen::Promo;
        QTest::newRow("tables") << Screen::Tables;
        QTest::newRow("date occupée") << Screen::Occupation;
    }
    void theListCheckedAfterAnUncertainCreationHoldsIt() {
        QFETCH(Screen, screen);
        const Creation c = open(screen);
        // Made before the form is confirmed, so that a snack bar already gone by the time of the
        // check is still on record.
        testenv::SnackLog log;
        // Limited to POST, since the list is read with GET on the same path and that read has to
        // get through.
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = c.path, .method = "POST"});
        QVERIFY(c.create());
        // Passes at the first moment the count is one, so it shows that the creation was sent, not
        // that no second one follows.
        QVERIFY(testenv::waitFor([&] { return f.backend().count(c.path, "POST") == 1; }));
        // Shows that the write landed although its answer did not. It asks for more than zero
        // rather than exactly one because the tables case requests three tables in its single
        // POST.
        QVERIFY(c.held() > 0);
        // Said uncertain, in the form or a snack bar.
        const QString uncertain = QString::fromUtf8(write_faults::kUncertain);
        // Looks for the message as part of a longer text, in the recorded snack bars and then in
        // the visible labels of the overlay in front, as each form may report it in its own place.
        const auto saysUncertain = [&] {
            if (log.shown().join(u"|"_s).contains(uncertain))
                return true;
            if (QWidget* top = f.nav()->currentOverlay())
                for (QLabel* label : top->findChildren<QLabel*>())
                    if (label->isVisibleTo(top) && label->text().contains(uncertain))
                        return true;
            return false;
        };
        QVERIFY2(
            QTest::qWaitFor(saysUncertain, 5000),
            qPrintable(u"said: \"%1\", the list shows %2"_s.arg(log.shown().join(u" | "_s)).arg(c.listed())));
        // The user closes the form, if still open, to check the list.
        if (f.nav()->currentOverlay())
            f.nav()->pop();
        QVERIFY(testenv::waitFor([this] { return !f.nav()->currentOverlay(); }));
        testenv::runPosted();
        // Rows prove a fresh read only because the collection starts empty. Seeding records in
        // init() would let the list read before the write pass this check.
        QVERIFY2(
            QTest::qWaitFor([&] { return c.listed() > 0; }, 3000),
            qPrintable(u"the list shows %1 record(s), the backend holds %2"_s.arg(c.listed()).arg(c.held())));
        testenv::grabAtSizes(c.page->window(), u"liste-relue-"_s + QString::fromUtf8(QTest::currentDataTag()),
                             {QSize(860, 600), QSize(1366, 768)});
    }

    // A held deposit released, the answer lost: "incertain", and the card
    // still shows it held with "Libérer" and "Rembourser" while the backend
    // has released it. Told to check, the user sees it held and refunds it.
    void aDepositReleasedUncertainNoLongerShowsHeld() {
        const QString deposits = QString::fromLatin1(FakeBookingLinks::kDeposits);
        f.backend().setCollection(deposits, QJsonArray{QJsonObject{{"id", "d1"}, {"status", "HELD"}}});
        auto* page = f.open(new DepositsScreen);
        QVERIFY(loaded(page));
        QVERIFY(testenv::waitFor([page] { return page->list()->count() == 1; }));
        testenv::SnackLog log;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .pathContains = u"/d1/release"_s,
                            .method = "PATCH"});
        // The card's buttons are painted in the row, not child widgets, so the click goes to the
        // viewport at the painted rectangle. The validity check catches a card drawn without that
        // button.
        const QRect box = page->list()->paintedRow(0).value(u"liberer"_s).rect;
        QVERIFY(box.isValid());
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, box.center());
        // Here the whole snack bar text must equal the message, as contains() on a string list
        // compares entire entries.
        QVERIFY(testenv::waitFor(
            [&] { return log.shown().contains(QString::fromUtf8(write_faults::kUncertain)); }));
        QCOMPARE(f.backend().item(deposits, u"d1"_s).value("status").toString(), u"RELEASED"_s);
        // The page stays open throughout, so the refund button can disappear only if the card is
        // redrawn from a newer state.
        QVERIFY2(
            QTest::qWaitFor([page] { return !page->list()->paintedRow(0).contains(u"rembourser"_s); }, 3000),
            qPrintable(u"the card shows \"%1\" with \"Rembourser\""_s.arg(
                page->list()->paintedRow(0).value(u"statut"_s).text)));
        testenv::grabAtSizes(page->window(), u"acompte-relu"_s, {QSize(860, 600), QSize(1366, 768)});
    }
};

QTEST_MAIN(TstTry75atCheckedListStale)
#include "tst_try75at_checked_list_stale.moc"
