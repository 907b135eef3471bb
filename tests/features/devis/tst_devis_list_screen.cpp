/*
 * Opens the quote list screen on stored quotes and checks what a user sees and can do there. Tests
 * read the screen through the quotes in shown(), the state of its AsyncStateView, and the texts
 * and colours recorded when a card is painted. Loading, navigation and painting finish in the
 * event loop, so results are awaited with QTRY macros. Quotes are stored before open(), except
 * where a test is about an empty list or a later change. A manual clock fixes the day, because the
 * displayed status depends on it.
 */
#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "devis_fixture.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/devis_list_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/error_view.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kDay1(QDate(2026, 12, 1), QTime(10, 0));

// Keeps the screen's order, so comparing the result checks the sorting as well as the filter.
QStringList events(DevisListScreen* screen) {
    QStringList out;
    for (const Devis& d : screen->shown())
        out << d.nomEvenement;
    return out;
}

// The chips share one object name and are told apart by their text, accents included. Callers use
// the result without a null check, so a label has to match exactly.
QPushButton* chip(DevisListScreen* screen, const QString& label) {
    for (auto* b : screen->findChildren<QPushButton*>("chip"))
        if (b->text() == label)
            return b;
    return nullptr;
}

// A filter that matches nothing ends here too, not just an empty storage. The state is tested
// first, so the button is looked up only once the state is Empty.
bool emptyShown(DevisListScreen* screen) {
    return screen->states()->state() == AsyncStateView::State::Empty &&
           screen->findChild<QPushButton*>("creerDevis")->isVisible();
}

} // namespace

class TstDevisListScreen : public QObject {
    Q_OBJECT

    DevisFixture f;

    DevisListScreen* open() {
        auto* screen = f.open(new DevisListScreen);
        return screen;
    }

private slots:
    void init() {
        f.start();
        // Clock on 10 December: the quote sent on the 1st for 5 days has expired.
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 10), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void noQuoteShowsTheEmptyState() {
        DevisListScreen* screen = open();
        QTRY_VERIFY(emptyShown(screen));
        QVERIFY(chip(screen, "Tous")->isChecked());
        QVERIFY(chip(screen, "Tous")->font().bold());
        f.grab(screen, "devis-list-empty");
        // The empty state's button opens the form.
        f.click(screen, "creerDevis");
        QTRY_VERIFY(qobject_cast<DevisFormScreen*>(f.nav()->currentPage()));
    }

    void chipsFilterTheStoredStatus_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("shown");
        // Expected names run from newest to oldest creation date: 4, 2 and 1 December, then 28
        // November.
        QTest::newRow("Tous") << "Tous" << QStringList{"Gala", "Baptême", "Mariage", "Sans titre?"};
        QTest::newRow("Envoyé, expired included") << "Envoyé" << QStringList{"Baptême"};
        QTest::newRow("Brouillon") << "Brouillon" << QStringList{"Gala", "Sans titre?"};
        QTest::newRow("Signé") << "Signé" << QStringList{"Mariage"};
        QTest::newRow("Converti, none") << "Converti" << QStringList{};
    }
    void chipsFilterTheStoredStatus() {
        QFETCH(QString, label);
        QFETCH(QStringList, shown);
        Devis sent = f.quote("2", kDay1.addDays(1), "Baptême", DevisStatut::envoye);
        // Created on 2 December for 5 days, it ran out on the 7th, before the clock's date. The
        // chips go by the stored status, so it still belongs under "Envoyé".
        sent.validiteJours = 5;
        // Stored neither newest first nor oldest first, so the expected order can come only from
        // sorting.
        f.storeDevis({f.quote("1", kDay1, "Mariage", DevisStatut::signe), sent,
                      f.quote("4", kDay1.addDays(-3), "Sans titre?"),
                      f.quote("3", kDay1.addDays(3), "Gala")});
        DevisListScreen* screen = open();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QTest::mouseClick(chip(screen, label), Qt::LeftButton);
        QTRY_COMPARE(events(screen), shown);
        QVERIFY(chip(screen, label)->isChecked());
        QVERIFY(chip(screen, label)->font().bold());
        // "Tous" and the five stored statuses make six. "Expiré" has no chip, as it is worked out
        // for display and not stored.
        QCOMPARE(screen->findChildren<QPushButton*>("chip").size(), 6);
        if (shown.isEmpty()) {
            QVERIFY(emptyShown(screen));
            return;
        }
        // Tapping the selected chip keeps it.
        QTest::mouseClick(chip(screen, label), Qt::LeftButton);
        QVERIFY(chip(screen, label)->isChecked());
        QCOMPARE(events(screen), shown);
    }

    void cardShowsTheDisplayedStatus_data() {
        QTest::addColumn<int>("statut");
        QTest::addColumn<int>("validite");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        // Created on 1 December: 5 days end on the 6th, before the clock's 10 December, and 15
        // days end on the 16th, after it. The rows below the sent ones are also past their 5 days
        // but keep their own label, because expiry concerns a sent quote.
        QTest::newRow("expired") << int(DevisStatut::envoye) << 5 << "Expiré"
                                 << "warning";
        QTest::newRow("sent, valid") << int(DevisStatut::envoye) << 15 << "Envoyé"
                                     << "info";
        QTest::newRow("draft, old") << int(DevisStatut::brouillon) << 5 << "Brouillon"
                                    << "textMuted";
        QTest::newRow("signed") << int(DevisStatut::signe) << 5 << "Signé"
                                << "success";
        QTest::newRow("refused") << int(DevisStatut::refuse) << 5 << "Refusé"
                                 << "error";
        QTest::newRow("converted") << int(DevisStatut::converti) << 5 << "Converti"
                                   << "gold";
    }
    void cardShowsTheDisplayedStatus() {
        QFETCH(int, statut);
        QFETCH(int, validite);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        Devis d = f.quote("1", kDay1, "", DevisStatut(statut));
        d.validiteJours = validite;
        d.clientNom = "";
        f.storeDevis({d});
        DevisListScreen* screen = open();
        QTRY_COMPARE(screen->shown().size(), 1);
        // A quote can be in shown() before its card has been painted, and the recording stays
        // empty until then.
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        const RowCanvas::Recording row = screen->list()->paintedRow(0);
        const AppColorsData c = AppColors::of(screen);
        // Resolves the colour names of the table in the screen's own theme. A name missing from
        // this map gives an invalid QColor, so a misspelt one fails the comparison.
        const QMap<QString, QColor> colours{{"warning", c.warning},     {"info", c.info},
                                            {"textMuted", c.textMuted}, {"success", c.success},
                                            {"error", c.error},         {"gold", c.gold}};
        QCOMPARE(row["statut"].text, label);
        QCOMPARE(row["statut"].color, colours[colour]);
        QCOMPARE(row["nomEvenement"].text, "Sans titre");
        QCOMPARE(row["clientNom"].text, "—");
        QCOMPARE(row["reference"].text, "DEV-20261201-123");
        QCOMPARE(row["montant"].text, moneyFormatter("FCFA").format(500000));
        QCOMPARE(row["date"].text, "01/12/2026");
    }

    void tappingACardOpensItsDetail() {
        QVariantMap opened;
        // Stands in for the detail page and keeps the route's arguments. It captures a local
        // variable by reference, so the route must not be opened after this test returns.
        routes::add(route::devisDetail, [&](const routes::Args& args) {
            opened = args;
            auto* page = new QWidget;
            page->setObjectName("detailStandIn");
            return page;
        });
        f.storeDevis({f.quote("1733", kDay1, "Mariage")});
        DevisListScreen* screen = open();
        QTRY_COMPARE(screen->shown().size(), 1);
        QTRY_VERIFY(!screen->list()->rowRect(0).isEmpty());
        // Scroll areas receive the mouse on their viewport, so the click is sent there, at the
        // centre of the card.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        QTRY_COMPARE(opened.value("id").toString(), "1733");
    }

    void aDamagedListShowsItsError() {
        // The array is never closed, so the text does not parse and no quote can be read from it.
        f.storeText(devis_model::kStorageKey, "[{\"id\": 3}");
        DevisListScreen* screen = open();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith("Erreur : "));
        // No retry is offered, but the button for a new quote stays usable beside the error.
        QVERIFY(!screen->states()->errorView()->retryButton()->isVisible());
        auto* fab = screen->findChild<QPushButton*>("nouveauDevis");
        QVERIFY(fab->isVisible());
        f.grab(screen, "devis-list-error");
        QTest::mouseClick(fab, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DevisFormScreen*>(f.nav()->currentPage()));
    }

    void aSaveElsewhereShowsAtOnce() {
        f.storeDevis({f.quote("1", kDay1, "Ancien"), f.quote("2", kDay1.addDays(2), "Récent")});
        DevisListScreen* screen = open();
        QTRY_COMPARE(events(screen), QStringList({"Récent", "Ancien"}));
        auto notifier = providers().read(devisProvider.notifier());
        // The change goes through the notifier and not the screen, which has to follow the
        // provider by itself. "Milieu" is dated 2 December, between the two others, so it must
        // land in the middle and not at an end.
        testenv::await(notifier->enregistrer(f.quote("3", kDay1.addDays(1), "Milieu")));
        QTRY_COMPARE(events(screen), QStringList({"Récent", "Milieu", "Ancien"}));
        testenv::await(notifier->supprimer("2"));
        QTRY_COMPARE(events(screen), QStringList({"Milieu", "Ancien"}));
    }

    void thousandsOfQuotesAndAHostileName() {
        QList<Devis> many;
        // Quote i is i minutes older than quote 0, which is therefore the newest and takes row 0.
        // The statuses cycle with i % 5, which gives 5000 / 5 = 1000 quotes for each.
        for (int i = 0; i < 5000; ++i) {
            Devis d = f.quote(QString::number(i), kDay1.addSecs(-60 * i),
                              "Événement n° " + QString::number(i), DevisStatut(i % 5));
            if (i == 0)
                d.clientNom = "<img src=/etc/x.png><b>X</b>";
            many << d;
        }
        f.storeDevis(many);
        DevisListScreen* screen = open();
        QTRY_COMPARE(screen->shown().size(), 5000);
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        // The markup has to come out as plain characters, not as bold text or an image.
        QCOMPARE(screen->list()->paintedRow(0)["clientNom"].text, "<img src=/etc/x.png><b>X</b>");
        QTest::mouseClick(chip(screen, "Refusé"), Qt::LeftButton);
        QTRY_COMPARE(screen->shown().size(), 1000);
        QTest::mouseClick(chip(screen, "Tous"), Qt::LeftButton);
        f.grab(screen, "devis-list-long");
        f.nav()->resize(420, 760);
        f.grab(screen, "devis-list-narrow");
    }
};

QTEST_MAIN(TstDevisListScreen)
#include "tst_devis_list_screen.moc"
