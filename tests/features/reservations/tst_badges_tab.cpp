/*
 * Drives the badges tab as a user would, with clicks and typed keys, and checks what comes out:
 * the text and colours painted in the rows, the overlays on the navigator, the snack bar, and the
 * requests sent. There is no init slot; a test gets its tab from openTab, and the failed load
 * starts the fixture itself. Requests are usually cleared just before the action under test, so
 * that the counts leave out the tab's first load. What happens within the click is checked at
 * once, while answers and reloads are awaited with the QTRY macros.
 */
#include "badges_fixture.h"
#include "core/api/api_client.h"
#include "core/format/bidi_text.h"
#include "features/reservations/screens/reservations_screen.h"
#include "support/ellipsis_place.h"
#include "support/pdf_probe.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace {

// With no POST received this gives an empty object, so the caller's comparison fails cleanly
// instead of last() being called on an empty list.
QJsonObject lastPost(const FakeBackend& backend) {
    const QList<FakeRequest> posts = backend.requestsTo("/event/qr/badge", "POST");
    return posts.isEmpty() ? QJsonObject() : posts.last().jsonObject();
}

} // namespace

// The "Badges QR" tab driven through its widgets against the fake backend.
class TstBadgesTab : public QObject {
    Q_OBJECT

    BadgesFixture f;

    static QLineEdit* field(_BadgesTab* tab, const char* name) { return tab->findChild<QLineEdit*>(name); }
    // Finds any kind of button by object name, in the tab as in a dialog or a sheet. A missing one
    // fails the test under its name, but the macro returns from this helper only, and the caller
    // goes on to its next line.
    static void click(QWidget* tab, const char* name) {
        auto* button = tab->findChild<QAbstractButton*>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The rows are painted, not widgets of their own, so the click goes to the viewport, at the
    // centre of the row's rectangle.
    static void tapRow(_BadgesTab* tab, int row) {
        QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {}, tab->list()->rowRect(row).center());
    }
    // Asks to revoke the badge the detail sheet shows: the confirmation on top, or null.
    SheetScaffold* askRevocation(_BadgeDetailSheet* sheet) {
        click(sheet, "revoquer");
        return testenv::overlayOf<SheetScaffold>(f.nav());
    }
    static QStringList shownLabels(QWidget* widget) {
        QStringList texts;
        // isVisible also takes the parents into account, so a label inside a hidden part is left
        // out.
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

private slots:
    void cleanup() { f.stop(); }

    // The figures read total, entered, percentage. The state shown on a card puts revocation
    // before entry: a badge revoked after entering reads "Révoqué", yet still counts among the
    // entered, hence 3 of 3 and 100%.
    void figuresAndCardsFollowTheBadges_data() {
        QTest::addColumn<QJsonArray>("badges");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QStringList>("statuts");
        using B = BadgesFixture;
        QTest::newRow("none") << QJsonArray{} << QStringList{"0", "0", "0%"} << QStringList{};
        QTest::newRow("one of three entered")
            << QJsonArray{B::badge("a", "A", "VIP", true), B::badge("b", "B"), B::badge("c", "C")}
            << QStringList{"3", "1", "33%"} << QStringList{"Scanné", "Non scanné", "Non scanné"};
        QTest::newRow("two of three")
            << QJsonArray{B::badge("a", "A", "VIP", true), B::badge("b", "B", "PRESSE", true),
                          B::badge("c", "C")}
            << QStringList{"3", "2", "66%"} << QStringList{"Scanné", "Scanné", "Non scanné"};
        QTest::newRow("revoked after entry still counts")
            << QJsonArray{B::badge("a", "A", "VIP", true, "REVOQUE"), B::badge("b", "B", "PRESSE", true),
                          B::badge("c", "C", "ORGANISATEUR", true)}
            << QStringList{"3", "3", "100%"} << QStringList{"Révoqué", "Scanné", "Scanné"};
    }
    void figuresAndCardsFollowTheBadges() {
        QFETCH(QJsonArray, badges);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, statuts);
        _BadgesTab* tab = f.openTab(badges);
        QVERIFY(tab);
        QCOMPARE(tab->figures(), figures);
        // The export button and the list go together, and the "aucunBadge" label takes their place
        // when there is no badge.
        QCOMPARE(tab->findChild<QToolButton*>("exporterTous")->isVisible(), !badges.isEmpty());
        QCOMPARE(tab->findChild<QLabel*>("aucunBadge")->isVisible(), badges.isEmpty());
        QCOMPARE(tab->list()->isVisible(), !badges.isEmpty());
        const AppColorsData c = AppColors::of();
        for (int row = 0; row < statuts.size(); ++row) {
            const RowCanvas::Recording card = BadgesFixture::painted(tab, row);
            QCOMPARE(card["statut"].text, statuts[row]);
            const bool revoked = statuts[row] == "Révoqué";
            // Same precedence as the text: revoked first, then entered, then neither.
            QCOMPARE(card["statut"].color, revoked                    ? c.error
                                           : statuts[row] == "Scanné" ? c.success
                                                                      : c.textMuted);
            // Revocation alone dims the name; having entered or not leaves it in the primary
            // colour.
            QCOMPARE(card["nom"].color, revoked ? c.textMuted : c.textPrimary);
            // The icon follows the state for a revoked or entered badge. Otherwise it takes the
            // colour of the type, as typeTagsInTheirColours checks; the badges not entered here
            // are of the fixture's default type, which is expected muted.
            QCOMPARE(card["icone"].color, revoked                    ? c.error
                                          : statuts[row] == "Scanné" ? c.success
                                                                     : c.textMuted);
        }
    }

    // The colours are given by name and looked up in a map built once the tab is open, from the
    // same AppColors the card is compared with.
    void typeTagsInTheirColours_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::newRow("standard") << "STANDARD"
                                  << "Standard"
                                  << "textMuted";
        QTest::newRow("vip") << "VIP"
                             << "VIP"
                             << "gold";
        QTest::newRow("presse") << "PRESSE"
                                << "Presse"
                                << "info";
        QTest::newRow("organisateur") << "ORGANISATEUR"
                                      << "Organisateur"
                                      << "success";
        // A type the tab has no label for is shown as the backend sent it, in the muted colour of
        // the standard one.
        QTest::newRow("vendor code as is") << "PRESTATAIRE"
                                           << "PRESTATAIRE"
                                           << "textMuted";
        QTest::newRow("absent reads standard") << ""
                                               << "Standard"
                                               << "textMuted";
    }
    void typeTagsInTheirColours() {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QJsonObject one = BadgesFixture::badge("b1", "Awa");
        // An empty type in the data stands for a record without the key, not for a key holding an
        // empty text.
        if (type.isEmpty())
            one.remove("typeBadge");
        else
            one["typeBadge"] = type;
        one["tableAssignee"] = "7";
        _BadgesTab* tab = f.openTab({one});
        QVERIFY(tab);
        const AppColorsData c = AppColors::of();
        const QMap<QString, QColor> colours{
            {"textMuted", c.textMuted}, {"gold", c.gold}, {"info", c.info}, {"success", c.success}};
        const RowCanvas::Recording card = BadgesFixture::painted(tab, 0);
        QCOMPARE(card["type"].text, label);
        QCOMPARE(card["type"].color, colours[colour]);
        // This badge has neither entered nor been revoked, so its icon takes the colour of its
        // type.
        QCOMPARE(card["icone"].color, colours[colour]);
        // The expected text passes only the table's value through isolated(); the word before it
        // stays outside.
        QCOMPARE(card["table"].text, QStringLiteral("Table ") + isolated(QStringLiteral("7")));
        QCOMPARE(card["nom"].text, QStringLiteral("Awa"));
    }

    // These rows feed the function of the same name further down, after the two qrDialog ones:
    // QtTest pairs them by name, not by place. An empty type means that no type button is clicked,
    // so the first row also proves that STANDARD is chosen from the start.
    void creationSendsWhatWasTypedAndShowsThePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("sent");
        QTest::newRow("name only, standard")
            << " Awa Kone "
            << ""
            << ""
            << ""
            << QJsonObject{{"reservationId", "r1"}, {"nomInvite", "Awa Kone"}, {"typeBadge", "STANDARD"}};
        QTest::newRow("every field, VIP") << "Awa"
                                          << " 0707 "
                                          << " 12 "
                                          << "VIP"
                                          << QJsonObject{{"reservationId", "r1"},
                                                         {"nomInvite", "Awa"},
                                                         {"telephone", "0707"},
                                                         {"typeBadge", "VIP"},
                                                         {"tableAssignee", "12"}};
        // Two spaces typed as a phone number go out as an empty telephone, while the untouched
        // table field leaves no key at all.
        QTest::newRow("blank phone dropped, presse")
            << "Awa"
            << "  "
            << ""
            << "PRESSE"
            << QJsonObject{
                   {"reservationId", "r1"}, {"nomInvite", "Awa"}, {"telephone", ""}, {"typeBadge", "PRESSE"}};
    }
    // On a low window the dialog's picture and its type stay apart, each whole
    // and in view: a long name takes two lines at most, then "…".
    void qrDialogKeepsTheTypeBelowThePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        // Nine letters and 291 more make 300 characters with no space, so the title has to be
        // broken inside the word.
        QTest::newRow("300 lettres") << QStringLiteral("Résidence") + QString(291, QLatin1Char('X')) << true;
        QStringList words;
        // The phrase has 22 characters, so n of them joined by spaces make 23n - 1: the loop stops
        // at nine, with 206, and left() cuts that to exactly 200.
        while (words.join(' ').size() < 200)
            words << QStringLiteral("Grande salle des fêtes");
        QTest::newRow("phrase de 200 caractères") << words.join(' ').left(200) << true;
        QTest::newRow("arabe") << QStringLiteral("مؤسسة الأحداث الكبرى") << false;
        QTest::newRow("chinois, drapeau") << QStringLiteral("北京活动中心 Fête 🇨🇮🎉 d'Éloïse") << false;
    }
    void qrDialogKeepsTheTypeBelowThePicture() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        // Made low before the dialog opens, so that the dialog is laid out for the small height
        // from the start.
        f.nav()->resize(1024, 560);
        // Set directly because keyClicks sends Latin-1 characters one by one: the Arabic and
        // Chinese names would not arrive whole.
        field(tab, "nomInvite")->setText(name);
        click(tab, "generer");
        QTRY_VERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QCOMPARE(dialog->objectName(), QStringLiteral("qrDialog"));
        QWidget* picture = dialog->findChild<QWidget*>("qrImage");
        QLabel* type = dialog->findChild<QLabel*>("qrType");
        QTRY_VERIFY(type->isVisible());
        // Lets the pending layout and paint events run, since the checks below read final sizes
        // and positions.
        QApplication::processEvents();
        testenv::grabAtScreenSizes(f.nav(), QStringLiteral("badge-qr-dialog-") + QTest::currentDataTag());
        QCOMPARE(picture->size(), QSize(224, 224));
        QVERIFY(dialog->height() <= f.nav()->height());
        // Both boxes are mapped to the dialog's coordinates; the widgets' own positions are
        // relative to their parents and could not be compared.
        const QRect pictureBox(picture->mapTo(dialog, QPoint()), picture->size());
        const QRect typeBox(type->mapTo(dialog, QPoint()), type->size());
        QVERIFY2(
            typeBox.top() >= pictureBox.bottom(),
            qPrintable(
                QStringLiteral("type from %1, picture to %2").arg(typeBox.top()).arg(pictureBox.bottom())));
        // heightForWidth is the height the wrapped text needs at this width: a lower label would
        // cut its last line.
        QVERIFY(type->height() >= type->heightForWidth(type->width()));
        // visibleRegion is clipped by the parent widgets, so it equals the full rectangle only if
        // no part is cut off or scrolled out of view.
        QCOMPARE(picture->visibleRegion().boundingRect(), picture->rect());
        QCOMPARE(type->visibleRegion().boundingRect(), type->rect());
        const QString title = dialog->title()->text();
        // The title holds its own line breaks, so one "\n" at most means two lines at most.
        QVERIFY2(title.count('\n') <= 1, qPrintable(title));
        QCOMPARE(title.endsWith(QChar(0x2026)), cut);
        // In a name shown whole, a line break stands where a space was; putting the space back
        // must give the name as typed.
        if (!cut)
            QCOMPARE(QString(title).replace('\n', ' '), name);
    }

    void creationSendsWhatWasTypedAndShowsThePicture() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, table);
        QFETCH(QString, type);
        QFETCH(QJsonObject, sent);
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "nomInvite"), name);
        QTest::keyClicks(field(tab, "telephone"), phone);
        QTest::keyClicks(field(tab, "table"), table);
        if (!type.isEmpty())
            click(tab, qPrintable("type_" + type));
        // Leaves out the tab's first load, so that the single GET counted at the end is the reload
        // after the creation.
        f.backend().clearRequests();
        click(tab, "generer");
        // Busy, the dialog and the request are all checked as soon as the click returns, with no
        // wait; the end of the busy state comes later and is awaited below.
        QVERIFY(tab->isBusy());
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("qrDialog"));
        QCOMPARE(lastPost(f.backend()), sent);
        // The title is the trimmed name, as sent, and not the text of the field. Its plain text
        // format keeps a name holding tags from being rendered as markup.
        QCOMPARE(dialog->title()->text(), sent["nomInvite"].toString());
        QCOMPARE(dialog->title()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->findChild<QLabel*>("qrType")->text(), sent["typeBadge"].toString());
        // The backend's picture, shown as it came: its QR code reads back as the new badge's code.
        const QList<PdfProbe::Qr> read =
            PdfProbe::decodeQr(dialog->findChild<QWidget*>("qrImage")->grab().toImage());
        QCOMPARE(read.size(), 1);
        // The store was empty when the tab opened, so its last badge is the one just created.
        QCOMPARE(read.first().text,
                 f.backend().collection("/event/qr/badges").last().toObject()["codeQr"].toString());
        QTRY_VERIFY(!tab->isBusy());
        if (QTest::currentDataTag() == QByteArray("every field, VIP"))
            f.grab(f.nav(), "badge-qr-dialog");

        // Fields emptied, the type kept; the list reloaded with the new badge.
        for (const char* name : {"nomInvite", "telephone", "table"})
            QCOMPARE(field(tab, name)->text(), QString());
        QCOMPARE(tab->selectedType(), sent["typeBadge"].toString());
        // The list is filled by a second request that follows the creation, so its size is
        // awaited; the figures and the painted row are read only once it is there.
        QTRY_COMPARE(tab->badges().size(), 1);
        QCOMPARE(tab->figures(), QStringList({"1", "0", "0%"}));
        QCOMPARE(BadgesFixture::painted(tab, 0)["nom"].text, sent["nomInvite"].toString());
        QCOMPARE(f.backend().count("/event/qr/badges/r1", "GET"), 1);
        click(dialog, "fermer");
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    void emptyNameSendsNothing() {
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        // With only the phone filled, the click must leave it as it was, so that nothing has to be
        // typed again.
        QTest::keyClicks(field(tab, "telephone"), "0707");
        f.backend().clearRequests();
        // Refused as the click is handled: nothing was sent.
        click(tab, "generer");
        QCOMPARE(f.issued().size(), 0);
        QCOMPARE(field(tab, "telephone")->text(), QStringLiteral("0707"));
    }

    // A badge without a name is refused under its field, as every form
    // refuses a required field: nothing is sent, what was typed stays.
    void blankNameIsRefusedUnderTheField_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        // Neither character is a plain space: the check has to trim every kind of white space, not
        // just the blanks of the row above.
        QTest::newRow("tab and no-break space") << "\t\u00A0";
    }
    void blankNameIsRefusedUnderTheField() {
        QFETCH(QString, name);
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        // Set directly: a tab sent as a key would move the focus to the next field instead of
        // being entered.
        field(tab, "nomInvite")->setText(name);
        QTest::keyClicks(field(tab, "telephone"), "0707");
        f.backend().clearRequests();
        click(tab, "generer");
        auto* said = tab->findChild<QLabel*>("nomInviteErreur");
        QVERIFY(said);
        // isVisibleTo asks whether the label would show with the tab, whatever the state of the
        // windows above it.
        QVERIFY(said->isVisibleTo(tab));
        QCOMPARE(said->text(), QStringLiteral("Champ requis"));
        QVERIFY(!tab->isBusy());
        QCOMPARE(f.issuedCount("/event/qr/badge", "POST"), 0);
        QCOMPARE(field(tab, "telephone")->text(), QStringLiteral("0707"));
        // The pictures are taken for one row only, as the message looks the same in all three.
        if (QTest::currentDataTag() == QByteArray("blanks"))
            for (const QSize size : {QSize(1024, 600), QSize(1024, 560), QSize(1366, 768)}) {
                f.nav()->resize(size);
                DetailFixture::grab(
                    f.nav(), QStringLiteral("badge-nom-requis-%1x%2").arg(size.width()).arg(size.height()));
            }
        // A name typed clears the message and the badge is made.
        field(tab, "nomInvite")->clear();
        QTest::keyClicks(field(tab, "nomInvite"), "Awa");
        // Checked before the second click: typing a name is enough to remove the message, without
        // trying again.
        QVERIFY(!said->isVisibleTo(tab));
        click(tab, "generer");
        QTRY_COMPARE(f.backend().count("/event/qr/badge", "POST"), 1);
        QCOMPARE(lastPost(f.backend())["nomInvite"], QJsonValue("Awa"));
        QTRY_VERIFY(!tab->isBusy());
    }

    // The column "cleared" tells the two outcomes apart. When false, the fields keep what was
    // typed and no reload follows; when true, the fields are emptied and the list is reloaded
    // once, although an error is shown. Only the start of the snack bar's text is given, as the
    // rest can be the exception's own words.
    void creationFailuresSayWhy_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("snack"); // the start of the snack bar's text
        QTest::addColumn<bool>("cleared");
        QTest::newRow("refused") << "refused"
                                 << "Erreur : ApiException(400): Erreur simulée" << false;
        // Without an answer, the tab cannot know whether the badge was recorded, so the message
        // asks to check before starting again instead of announcing a plain failure.
        QTest::newRow("offline") << "offline"
                                 << "Enregistrement incertain : vérifiez avant de recommencer" << false;
        QTest::newRow("picture not text") << "picture"
                                          << "Erreur : " << false;
        QTest::newRow("badge not an object") << "badge"
                                             << "Erreur : " << true;
        QTest::newRow("picture not Base64") << "base64"
                                            << "Erreur : " << true;
    }
    void creationFailuresSayWhy() {
        QFETCH(QString, fault);
        QFETCH(QString, snack);
        QFETCH(bool, cleared);
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        // Set up once the tab is open, for the next request to the creation's path.
        if (fault == "refused")
            f.backend().failNext(400, "/event/qr/badge");
        else if (fault == "offline")
            f.backend().dropNext("/event/qr/badge");
        else {
            // Each answer has one flaw only: a picture that is a number, a badge that is a text
            // beside a well-formed picture, or a picture whose data is not Base64 beside a
            // well-formed badge. All are sent with status 201, so it is the reading of the body
            // that fails, not the request.
            const QJsonObject answer =
                fault == "picture" ? QJsonObject{{"qrImage", 3}}
                : fault == "badge" ? QJsonObject{{"qrImage", "data:image/png;base64,AAAA"}, {"badge", "x"}}
                                   : QJsonObject{{"qrImage", "data:image/png;base64,@@@"},
                                                 {"badge", QJsonObject{{"id", "b1"}}}};
            f.backend().answerNext(FakeResponse::json(answer, 201), "/event/qr/badge");
        }
        QTest::keyClicks(field(tab, "nomInvite"), "Awa");
        QTest::keyClicks(field(tab, "table"), "3");
        f.backend().clearRequests();
        click(tab, "generer");
        // The snack bar, the fields and the overlay are read only after the busy state ends, when
        // the failure has been dealt with.
        QTRY_VERIFY(!tab->isBusy());
        QVERIFY(testenv::shownSnack().startsWith(snack));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        QVERIFY(!f.nav()->currentOverlay());
        QCOMPARE(field(tab, "nomInvite")->text(), cleared ? QString() : QStringLiteral("Awa"));
        QCOMPARE(field(tab, "table")->text(), cleared ? QString() : QStringLiteral("3"));
        // The failure is handled (the tab no longer busy): a reload, if any, is under way.
        QTRY_COMPARE(f.backend().count("/event/qr/badges/r1", "GET"), cleared ? 1 : 0);
        // The button must be usable again, or a failed creation could not be retried.
        QVERIFY(tab->findChild<QPushButton*>("generer")->isEnabled());
    }

    // An answer without a picture counts as a success: the fields are emptied and the list
    // reloaded, with no dialog to open and no error to show.
    void answerWithoutPictureClearsAndReloads() {
        _BadgesTab* tab = f.openTab();
        QVERIFY(tab);
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"badge", QJsonObject{{"id", "b1"}}}}, 201),
                               "/event/qr/badge");
        QTest::keyClicks(field(tab, "nomInvite"), "Awa");
        f.backend().clearRequests();
        click(tab, "generer");
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(field(tab, "nomInvite")->text(), QString());
        QTRY_COMPARE(f.backend().count("/event/qr/badges/r1", "GET"), 1);
        QVERIFY(!f.nav()->currentOverlay());
        QVERIFY(testenv::shownSnack().isEmpty());
    }

    void revocationAsksFirstThenReloads() {
        _BadgesTab* tab =
            f.openTab({BadgesFixture::badge("b1", "Awa", "VIP"), BadgesFixture::badge("b2", "Koffi")});
        QVERIFY(tab);
        QVERIFY(BadgesFixture::painted(tab, 0).contains("nom"));
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        auto* confirm = askRevocation(sheet);
        QVERIFY(confirm);
        QCOMPARE(confirm->title()->text(), QStringLiteral("Révoquer ce badge ?"));
        QVERIFY(shownLabels(confirm).contains(
            "Ce badge ne sera plus valide à l'entrée. Cette action est irréversible."));
        click(confirm, "annuler");
        // Cancelling takes away the confirmation alone: the badge's sheet is on top again, and the
        // second attempt below starts from it.
        QTRY_COMPARE(f.nav()->currentOverlay(), sheet);
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/revoquer"), 0);

        f.backend().clearRequests();
        click(sheet, "revoquer");
        confirm = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(confirm);
        click(confirm, "confirmer");
        QTRY_COMPARE(f.backend().count("/event/qr/badge/b1/revoquer", "PATCH"), 1);
        // The PATCH carries an empty JSON object, not an empty body.
        QCOMPARE(f.backend().requestsTo("/revoquer").first().json(), QJsonValue(QJsonObject()));
        // Confirming closes the sheet along with the confirmation, so no overlay is left.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_COMPARE(BadgesFixture::painted(tab, 0)["statut"].text, QStringLiteral("Révoqué"));
        // The other badge must come through the reload unchanged.
        QCOMPARE(BadgesFixture::painted(tab, 1)["statut"].text, QStringLiteral("Non scanné"));

        // A revoked badge's sheet offers no revocation.
        tapRow(tab, 0);
        sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        QVERIFY(sheet->qrBlock()->showsRevoked());
        QVERIFY(sheet->findChild<QWidget*>("revoquer")->isHidden());
        // Only the revocation goes away: the PDF and WhatsApp buttons are still offered for a
        // revoked badge.
        QVERIFY(sheet->findChild<QWidget*>("badgePdf")->isVisible());
        QVERIFY(sheet->findChild<QWidget*>("whatsapp")->isVisible());
    }

    // The reservation counts the badges made and no longer those revoked: its card
    // in the list says so.
    void reservationCountsItsValidBadges() {
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", "Awa"), BadgesFixture::badge("b2", "Koffi")});
        QVERIFY(tab);
        QJsonObject record = f.backend().item("/event/reservations", "r1");
        // Gives the stored reservation a starting count for the backend to keep up to date: 2
        // badges, 3 after the creation, 2 after the revocation, and still 2 after the repeated
        // one. The collection is replaced by this record alone, hence the single record expected
        // in the list below.
        record.insert("_count", QJsonObject{{"badges", 2}});
        f.backend().setCollection("/event/reservations", QJsonArray{record});
        QTest::keyClicks(field(tab, "nomInvite"), "Mariam");
        click(tab, "generer");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        click(dialog, "fermer");
        QTRY_COMPARE(tab->badges().size(), 3);
        // The dialog has to be gone before the row is tapped, as the sheet is then looked up as
        // the overlay on top.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        SheetScaffold* confirm = askRevocation(sheet);
        QVERIFY(confirm);
        click(confirm, "confirmer");
        QTRY_COMPARE(BadgesFixture::painted(tab, 0)["statut"].text, QStringLiteral("Révoqué"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Revoked again (from another device), it is not taken off twice.
        ApiClient client;
        // Sent by a client of its own, since the tab no longer offers to revoke this badge.
        testenv::await(client.patch("/event/qr/badge/b1/revoquer", QJsonObject()));
        // Both requests must have reached the backend; otherwise the count below would prove
        // nothing about the second one.
        QCOMPARE(f.backend().count("/revoquer", "PATCH"), 2);

        auto* list = new ReservationsScreen;
        f.nav()->push(list);
        QTRY_COMPARE(list->records().size(), 1);
        // The text is recorded as painted, and a row too narrow could cut it, so the list must
        // first have been given its width.
        QTRY_VERIFY(list->list()->viewport()->width() > 300);
        QCOMPARE(list->list()->paintedRow(0)["badges"].text, QStringLiteral("2 badges"));
    }

    void failedRevocationSaysWhyAndKeepsTheList() {
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", "Awa")});
        QVERIFY(tab);
        QVERIFY(BadgesFixture::painted(tab, 0).contains("nom"));
        f.backend().failNext(503, "/revoquer");
        f.backend().clearRequests();
        // Called directly, without the sheet and its confirmation: only the handling of the
        // refusal is tested here.
        tab->_revoquer("b1");
        // The failure said is the answer handled: no reload follows it.
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Erreur : ApiException(503): Erreur simulée"));
        QCOMPARE(f.issuedCount("/event/qr/badges/r1", "GET"), 0);
        // The row keeps its former state: the badge is shown as revoked only once the backend has
        // accepted.
        QCOMPARE(BadgesFixture::painted(tab, 0)["statut"].text, QStringLiteral("Non scanné"));
    }

    void failedLoadShowsErrorAndKeepsCreation() {
        // Started by hand, because the dropped answer has to be set up after the start and before
        // the page opens and asks for its badges.
        f.start();
        reservations_routes::install();
        f.backend().dropNext("/event/qr/badges/r1");
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        screen->view()->tabBar()->setCurrentIndex(2);
        auto* tab = qobject_cast<_BadgesTab*>(screen->view()->tab("Badges QR"));
        QVERIFY(tab);
        QTRY_VERIFY(tab->findChild<QLabel*>("erreur")->isVisible());
        QCOMPARE(tab->findChild<QLabel*>("erreur")->text(), QStringLiteral("Erreur"));
        // No figures at all, instead of zeros: a list that failed to load must not look like a
        // reservation without badges.
        QVERIFY(tab->figures().isEmpty());
        QVERIFY(tab->findChild<QWidget*>("chiffres")->isHidden());
        f.grab(screen, "badges-offline");

        // Creating still works, and the refresh reloads the list.
        QTest::keyClicks(field(tab, "nomInvite"), "Awa");
        click(tab, "generer");
        QVERIFY(testenv::overlayOf<SheetScaffold>(f.nav()));
        // The reload that follows the creation succeeds, so the tab recovers from the failed load
        // without being opened again.
        QTRY_COMPARE(tab->badges().size(), 1);
        f.backend().clearRequests();
        // Refreshing the screen as a whole must reach this tab and make it ask for its badges
        // again, once.
        screen->refresh();
        QTRY_COMPARE(f.backend().count("/event/qr/badges/r1", "GET"), 1);
    }

    void exportsOfferTheRightFiles() {
        QJsonObject nameless = BadgesFixture::badge("b2", "");
        // Removes the key itself, so that the record has no name at all rather than an empty one;
        // its file is then named "badge_invité.pdf".
        nameless.remove("nomInvite");
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", "Awa Koné Bamba", "VIP"), nameless});
        QVERIFY(tab);
        click(tab, "exporterTous");
        QTRY_VERIFY(f.sheet());
        QCOMPARE(f.sheet()->title(), QStringLiteral("Exporter les badges"));
        // Named by the reservation's reference, not its internal id.
        QCOMPARE(f.sheet()->document()->fileName(), QStringLiteral("badges_KRV-2025-0042.pdf"));
        // The document is produced after the sheet opens, so its bytes are read only once it is
        // ready.
        QTRY_VERIFY(f.sheet()->document()->state() == DocumentExport::State::Ready);
        QVERIFY(f.sheet()->document()->bytes().startsWith("%PDF"));
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());

        for (const auto& [row, file] : {std::pair{0, QStringLiteral("badge_awa_koné_bamba.pdf")},
                                        std::pair{1, QStringLiteral("badge_invité.pdf")}}) {
            QVERIFY(BadgesFixture::painted(tab, row).contains("nom"));
            tapRow(tab, row);
            auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
            QVERIFY(sheet);
            click(sheet, "badgePdf");
            QTRY_VERIFY(f.sheet());
            QCOMPARE(f.sheet()->document()->fileName(), file);
            // A single pop leaves no overlay: the badge's sheet is already gone when the export
            // sheet is shown. The wait keeps the next row's tap from landing under a sheet still
            // open.
            f.nav()->pop();
            QTRY_VERIFY(!f.nav()->currentOverlay());
        }
    }

    // The name holds tags that Qt would render as rich text. It must come out letter for letter in
    // the painted row, in the sheet's rows and in its head.
    void hostileNamesStayText() {
        const QString hostile = "<img src=/etc/x.png><b>X</b>";
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", hostile, "VIP")});
        QVERIFY(tab);
        QCOMPARE(BadgesFixture::painted(tab, 0)["nom"].text, hostile);
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->rows().first(), std::pair(QStringLiteral("Invité"), hostile));
        // A QLabel left to its default format guesses from the text whether it is markup, so each
        // label must be set to plain text explicitly, even those that do not hold the name.
        for (QLabel* label : sheet->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The head breaks the name at a space, if at all, so joining its lines with one gives the
        // name back.
        QCOMPARE(sheet->header()->nameLines().join(' '), hostile);
    }

    // The badge sheet's head shows a long name on two lines, the second cut.
    void longNameInTheSheetHead() {
        const QString name = QStringLiteral("Résidence") + QString(291, QLatin1Char('X'));
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", name, "VIP")});
        QVERIFY(tab);
        f.nav()->resize(1024, 560);
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        QApplication::processEvents();
        testenv::grabAtScreenSizes(f.nav(), QStringLiteral("badge-sheet-300-lettres"));
        const QStringList lines = sheet->header()->nameLines();
        QCOMPARE(lines.size(), 2);
        // The name has no space to break at, so the first line must be its beginning, character
        // for character.
        QVERIFY(name.startsWith(lines.first()));
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    // A long name is cut with "…" where it was cut: at the right end of a
    // Latin name, at the left end of an Arabic one, in the list's row and in
    // the sheet's head.
    void cutNameEndsWhereItWasCut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onTheLeft");
        // Thirty times 13 characters, less the last space, make 389: far too long for the row and
        // for the two lines of the head.
        QTest::newRow("Latin") << QStringLiteral("Aminata Koné ").repeated(30).trimmed() << false;
        QTest::newRow("Arabic") << QStringLiteral("عائشة بنت محمد ").repeated(30).trimmed() << true;
    }
    void cutNameEndsWhereItWasCut() {
        QFETCH(QString, name);
        QFETCH(bool, onTheLeft);
        const auto cutOnTheLeft = [](const QString& line) {
            // A negative place stands for a line without an ellipsis; below 0.5, it lies in the
            // left half.
            const qreal place = testenv::ellipsisPlace(line);
            return place >= 0 && place < 0.5;
        };
        _BadgesTab* tab = f.openTab({BadgesFixture::badge("b1", name, "VIP")});
        QVERIFY(tab);
        f.nav()->resize(1024, 600);
        const QString row = BadgesFixture::painted(tab, 0)["nom"].text;
        // The presence of "…" is checked on its own: for the Latin name, a line that was not cut
        // would also give false on both sides and pass.
        QVERIFY2(onTheLeft == cutOnTheLeft(row) && row.contains(QChar(0x2026)), qPrintable(row));
        testenv::grabAtScreenSizes(f.nav(), QStringLiteral("badges-list-cut-") + QTest::currentDataTag());
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        QApplication::processEvents();
        const QString last = sheet->header()->nameLines().last();
        QVERIFY2(onTheLeft == cutOnTheLeft(last) && last.contains(QChar(0x2026)), qPrintable(last));
        testenv::grabAtScreenSizes(f.nav(), QStringLiteral("badges-cut-") + QTest::currentDataTag());
    }

    // Every even index has entered, so 1500 of 3000 give 50%. Every seventh is revoked, 429 in
    // all, and the figures still count them.
    void thousandsOfBadgesAreOneList() {
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(BadgesFixture::badge(QString::number(i), QStringLiteral("Invité %1").arg(i),
                                             i % 3 == 0 ? "VIP" : "STANDARD", i % 2 == 0,
                                             i % 7 == 0 ? "REVOQUE" : "ACTIF"));
        _BadgesTab* tab = f.openTab(many);
        QVERIFY(tab);
        QCOMPARE(tab->figures(), QStringList({"3000", "1500", "50%"}));
        // The number of child widgets stays under 120 for 3000 badges, which rules out a widget
        // per row.
        QVERIFY(tab->findChildren<QWidget*>().size() < 120);
        // The last row is painted as well as the first, so the list is not limited to a first
        // batch.
        QCOMPARE(BadgesFixture::painted(tab, 2999)["nom"].text, QStringLiteral("Invité 2999"));
        QWidget* page = f.nav()->currentPage();
        f.grab(page, "badges");
        f.nav()->resize(800, 760);
        f.grab(page, "badges-narrow");
        // Index 0 is a multiple of seven, so this row is a revoked badge, as the picture's name
        // says.
        tapRow(tab, 0);
        auto* sheet = testenv::overlayOf<_BadgeDetailSheet>(f.nav());
        QVERIFY(sheet);
        f.grab(f.nav(), "badge-sheet-revoked");
    }
};

QTEST_MAIN(TstBadgesTab)
#include "tst_badges_tab.moc"
