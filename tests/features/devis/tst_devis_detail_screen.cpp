/*
 * Drives the quote detail screen the way a user does and checks what comes of it in four places:
 * the widgets, the quotes written to storage, the notifications and the requests received by a
 * fake backend. A test first stores its quotes, then opens the screen, waits until the quote is
 * loaded and only then taps a tile or a menu entry. The largest part covers turning a quote into a
 * reservation, where the POST can be refused, dropped, or carried out with its answer lost, and a
 * second tap must not book twice. The fixture and the application clock are shared by the helpers
 * and set up again for each test and data row.
 */
#include "core/api/api_config.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/notifications/notification_model.h"
#include "devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/signature_screen.h"
#include "features/reservations/screens/status_pill.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/signature_pad.h"

#include <QBuffer>
#include <QMenu>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The asserted figures all come from this one quote: 300000 + 25000 = 325000 in total, a 30%
// deposit of 97500 and a balance of 227500. Changing the fixture's wedding quote therefore shifts
// the expectations of many tests at once.
Devis sample(DevisStatut statut = DevisStatut::brouillon) {
    return DevisFixture::wedding(statut);
}

// Lists the action tiles on offer, in the order findChildren() meets them, so the comparisons
// check the order as well as the set.
QStringList tileNames(DevisDetailScreen* screen) {
    QStringList names;
    for (auto* tile : screen->findChildren<ActionTile*>())
        if (tile->isVisibleTo(screen))
            names << tile->objectName();
    return names;
}

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot of the same name ending
// in _data, and calls init() and cleanup() around every row. Rows therefore do not inherit the
// quotes or requests of the row before.
class TstDevisDetailScreen : public QObject {
    Q_OBJECT

    DevisFixture f;

    // Returns before the quote is loaded, so callers wait on devis(), or on the not-found label,
    // before they touch the screen. The quotes must be stored beforehand for the first load to
    // find them.
    DevisDetailScreen* open(const QString& id = sample().id) {
        auto* screen = new DevisDetailScreen(id);
        // A plain page goes underneath first, which gives the detail screen an opener to return to
        // when it closes itself after a deletion.
        f.nav()->push(new QWidget);
        f.nav()->push(screen);
        return screen;
    }
    // Draws with real mouse events, since the pad has to collect the points itself. The start is
    // relative to the pad's size, but the line is 120 pixels long whatever the width.
    static void stroke(SignaturePad* pad) {
        const QPoint from(pad->width() / 4, pad->height() / 2);
        QTest::mousePress(pad, Qt::LeftButton, {}, from);
        // The height cycles through 8, 16 and 0 pixels, giving a zigzag instead of a flat line.
        // The last step, i = 10, lands on (120, 8), the very point where the button is released.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(pad, from + QPoint(i * 12, (i % 3) * 8));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, from + QPoint(120, 8));
    }
    // Gives null when the screen has no tile of that name; a tile that exists but is not visible
    // is still returned.
    static ActionTile* tile(DevisDetailScreen* screen, const QString& name) {
        return screen->findChild<ActionTile*>(name);
    }
    // Reads the quote back from storage and not from the screen, so a change that reached only the
    // display does not pass. An unknown id yields a default Devis instead of an error, which makes
    // the comparison that follows the place where a missing quote shows up.
    static Devis stored(const QString& id = sample().id) {
        for (const Devis& d : DevisFixture::storedDevis())
            if (d.id == id)
                return d;
        return {};
    }
    static QList<AppNotification> notifications() { return notification_model::loadNotifications(); }
    // Opens the menu by a real click, then asks the screen for it. The result can be null, hence
    // the QVERIFY(menu) in the callers before they index its actions.
    QMenu* openMenu(DevisDetailScreen* screen) {
        QTest::mouseClick(screen->findChild<QPushButton*>("changerStatut"), Qt::LeftButton);
        QMenu* menu = screen->statutMenu();
        return menu;
    }

private slots:
    // The time is pinned to 5 December 2026, 09:00. Expiry depends on it, and so does the signing
    // time, which can be compared for equality because the clock does not run on by itself. The
    // owner's name set here is the one looked for in the printed documents.
    void init() {
        f.start();
        f.accounts().meAnswer["nom"] = "Kouassi Immobilier";
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    // The fixture stops first, so whatever still runs while it shuts down sees the pinned date.
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void showsTheQuote() {
        // Same quote under another id, with markup as the client's name, to see whether a label
        // would render it.
        Devis hostile = sample();
        hostile.id = "2";
        hostile.clientNom = "<img src=/etc/x.png><b>X</b>";
        f.storeDevis({sample(), hostile});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        QCOMPARE(screen->findChild<AppBar*>()->title(), "DEV-20261201-482");
        QCOMPARE(screen->findChild<StatusPill*>("statut")->text(), "Brouillon");
        QCOMPARE(screen->findChild<StatusPill*>("statut")->colour(), AppColors::of(screen).textMuted);
        QCOMPARE(screen->findChild<QLabel*>("validite")->text(), "Valable jusqu'au 16/12/2026");
        QCOMPARE(screen->findChild<QLabel*>("nomEvenement")->text(), "Mariage Koné");
        QCOMPARE(screen->findChild<QLabel*>("type")->text(), "Mariage");
        using Rows = QList<std::pair<QString, QString>>;
        // The date row joins day and start time in one text; the rows are compared as a whole, so
        // an extra row or a different order fails too.
        QCOMPARE(screen->infoRows(), Rows({{"Client", "Awa Koné"},
                                           {"Téléphone", "0707070707"},
                                           {"Espace", "Salle Akwaba"},
                                           {"Date", "09/01/2027 à 15:30"},
                                           {"Invités", "180"}}));
        // Quantities use a decimal comma and drop a zero fraction: 3 gives ×3 and 2.5 gives ×2,5.
        // Only the line's own label is wrapped by isolated(), which keeps user text in another
        // writing direction from reordering the quantity after it.
        QCOMPARE(screen->amountRows(), Rows({{isolated("Location salle") + "  ×3", fcfa(300000)},
                                             {isolated("Chaises") + "  ×2,5", fcfa(25000)},
                                             {"Montant total", fcfa(325000)},
                                             {"Acompte (30%)", fcfa(97500)},
                                             {"Solde", fcfa(227500)}}));
        QCOMPARE(tileNames(screen), QStringList({"exporter", "signer", "convertir"}));
        QVERIFY(screen->findChild<QToolButton*>("modifier")->isVisible());
        f.grab(screen, "devis-detail");
        f.nav()->resize(420, 760);
        f.grab(screen, "devis-detail-narrow");

        // A hostile name stays text; a missing quote reads as not found.
        DevisDetailScreen* other = open("2");
        QTRY_VERIFY(other->devis());
        // A QLabel left on its default format guesses whether its text is rich text, so the format
        // is checked on every label of the screen and not just on the one holding the name.
        for (QLabel* label : other->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(other->infoRows().first().second, "<img src=/etc/x.png><b>X</b>");
        // No quote has this id yet. The screen stays open while one is saved and removed below,
        // which shows that it keeps looking its id up in the list and does not settle on the first
        // result.
        DevisDetailScreen* later = open("plus tard");
        QTRY_VERIFY(later->findChild<QLabel*>("introuvable")->isVisible());
        QVERIFY(!later->findChild<QToolButton*>("supprimer")->isVisible());

        // The screen follows the list: a quote saved later shows, a removed one is not found.
        Devis saved = sample();
        saved.id = "plus tard";
        saved.nomEvenement = "Gala";
        // The changes go through the provider's notifier and not straight into storage, because it
        // is the notifier that tells open screens about them.
        auto notifier = providers().read(devisProvider.notifier());
        testenv::await(notifier->enregistrer(saved));
        QTRY_COMPARE(later->findChild<QLabel*>("nomEvenement")->text(), "Gala");
        testenv::await(notifier->supprimer("plus tard"));
        // The text alone could linger from the earlier state, so the not-found label and the
        // emptied devis() are both checked.
        QTRY_VERIFY(later->findChild<QLabel*>("introuvable")->isVisible());
        QVERIFY(!later->devis());
    }

    // The first row stores a sent quote valid for 2 days, which the pinned date has already
    // passed: the pill reads "Expiré" while the tiles remain those of a sent quote. Expiry is thus
    // worked out for display and takes no action away.
    void theDisplayedStatus_data() {
        QTest::addColumn<int>("statut");
        QTest::addColumn<int>("validite");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("expired keeps every action")
            << int(DevisStatut::envoye) << 2 << "Expiré" << QStringList{"exporter", "signer", "convertir"};
        QTest::newRow("signed") << int(DevisStatut::signe) << 15 << "Signé"
                                << QStringList{"exporter", "voirContrat", "convertir"};
        QTest::newRow("converted") << int(DevisStatut::converti) << 15 << "Converti"
                                   << QStringList{"exporter"};
    }
    // The tiles are compared as a full list, so a row also proves which actions are absent: a
    // converted quote offers neither signing nor a second conversion.
    void theDisplayedStatus() {
        QFETCH(int, statut);
        QFETCH(int, validite);
        QFETCH(QString, label);
        QFETCH(QStringList, tiles);
        Devis d = sample(DevisStatut(statut));
        d.validiteJours = validite;
        f.storeDevis({d});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        QCOMPARE(screen->findChild<StatusPill*>("statut")->text(), label);
        QCOMPARE(tileNames(screen), tiles);
        // Editing is refused to a converted quote only; a signed one can still be changed.
        QCOMPARE(screen->findChild<QToolButton*>("modifier")->isVisibleTo(screen),
                 DevisStatut(statut) != DevisStatut::converti);
    }

    // Exporting moves a draft on to sent and leaves later statuses alone, so a signed or refused
    // quote does not fall back to sent by being printed again. The last row also makes the profile
    // request fail.
    void exportOffersThePdf_data() {
        QTest::addColumn<int>("statut");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("meFails");
        QTest::newRow("draft becomes sent")
            << int(DevisStatut::brouillon) << int(DevisStatut::envoye) << false;
        QTest::newRow("sent stays") << int(DevisStatut::envoye) << int(DevisStatut::envoye) << false;
        QTest::newRow("signed stays") << int(DevisStatut::signe) << int(DevisStatut::signe) << false;
        QTest::newRow("refused stays, owner unknown")
            << int(DevisStatut::refuse) << int(DevisStatut::refuse) << true;
    }
    void exportOffersThePdf() {
        QFETCH(int, statut);
        QFETCH(int, after);
        QFETCH(bool, meFails);
        f.storeDevis({sample(DevisStatut(statut))});
        // Armed before the screen opens, so that the profile request is still to come whenever the
        // screen or the export makes it. The document must then be produced all the same, with the
        // generic "Propriétaire" in place of the name.
        if (meFails)
            f.backend().failNext(500, "/auth/me");
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "exporter"));
        QTRY_VERIFY(f.sheet());
        _ResaExportSheet* sheet = f.sheet();
        QCOMPARE(sheet->title(), "Devis DEV-20261201-482");
        // The file name is the reference in lower case behind a prefix that tells the kind of
        // document.
        QCOMPARE(sheet->findChild<QLabel*>("fichier")->text(), "devis_dev-20261201-482.pdf");
        // The sheet appears before its document is made; the bytes are worth reading only once the
        // state is Ready.
        QTRY_COMPARE(sheet->document()->state(), DocumentExport::State::Ready);
        const QString text = PdfProbe(sheet->document()->bytes()).text();
        QVERIFY(text.contains("Awa Koné"));
        QVERIFY(text.contains(meFails ? "Propriétaire" : "Kouassi Immobilier"));
        // Dismissed without sharing: the status is already set.
        f.nav()->pop();
        // Storage first, then the screen: the new status has to be written and also reach the page
        // that is already open.
        QTRY_COMPARE(int(stored().statut), after);
        QTRY_COMPARE(int(screen->devis()->statut), after);
    }

    // Follows a signature from the pad to the stored quote, the notification and the contract
    // sheet, then puts the quote back to draft to see what remains of it.
    void signingStoresTheSignatureThenTells() {
        f.storeDevis({sample()});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // Counted beforehand so that exactly one new notification can be asserted, whatever the
        // fixture starts with.
        const int before = notifications().size();
        f.tap(tile(screen, "signer"));
        QTRY_VERIFY(qobject_cast<SignatureScreen*>(f.nav()->currentPage()));
        auto* signature = qobject_cast<SignatureScreen*>(f.nav()->currentPage());
        QCOMPARE(signature->findChild<QLabel*>("signataire")->text(), "Awa Koné");
        stroke(signature->pad());
        QTest::mouseClick(signature->validateButton(), Qt::LeftButton);
        QTRY_COMPARE(stored().statut, DevisStatut::signe);
        const Devis d = stored();
        QVERIFY(d.signatureBase64);
        // Decoding the stored text back into an image proves that it is Base64 of a readable PNG
        // and not merely some text.
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(d.signatureBase64->toLatin1()), "PNG").isNull());
        QCOMPARE(d.signeParNom, std::optional<QString>("Awa Koné"));
        // Equality holds because the pinned clock gives the same instant at signing and here.
        QCOMPARE(d.signeLe, std::optional<QDateTime>(app_clock::now()));
        QTRY_COMPARE(notifications().size(), before + 1);
        // The newest notification is expected at the head of the list.
        const AppNotification n = notifications().first();
        QCOMPARE(n.titre, "Devis signé ✍️");
        QCOMPARE(n.message,
                 isolated(u"Awa Koné"_s) + " a signé le devis " + isolated(u"DEV-20261201-482"_s) + ".");
        QCOMPARE(n.type, NotifType::devis);
        QCOMPARE(n.route, std::optional<QString>("devis:" + d.id));
        // The signed contract's sheet over the detail.
        QTRY_VERIFY(f.sheet());
        // The signature page must be gone from the stack: the sheet lies over the detail screen,
        // and closing it leads back there.
        QCOMPARE(f.nav()->currentPage(), screen);
        QCOMPARE(f.sheet()->findChild<QLabel*>("fichier")->text(), "contrat_signe_dev-20261201-482.pdf");
        f.nav()->pop();
        QTRY_COMPARE(tileNames(screen), QStringList({"exporter", "voirContrat", "convertir"}));

        // Put back to draft through the menu: the stored signature keeps the contract view.
        QMenu* menu = openMenu(screen);
        QVERIFY(menu);
        // Entry 0 is "Marquer : Brouillon"; theStatusMenu checks the order of the entries.
        menu->actions().at(0)->trigger();
        QTRY_COMPARE(stored().statut, DevisStatut::brouillon);
        QTRY_COMPARE(tileNames(screen), QStringList({"exporter", "voirContrat", "convertir"}));
        f.tap(tile(screen, "voirContrat"));
        QTRY_VERIFY(f.sheet());
        QCOMPARE(f.sheet()->title(), "Contrat signé");
        // Same contract, but viewed again it is named contrat_…, where the sheet opened right
        // after signing used contrat_signe_….
        QCOMPARE(f.sheet()->findChild<QLabel*>("fichier")->text(), "contrat_dev-20261201-482.pdf");
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Ready);
        const PdfProbe pdf(f.sheet()->document()->bytes());
        // The one image is the stored signature: going back to draft did not drop it from the
        // printed contract.
        QCOMPARE(pdf.images().size(), 1);
        QVERIFY(pdf.text().contains("Kouassi Immobilier"));
        // Neither signing nor viewing the contract may create a reservation; that is left to the
        // conversion.
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
    }

    // The contract signed from a quote states no payment: the quote's deposit
    // is asked for, and nothing is paid yet.
    void signedContractStatesOnlyWhatWasPaid() {
        Devis d = sample(DevisStatut::signe);
        // A small black PNG stands in for a drawn signature, so the contract can be opened without
        // going through the signature page.
        QImage mark(120, 40, QImage::Format_RGB32);
        mark.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        mark.save(&buffer, "PNG");
        d.signatureBase64 = QString::fromLatin1(png.toBase64());
        f.storeDevis({d});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "voirContrat"));
        QTRY_VERIFY(f.sheet());
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Ready);
        // Text taken out of a PDF does not keep its spacing reliably, so both the page and the
        // expected rows go through flat() before they are compared.
        const QString text = DevisFixture::flat(PdfProbe(f.sheet()->document()->bytes()).text());
        // With nothing paid the balance is 325000 - 0 = 325000. A contract that counted the
        // requested deposit as paid would show 325000 - 97500 = 227500 instead.
        for (const QString& row : {u"Montant total "_s + fcfa(325000), u"Acompte demandé "_s + fcfa(97500),
                                   u"Acompte versé "_s + fcfa(0), u"Solde à régler "_s + fcfa(325000)})
            QVERIFY2(text.contains(DevisFixture::flat(row)), qPrintable(row));
        QVERIFY(!text.contains(DevisFixture::flat(u"Acompte versé "_s + fcfa(97500))));
    }

    // Each row gives the position of an entry in the menu and the status it must store.
    void theStatusMenu_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("statut");
        QTest::newRow("Brouillon") << 0 << int(DevisStatut::brouillon);
        QTest::newRow("Envoyé") << 1 << int(DevisStatut::envoye);
        QTest::newRow("Refusé") << 2 << int(DevisStatut::refuse);
    }
    void theStatusMenu() {
        QFETCH(int, entry);
        QFETCH(int, statut);
        // Starts from a converted quote, the status with the fewest actions, so the return of the
        // tiles can be seen for each of the three entries.
        f.storeDevis({sample(DevisStatut::converti)});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        QMenu* menu = openMenu(screen);
        QVERIFY(menu);
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << a->text();
        QCOMPARE(entries, QStringList({"Marquer : Brouillon", "Marquer : Envoyé", "Marquer : Refusé"}));
        menu->actions().at(entry)->trigger();
        // Triggering an action from code does not dismiss the popup as a click would, so it is
        // closed by hand.
        menu->close();
        QTRY_COMPARE(int(stored().statut), statut);
        // Out of converti, editing, signing and conversion come back.
        QTRY_VERIFY(screen->findChild<QToolButton*>("modifier")->isVisibleTo(screen));
        QCOMPARE(tileNames(screen), QStringList({"exporter", "signer", "convertir"}));
    }

    // The two rows differ in whether the body may carry clientEmail: an empty address must leave
    // the key out and not send an empty string.
    void convertsIntoAReservation_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("with e-mail") << "awa@ex.ci";
        QTest::newRow("without e-mail") << "";
    }
    void convertsIntoAReservation() {
        QFETCH(QString, email);
        Devis d = sample(DevisStatut::signe);
        d.clientEmail = email;
        f.storeDevis({d});
        // The unfiltered reservations list is read again afterwards.
        Binding<AsyncValue<QList<ReservationRecord>>> watched;
        QObject holder;
        // Binding the list makes a first GET, which is awaited before the conversion starts. It
        // also keeps the list in use, so a refresh after the conversion leads to a visible second
        // read.
        watched.bind(&holder, reservationsProvider(std::nullopt), [](const auto&) {});
        QTRY_VERIFY(watched.value().hasValue());
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 1);
        // Compared with the whole body, so a key too many fails as surely as a missing one. Times
        // are sent in UTC with milliseconds, whatever the time zone of the machine.
        QJsonObject expected{
            {"espaceId", "esp-1"},
            {"clientNom", "Awa Koné"},
            {"clientTelephone", "0707070707"},
            {"typeEvenement", "mariage"},
            {"nomEvenement", "Mariage Koné"},
            {"dateDebut", d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
            {"dateFin", d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
            {"nbInvites", 180},
            {"montantTotal", 325000},
            // Nothing paid yet: the deposit is asked for, in the notes.
            {"acompteVerse", 0},
            {"notes", "Créé depuis le devis DEV-20261201-482 · Acompte demandé : " + fcfa(97500)}};
        if (!email.isEmpty())
            expected.insert("clientEmail", email);
        const QJsonObject body = f.backend().requestsTo("/event/reservations", "POST").first().jsonObject();
        QCOMPARE(body, expected);
        QVERIFY(body.value("dateDebut").toString().endsWith("Z"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QTRY_COMPARE(testenv::shownSnack(), "Réservation créée depuis le devis ✓");
        // Read again after the conversion's write (the read before it keeps what was there).
        QTRY_VERIFY([this] {
            // Walks the requests in the order they came and accepts a GET only after the POST has
            // been seen. The sequence GET, POST gives false; GET, POST, GET gives true. The macro
            // evaluates the lambda again until it holds or time runs out.
            bool written = false;
            for (const FakeRequest& r : f.backend().requests()) {
                written = written || (r.method == "POST" && r.apiPath == "/event/reservations");
                if (written && r.method == "GET" && r.apiPath == "/event/reservations")
                    return true;
            }
            return false;
        }());
        const AppNotification n = notifications().first();
        QCOMPARE(n.titre, "Devis converti en réservation");
        QCOMPARE(n.message, "Le devis " + isolated(u"DEV-20261201-482"_s) + " est devenu une réservation.");
        QCOMPARE(n.type, NotifType::reservation);
        // The type is reservation, yet the route leads to the quote.
        QCOMPARE(n.route, std::optional<QString>("devis:" + d.id));
        QTRY_COMPARE(tileNames(screen), QStringList({"exporter"}));
        QCOMPARE(screen->findChild<StatusPill*>("statut")->text(), "Converti");
        QCOMPARE(screen->findChild<StatusPill*>("statut")->colour(), AppColors::of(screen).gold);
        QVERIFY(!screen->findChild<QToolButton*>("modifier")->isVisibleTo(screen));
        // The status button has to survive the conversion, since its menu is the way back out of
        // the converted status.
        QVERIFY(screen->findChild<QPushButton*>("changerStatut")->isVisibleTo(screen));
        QVERIFY(!screen->isBusy());
    }

    // The first two rows are stopped by the screen's own checks; the other two send the request
    // and fail there. A refusal with a 400 is definite and called a failure, while a dropped
    // connection leaves the outcome open and is called uncertain.
    void conversionRefusals_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        const QString incomplete = "Renseignez un espace et les dates de début/fin avant de convertir.";
        QTest::newRow("no space") << "espace"
                                  << "" << incomplete;
        QTest::newRow("no end") << "fin"
                                << "" << incomplete;
        QTest::newRow("refused") << ""
                                 << "400"
                                 << "Échec de la conversion : ApiException(400): Erreur simulée";
        QTest::newRow("offline") << ""
                                 << "drop"
                                 << "Enregistrement incertain";
    }
    void conversionRefusals() {
        QFETCH(QString, missing);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Devis d = sample(DevisStatut::envoye);
        // Space and end date are removed separately, because each alone must be enough to block
        // the conversion.
        if (missing == "espace")
            d = d.copyWith({.clearEspace = true});
        if (missing == "fin")
            d.dateFin.reset();
        f.storeDevis({d});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // The conversion's own request fails (the quote's reservations read before it are answered).
        if (fault == "400")
            f.backend().inject({.response = FakeResponse::error(400, "Erreur simulée"),
                                .pathContains = "/event/reservations",
                                .method = "POST"});
        if (fault == "drop")
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                                .pathContains = "/event/reservations",
                                .method = "POST"});
        f.tap(tile(screen, "convertir"));
        QTRY_VERIFY(testenv::shownSnack().startsWith(message));
        // The uncertain message must go on after its first two words, so the user learns more than
        // that the write is in doubt.
        if (fault == "drop")
            QVERIFY(testenv::shownSnack().size() > message.size());
        // Incomplete quotes must be stopped before anything is sent; the two faults belong to a
        // request that really was issued.
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), fault.isEmpty() ? 0 : 1);
        QCOMPARE(stored().statut, DevisStatut::envoye);
        QVERIFY(!screen->isBusy());
        // The tile has a busy state of its own besides the screen's, and both must end, or the
        // user could not try again.
        QVERIFY(!tile(screen, "convertir")->isBusy());
    }

    // A quote whose end comes before its start is not converted.
    void conversionRefusesAnEndBeforeTheStart() {
        Devis d = sample(DevisStatut::signe);
        // The end falls one hour before the start: 14:30 against 15:30. Both dates are present, so
        // the check for missing data passes and it is the order of the dates that stops the
        // conversion.
        d.dateFin = d.dateDebut->addSecs(-3600);
        f.storeDevis({d});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(testenv::shownSnack(), "La fin doit suivre le début");
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
        QCOMPARE(stored().statut, DevisStatut::signe);
        QVERIFY(!screen->isBusy());
    }

    // Each way the conversion's request fails, then a second tap. A failed
    // try leaves the quote unconverted; after a lost answer that could not be
    // read back the conversion is said uncertain, never failed, and the retry
    // is the same request, carried out once: never a second reservation. Read
    // back and not there, the retry reads again and is a new action.
    void conversionFailuresThenRetry_data() {
        // The fault names select the injection made in the test; the second column is how many
        // reservations the failed try leaves behind, which is 1 only where the request was carried
        // out and its answer lost.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("leftByTheFailure"); // reservations the backend made of the failed try
        QTest::addColumn<QString>("said");
        QTest::newRow("answered unavailable") << "503" << 0 << "Échec de la conversion : ";
        // A 500 may come after the reservation was made: read back, not there yet.
        QTest::newRow("answered error, not read back")
            << "500" << 0 << "Enregistrement incertain : vérifiez avant de recommencer";
        QTest::newRow("refused connection") << "refused" << 0 << "Échec de la conversion : ";
        QTest::newRow("lost answer, not read back")
            << "lost" << 1 << "Enregistrement incertain : vérifiez avant de recommencer";
    }
    void conversionFailuresThenRetry() {
        QFETCH(QString, fault);
        QFETCH(int, leftByTheFailure);
        QFETCH(QString, said);
        f.storeDevis({sample(DevisStatut::signe)});
        // The collection may already hold reservations, so the later counts are taken relative to
        // this one.
        const qsizetype before = f.backend().collection("/event/reservations").size();
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // The conversion's own request fails (the quote's reservations read before it are answered).
        if (fault == "500" || fault == "503")
            f.backend().inject({.response = FakeResponse::error(fault.toInt(), "Erreur simulée"),
                                .pathContains = "/event/reservations",
                                .method = "POST"});
        if (fault == "lost") {
            f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                                .pathContains = "/event/reservations",
                                .method = "POST"});
            // Losing the answer is not enough to leave the user in doubt: the read-back would find
            // the new reservation. It has to fail as well.
            f.backend().failReadAfterWrite("/event/reservations", "/event/reservations");
        }
        // Changed only after the quote is loaded, so the connection is refused for the conversion
        // alone.
        if (fault == "refused")
            ApiConfig::setBaseUrl(QUrl("http://127.0.0.1:1/api/v1")); // nothing listens there
        f.tap(tile(screen, "convertir"));
        QTRY_VERIFY(testenv::shownSnack().startsWith(said));
        if (fault == "lost") {
            f.nav()->resize(860, 600);
            testenv::grabBothThemes(screen, "conversion-incertaine");
        }
        QTRY_VERIFY(!screen->isBusy());
        // Points the application at the fake backend again, which the refused row needs before its
        // retry can get through.
        f.backend().configureApp();
        QCOMPARE(stored().statut, DevisStatut::signe);
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + leftByTheFailure);

        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QTRY_COMPARE(testenv::shownSnack(), "Réservation créée depuis le devis ✓");
        // One reservation in the end for every row. After a lost answer it is the one the first
        // try made and the retry adds none; in the other rows the retry makes it.
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 1);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        QVERIFY(!posts.last().header("Idempotency-Key").isEmpty());
        // The same key lets the backend recognise the retry as the request it has already carried
        // out. After the 500 the read-back showed that nothing was made, so the next try is a new
        // action with a new key. In the refused row the first try never reached the backend, so
        // its keys are not compared.
        if (fault == "lost")
            QCOMPARE(posts.first().header("Idempotency-Key"), posts.last().header("Idempotency-Key"));
        if (fault == "500")
            QVERIFY(posts.first().header("Idempotency-Key") != posts.last().header("Idempotency-Key"));
    }

    // A reservation of the same quote made before this conversion (an earlier
    // conversion, put back out of "Converti"), cancelled or not, and a
    // conversion whose answer is lost: the read-back never takes the older one
    // for it. Not landed, nothing is said created; landed, the new one is found.
    void anOlderReservationOfTheQuoteIsNotTheLostOne_data() {
        // This is the status of the older reservation, not of the quote, which is signed in every
        // row.
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("landed");  // the lost conversion was carried out
        QTest::addColumn<bool>("restart"); // then converted again after a restart, lost likewise
        QTest::addColumn<bool>("unread");  // the read-back after the first loss fails
        QTest::newRow("annulée, pas arrivée") << "ANNULE" << false << false << false;
        QTest::newRow("en option, pas arrivée") << "OPTION" << false << false << false;
        QTest::newRow("confirmée, pas arrivée") << "CONFIRME" << false << false << false;
        QTest::newRow("confirmée, arrivée") << "CONFIRME" << true << false << false;
        QTest::newRow("annulée, arrivée") << "ANNULE" << true << false << false;
        QTest::newRow("confirmée, pas arrivée, redémarrage") << "CONFIRME" << false << true << false;
        QTest::newRow("confirmée, pas arrivée, non relue, redémarrage")
            << "CONFIRME" << false << true << true;
    }
    void anOlderReservationOfTheQuoteIsNotTheLostOne() {
        QFETCH(QString, statut);
        QFETCH(bool, landed);
        QFETCH(bool, restart);
        QFETCH(bool, unread);
        const Devis d = sample(DevisStatut::signe);
        // Space, client, dates and notes of the older reservation all agree with what the
        // conversion sends, so looking for these alone would take it for the new one. What tells
        // them apart is that it was there before the sending.
        f.backend().setCollection(
            "/event/reservations",
            QJsonArray{
                QJsonObject{{"id", "r-old"},
                            {"statut", statut},
                            {"espaceId", *d.espaceId},
                            {"clientNom", d.clientNom},
                            {"dateDebut", d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
                            {"dateFin", d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
                            {"notes", reservation_record::fromQuoteNotes(d.reference, d.acompteMontant())}}});
        f.storeDevis({d});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // Broken off before it is carried out, Qt's own resend too; or carried
        // out and its answer lost.
        if (landed)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                                .pathContains = "/event/reservations",
                                .method = "POST"});
        else
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                                .pathContains = "/event/reservations",
                                .method = "POST",
                                .count = 2});
        // Leaves the first try with no knowledge of what the backend holds, unlike the other rows,
        // where the read-back succeeds and finds nothing new.
        if (unread)
            f.backend().failReadAfterWrite("/event/reservations", "/event/reservations");
        f.tap(tile(screen, "convertir"));
        // Waits for any message at all, then for the work to end, and only then compares the text,
        // so a wrong message fails at once with its wording shown.
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(testenv::shownSnack(),
                 landed ? QStringLiteral("Réservation créée depuis le devis ✓") : QString(kUncertainWrite));
        // The older reservation plus, if the request landed, the new one: 2 or 1.
        QCOMPARE(f.backend().collection("/event/reservations").size(), landed ? 2 : 1);
        QTRY_COMPARE(stored().statut, landed ? DevisStatut::converti : DevisStatut::signe);
        // Read before the first sending only: the read-back is the other read.
        QCOMPARE(f.backend().count("/event/reservations", "GET"), 2);
        if (!restart)
            return;
        // What the backend held before the first sending is kept with the action.
        f.closeWindow();
        f.restartProviders();
        screen = open();
        QTRY_VERIFY(screen->devis());
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/reservations",
                            .method = "POST",
                            .count = 2});
        // The earlier message has the same wording as the one expected next. Left in place, it
        // would satisfy the wait below before the second try had said anything.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        f.tap(tile(screen, "convertir"));
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(testenv::shownSnack(), QString(kUncertainWrite));
        QCOMPARE(f.backend().collection("/event/reservations").size(), 1);
        QCOMPARE(stored().statut, DevisStatut::signe);
        // Its outcome unknown, the conversion is sent again as it was; read
        // back and not there, it is read again first (the older one is not
        // it), then the quote's reservations are read for the new action.
        QCOMPARE(f.backend().count("/event/reservations", "GET"), unread ? 3 : 5);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        // The key is kept exactly when the first outcome stayed unknown; an action found not to
        // have landed is given up and the next one gets a key of its own.
        QCOMPARE(posts.first().header("Idempotency-Key") == posts.last().header("Idempotency-Key"), unread);
    }

    // A reservation made from a quote records as paid only what "Paiements"
    // records: its figures, its contract and its invoice say so, and the
    // deposit the quote asked for stays in sight as asked.
    void convertedReservationCountsOnlyPayments_data() {
        // Amounts due after the payments: 325000 with none, 325000 - 150000 = 175000 with one, and
        // 325000 - 297500 = 27500 in the last row, where the deposit counts because it was really
        // paid.
        QTest::addColumn<QList<double>>("payments");
        QTest::newRow("no payment") << QList<double>{};
        QTest::newRow("one payment") << QList<double>{150000};
        QTest::newRow("the deposit paid, then more") << QList<double>{97500, 200000};
    }
    void convertedReservationCountsOnlyPayments() {
        QFETCH(QList<double>, payments);
        f.storeDevis({sample(DevisStatut::signe)});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QString id;
        // The answer to the conversion is not visible here, so the reservation is recognised by
        // the start of its notes, which carry the quote's reference.
        for (const QJsonValue& r : f.backend().collection("/event/reservations"))
            if (r["notes"].toString().startsWith("Créé depuis le devis DEV-20261201-482"))
                id = r["id"].toVariant().toString();
        QVERIFY(!id.isEmpty());
        double paid = 0;
        for (double amount : payments) {
            // Payments are booked as income transactions tied to the reservation, the one source
            // the paid total may come from. Each is awaited, so all of them are in before the
            // record is read.
            testenv::await(
                apiClient().post("/event/finance/transactions", QJsonObject{{"libelle", "Acompte"},
                                                                            {"montant", amount},
                                                                            {"type", "ENTREE"},
                                                                            {"categorie", "reservation"},
                                                                            {"reservationId", id}}));
            paid += amount;
        }
        // The backend's books: the paid total is what the payments add up to.
        const QJsonObject record = f.backend().item("/event/reservations", id);
        // Checks the backend's own total first; if this were off, the differences further down
        // would say nothing about the screen.
        QCOMPARE(record["acompteVerse"].toDouble(), paid);
        const double total = 325000;
        const double due = total - paid;

        ReservationDetailScreen* detail = f.openDetail(id, record["reference"].toString());
        LOADED(detail);
        QCOMPARE(f.row(detail, "Finances.Acompte versé"), std::optional<QString>(fcfa(paid)));
        QCOMPARE(f.row(detail, "Finances.Reste à payer"), std::optional<QString>(fcfa(due)));
        QVERIFY(f.row(detail, "Événement.Notes")->endsWith("Acompte demandé : " + fcfa(97500)));
        // Pictures are taken only when a directory for them is set; the checks do not depend on
        // them.
        if (!testenv::grabDir().isEmpty()) {
            Form::scrollTo(detail->findChild<QLabel*>("Finances.Reste à payer"));
            testenv::grabAtScreenSizes(f.nav(),
                                       u"reservation-convertie-"_s + QString::number(payments.size()));
        }

        // Opens a document from its tile and returns its flattened text. It uses waitFor() because
        // the QTRY macros leave with a bare return, which a lambda returning a QString cannot do.
        // On a timeout the text is empty, and the contains() checks in the caller then fail.
        const auto printed = [&](const char* tileName) {
            f.tap(detail->findChild<ActionTile*>(tileName));
            if (!testenv::waitFor([&] {
                    return f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready;
                }))
                return QString();
            const QString text = DevisFixture::flat(PdfProbe(f.sheet()->document()->bytes()).text());
            f.nav()->pop();
            // Waits until the sheet is gone, or the next call could take the old document for the
            // new one.
            testenv::waitFor([&] { return !f.sheet(); });
            return text;
        };
        const QString contract = printed("contrat");
        for (const QString& row : {u"Montant total "_s + fcfa(total), u"Acompte demandé "_s + fcfa(97500),
                                   u"Acompte versé "_s + fcfa(paid), u"Solde à régler "_s + fcfa(due)})
            QVERIFY2(contract.contains(DevisFixture::flat(row)), qPrintable(row));
        const QString invoice = printed("facture");
        QVERIFY2(invoice.contains(DevisFixture::flat(u"NET À PAYER "_s + fcfa(due))), qPrintable(invoice));
        // The deduction line appears on the invoice only when something was paid. The second check
        // looks for its wording without an amount, so with no payment a line showing any other
        // figure is caught as well.
        QCOMPARE(invoice.contains(DevisFixture::flat(u"Acompte versé (déjà réglé) - "_s + fcfa(paid))),
                 paid > 0);
        QCOMPARE(invoice.contains(u"déjàréglé"_s), paid > 0);
    }

    // The reservation was created but the quote could not be marked: the user
    // is told so, and the stored text is not written over.
    void conversionCreatedButNotMarked() {
        f.storeDevis({sample(DevisStatut::signe)});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // Cut-off JSON is put into storage after the quote was loaded: the screen can still send
        // the conversion, but marking the quote fails when the stored list has to be read.
        f.storeText(devis_model::kStorageKey, "[{\"id\": 1");
        f.tap(tile(screen, "convertir"));
        QTRY_VERIFY(testenv::shownSnack().startsWith(
            "Réservation créée, mais le devis n'a pas pu être marqué converti : "));
        QCOMPARE(SnackBar::current()->background(), AppColors::error());
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 1);
        // The unreadable text must remain exactly as it was; writing a fresh list over it would
        // lose whatever quotes it still holds.
        QCOMPARE(f.storedText(), std::optional<QString>("[{\"id\": 1"));
        QVERIFY(!screen->isBusy());
        // Tried again once the list reads: the same request, carried out once.
        const qsizetype reservations = f.backend().collection("/event/reservations").size();
        f.storeDevis({sample(DevisStatut::signe)});
        // The list was changed behind the provider's back, so it has to be told to read storage
        // again before the second tap.
        providers().invalidate(devisProvider);
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QCOMPARE(f.backend().collection("/event/reservations").size(), reservations);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        // The second request does reach the backend, and the count above shows that it made
        // nothing new. The shared key is what joins the two.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
    }

    // Put back out of "Converti", a quote converted again makes a second reservation.
    void aLaterConversionIsANewReservation() {
        f.storeDevis({sample(DevisStatut::signe)});
        const qsizetype before = f.backend().collection("/event/reservations").size();
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QMenu* menu = openMenu(screen);
        QVERIFY(menu);
        // Back to draft, which brings the conversion tile back.
        menu->actions().at(0)->trigger();
        menu->close();
        QTRY_VERIFY(tile(screen, "convertir"));
        f.tap(tile(screen, "convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        // Two reservations are right here, unlike in the retry tests: the first conversion was
        // completed, so the second tap is a new decision and carries a new key.
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 2);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        QCOMPARE(posts.size(), 2);
        QVERIFY(posts[0].header("Idempotency-Key") != posts[1].header("Idempotency-Key"));
    }

    void oneConversionAtATime() {
        f.storeDevis({sample(DevisStatut::signe)});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        // Holding the answer back for 400 ms leaves time to attempt a second conversion while the
        // first is still running.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                            .delayMs = 400,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        f.tap(tile(screen, "convertir"));
        QTRY_VERIFY(screen->isBusy());
        // The whole screen is occupied, not just the tile that was tapped.
        QVERIFY(tile(screen, "exporter")->isBusy());
        f.tap(tile(screen, "convertir"));
        // Called directly as well, because a busy tile may swallow the tap; the method itself must
        // refuse to start twice.
        screen->_convertir();
        // The status menu stays available meanwhile.
        QVERIFY(openMenu(screen));
        screen->statutMenu()->close();
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QTRY_VERIFY(!screen->isBusy());
        // Counted after the first conversion has ended, when a second request would have had its
        // chance to arrive.
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 1);
    }

    void deletingReturnsToTheOpener() {
        // Identical to the first quote except for its id, so the deletion must go by id and not by
        // reference or content.
        Devis other = sample();
        other.id = "autre";
        f.storeDevis({sample(), other});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        const int depth = f.nav()->depth();
        QTest::mouseClick(screen->findChild<QToolButton*>("supprimer"), Qt::LeftButton);
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), "Supprimer le devis ?");
        f.grab(dialog, "devis-delete-dialog");
        QTest::mouseClick(dialog->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Cancelling closes the dialog and leaves both quotes stored.
        QCOMPARE(f.storedDevis().size(), 2);
        QTest::mouseClick(screen->findChild<QToolButton*>("supprimer"), Qt::LeftButton);
        // The second click opens a new dialog; the pointer to the cancelled one must not be used
        // again.
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->depth(), depth - 1);
        // Not waited for: by the time the page has left the stack, the removal must already be in
        // storage.
        QCOMPARE(f.storedDevis().size(), 1);
        QCOMPARE(f.storedDevis().first().id, "autre");
    }

    void editOpensTheForm() {
        f.storeDevis({sample(DevisStatut::envoye)});
        DevisDetailScreen* screen = open();
        QTRY_VERIFY(screen->devis());
        QTest::mouseClick(screen->findChild<QToolButton*>("modifier"), Qt::LeftButton);
        auto* form = qobject_cast<DevisFormScreen*>(f.nav()->currentPage());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), "Modifier le devis");
        f.type(form, "nomEvenement", "Mariage Koné & Yao");
        QTest::mouseClick(form->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        // The same screen object returns to the top and shows the new name, so it follows the
        // saved list without being opened again.
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        QTRY_COMPARE(screen->findChild<QLabel*>("nomEvenement")->text(), "Mariage Koné & Yao");
        // Saving an edit keeps the sent status and does not turn the quote back into a draft.
        QCOMPARE(stored().statut, DevisStatut::envoye);
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// at the end of that same file.
QTEST_MAIN(TstDevisDetailScreen)
#include "tst_devis_detail_screen.moc"
