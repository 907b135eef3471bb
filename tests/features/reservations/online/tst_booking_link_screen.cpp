/*
 * Exercises the page that lists booking links: its cards, its load states, and disabling, creating
 * and sharing a link. Where a test needs links or a failing read, it sets them on the fake backend
 * first, because the page reads the list as it opens. It then waits with listed() before looking
 * at a row. Card texts and buttons are painted parts, reached by name through OnlineFixture.
 * Dialogs and sheets are overlays of f.nav(), and a test waits for one to close before it clicks a
 * card again.
 */
#include "core/format/bidi_text.h"
#include "core/notifications/notification_model.h"
#include "features/reservations/online/screens/booking_link_form_screen.h"
#include "features/reservations/online/screens/booking_link_screen.h"
#include "features/reservations/online/screens/booking_qr_sheet.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "online_fixture.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "support/posted_events.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/error_view.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString kLinks = QString::fromLatin1(FakeBookingLinks::kLinks);

// Fields given replace the defaults with the same key, and other keys are added. The url ends in
// the id, so link l9 can be told from l1 by its address.
QJsonObject link(const QString& id, const QJsonObject& fields) {
    QJsonObject l{{"id", id}, {"espaceNom", "Salle Émeraude"}, {"url", "https://tavik.ci/r/" + id}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        l[it.key()] = it.value();
    return l;
}

} // namespace

// The booking links page through its widgets against the fake backend.
class TstBookingLinkScreen : public QObject {
    Q_OBJECT
    OnlineFixture f;

    BookingLinkScreen* openScreen() { return f.openShown(new BookingLinkScreen); }
    // True as soon as loading is over, be it with content, an empty list or an error, so a test
    // that needs one of these checks the state itself. False when the wait runs out.
    static bool listed(BookingLinkScreen* s) {
        return testenv::waitFor([s] { return s->states()->state() != AsyncStateView::State::Loading; });
    }
    // The dialog that asks before disabling is a SheetScaffold too, so the type alone does not
    // tell the share sheet apart; its object name does. A null sheet gives null.
    static SheetScaffold* isShareSheet(SheetScaffold* sheet) {
        return sheet && sheet->objectName() == "partageLien" ? sheet : nullptr;
    }
    // Looks the sheet up anew at each call, so a caller need not keep a pointer to one that has
    // closed.
    SheetScaffold* shareSheet() { return isShareSheet(testenv::overlayOf<SheetScaffold>(f.nav())); }
    // The notifications this page added (the list starts with a welcome).
    QList<AppNotification> notifications() {
        QList<AppNotification> added;
        for (const AppNotification& n : notification_model::loadNotifications())
            if (n.type == NotifType::lien)
                added << n;
        return added;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void cardsShowStatusCountersAndActions_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("bookings");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("actions");
        // An empty link covers the defaults: a missing status counts as active, missing counters
        // as 0 and a missing mode as reusable. Zero takes the French singular, 0 vue.
        QTest::newRow("no status, no counters") << QJsonObject{} << "Actif"
                                                << "0 vue"
                                                << "0 réservation"
                                                << "Réutilisable" << true;
        QTest::newRow("one of each, single use")
            << QJsonObject{{"status", "ACTIVE"}, {"viewCount", 1}, {"usageCount", 1}, {"mode", "SINGLE_USE"}}
            << "Actif"
            << "1 vue"
            << "1 réservation"
            << "Usage unique" << true;
        // 12.9 is cut to 12, not rounded to 13, and 2 already takes the plural. A used link loses
        // its two actions.
        QTest::newRow("fractions dropped, plural")
            << QJsonObject{{"status", "USED"}, {"viewCount", 12.9}, {"usageCount", 2}, {"mode", "REUSABLE"}}
            << "Utilisé"
            << "12 vues"
            << "2 réservations"
            << "Réutilisable" << false;
        QTest::newRow("disabled") << QJsonObject{{"status", "DISABLED"}, {"mode", "OTHER"}} << "Désactivé"
                                  << "0 vue"
                                  << "0 réservation"
                                  << "Réutilisable" << false;
        // An unknown status is shown as it came, in place of a label, and the card offers no
        // actions.
        QTest::newRow("unknown status") << QJsonObject{{"status", "EXPIRED"}} << "EXPIRED"
                                        << "0 vue"
                                        << "0 réservation"
                                        << "Réutilisable" << false;
    }
    void cardsShowStatusCountersAndActions() {
        QFETCH(QJsonObject, fields);
        f.backend().setCollection(kLinks, {link("l1", fields)});
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(s->list()->count(), 1);
        QFETCH(QString, badge);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "statut"), badge);
        QFETCH(QString, views);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "vues"), views);
        QFETCH(QString, bookings);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "reservations"), bookings);
        QFETCH(QString, mode);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "mode"), mode);
        QFETCH(bool, actions);
        QCOMPARE(OnlineFixture::hasPart(s->list(), 0, "partager"), actions);
        QCOMPARE(OnlineFixture::hasPart(s->list(), 0, "desactiver"), actions);
        const AppColorsData c = AppColors::of(s);
        // Worked out from the badge text: success for Actif, muted for Utilisé, and the error
        // colour for both a disabled link and an unknown status.
        const QColor expected = badge == u"Actif"_s     ? c.success
                                : badge == u"Utilisé"_s ? c.textMuted
                                                        : c.error;
        QCOMPARE(s->list()->paintedRow(0).value("statut").color, expected);
    }

    void aLinkWithoutNameShowsEspaceAndSharesNotreEspace() {
        // The object is written out because link() would fill in a name and a url.
        f.backend().setCollection(kLinks, {QJsonObject{{"id", "l1"}}});
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "espaceNom"), "Espace");
        OnlineFixture::clickPart(s->list(), 0, "partager");
        SheetScaffold* sheet = shareSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>("url")->text(), QString());
        // trigger() calls the tile without a mouse. The shared text is then read from the test
        // clipboard, where the missing url leaves nothing between the hand sign and the line
        // break.
        sheet->findChild<ActionTile*>("partagerTexte")->trigger();
        QCOMPARE(f.env.clipboard->text(),
                 "Bonjour, réservez notre espace en ligne 👉 \n\nChoisissez votre date, vérifiez la "
                 "disponibilité et confirmez en quelques secondes.");
    }

    void manyLinksStayAList() {
        QJsonArray many;
        // Index and view count are the same number, so the text of row 2999 shows that the right
        // row was read, and without scrolling to it.
        for (int i = 0; i < 3000; ++i)
            many.append(link(QString::number(i), {{"viewCount", i}}));
        f.backend().setCollection(kLinks, many);
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(s->list()->count(), 3000);
        QCOMPARE(OnlineFixture::painted(s->list(), 2999, "vues"), "2999 vues");
        f.grab("liens");
    }

    void emptyListOffersTheForm() {
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(s->states()->state(), AsyncStateView::State::Empty);
        f.grab("liens_vide");
        QPushButton* create = s->findChild<QPushButton*>("creerLien");
        QVERIFY(create);
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BookingLinkFormScreen*>(f.nav()->currentPage()));
    }

    void failedReadSaysSoAndRetries_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << 500 << 1 << "Erreur de chargement";
        // Three refusals in a row, so that a repeated try within the same read is refused as well.
        QTest::newRow("session refused") << 401 << 3 << "Session expirée";
    }
    void failedReadSaysSoAndRetries() {
        QFETCH(int, status);
        QFETCH(int, times);
        f.backend().failNext(status, kLinks, times);
        // The list behind the fault is a good one, so the retry at the end has a card to show.
        f.backend().setCollection(kLinks, {link("l1", QJsonObject())});
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(s->states()->state(), AsyncStateView::State::Error);
        QTEST(s->states()->errorText(), "message");
        f.grab("liens_erreur");
        // Some of the three failures may be left over, and one of them would fail the retry.
        f.backend().clearFaults();
        QTest::mouseClick(s->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(s->list()->count(), 1);
    }

    void offlineBackendShowsTheErrorView() {
        f.backend().dropNext(kLinks, -1);
        auto* s = openScreen();
        QVERIFY(listed(s));
        QCOMPARE(s->states()->errorText(), "Erreur de chargement");
    }

    void depositsActionFollowsTheModuleSwitch_data() {
        QTest::addColumn<QJsonValue>("switchValue");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off") << QJsonValue(false) << false;
        QTest::newRow("on") << QJsonValue(true) << true;
        // QJsonValue() is a JSON null, not undefined, so the test writes it to the features too.
        // Null leaves the action shown; of the three values false alone hides it.
        QTest::newRow("not set") << QJsonValue() << true;
    }
    void depositsActionFollowsTheModuleSwitch() {
        QFETCH(QJsonValue, switchValue);
        if (!switchValue.isUndefined())
            f.org().features.insert("encaissementAvance", switchValue);
        auto* s = openScreen();
        QVERIFY(listed(s));
        QFETCH(bool, shown);
        QTRY_COMPARE(s->findChild<QToolButton*>("sequestres")->isVisible(), shown);
        QToolButton* occupation = s->findChild<QToolButton*>("occupation");
        QVERIFY(occupation->isVisible());
        QTest::mouseClick(occupation, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<OccupationScreen*>(f.nav()->currentPage()));
    }

    // Two rounds on the same card: cancelling must send nothing, confirming must send one request.
    // The card then shows the new status and has lost its share action.
    void disablingAsksThenSendsOnePatch() {
        f.backend().setCollection(kLinks, {link("l1", QJsonObject())});
        auto* s = openScreen();
        QVERIFY(listed(s));
        OnlineFixture::clickPart(s->list(), 0, "desactiver");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), "Désactiver ce lien ?");
        QTest::mouseClick(dialog->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        // The dialog closed and its answer handled: nothing was sent.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/disable", "PATCH"), 0);

        OnlineFixture::clickPart(s->list(), 0, "desactiver");
        // Fetched again, as the first dialog has closed and its pointer must not be used.
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(OnlineFixture::painted(s->list(), 0, "statut"), "Désactivé");
        QCOMPARE(f.backend().count("/event/booking-links/l1/disable", "PATCH"), 1);
        QVERIFY(!OnlineFixture::hasPart(s->list(), 0, "partager"));
    }

    void refusedDisablingKeepsTheCard() {
        f.backend().setCollection(kLinks, {link("l1", QJsonObject())});
        auto* s = openScreen();
        QVERIFY(listed(s));
        f.backend().failNext(403, "/disable");
        const int reads = f.issuedCount(kLinks, "GET");
        OnlineFixture::clickPart(s->list(), 0, "desactiver");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        // The snack has to be waited for first: the two checks below would pass just as well
        // before the refusal was handled.
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : ApiException(403): Erreur simulée");
        QCOMPARE(f.issuedCount(kLinks, "GET"), reads);
        QCOMPARE(OnlineFixture::painted(s->list(), 0, "statut"), "Actif");
    }

    void creatingNotifiesOnceAndOpensTheShareSheet() {
        auto* s = openScreen();
        QVERIFY(listed(s));
        QTest::mouseClick(s->findChild<QPushButton*>("nouveauLien"), Qt::LeftButton);
        BookingLinkFormScreen* form = nullptr;
        // The assignment sits inside the macro so that form is set on the try that succeeds; the
        // extra parentheses mark it as meant.
        QTRY_VERIFY((form = qobject_cast<BookingLinkFormScreen*>(f.nav()->currentPage())));
        auto* espace = form->findChild<DropDown*>("espace");
        // The spaces can arrive after the page is shown, and index 1 does not exist until both are
        // there.
        QTRY_COMPARE(espace->count(), 2);
        espace->setCurrentIndex(1);
        QTest::mouseClick(form->findChild<QPushButton*>("genererLien"), Qt::LeftButton);
        SheetScaffold* sheet = nullptr;
        QTRY_VERIFY((sheet = shareSheet()));
        // The backend started without links, so the first entry is the one just created, and its
        // url is what the sheet must show.
        const QJsonObject created = f.backend().collection(kLinks).first().toObject();
        QCOMPARE(sheet->findChild<QLabel*>("url")->text(), created.value("url").toString());
        QTRY_COMPARE(notifications().size(), 1);
        const AppNotification n = notifications().first();
        QCOMPARE(n.titre, "Lien de réservation créé");
        QCOMPARE(n.message, "Partagez le lien pour " + isolated(u"Jardin Baobab"_s) +
                                " et recevez des réservations en ligne.");
        QCOMPARE(n.route, std::optional<QString>("lien"));
        QCOMPARE(n.type, NotifType::lien);
        QTRY_COMPARE(s->list()->count(), 1);
        f.grab("liens_partage");
    }

    void leavingTheFormReloadsWithoutNotifying() {
        auto* s = openScreen();
        QVERIFY(listed(s));
        // Counted after the first load, so reads + 1 stands for the single reload on coming back.
        const int reads = f.backend().count(kLinks, "GET");
        QTest::mouseClick(s->findChild<QPushButton*>("nouveauLien"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BookingLinkFormScreen*>(f.nav()->currentPage()));
        f.nav()->pop();
        // The reload comes from handling the form's answer: that answer is handled.
        QTRY_COMPARE(f.backend().count(kLinks, "GET"), reads + 1);
        QVERIFY(!shareSheet());
        QCOMPARE(notifications().size(), 0);
    }

    // Three rounds, one for each tile tried. The sheet goes away once a tile is used, so it is
    // opened again from the card for the next one.
    void shareTilesSendCopyAndShowTheQr() {
        f.backend().setCollection(kLinks, {link("l9", QJsonObject())});
        auto* s = openScreen();
        QVERIFY(listed(s));
        const QString url = "https://tavik.ci/r/l9";
        const QString text =
            "Bonjour, réservez " + isolated("Salle Émeraude") + " en ligne 👉 " + url +
            "\n\nChoisissez votre date, vérifiez la disponibilité et confirmez en quelques secondes.";

        OnlineFixture::clickPart(s->list(), 0, "partager");
        QVERIFY(shareSheet());
        shareSheet()->findChild<ActionTile*>("whatsapp")->trigger();
        QTRY_COMPARE(f.env.urls->opened.size(), 1);
        const QUrl whatsApp = f.env.urls->opened.first();
        // The message travels percent-encoded in the query; full decoding brings back its line
        // breaks and the hand sign for the comparison.
        QCOMPARE(QUrlQuery(whatsApp).queryItemValue("text", QUrl::FullyDecoded), text);
        // Waits until the sheet is gone, so that the next shareSheet() finds the newly opened one
        // and not this one.
        QTRY_VERIFY(!isShareSheet(testenv::shownOverlay<SheetScaffold>(f.nav())));

        OnlineFixture::clickPart(s->list(), 0, "partager");
        QVERIFY(shareSheet());
        shareSheet()->findChild<ActionTile*>("copier")->trigger();
        // Copying takes the bare address, not the sentence that the other tile sends.
        QCOMPARE(f.env.clipboard->text(), url);
        QCOMPARE(testenv::shownSnack(), "Lien copié ✓");
        QTRY_VERIFY(!isShareSheet(testenv::shownOverlay<SheetScaffold>(f.nav())));

        OnlineFixture::clickPart(s->list(), 0, "partager");
        QVERIFY(shareSheet());
        shareSheet()->findChild<ActionTile*>("qr")->trigger();
        _BookingQrSheet* qr = nullptr;
        // The QR sheet takes the share sheet's place as the current overlay, so the cast gives
        // null until the change is done.
        QTRY_VERIFY((qr = qobject_cast<_BookingQrSheet*>(f.nav()->currentOverlay())));
        QCOMPARE(qr->title()->text(), "QR de réservation — " + isolated("Salle Émeraude"));
    }
};

QTEST_MAIN(TstBookingLinkScreen)
#include "tst_booking_link_screen.moc"
