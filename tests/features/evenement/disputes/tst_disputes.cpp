/*
 * Exercises the host's dispute list, the page of one dispute and the provider of dispute counts
 * while a fake backend answers, from filtering to a reply with photos. A test stores JSON built by
 * dispute(), opens a screen through a helper that waits for loading to end, then compares painted
 * cards, visible labels and recorded requests. Photos come from a fake picker whose shared state
 * the test fills before the click and reads afterwards. The fixture must be started before the
 * fake is built on its backend, and the picker factory, which is global, has to be put back after
 * each test.
 */
#include "../event_fixture.h"
#include "core/api/api_config.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/models/host_summaries.h"
#include "core/providers/provider_container.h"
#include "features/evenement/disputes/dispute_detail_screen.h"
#include "features/evenement/disputes/disputes_screen.h"
#include "platform/image_picker.h"
#include "support/fake_disputes.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Builds a dispute with harmless defaults. The entries of extra are inserted last and insert()
// replaces an existing key, so {"replyExpected", true} overrides the false above. "open" is worked
// out by the fake's own isClosed(), which keeps it in step with the status unless extra overrides
// it.
QJsonObject dispute(const QString& id, const QString& status, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id},
                  {"number", "LIT-" + id},
                  {"status", status},
                  {"statusLabel", "Statut " + status},
                  {"categoryLabel", "Propreté"},
                  {"title", "Salle sale à l'arrivée"},
                  {"description", "La salle n'avait pas été nettoyée."},
                  {"desiredOutcomeLabel", "Remboursement partiel"},
                  {"replyExpected", false},
                  {"overdue", false},
                  {"open", !FakeDisputes::isClosed(status)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Gives bytes that really are in the named format, because the reply's attachments are typed by
// content and not by file name. The fill is needed: a new QImage has uninitialised pixels, and the
// bytes could differ from run to run.
QByteArray imageBytes(const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Collects the texts of the labels that would show if root did. The default name is a null string,
// which findChildren() takes as every name. A hidden or absent label adds nothing, so joining the
// result gives an empty string, and that is how the data tables below write "this line is not
// shown".
QStringList labels(QWidget* root, const QString& name = {}) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts;
}

} // namespace

class TstDisputes : public QObject {
    Q_OBJECT

    EventFixture f;
    // Built on the started fixture's backend, so it is remade for each test, as the picker state
    // is.
    std::unique_ptr<FakeDisputes> disputes;
    // Shared because the factory makes a new FakeImagePicker whenever it is called, and each one
    // works on this same state. The test puts pictures in "queued" and finds the options of each
    // request in "asked".
    std::shared_ptr<FakeImagePicker::Shared> picker;

    // Returns after the first load, whatever its outcome, or null on a timeout. A fault meant for
    // a later load is therefore prepared after this call, as emptyAndFailedLists() does.
    DisputesScreen* openList() {
        auto* screen = f.open(new DisputesScreen);
        if (!testenv::waitFor(
                [screen] { return screen->states()->state() != AsyncStateView::State::Loading; }))
            return nullptr;
        return screen;
    }
    // An empty id also gets past the wait: the screen goes to Error without sending a request, and
    // that counts as no longer loading.
    DisputeDetailScreen* openDetail(const QString& id) {
        auto* screen = f.open(new DisputeDetailScreen(id));
        if (!testenv::waitFor(
                [screen] { return screen->states()->state() != AsyncStateView::State::Loading; }))
            return nullptr;
        return screen;
    }

private slots:
    void init() {
        f.start();
        disputes = std::make_unique<FakeDisputes>(f.backend());
        picker = std::make_shared<FakeImagePicker::Shared>();
        // The lambda keeps its own reference to the shared state, so a picker made later still has
        // it whatever happens to the member.
        platform::setImagePickerFactory([p = picker] { return std::make_unique<FakeImagePicker>(p); });
    }
    // An empty function takes the fake factory out again; left in place, it would go on handing
    // out pickers tied to this test's state.
    void cleanup() {
        f.stop();
        disputes.reset();
        platform::setImagePickerFactory({});
    }

    // Of the three disputes, the filter chosen at the start must show the two that are open, and
    // the other chip the resolved one.
    void listsByFilterWithPaintedCards() {
        disputes->add(
            dispute("1", "awaiting_host", {{"replyExpected", true}, {"respondBy", "2026-06-20T14:30:00"}}));
        // Overdue and without a "respondBy": the deadline line must appear all the same, with a
        // text that needs no date. The first card has the date and must spell it out.
        disputes->add(dispute("2", "in_review", {{"replyExpected", true}, {"overdue", true}}));
        disputes->add(dispute("3", "resolved"));
        auto* screen = openList();
        QVERIFY(screen);
        QCOMPARE(f.backend().lastRequest().query.value("status"), "open");
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(screen->list()->count(), 2);
        const auto first = screen->list()->paintedRow(0);
        QCOMPARE(first["number"].text, "LIT-1");
        QCOMPARE(first["status"].text, "Statut awaiting_host");
        QCOMPARE(first["status"].color, AppColors::of(screen).warning);
        QCOMPARE(first["category"].text, "Propreté");
        QCOMPARE(first["deadline"].text, "Répondez avant le 20 juin 2026 · 14:30");
        const auto second = screen->list()->paintedRow(1);
        QCOMPARE(second["deadline"].text, "⏰ Délai de réponse dépassé : répondez au plus vite");
        QCOMPARE(second["status"].color, AppColors::of(screen).info);

        // Holds the answer back for 300 ms so that the Loading state can be observed; a prompt
        // answer could already have replaced it.
        f.backend().delayNext(300, "/host/disputes");
        QVERIFY(f.click(screen, "filtre_closed"));
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Loading);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(f.backend().lastRequest().query.value("status"), "closed");
        QCOMPARE(screen->list()->count(), 1);
        QVERIFY(!screen->list()->paintedRow(0).contains("deadline"));
        QCOMPARE(screen->list()->paintedRow(0)["status"].color, AppColors::of(screen).success);
        // The chip already chosen loads nothing.
        const int before = f.backend().count("/host/disputes", "GET");
        // Two counters are kept: requests issued, to show that the click starts none, and requests
        // received, to show that F5 brings exactly one.
        const int issued = f.issuedCount("/host/disputes", "GET");
        QVERIFY(f.click(screen, "filtre_closed"));
        // The click is handled as it comes: a load would be under way now.
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/host/disputes", "GET"), issued);
        // F5 stands for the pull-to-refresh.
        QVERIFY(f.show());
        // Key presses depend on the active window and on focus, which the mouse clicks above do
        // not, so both are set before F5 is sent.
        screen->activateWindow();
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_F5);
        // One more request and no other, still with the "closed" filter: refreshing must not fall
        // back to the filter shown at the start.
        QTRY_COMPARE(f.backend().count("/host/disputes", "GET"), before + 1);
        QCOMPARE(f.backend().lastRequest().query.value("status"), "closed");
    }

    // A refusal shows the server's own message. A dropped connection and an answer of the wrong
    // shape share one general text, so "items" given as a number counts as a failed load and not
    // as an empty list.
    void emptyAndFailedLists_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("fault"); // 0 none, 1 refusal, 2 dropped, 3 wrong shape
        QTest::addColumn<QString>("shown");
        QTest::newRow("open empty")
            << "open" << 0
            << "Aucun litige en cours.\nSi un client Tavikplace signale un problème sur "
               "une réservation, il apparaîtra ici.";
        QTest::newRow("closed empty") << "closed" << 0 << "Aucun litige clôturé.";
        QTest::newRow("refused") << "open" << 1 << "Erreur simulée";
        QTest::newRow("dropped") << "open" << 2 << "Connexion impossible. Réessayez.";
        QTest::newRow("items not a list") << "open" << 3 << "Connexion impossible. Réessayez.";
    }
    // The first load is left to succeed; the fault is prepared afterwards and so meets the load
    // that the click below starts.
    void emptyAndFailedLists() {
        QFETCH(QString, filter);
        QFETCH(int, fault);
        QFETCH(QString, shown);
        auto* screen = openList();
        QVERIFY(screen);
        if (fault == 1)
            f.backend().failNext(500, "/host/disputes");
        else if (fault == 2)
            f.backend().dropNext("/host/disputes");
        else if (fault == 3)
            f.backend().answerNext(FakeResponse::json(QJsonObject{{"items", 3}}), "/host/disputes");
        // The "open" rows use the refresh button because that filter is already chosen, and
        // clicking a chosen chip loads nothing.
        if (filter == "closed")
            QVERIFY(f.click(screen, "filtre_closed"));
        else
            QVERIFY(f.click(screen, "actualiser"));
        QTRY_VERIFY(screen->states()->state() != AsyncStateView::State::Loading);
        // An error is read from the state view, while the text of an empty list is an ordinary
        // label and is looked for among the visible ones.
        if (fault)
            QCOMPARE(screen->states()->errorText(), shown);
        else
            QVERIFY2(labels(screen->states()).contains(shown),
                     qPrintable(labels(screen->states()).join('|')));
    }

    // The id holds a space and a slash, the two characters that would damage the path if it were
    // put together without encoding.
    void openingACardAndComingBackReloadsAndRecounts() {
        evenement_routes::install();
        disputes->add(dispute("a b/7", "awaiting_host"));
        auto* screen = openList();
        QVERIFY(screen);
        // The profile's row watches the counts meanwhile.
        QObject watcher;
        // Listening reads the count a first time and keeps it watched, so the rise by one further
        // down shows that coming back from the dispute makes it be read again.
        providers().listen(disputes_screen::hostDisputeCountProvider, &watcher,
                           [](const AsyncValue<QJsonObject>&) {});
        QTRY_COMPARE(f.backend().count("/host/disputes/count"), 1);
        // Cards are painted and have no widget of their own, so the click goes to the viewport at
        // the centre of the row's rectangle.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        DisputeDetailScreen* detail = nullptr;
        QTRY_VERIFY((detail = qobject_cast<DisputeDetailScreen*>(f.nav()->currentPage())));
        // The id is one encoded segment of the path.
        QTRY_VERIFY(f.backend().requestsTo("/host/disputes/a b", "GET").size() == 1);
        // Requests are looked up by decoded path, while rawPath keeps what was sent. A bare slash
        // would have split the id in two segments.
        QCOMPARE(f.backend().requestsTo("/host/disputes/a b", "GET").first().rawPath,
                 "/api/v1/host/disputes/a%20b%2F7");
        // This lookup also matches longer paths, so the total includes the requests for the
        // dispute and for the counts. Coming back adds one for the counts and one for the list,
        // hence the "+ 2" below.
        const int lists = f.backend().requestsTo("/host/disputes", "GET").size();
        const int before = f.backend().count("/host/disputes/count");
        f.nav()->pop();
        QTRY_COMPARE(f.backend().count("/host/disputes/count"), before + 1);
        QTRY_VERIFY(f.backend().requestsTo("/host/disputes", "GET").size() >= lists + 2);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
    }

    // Of the three disputes, awaiting_host and in_review are open and only the first awaits a
    // reply, which gives 2 and 1. The rejected one is in neither count.
    void countProviderReadsTheCounts() {
        disputes->add(dispute("1", "awaiting_host"));
        disputes->add(dispute("2", "in_review"));
        disputes->add(dispute("3", "rejected"));
        const QJsonObject counts =
            testenv::wait(providers().readFuture(disputes_screen::hostDisputeCountProvider));
        QCOMPARE(counts, (QJsonObject{{"awaitingReply", 1}, {"open", 2}}));
        f.backend().answerNext(FakeResponse::json(QJsonArray{}), "/host/disputes/count");
        // The counts already read are kept by the provider. Without this call the next read could
        // return them, and the array prepared above, which must raise FormatError, would never be
        // asked for.
        providers().invalidate(disputes_screen::hostDisputeCountProvider);
        QVERIFY_THROWS_EXCEPTION(
            FormatError, testenv::wait(providers().readFuture(disputes_screen::hostDisputeCountProvider)));
    }

    // The three expected columns are the lines for the request, the stay and the deadline. A null
    // string means that the line must not be shown.
    void summaryLines_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("demande");
        QTest::addColumn<QString>("dates");
        QTest::addColumn<QString>("delai");
        const QJsonObject booking{{"title", "Salle Akwaba"},
                                  {"ref", "R-12"},
                                  {"guestName", "Awa"},
                                  {"start", "2026-06-14T10:00:00"},
                                  {"guests", 80}};
        // QJsonObject copies are independent values, so adding an end to one leaves the base
        // booking and the other copy without it.
        QJsonObject twoDays = booking;
        twoDays.insert("end", "2026-06-15T10:00:00");
        QJsonObject sameDay = booking;
        sameDay.insert("end", "2026-06-14T10:00:00");
        QTest::newRow("claimed, two days, deadline")
            << QJsonObject{{"amountClaimed", 50000},
                           {"booking", twoDays},
                           {"replyExpected", true},
                           {"respondBy", "2026-06-20T09:05:00"}}
            << "Demande du client : Remboursement partiel (50 000 FCFA)"
            << isolated("Awa") + " · 14 juin 2026 → 15 juin 2026 · 80 invité(s)"
            << "Votre réponse est attendue avant le 20 juin 2026 · 09:05";
        // Start and end fall on the same day, so one date is shown instead of a range. Being
        // overdue replaces the sentence with the date, and no "respondBy" is needed for it.
        QTest::newRow("no amount, one day, overdue")
            << QJsonObject{{"booking", sameDay}, {"replyExpected", true}, {"overdue", true}}
            << "Demande du client : Remboursement partiel"
            << isolated("Awa") + " · 14 juin 2026 · 80 invité(s)"
            << "⏰ Délai de réponse dépassé";
        // Dates without a time must be read too and keep their day: "2026-06-14" stays 14 June.
        QTest::newRow("days without time")
            << QJsonObject{{"booking", QJsonObject{{"title", "Salle Akwaba"},
                                                   {"ref", "R-12"},
                                                   {"guestName", "Awa"},
                                                   {"start", "2026-06-14"},
                                                   {"end", "2026-06-16"},
                                                   {"guests", 2}}}}
            << "Demande du client : Remboursement partiel"
            << isolated("Awa") + " · 14 juin 2026 → 16 juin 2026 · 2 invité(s)" << QString();
        QTest::newRow("no booking, nothing expected")
            << QJsonObject{} << "Demande du client : Remboursement partiel" << QString() << QString();
    }
    void summaryLines() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, demande);
        QFETCH(QString, dates);
        QFETCH(QString, delai);
        disputes->add(dispute("1", "awaiting_host", extra));
        auto* screen = openDetail("1");
        QVERIFY(screen);
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Content);
        // Amounts may hold narrow (U+202F) or ordinary (U+00A0) no-break spaces. Both are turned
        // into plain ones, so the table can simply say "50 000 FCFA".
        QCOMPARE(
            labels(screen, "demande").join(QString()).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '),
            demande);
        QCOMPARE(labels(screen, "dates").join(QString()), dates);
        QCOMPARE(labels(screen, "delai").join(QString()), delai);
        f.grab(screen, "dispute_summary");
    }

    // The first message has four files that each take another path: a picture, a PDF, an entry
    // without a link and a link to a local file. Its author and body contain markup that must stay
    // text.
    void threadWithAttachments() {
        const QString photo = f.backend().origin().toString() + "/fichiers/a.jpg";
        const QJsonArray messages{
            QJsonObject{{"mine", false},
                        {"author", "guest"},
                        {"authorName", "<b>Awa</b>"},
                        {"createdAt", "2026-06-15T08:00:00"},
                        {"body", "Photos <img src=/etc/x.png>"},
                        {"files", QJsonArray{QJsonObject{{"url", photo}},
                                             QJsonObject{{"url", "https://cdn.example/contrat.PDF"}},
                                             QJsonObject{{"name", "sans-url"}},
                                             QJsonObject{{"url", "file:///etc/passwd"}}}}},
            QJsonObject{{"mine", true}, {"author", "host"}, {"authorName", "Vous"}, {"body", "Bonjour"}}};
        disputes->add(dispute("1", "awaiting_host", {{"messages", messages}}));
        auto* screen = openDetail("1");
        QVERIFY(screen);
        const auto bubbles = screen->findChildren<QWidget*>("message");
        QCOMPARE(bubbles.size(), 2);
        QCOMPARE(bubbles[0]->property("mine").toBool(), false);
        QCOMPARE(bubbles[1]->property("mine").toBool(), true);
        QVERIFY(labels(bubbles[0]).contains(isolated("<b>Awa</b>") + " · 15 juin 2026 · 08:00"));
        // A QLabel guesses by default whether its text is rich, and would then render the markup
        // in the name and body above. Each label on the page must therefore be set to plain text.
        for (QLabel* label : screen->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        const auto pieces = bubbles[0]->findChildren<QWidget*>("piece");
        QCOMPARE(pieces.size(), 3); // the file without "url" shows nothing
        QCOMPARE(qobject_cast<QToolButton*>(pieces[1]) != nullptr, true); // the PDF
        // All three pieces are clicked, the local file included. Two opened links then show that
        // it has a piece of its own but is not opened.
        for (QWidget* piece : pieces)
            QTest::mouseClick(piece, Qt::LeftButton);
        // Only http and https links leave the program.
        QCOMPARE(f.env.urls->opened, (QList<QUrl>{QUrl(photo), QUrl("https://cdn.example/contrat.PDF")}));
        // An open dispute shows the composer and hides the closing panel;
        // closedDisputeShowsTheDecision() checks the reverse.
        QVERIFY(screen->findChild<QWidget*>("composer")->isVisibleTo(screen));
        QVERIFY(!screen->findChild<QWidget*>("cloture")->isVisibleTo(screen));
    }

    // The refunded amount is added only when there is one, and without a resolution label the
    // whole decision line is left out.
    void closedDisputeShowsTheDecision_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("decision");
        QTest::newRow("refund") << QJsonObject{{"resolutionLabel", "Remboursement"},
                                               {"refundAmount", 25000},
                                               {"resolutionNote", "Geste commercial"}}
                                << "Décision : Remboursement · 25 000 FCFA remboursés au client";
        QTest::newRow("no refund") << QJsonObject{{"resolutionLabel", "Rejeté"}} << "Décision : Rejeté";
        QTest::newRow("no decision") << QJsonObject{} << QString();
    }
    void closedDisputeShowsTheDecision() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, decision);
        disputes->add(dispute("1", "resolved", extra));
        auto* screen = openDetail("1");
        QVERIFY(screen);
        QVERIFY(!screen->findChild<QWidget*>("composer")->isVisibleTo(screen));
        QWidget* closed = screen->findChild<QWidget*>("cloture");
        QVERIFY(closed->isVisibleTo(screen));
        QTRY_VERIFY(labels(closed).contains("Litige clôturé"));
        QCOMPARE(
            labels(closed, "decision").join(QString()).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '),
            decision);
    }

    // The unknown id is sent and shows the backend's own message. The empty one must be stopped
    // before any request and shows the general text.
    void detailFailures_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown") << "9" << true << "Litige introuvable";
        QTest::newRow("empty id") << "" << false << "Connexion impossible. Réessayez.";
    }
    void detailFailures() {
        QFETCH(QString, id);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        auto* screen = openDetail(id);
        QVERIFY(screen);
        QCOMPARE(screen->states()->errorText(), shown);
        QCOMPARE(f.backend().count("/host/disputes", "GET"), refused ? 1 : 0);
    }

    // Follows a reply from the picker to the backend: too short, then sent with two photos and
    // answered by a 500, then sent again and accepted. The text and photos must survive the
    // failure and be cleared only by the success.
    void replyWithPhotos() {
        disputes->add(dispute("1", "awaiting_host", {{"replyExpected", true}}));
        auto* screen = openDetail("1");
        QVERIFY(screen);
        auto* reply = screen->findChild<QPlainTextEdit*>("reponse");
        auto* photos = screen->findChild<QPushButton*>("photos");
        QCOMPARE(photos->text(), "Photos (0/4)");

        // One character after trimming: nothing is sent, nothing is said.
        reply->setPlainText("  x  ");
        QVERIFY(f.click(screen, "envoyer"));
        // Refused as the click is handled: nothing was sent.
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/messages", "POST"), 0);
        QCOMPARE(testenv::shownSnack(), QString());

        // A PNG sent as PNG bytes is "image/png"; a PNG re-encoded as JPEG is "image/jpeg".
        const QByteArray png = imageBytes("PNG");
        const QByteArray jpeg = imageBytes("JPEG");
        // The second file is named .PNG but holds JPEG bytes, and its path has backslashes. Its
        // type must come from the bytes, or the body would call it a PNG.
        picker->queued = {PickedImage{"/home/awa/Photos/salle.png", png},
                          PickedImage{"C:\\Users\\awa\\porte.PNG", jpeg}, std::nullopt};
        QVERIFY(f.click(screen, "photos"));
        QTRY_COMPARE(screen->photos().size(), 2);
        // With no photo chosen yet, all four places are offered to the picker. photoLimit() checks
        // that the number falls as places are taken.
        QCOMPARE(picker->asked.last().maxCount, 4);
        QCOMPARE(picker->asked.last().jpegQuality, 70);
        QCOMPARE(picker->asked.last().maxWidth, 1600);
        QCOMPARE(picker->asked.last().maxHeight, 1600);
        QCOMPARE(photos->text(), "Photos (2/4)");
        QStringList names;
        for (QLabel* l : screen->findChildren<QLabel*>("nom"))
            names << l->text();
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains("salle.png"));

        // A 500 may come after the reply was recorded: uncertain, and sent again
        // under the same key.
        f.backend().failNext(500, "/messages");
        reply->setPlainText("  Nous avons nettoyé.  ");
        QVERIFY(f.click(screen, "envoyer"));
        QTRY_COMPARE(testenv::shownSnack(), kUncertainWrite);
        // Kept exactly as typed, outer spaces included: trimming applies to what is sent, not to
        // the field.
        QCOMPARE(reply->toPlainText(), "  Nous avons nettoyé.  ");
        QCOMPARE(screen->photos().size(), 2);
        // The next click has to wait for this, since the first attempt may still be finishing when
        // its message appears.
        QTRY_VERIFY(!screen->sending());

        QVERIFY(f.click(screen, "envoyer"));
        QTRY_COMPARE(testenv::shownSnack(), "Réponse envoyée à l’équipe Tavik et au client.");
        const QList<FakeRequest> posts = f.backend().requestsTo("/host/disputes/1/messages", "POST");
        QCOMPARE(posts.size(), 2);
        // Equal keys let the server see the second POST as a repeat of the first, so a reply it
        // recorded in spite of the 500 need not be added twice.
        QCOMPARE(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
        // The body is trimmed, and the files go as data URLs in the order they were picked, each
        // with the type found from its bytes.
        const QJsonObject expected{
            {"body", "Nous avons nettoyé."},
            {"files", QJsonArray{"data:image/png;base64," + QString::fromLatin1(png.toBase64()),
                                 "data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64())}}};
        QCOMPARE(posts.last().jsonObject(), expected);
        QCOMPARE(reply->toPlainText(), QString());
        QCOMPARE(screen->photos().size(), 0);
        // The dispute as loaded again: the reply with its two files, no more deadline.
        QTRY_COMPARE(screen->findChildren<QWidget*>("message").size(), 1);
        QCOMPARE(screen->findChildren<QWidget*>("piece").size(), 2);
        QCOMPARE(disputes->files().value("1").type, "image/png");
    }

    // Fills the four places in two goes, 3 then 1, then frees one to check that the button becomes
    // usable again.
    void photoLimit() {
        disputes->add(dispute("1", "awaiting_host"));
        auto* screen = openDetail("1");
        QVERIFY(screen);
        auto* photos = screen->findChild<QPushButton*>("photos");
        const QByteArray jpeg = imageBytes("JPEG");
        for (int i = 0; i < 3; ++i)
            picker->queued << PickedImage{QString("/p/%1.jpg").arg(i), jpeg};
        picker->queued << std::nullopt;
        QVERIFY(f.click(screen, "photos"));
        QTRY_COMPARE(screen->photos().size(), 3);
        // The picker hands back more than the one place left: the first is kept.
        picker->queued = {PickedImage{"/p/a.jpg", jpeg}, PickedImage{"/p/b.jpg", jpeg}, std::nullopt};
        QVERIFY(f.click(screen, "photos"));
        QTRY_COMPARE(screen->photos().size(), 4);
        // Three photos are already chosen, so 4 - 3 = 1 is the most the picker is asked for. The
        // screen must still hold to the limit itself, since this picker returns two.
        QCOMPARE(picker->asked.last().maxCount, 1);
        QCOMPARE(screen->photos().last().path, "/p/a.jpg");
        QCOMPARE(photos->text(), "Photos (4/4)");
        QVERIFY(!photos->isEnabled());
        // Each photo has its own remove button, so the search starts from the first photo and not
        // from the whole screen.
        QTest::mouseClick(screen->findChildren<QWidget*>("photo").first()->findChild<QToolButton*>("retirer"),
                          Qt::LeftButton);
        QTRY_COMPARE(screen->photos().size(), 3);
        QVERIFY(photos->isEnabled());
        QCOMPARE(photos->text(), "Photos (3/4)");
    }

    // The reply with an ordinary dispute, a hostile name, the backend refusing
    // connections (on opening, and on sending) and a reply at its 4000
    // characters: the send button stays in reach and the page never widens
    // the window; pictures of each.
    void replyKeepsItsActions_data() {
        testenv::stateRows({"ordinaire", "nom", "hors-ligne", "envoi-hors-ligne", "limite"});
    }
    void replyKeepsItsActions() {
        QFETCH(QString, state);
        // Only the "nom" row uses the hostile name; it then fills the title, the category, the
        // desired outcome, the author, the message and the reply, so each place that shows a name
        // is tried at once.
        const QString name = state == u"nom"_s ? testenv::overriddenName() : u"Awa Koné"_s;
        const QJsonArray messages{QJsonObject{{"mine", false},
                                              {"author", "guest"},
                                              {"authorName", name},
                                              {"createdAt", "2026-06-15T08:00:00"},
                                              {"body", name}}};
        disputes->add(dispute("1", "awaiting_host",
                              {{"replyExpected", true},
                               {"title", name},
                               {"categoryLabel", name},
                               {"desiredOutcomeLabel", name},
                               {"messages", messages}}));
        // Set before the page opens, so it is laid out from the start in a low window, where the
        // send button is most easily pushed out of reach.
        f.nav()->window()->resize(860, 600);
        // Changed before the page opens, so the load itself fails. The "envoi-hors-ligne" row
        // changes the address further down, after a good load, so that only the sending fails.
        if (state == u"hors-ligne"_s)
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
        auto* screen = openDetail("1");
        QVERIFY(screen);
        auto* reply = screen->findChild<QPlainTextEdit*>("reponse");
        if (state == u"limite"_s) {
            // 4100 characters are set and 4000 must remain: the limit also has to cut text that is
            // set from code, not only what is typed.
            reply->setPlainText(QString(4100, u'a'));
            QCOMPARE(reply->toPlainText().size(), 4000);
            QCOMPARE(screen->findChild<QLabel*>("compteur")->text(), u"4000/4000"_s);
        } else if (state != u"hors-ligne"_s) {
            reply->setPlainText(name);
        }
        if (state == u"envoi-hors-ligne"_s) {
            ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s));
            QVERIFY(f.click(screen, "envoyer"));
            QTRY_VERIFY(!testenv::shownSnack().isEmpty());
            // The message can appear before the sending is over, so its end is awaited too;
            // otherwise the pictures could catch the button while busy.
            QTRY_VERIFY(!screen->sending());
        }
        testenv::runPosted();
        testenv::grabSheetSizes(f.nav()->window(), u"litige-"_s + state);
        // "Actualiser" follows a change of theme: it stands out of the bar in both.
        auto* refresh = screen->findChild<QToolButton*>(u"actualiser"_s);
        QVERIFY(refresh);
        for (const bool dark : {false, true}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            // Lets the events posted by the theme change run first, or the contrast could be
            // measured on the colours of the theme before.
            testenv::runPosted();
            const double drawn = testenv::drawnContrast(refresh);
            QVERIFY2(drawn >= 3, qPrintable(u"%1 : %2"_s.arg(dark ? u"sombre"_s : u"clair"_s).arg(drawn)));
        }
        // The helper gathers every widget out of reach, so a failure lists them all instead of
        // stopping at the first.
        const QStringList wrong = testenv::outOfReachOnLowWindows(screen);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }

    // Takes pictures of the list and of one dispute in both themes. The thread mixes an author's
    // name in Arabic, which runs right to left, with a staff message and the host's own.
    void looks() {
        const QJsonArray messages{
            QJsonObject{{"mine", false},
                        {"author", "guest"},
                        {"authorName", "عائشة كوني"},
                        {"createdAt", "2026-06-15T08:00:00"},
                        {"body", "La salle n'était pas propre."}},
            QJsonObject{{"mine", false},
                        {"author", "staff"},
                        {"authorName", "Équipe Tavik"},
                        {"createdAt", "2026-06-15T09:00:00"},
                        {"body", "Merci de répondre."}},
            QJsonObject{{"mine", true}, {"author", "host"}, {"authorName", "Vous"}, {"body", "Bonjour"}}};
        // One dispute in three awaits the host and expects a reply: 0 does, 1 and 2 are in review,
        // 3 does again. Each has a "respondBy", whether or not a reply is expected.
        for (int i = 0; i < 3000; ++i)
            disputes->add(dispute(QString::number(i), i % 3 ? "in_review" : "awaiting_host",
                                  {{"replyExpected", i % 3 == 0},
                                   {"respondBy", "2026-06-20T14:30:00"},
                                   {"title", "<img src=/etc/x.png><b>X</b>"}}));
        disputes->add(dispute("m", "awaiting_host",
                              {{"messages", messages}, {"replyExpected", true}, {"amountClaimed", 50000}}));
        f.nav()->resize(820, 900);
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            auto* list = openList();
            QVERIFY(list);
            // The 3000 disputes of the loop plus "m", all of them open, so the default filter must
            // keep every one.
            QCOMPARE(list->list()->count(), 3001);
            f.grab(f.nav(), dark ? "disputes_dark" : "disputes_light");
            auto* detail = openDetail("m");
            QVERIFY(detail);
            f.grab(f.nav(), dark ? "dispute_dark" : "dispute_light");
            if (dark)
                testenv::grabAtScreenSizes(f.nav()->window(), "dispute_arabic_author");
            // Two pops undo the two screens opened in this pass, so the light theme starts from
            // the same navigator as the dark one.
            f.nav()->pop();
            f.nav()->pop();
        }
    }
};

// In a program built with Qt Widgets this macro creates a QApplication before the tests run, which
// the screens need, as no widget can be made without one.
QTEST_MAIN(TstDisputes)
#include "tst_disputes.moc"
