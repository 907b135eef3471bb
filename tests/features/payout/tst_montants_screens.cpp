/*
 * Drives the owner's and the administrator's deposit screens against a fake backend and compares
 * what they paint with fixed French texts. A test fills a collection, kDeposits for the owner's
 * screen or kReversements for the administrator's, then opens the screen through openLoaded, since
 * the loading starts there. Rows are read as painted texts, and painting may come after loading,
 * so tests poll the rows or their texts before the plain comparisons. The administrator's tests
 * also click parts of a row, answer the dialog and count the requests the backend received. The
 * set-up is renewed around each test, so collections and failures planned in one test are not
 * meant for the next.
 */
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/montants_screens.h"
#include "payout_fixture.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "support/posted_events.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace {
// The zone is chosen during static initialisation, ahead of the application that QTEST_MAIN
// creates. Tokyo is nine hours ahead of UTC, so the createdAt below, 23:30 UTC on 1 May, is 08:30
// on 2 May there. A screen that turned the date into local time would show 02/05/2024 and fail the
// test that expects 01/05/2024.
const bool kDepositsZone = testenv::useTimeZone("Asia/Tokyo");

// Client name and reference are derived from the id, so expected texts can be written from it: "a"
// gives "Client a" and "R-a".
QJsonObject deposit(const QString& id, const QJsonValue& amount, const QString& status, bool paidOut) {
    QJsonObject d{{"id", id},
                  {"status", status},
                  {"paidOut", paidOut},
                  {"clientNom", "Client " + id},
                  {"reference", "R-" + id},
                  {"createdAt", "2024-05-01T23:30:00Z"}};
    // An undefined amount leaves the key out. A default-built QJsonValue is null, not undefined,
    // so passing one still writes the key, with null as its value.
    if (!amount.isUndefined())
        d.insert("amount", amount);
    return d;
}
// What the platform keeps of it, as the backend says.
QJsonObject withCommission(QJsonObject deposit, const QJsonValue& commission) {
    // The deposit is taken by value, so the caller's object is not changed and the same one can
    // serve with and without a commission.
    deposit.insert("commission", commission);
    return deposit;
}
// A name pasted from a chat: Arabic, stray direction marks, 300 letters.
const QString kArabicName =
    QStringLiteral("\u202E\u0639\u0627\u0626\u0634\u0629 \u2067\u0645\u062D\u0645\u062F\u2069 ") +
    QStringLiteral("\u0632\u064A\u0646\u0628 ").repeated(58) + QStringLiteral("\u2069");
} // namespace

class TstMontantsScreens : public QObject {
    Q_OBJECT

    PayoutFixture f;

    // Opens a screen and waits until its AsyncStateView leaves the Loading state. An error state
    // ends the wait as well as content does, which loadFailureAndRetry relies on. A timeout only
    // prints a warning and still returns the screen, so the caller's own comparisons have to fail
    // the test.
    template <class Screen> Screen* openLoaded() {
        auto* screen = f.open(new Screen);
        auto* view = screen->template findChild<AsyncStateView*>();
        if (!testenv::waitFor([view] { return view->state() != AsyncStateView::State::Loading; }))
            qWarning("the deposits did not load");
        return screen;
    }
    // Gives the client texts in row order, so comparing the result checks order and number as well
    // as names. It does not wait for painting; sectionsAndTotals therefore polls its first use.
    static QStringList clients(ListView* list) {
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            names << list->paintedRow(row).value("client").text;
        return names;
    }

private slots:
    void init() {
        // When a check fails in init, Qt Test skips the test function, so no date is compared
        // under a zone that could not be set.
        QVERIFY(kDepositsZone);
        f.start();
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
    }
    // Qt Test calls this after a failed test function too, so a test that returns early at a
    // failed check needs no tidying of its own.
    void cleanup() { f.stop(); }

    // The three lists hold the client names expected in each section. RELEASED and unpaid goes to
    // the first, HELD to the second, and paidOut alone decides the third. The order of the columns
    // must match the order in which each row streams its values.
    void sectionsAndTotals_data() {
        QTest::addColumn<QJsonArray>("deposits");
        QTest::addColumn<QStringList>("toReceive");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("doneLine");
        QTest::newRow("released, not paid")
            << QJsonArray{deposit("a", 1000, "RELEASED", false)} << QStringList{"Client a"} << QStringList{}
            << QStringList{} << "1 000 FCFA"
            << "Déjà reçu : 0 FCFA";
        QTest::newRow("released, paid") << QJsonArray{deposit("a", 1000, "RELEASED", true)} << QStringList{}
                                        << QStringList{} << QStringList{"Client a"} << "0 FCFA"
                                        << "Déjà reçu : 1 000 FCFA";
        // Status and paidOut are looked at separately, so this deposit stands in two sections. Its
        // 700 francs count only in the sum already received, and the total to receive stays at 0.
        QTest::newRow("held and paid: twice")
            << QJsonArray{deposit("h", 700, "HELD", true)} << QStringList{} << QStringList{"Client h"}
            << QStringList{"Client h"} << "0 FCFA"
            << "Déjà reçu : 700 FCFA";
        // The owner's part is the figure, in the rows and the totals.
        QTest::newRow("commission taken")
            << QJsonArray{withCommission(deposit("a", 150000, "RELEASED", false), 7500),
                          withCommission(deposit("b", 80000, "RELEASED", true), 4000)}
            << QStringList{"Client a"} << QStringList{} << QStringList{"Client b"} << "142 500 FCFA"
            << "Déjà reçu : 76 000 FCFA";
        // REFUNDED unpaid belongs to no section, and its 900 is in neither sum. The second deposit
        // has a null amount: it is still listed, but the total is 0 with the note that unreadable
        // amounts are left out.
        QTest::newRow("other status: nowhere")
            << QJsonArray{deposit("x", 900, "REFUNDED", false), deposit("n", QJsonValue(), "RELEASED", false)}
            << QStringList{"Client n"} << QStringList{} << QStringList{}
            << "0 FCFA (hors montants illisibles)"
            << "Déjà reçu : 0 FCFA";
    }
    void sectionsAndTotals() {
        QFETCH(QJsonArray, deposits);
        QFETCH(QStringList, toReceive);
        QFETCH(QStringList, held);
        QFETCH(QStringList, done);
        QFETCH(QString, total);
        QFETCH(QString, doneLine);
        f.backend().setCollection(FakePayout::kDeposits, deposits);
        auto* screen = openLoaded<MesMontantsScreen>();
        // Only this comparison is polled. Once the first list is painted with the right names, the
        // other lists and the labels are compared at once.
        QTRY_COMPARE(clients(screen->list(DepositsPage::Section::ToReceive)), toReceive);
        QCOMPARE(clients(screen->list(DepositsPage::Section::Held)), held);
        QCOMPARE(clients(screen->list(DepositsPage::Section::Done)), done);
        // The held list is hidden when it has no row, while the other two lists are not checked
        // for visibility.
        QCOMPARE(screen->list(DepositsPage::Section::Held)->isVisible(), !held.isEmpty());
        QCOMPARE(f.spaced(screen->findChild<QLabel*>("total")->text()), total);
        QCOMPARE(f.spaced(screen->findChild<QLabel*>("totalFait")->text()), doneLine);
        // Each data row lists at least one deposit in some section, so the label for an empty page
        // must stay hidden.
        QVERIFY(!screen->findChild<QLabel*>("vide")->isVisible());
    }

    // The commission is said where it is taken: beside the owner's part, on both screens; a deposit
    // without one has no such line.
    void commissionShownBesideTheOwnersPart_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("owner") << false;
        QTest::newRow("administrator") << true;
    }
    void commissionShownBesideTheOwnersPart() {
        QFETCH(bool, admin);
        const QJsonArray deposits{withCommission(deposit("a", 150000, "RELEASED", false), 7500),
                                  deposit("b", 3000, "RELEASED", false)};
        // The two screens read different collections; filling the wrong one would leave the opened
        // screen without these deposits.
        f.backend().setCollection(admin ? FakePayout::kReversements : FakePayout::kDeposits, deposits);
        // The two screen types are different pointer types, so one branch is cast to the common
        // base DepositsPage and the other then converts to it by itself.
        DepositsPage* screen = admin ? static_cast<DepositsPage*>(openLoaded<MontantsAReverserScreen>())
                                     : openLoaded<MesMontantsScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        // Both the count and the second row are waited for, because the checks below read painted
        // texts of rows 0 and 1.
        QTRY_VERIFY(list->count() == 2 && !list->paintedRow(1).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(0).value("montant").text), QStringLiteral("142 500 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(0).value("commission").text),
                 QStringLiteral("Acompte 150 000 FCFA − commission 7 500 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(1).value("montant").text), QStringLiteral("3 000 FCFA"));
        // The part must be absent from the row, not just empty, which is why contains is used here
        // instead of comparing the text.
        QVERIFY(!list->paintedRow(1).contains("commission"));
        // The total adds the owner's parts, not the gross amounts: 142 500 + 3 000 = 145 500.
        QCOMPARE(f.spaced(screen->findChild<QLabel*>("total")->text()), QStringLiteral("145 500 FCFA"));
        f.grab(screen, admin ? "montants_commission" : "mes_montants_commission");
    }

    // Amount and commission are read as the backend may send them (numbers or numeric texts); what
    // cannot be read, or a commission outside 0..amount, is shown "—" with the gross amount, never
    // as a sum the owner would not get.
    void ownersPartRead_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QJsonValue>("commission");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("line");
        // Each case is added once for each screen, so both must read amounts and commissions
        // alike. The suffix keeps the row names distinct.
        for (const bool admin : {false, true}) {
            // Streams the admin flag first, to match the first column, and returns a pointer so
            // that the caller can stream the rest. The row belongs to Qt Test's table and newRow
            // copies the name, so neither the pointer nor the temporary text dangles.
            const auto row = [admin](const char* name) {
                return &(QTest::newRow(qPrintable(QString::fromLatin1(name) + (admin ? " (admin)" : "")))
                         << admin);
            };
            *row("commission as text") << QJsonValue(150000) << QJsonValue("7500") << "142 500 FCFA"
                                       << "Acompte 150 000 FCFA − commission 7 500 FCFA";
            *row("amount as text") << QJsonValue(" 150000 ") << QJsonValue(7500) << "142 500 FCFA"
                                   << "Acompte 150 000 FCFA − commission 7 500 FCFA";
            *row("null commission") << QJsonValue(10000) << QJsonValue(QJsonValue::Null) << "10 000 FCFA"
                                    << "";
            *row("commission of the whole") << QJsonValue(10000) << QJsonValue(10000) << "0 FCFA"
                                            << "Acompte 10 000 FCFA − commission 10 000 FCFA";
            *row("commission above the amount") << QJsonValue(10000) << QJsonValue(15000) << "—"
                                                << "Acompte 10 000 FCFA · commission illisible";
            *row("negative commission") << QJsonValue(10000) << QJsonValue(-5000) << "—"
                                        << "Acompte 10 000 FCFA · commission illisible";
            *row("absurd commission") << QJsonValue(10000) << QJsonValue(1e300) << "—"
                                      << "Acompte 10 000 FCFA · commission illisible";
            *row("commission not a number") << QJsonValue(10000) << QJsonValue("dix") << "—"
                                            << "Acompte 10 000 FCFA · commission illisible";
            *row("amount not a number") << QJsonValue("beaucoup") << QJsonValue(500) << "—"
                                        << "Montant illisible";
            *row("amount as an object") << QJsonValue(QJsonObject{{"v", 1}}) << QJsonValue() << "—"
                                        << "Montant illisible";
        }
    }
    void ownersPartRead() {
        QFETCH(bool, admin);
        QFETCH(QJsonValue, amount);
        QFETCH(QJsonValue, commission);
        QFETCH(QString, figure);
        QFETCH(QString, line);
        // The deposit under test comes first in the collection, so its texts are those of row 0
        // below.
        QJsonObject d = deposit("a", amount, "RELEASED", false);
        if (!commission.isUndefined())
            d = withCommission(d, commission);
        // The second deposit is readable in each case, so the total has a known part of 3 000 even
        // when the first row shows a dash.
        f.backend().setCollection(admin ? FakePayout::kReversements : FakePayout::kDeposits,
                                  QJsonArray{d, deposit("b", 3000, "RELEASED", false)});
        DepositsPage* screen = admin ? static_cast<DepositsPage*>(openLoaded<MontantsAReverserScreen>())
                                     : openLoaded<MesMontantsScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() == 2 && !list->paintedRow(1).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(0).value("montant").text), figure);
        // A row without a commission has no such part, and looking it up gives an empty text,
        // which matches the empty line expected for a null commission.
        QCOMPARE(f.spaced(list->paintedRow(0).value("commission").text), line);
        // An unreadable row is no sum: the total leaves it out, and says so.
        const QString total = f.spaced(screen->findChild<QLabel*>("total")->text());
        // For a readable row the expected total is built from paidToOwner: 150 000 with 7 500
        // gives 142 500, and 3 000 more makes 145 500. If paidToOwner gave nothing, the -1 would
        // make the expected sum 2 999, which does not match a total built from the figure shown.
        if (figure == "—")
            QCOMPARE(total, QStringLiteral("3 000 FCFA (hors montants illisibles)"));
        else
            QCOMPARE(total, f.spaced(fcfa(DepositsPage::paidToOwner(d).value_or(-1) + 3000)));
    }

    // The figure, its line and the total agree to the franc: the owner's part comes from the
    // rounded amount and commission.
    void rowLineAndTotalAddUp() {
        // 500.5 is rounded to 501 first, and 10 001 − 501 = 9 500. Rounding only the difference, 9
        // 500.5, would give 9 501, and the row would no longer agree with its own line.
        const QJsonObject d = withCommission(deposit("a", 10001, "RELEASED", false), 500.5);
        // The same figures under another id: two halves left unrounded would add a whole franc, 19
        // 001 instead of 19 000.
        QJsonObject twin = d;
        twin.insert("id", "b");
        f.backend().setCollection(FakePayout::kDeposits, QJsonArray{d, twin});
        auto* screen = openLoaded<MesMontantsScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() == 2 && !list->paintedRow(1).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(0).value("commission").text),
                 QStringLiteral("Acompte 10 001 FCFA − commission 501 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(0).value("montant").text), QStringLiteral("9 500 FCFA"));
        QCOMPARE(f.spaced(screen->findChild<QLabel*>("total")->text()), QStringLiteral("19 000 FCFA"));
    }

    void ownRowAndEmptyList() {
        f.backend().setCollection(FakePayout::kDeposits, QJsonArray{deposit("a", 1000, "RELEASED", false)});
        auto* screen = openLoaded<MesMontantsScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        // As written in the text, whatever the time zone.
        QCOMPARE(list->paintedRow(0).value("details").text,
                 isolated(QStringLiteral("R-a")) + QStringLiteral(" · 01/05/2024"));
        QCOMPARE(list->paintedRow(0).value("statut").text, QStringLiteral("À recevoir"));
        f.grab(screen, "mes_montants");

        // Replacing the collection does not touch the open page. The provider has to be
        // invalidated for the deposits to be read again, and the empty label is then polled
        // because that reading takes time.
        f.backend().setCollection(FakePayout::kDeposits, {});
        providers().invalidate(payoutDepositsProvider);
        QTRY_VERIFY(screen->findChild<QLabel*>("vide")->isVisible());
        QCOMPARE(f.spaced(screen->findChild<QLabel*>("total")->text()), QStringLiteral("0 FCFA"));
    }

    void loadFailureAndRetry() {
        // The failure is planned before the screen opens, so it meets the first load. It holds for
        // one request, which lets the retry below succeed.
        f.backend().failNext(500, FakePayout::kReversements);
        auto* screen = openLoaded<MontantsAReverserScreen>();
        auto* view = screen->findChild<AsyncStateView*>();
        QCOMPARE(view->errorText(),
                 QStringLiteral("Erreur de chargement.\nApiException(500): Erreur simulée"));
        // The size is fixed before the picture is taken, so that the error view is laid out in
        // known dimensions.
        screen->window()->resize(860, 600);
        f.grab(screen, "montants_a_reverser_error");
        // The signal is emitted directly instead of pressing a button; the state then has to come
        // back to Content without reopening the screen.
        emit view->retry();
        QTRY_COMPARE(view->state(), AsyncStateView::State::Content);
    }

    void adminCardsCopyAndMarkPaidOnce() {
        // The slash in the id is there for the request path: it must be sent as %2F, or it would
        // split the id into two path segments.
        QJsonObject withAccount = deposit("d/1", 5000, "RELEASED", false);
        // The name carries markup, and the row is expected to show it letter for letter, tags
        // included.
        withAccount.insert("ownerNom", "<b>Awa</b>");
        withAccount.insert("payoutMethod", "ORANGE_MONEY");
        withAccount.insert("payoutNumber", "0505050505");
        QJsonObject cash = deposit("d2", 3000, "RELEASED", false);
        // The second deposit has a payout method but no number, no owner's name and no reference.
        // It shows the fallback texts: "Propriétaire", the line saying that no account is given,
        // and an empty place between two separators where the reference would stand.
        cash.insert("payoutMethod", "CASH");
        cash.remove("reference");
        f.backend().setCollection(FakePayout::kReversements, QJsonArray{withAccount, cash});
        auto* screen = openLoaded<MontantsAReverserScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(!list->paintedRow(1).isEmpty());
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("<b>Awa</b>"));
        QCOMPARE(list->paintedRow(0).value("compte").text, QStringLiteral("Orange Money · 0505050505"));
        QCOMPARE(list->paintedRow(1).value("proprietaire").text, QStringLiteral("Propriétaire"));
        QCOMPARE(list->paintedRow(1).value("client").text, QStringLiteral("Client : ") +
                                                               isolated(QStringLiteral("Client d2")) +
                                                               QStringLiteral(" ·  · 01/05/2024"));
        QCOMPARE(list->paintedRow(1).value("compte").text,
                 QStringLiteral("Aucun compte de réception renseigné"));
        f.grab(screen, "montants_a_reverser");

        // Copying without a number only shows a message. It is tried before the row that has one,
        // so the two messages differ and the second cannot be taken for the first.
        f.clickPart(list, 1, "copier");
        QTRY_COMPARE(f.snack(), QStringLiteral("Ce propriétaire n'a pas encore de compte de réception."));
        f.clickPart(list, 0, "copier");
        QTRY_COMPARE(f.snack(), QStringLiteral("Numéro copié : 0505050505"));
        QCOMPARE(platform::clipboard().text(), QStringLiteral("0505050505"));

        // Two clicks come before any answer, yet one cancel must leave no overlay. If the second
        // click had opened another dialog, the wait for an empty overlay would fail.
        f.clickPart(list, 0, "reverse");
        f.clickPart(list, 0, "reverse");
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!Navigator::instance()->currentOverlay());
        // A request sent by the dialog's handler could still be waiting in the event queue.
        // Running the posted events first makes the count of 0 mean that cancelling sends nothing.
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/mark-paid"), 0);

        f.clickPart(list, 0, "reverse");
        // The answer is held back 300 ms, planned before the confirmation, so that the next click
        // on "reverse" comes while the first request is still under way. One PATCH in all shows
        // that this click did not send a second one.
        f.backend().delayNext(300, "/mark-paid");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        f.clickPart(list, 0, "reverse");
        // The wait covers the delayed answer. The list goes from two rows to one, and the paid
        // deposit is then looked for in the done section.
        QTRY_COMPARE(list->count(), 1);
        QCOMPARE(f.backend().count("/mark-paid", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/mark-paid").first().rawPath,
                 QStringLiteral("/api/v1/event/booking-links/admin/reversements/d%2F1/mark-paid"));
        QTRY_COMPARE(screen->list(DepositsPage::Section::Done)->count(), 1);
    }

    // "Oui, reversé" confirms in the success colour, not the accent.
    void markPaidConfirmsInTheSuccessColour() {
        f.backend().setCollection(FakePayout::kReversements,
                                  QJsonArray{deposit("d1", 5000, "RELEASED", false)});
        auto* screen = openLoaded<MontantsAReverserScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        f.clickPart(list, 0, "reverse");
        QPushButton* yes = f.dialogChild("confirmer");
        QVERIFY(yes);
        QCOMPARE(yes->text(), QStringLiteral("Oui, reversé"));
        QCOMPARE(yes->property("variant").toString(), QStringLiteral("success"));
        // Drawn so: the button's face in the theme's success colour.
        const QImage face = yes->grab().toImage();
        // The pixel lies near the left edge at half the height, since a point on the label's
        // letters would give the text's colour. The height is taken from the image itself, so the
        // middle holds at any screen scale.
        QCOMPARE(face.pixelColor(6, face.height() / 2).rgb(), AppColors::of(yes).success.rgb());
        // The dialog is closed by cancelling, so it is not left open when cleanup stops the
        // fixture.
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
    }

    void markPaidFailure() {
        f.backend().setCollection(FakePayout::kReversements,
                                  QJsonArray{deposit("d1", 5000, "RELEASED", false)});
        auto* screen = openLoaded<MontantsAReverserScreen>();
        ListView* list = screen->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        // Planned before the confirmation, so the PATCH itself is refused and not the loading of
        // the list.
        f.backend().failNext(403, "/mark-paid");
        f.clickPart(list, 0, "reverse");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Échec : ApiException(403): Erreur simulée"));
        // After the refusal the deposit must still be in the section to receive, where it can be
        // tried again.
        QCOMPARE(list->count(), 1);
    }

    void longList() {
        QJsonArray many;
        for (int i = 0; i < 4000; ++i) {
            // Even numbers are RELEASED and odd ones HELD, so the 4 000 deposits make 2 000 rows
            // in each list. Deposit 0 tops the first list and deposit 1 the second, which is why
            // the long name goes to those two.
            QJsonObject d = deposit(QString::number(i), i, i % 2 ? "HELD" : "RELEASED", false);
            if (i < 2) // a hostile name at the top of each list
                d.insert("clientNom", kArabicName);
            many.append(d);
        }
        f.backend().setCollection(FakePayout::kDeposits, many);
        f.backend().setCollection(FakePayout::kReversements, many);
        auto* screen = openLoaded<MesMontantsScreen>();
        QCOMPARE(screen->list(DepositsPage::Section::ToReceive)->count(), 2000);
        QCOMPARE(screen->list(DepositsPage::Section::Held)->count(), 2000);
        // A wide and a narrow window are both pictured, and the size is part of the name so the
        // second picture does not replace the first.
        for (const QSize size : {QSize(860, 600), QSize(420, 900)}) {
            screen->window()->resize(size);
            f.grab(screen, QStringLiteral("mes_montants_long_%1x%2").arg(size.width()).arg(size.height()));
        }
        auto* admin = openLoaded<MontantsAReverserScreen>();
        for (const QSize size : {QSize(860, 600), QSize(420, 900)}) {
            admin->window()->resize(size);
            f.grab(admin,
                   QStringLiteral("montants_a_reverser_long_%1x%2").arg(size.width()).arg(size.height()));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// after the class, for its slots and signals to be defined.
QTEST_MAIN(TstMontantsScreens)
#include "tst_montants_screens.moc"
