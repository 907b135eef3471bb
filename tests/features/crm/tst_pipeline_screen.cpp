/*
 * Drives the pipeline board from stored data to what the user sees. A test writes prospects, opens
 * the screen, polls until the content, empty or error state shows, then reads the summary labels,
 * the stage columns and the cards as painted. The clock is fixed before each test, since both the
 * overdue follow-ups and the order of the cards depend on dates. Checks that follow a change poll
 * again, because the board reacts to the published list and not to the test directly.
 */
#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "crm_fixture.h"
#include "features/crm/crm_routes.h"
#include "features/crm/screens/pipeline_screen.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

// The present for every test here. A follow-up before this moment is overdue, and the fixture's
// default change date, 1 December, lies nine days earlier.
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 0));

// The label is used without a null check, so `name` must be the object name of a label inside the
// summary.
QString figure(PipelineScreen* screen, const char* name) {
    return screen->summary()->findChild<QLabel*>(QLatin1String(name))->text();
}

// A hidden list yields no names, whatever rows it may hold, so the result reflects the cards on
// display.
QStringList names(_Colonne* colonne) {
    QStringList out;
    if (!colonne->list()->isVisible())
        return out;
    for (int row = 0; row < colonne->list()->count(); ++row)
        out << colonne->list()->record(row).nom;
    return out;
}

QString count(_Colonne* colonne) {
    return colonne->findChild<QLabel*>(u"nombre"_s)->text();
}

// Both halves count: the dash must be visible and the list hidden, so a column showing the two
// together does not pass.
bool dash(_Colonne* colonne) {
    return colonne->findChild<QLabel*>(u"vide"_s)->isVisible() && !colonne->list()->isVisible();
}

} // namespace

class TstPipelineScreen : public QObject {
    Q_OBJECT

    CrmFixture f;

    // The prospects are stored before this call. Callers then poll for the state they expect, as
    // the list may not be loaded yet on return.
    PipelineScreen* open() {
        auto* screen = f.open(new PipelineScreen);
        return screen;
    }
    static bool loaded(PipelineScreen* screen) {
        return screen->states()->state() == AsyncStateView::State::Content;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row inherits
    // the clock or the stored prospects of the one before.
    void init() {
        f.start();
        crm_routes::install();
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    // Runs after a failed check too, so the manual clock does not outlive the test that set it.
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void noProspectShowsTheEmptyState() {
        PipelineScreen* screen = open();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        f.grab(screen, "pipeline-empty");
        // The empty state has its own button, distinct from the floating one tested below; both
        // must lead to the same form.
        f.click(screen, "ajouterProspect");
        QTRY_VERIFY(qobject_cast<ProspectFormScreen*>(f.nav()->currentPage()));
        QCOMPARE(f.nav()->currentPage()->windowTitle(), u"Nouveau prospect"_s);
    }

    void floatingButtonOpensTheForm() {
        f.storeProspects({f.prospect("1", "Awa")});
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        f.click(screen, "nouveauProspect");
        QTRY_VERIFY(qobject_cast<ProspectFormScreen*>(f.nav()->currentPage()));
    }

    // The summary counts the running prospects only.
    void summary_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("enCours");
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("aRelancer");
        QTest::addColumn<QStringList>("dashes"); // stages showing "—"
        // Both prospects are closed, so the count, the value and the follow-ups stay at zero
        // although the lost one carries a past follow-up date.
        QTest::newRow("only won and lost")
            << "won, lost overdue"
            << "0" << 0.0 << "0" << QStringList{"nouveau", "contacte", "devisEnvoye", "negociation"};
        // The value is 500000 + 0 = 500000: the 2000000 of the won prospect is left out, while its
        // card still fills the "gagne" column.
        QTest::newRow("two running, one won")
            << "two running, won"
            << "2" << 500000.0 << "0" << QStringList{"devisEnvoye", "negociation", "perdu"};
        QTest::newRow("an overdue follow-up")
            << "overdue"
            << "1" << 300000.0 << "1" << QStringList{"nouveau", "contacte", "devisEnvoye", "gagne", "perdu"};
    }
    // `stored` is a key into `cases`. A key that matches nothing gives an empty list, and the wait
    // for the content state then fails, so the texts in both places must stay identical.
    void summary() {
        QFETCH(QString, stored);
        QFETCH(QStringList, dashes);
        // Takes the prospect by value, so the date is set on a copy that can be returned straight
        // into the list.
        auto overdue = [](Prospect p) {
            p.relanceLe = kNow.addDays(-1);
            return p;
        };
        const QMap<QString, QList<Prospect>> cases{
            {"won, lost overdue",
             {f.prospect("1", "G", EtapePipeline::gagne, 900000),
              overdue(f.prospect("2", "P", EtapePipeline::perdu, 100000))}},
            {"two running, won",
             {f.prospect("1", "A", EtapePipeline::contacte, 500000),
              f.prospect("2", "B", EtapePipeline::nouveau, 0),
              f.prospect("3", "C", EtapePipeline::gagne, 2000000)}},
            {"overdue", {overdue(f.prospect("1", "A", EtapePipeline::negociation, 300000))}},
        };
        f.storeProspects(cases.value(stored));
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QTEST(figure(screen, "enCours"), "enCours");
        QFETCH(double, valeur);
        QCOMPARE(figure(screen, "valeurPipeline"), fcfa(valeur));
        QTEST(figure(screen, "aRelancer"), "aRelancer");
        const AppColorsData c = AppColors::of(screen);
        // The follow-up figure changes colour with its value: success at "0", error as soon as one
        // prospect is overdue.
        auto* relance = screen->summary()->findChild<QLabel*>("aRelancer");
        QVERIFY(relance->styleSheet().contains(
            (figure(screen, "aRelancer") == "0" ? c.success : c.error).name()));
        // Checks each stage both ways: a listed one must show the dash, and one not listed must
        // not.
        for (const EtapeInfo& info : etapeInfos())
            QCOMPARE(dash(screen->colonne(info.etape)), dashes.contains(info.name));
    }

    void columnsInPipelineOrder() {
        f.storeProspects({f.prospect("1", "Awa")});
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QStringList order;
        // Reads the order of the columns in the widget tree through their "etape" property, not
        // their positions on screen.
        for (auto* c : screen->findChildren<_Colonne*>("colonne"))
            order << c->property("etape").toString();
        QCOMPARE(order, (QStringList{"nouveau", "contacte", "devisEnvoye", "negociation", "gagne", "perdu"}));
        QCOMPARE(screen->colonne(EtapePipeline::nouveau)->width(), 264);
    }

    void cardsShowWhatIsSet() {
        Prospect full = f.prospect("1", "Awa Koné", EtapePipeline::contacte, 500000);
        full.nomEvenement = "Mariage Koné";
        full.devisId = "d1";
        // One minute in the past is enough to be overdue, which is what gives the follow-up its
        // error colour below.
        full.relanceLe = kNow.addSecs(-60);
        // Changed a day before `full`, so it takes the second row of the same column; the row
        // numbers below rely on that.
        Prospect bare = f.prospect("2", "", EtapePipeline::contacte, 0, full.updatedAt.addDays(-1));
        Prospect lost = f.prospect("3", "Perdu", EtapePipeline::perdu);
        // Overdue by date, but the stage is closed: the card must not mention the follow-up.
        lost.relanceLe = kNow.addDays(-2);
        f.storeProspects({full, bare, lost});
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        _Colonne* contacte = screen->colonne(EtapePipeline::contacte);
        QCOMPARE(count(contacte), "2");
        // A row has no recording until it has been painted, so wait for one before reading its
        // texts and colours.
        QTRY_VERIFY(!contacte->list()->paintedRow(0).isEmpty());
        const AppColorsData c = AppColors::of(screen);
        const RowCanvas::Recording first = contacte->list()->paintedRow(0);
        QCOMPARE(first["nom"].text, "Awa Koné");
        QCOMPARE(first["evenement"].text, "Mariage Koné");
        QCOMPARE(first["budget"].text, fcfa(500000));
        QCOMPARE(first["budget"].color, c.gold);
        QVERIFY(first.contains("relance"));
        QCOMPARE(first["relance"].color, c.error);
        QCOMPARE(first["devis"].color, c.success);
        const RowCanvas::Recording second = contacte->list()->paintedRow(1);
        QCOMPARE(second["nom"].text, "Sans nom");
        // A field with no value must be absent from the recording, not painted as an empty text or
        // a zero budget.
        for (const char* absent : {"evenement", "budget", "relance", "devis"})
            QVERIFY2(!second.contains(absent), absent);
        _Colonne* perdu = screen->colonne(EtapePipeline::perdu);
        QTRY_VERIFY(!perdu->list()->paintedRow(0).isEmpty());
        QVERIFY(!perdu->list()->paintedRow(0).contains("relance"));
    }

    void cardOpensTheDetail() {
        QString opened;
        // Registered after the real routes from `init`, so the tap lands on a bare page that
        // records the id it was given.
        routes::add(route::prospectDetail, [&opened](const routes::Args& args) {
            opened = args.value("id").toString();
            auto* page = new QWidget;
            page->setObjectName("detail");
            return page;
        });
        f.storeProspects({f.prospect("p-42", "Awa")});
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        ProspectList* list = screen->colonne(EtapePipeline::nouveau)->list();
        // The click needs a real rectangle, so wait until the row is laid out. Item views receive
        // mouse events on their viewport, hence the target.
        QTRY_VERIFY(!list->rowRect(0).isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QTRY_COMPARE(opened, "p-42");
        QCOMPARE(f.nav()->currentPage()->objectName(), "detail");
    }

    // What the form saves shows at once; a changed prospect goes to the top of its column.
    void followsEachPublishedList() {
        f.storeProspects({f.prospect("1", "Ancien", EtapePipeline::nouveau, 0, kNow.addDays(-5)),
                          f.prospect("2", "Récent", EtapePipeline::nouveau, 0, kNow.addDays(-1))});
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        _Colonne* nouveau = screen->colonne(EtapePipeline::nouveau);
        QCOMPARE(names(nouveau), (QStringList{"Récent", "Ancien"}));
        auto notifier = providers().read(prospectsProvider.notifier());
        // The edit passes no change date, yet "Ancien", last changed on 5 December, must pass
        // "Récent" of 9 December: the card can rise only if the change is stamped on the way.
        testenv::await(notifier->enregistrer(f.stored("1")->copyWith({.notes = u"rappel"_s})));
        QTRY_COMPARE(names(nouveau), (QStringList{"Ancien", "Récent"}));
        // A change of stage moves the card between two columns and lowers the running count from 2
        // to 1.
        testenv::await(notifier->enregistrer(f.stored("2")->copyWith({.etape = EtapePipeline::gagne})));
        QTRY_COMPARE(names(nouveau), QStringList{"Ancien"});
        QCOMPARE(names(screen->colonne(EtapePipeline::gagne)), QStringList{"Récent"});
        QCOMPARE(figure(screen, "enCours"), "1");
    }

    void damagedListShowsTheError() {
        // Valid JSON, but the record holds nothing except an id. It must lead to the error state,
        // not to an empty board.
        f.storeText(prospect_model::kStorageKey, "[{\"id\":\"1\"}]");
        PipelineScreen* screen = open();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith("Erreur : "));
        // The floating button stays: nothing else is on screen to act on.
        QVERIFY(screen->findChild<QPushButton*>("nouveauProspect")->isVisible());
    }

    // Thousands of prospects: each column paints only the cards in view.
    void longListAndHostileName() {
        QList<Prospect> many;
        // `i % 6` spreads the 3000 prospects evenly, 500 to a stage. Each is a second older than
        // the one before, so the newest come first.
        for (int i = 0; i < 3000; ++i)
            many << f.prospect(QString::number(i), u"Client %1"_s.arg(i), EtapePipeline(i % 6), 1000 * i,
                               kNow.addSecs(-i));
        // Shares its change date with "Client 0", so its place at the head of the stored list is
        // what keeps it on the first row.
        many.prepend(f.prospect("h", "<img src=/etc/x.png><b>X</b>", EtapePipeline::nouveau, 0, kNow));
        f.storeProspects(many);
        PipelineScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        _Colonne* nouveau = screen->colonne(EtapePipeline::nouveau);
        // 500 generated prospects plus the prepended one.
        QCOMPARE(nouveau->list()->count(), 501);
        QCOMPARE(count(nouveau), "501");
        QTRY_VERIFY(!nouveau->list()->paintedRow(0).isEmpty());
        // The tags must come out as literal characters, not as formatting or an image.
        QCOMPARE(nouveau->list()->paintedRow(0)["nom"].text, "<img src=/etc/x.png><b>X</b>");
        // Four running stages of 500 give 2000, plus the prepended prospect; won and lost ones are
        // left out.
        QCOMPARE(figure(screen, "enCours"), "2001");
        f.nav()->resize(820, 640);
        f.grab(f.nav(), "pipeline-board");
    }
};

QTEST_MAIN(TstPipelineScreen)
#include "tst_pipeline_screen.moc"
