/*
 * Exercises the suppliers tab of an event: totals and what is left to pay, adding, detail actions,
 * the PDF badge, ratings and deletion. Tests store a JSON list under the preferences key
 * prestataires_r1, open the tab with a reservation record, open sheets by emitting the list's row
 * signal or clicking named buttons, then check the labels, the painted rows and the stored list.
 * The reservation's status matters as much as the list, since rating is offered once the event is
 * over. An overlay has to be gone before the next one is opened, because sheets are looked up as
 * the current overlay.
 */
#include "core/format/bidi_text.h"
#include "event_fixture.h"
#include "features/evenement/screens/event_widgets.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "support/pdf_probe.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// A widget that is not found counts as not shown, so the same check serves for parts that are
// hidden and parts that were not built.
bool shows(QWidget* tab, const QString& name) {
    auto* w = tab->findChild<QWidget*>(name);
    return w && w->isVisibleTo(tab);
}

// A missing label gives the same empty text as a blank one; callers that must tell them apart
// check the visibility first.
QString label(QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

// Whether `l` is drawn in the palette's `colour`, through a few rounds of the
// events posted (a restyle still pending would change it meanwhile).
bool drawnIn(QLabel* l, QColor AppColorsData::*colour) {
    // One mismatch in any of the five rounds is enough to fail, so a colour that is right at first
    // and then restyled does not pass.
    for (int turn = 0; turn < 5; ++turn) {
        testenv::runPosted();
        // The expected colour is looked up again each round through the member pointer, so it
        // follows the theme in force for the label at that moment.
        if (l->palette().color(l->foregroundRole()) != AppColors::of(l).*colour)
            return false;
    }
    return true;
}

} // namespace

class TstPrestatairesTab : public QObject {
    Q_OBJECT

    EventFixture f;

    // Returns once the content or the error is shown, and nullptr if neither appears in time.
    PrestatairesTab* openTab(const QJsonObject& record = EventFixture::reservation()) {
        auto* tab = f.open(new PrestatairesTab(u"r1"_s, record));
        if (!testenv::waitFor([tab] { return shows(tab, u"contenu"_s) || shows(tab, u"erreur"_s); }))
            return nullptr;
        return tab;
    }
    // Stands in for a tap on the row by emitting the list's signal, then picks up the sheet it
    // opened. Any earlier sheet must be closed by then, or it could still be the current overlay.
    _PrestataireDetailSheet* openDetail(PrestatairesTab* tab, int row) {
        emit tab->list()->rowActivated(row);
        return f.overlay<_PrestataireDetailSheet>();
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void emptyListEvenWhenOver() {
        // The event is over, which would normally bring up the rating banner, but with no supplier
        // there is nothing to rate or to sum up.
        PrestatairesTab* tab = openTab(EventFixture::reservation({{"statut", "TERMINE"}}));
        QVERIFY(tab);
        QVERIFY(shows(tab, u"aucunPrestataire"_s));
        QVERIFY(!shows(tab, u"resume"_s));
        QVERIFY(!shows(tab, u"bandeauNotation"_s));
    }

    void totalsAndBanner_data() {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("reste");
        QTest::addColumn<int>("banner"); // -1: none
        // Quotes of 100000 and 50000 and one supplier without any. Only A is fully paid, and a
        // deposit takes nothing off the rest, so 50000 is left to pay. A is also the only one
        // rated, which leaves two to rate.
        const QJsonArray three{
            EventFixture::prestataire("1", "A",
                                      {{"montantDevis", 100000}, {"statutPaiement", "solde"}, {"note", 4}}),
            EventFixture::prestataire("2", "B", {{"montantDevis", 50000}, {"statutPaiement", "acompte"}}),
            EventFixture::prestataire("3", "C")};
        QTest::newRow("over, two unrated") << "TERMINE" << three << true << "50 000 FCFA" << 2;
        // The same list before the event is over: the totals are unchanged, the banner is not
        // shown.
        QTest::newRow("confirmed") << "CONFIRME" << three << true << "50 000 FCFA" << -1;
        // No quote at all hides the summary, and the only supplier being rated hides the banner
        // even though the event is over.
        QTest::newRow("all zero") << "TERMINE"
                                  << QJsonArray{EventFixture::prestataire("1", "A", {{"note", 3}})} << false
                                  << "" << -1;
        // Everything paid still shows the summary, with a rest of 0; it is the absence of quotes
        // that hides it, not a zero rest.
        QTest::newRow("all paid") << "OPTION"
                                  << QJsonArray{EventFixture::prestataire(
                                         "1", "A", {{"montantDevis", 1000}, {"statutPaiement", "solde"}})}
                                  << true << "0 FCFA" << -1;
    }
    void totalsAndBanner() {
        QFETCH(QString, statut);
        QFETCH(QJsonArray, list);
        QFETCH(bool, summary);
        QFETCH(QString, reste);
        QFETCH(int, banner);
        EventFixture::store(u"prestataires_r1"_s, list);
        PrestatairesTab* tab = openTab(EventFixture::reservation({{"statut", statut}}));
        QCOMPARE(shows(tab, u"resume"_s), summary);
        // Thousands may be separated by a narrow no-break space, a no-break space or a plain one.
        // All three are removed on the shown side, so "50 000 FCFA" is compared as "50000FCFA".
        if (summary)
            QCOMPARE(label(tab, u"reste"_s).remove(QChar(0x202F)).remove(QChar(0xA0)).remove(u' '),
                     reste.remove(u' '));
        QCOMPARE(shows(tab, u"bandeauNotation"_s), banner >= 0);
        if (banner >= 0)
            QCOMPARE(label(tab, u"aNoter"_s), QString::number(banner) + u" prestataire(s) à noter"_s);
    }

    // "Reste à payer" is in the error colour while above 0 and in the success
    // colour at 0, also once paid off and after a change of theme.
    void restToPayColour() {
        // The two quotes make 3000 to pay. Paying row 0 leaves 2000, paying row 1 leaves 0, and
        // only then may the colour change.
        EventFixture::store(u"prestataires_r1"_s,
                            {EventFixture::prestataire("1", "A", {{"montantDevis", 1000}}),
                             EventFixture::prestataire("2", "B", {{"montantDevis", 2000}})});
        PrestatairesTab* tab = openTab();
        QVERIFY(tab);
        // These pointers are kept through both payments and the theme changes, so the test relies
        // on the tab updating its labels in place instead of rebuilding them.
        auto* reste = tab->findChild<QLabel*>(u"reste"_s);
        auto* paye = tab->findChild<QLabel*>(u"totalPaye"_s);
        QVERIFY(drawnIn(reste, &AppColorsData::error));
        for (int row : {0, 1}) {
            auto* sheet = openDetail(tab, row);
            QVERIFY(sheet);
            QVERIFY(EventFixture::click(sheet, u"marquerSolde"_s));
            // The sheet closes by itself after the payment; the next turn must not open another
            // one before that.
            QTRY_VERIFY(!f.nav()->currentOverlay());
            // The painted row is awaited as well, as it shows that the list has taken up the new
            // payment status.
            QTRY_COMPARE(tab->list()->paintedRow(row).value("statut").text, u"Soldé"_s);
        }
        QCOMPARE(label(tab, u"reste"_s).remove(QChar(0x202F)).remove(QChar(0xA0)).remove(u' '), u"0FCFA"_s);
        QVERIFY(drawnIn(reste, &AppColorsData::success));
        for (const bool dark : {false, true}) {
            // Dark comes last, so the theme really changes at least once, and the picture after
            // the loop is taken in dark.
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            QVERIFY(drawnIn(reste, &AppColorsData::success));
            QVERIFY(drawnIn(paye, &AppColorsData::success));
        }
        EventFixture::grab(f.nav(), u"prestataires_paid"_s);
    }

    void addsASupplierLast() {
        // The existing supplier is named Zed and the new one Aaron, so finding the new one second
        // proves that the list is in order of entry, not alphabetical.
        EventFixture::store(u"prestataires_r1"_s, {EventFixture::prestataire("1", "Zed")});
        PrestatairesTab* tab = openTab();
        QVERIFY(EventFixture::click(tab, u"ajouterPrestataire"_s));
        auto* sheet = f.overlay<_AddPrestataireSheet>();
        QVERIFY(sheet);
        auto* name = sheet->findChild<QLineEdit*>(u"nom"_s);
        QTest::keyClicks(name, u"  "_s);
        // The tab's button and the sheet's submit button share this object name; searching from
        // the sheet is what selects the right one.
        QVERIFY(!sheet->findChild<QPushButton*>(u"ajouterPrestataire"_s)->isEnabled());
        QCOMPARE(testenv::shownText(sheet->findChild<QPushButton*>(u"ajouterPrestataire"_s)),
                 u"Ajouter & générer QR"_s);
        name->setText(u" Aaron Traiteur "_s);
        QVERIFY(EventFixture::click(sheet, u"type_traiteur"_s));
        QVERIFY(EventFixture::click(sheet, u"statut_acompte"_s));
        sheet->findChild<QLineEdit*>(u"telephone"_s)->setText(u"  0707 "_s);
        // The amount is typed key by key, so it passes through whatever checks the field applies
        // to input, which setText would bypass.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"montant"_s), u"150000"_s);
        QVERIFY(EventFixture::click(sheet, u"ajouterPrestataire"_s));
        QTRY_COMPARE(tab->list()->count(), 2);
        // Index 1 is the new record, stored after the existing one. Name and phone were entered
        // with spaces around them and are expected without.
        const QJsonObject saved = EventFixture::stored(u"prestataires_r1"_s)[1].toObject();
        QCOMPARE(saved.value("nom").toString(), u"Aaron Traiteur"_s);
        QCOMPARE(saved.value("type").toString(), u"traiteur"_s);
        QCOMPARE(saved.value("statutPaiement").toString(), u"acompte"_s);
        QCOMPARE(saved.value("telephone").toString(), u"0707"_s);
        QCOMPARE(saved.value("montantDevis").toDouble(), 150000.0);
        // Optional fields left blank have no key at all in the record.
        QVERIFY(!saved.contains("email") && !saved.contains("notes") && !saved.contains("heureArriveePrev"));
        // The code combines the event's id with the supplier's generated id, so the id is read
        // from the saved record.
        QCOMPARE(saved.value("codeQr").toString(), u"PREST_r1_"_s + saved.value("id").toString());
    }

    void detailActionsAndMarkPaid() {
        // The first supplier has a phone, a deposit and a quote of 0; the second has no phone and
        // is fully paid. Between them they cover the buttons that appear only under a condition.
        EventFixture::store(u"prestataires_r1"_s,
                            {EventFixture::prestataire("1", "Son Et Lumière",
                                                       {{"type", "dj"},
                                                        {"telephone", "+225 07 08"},
                                                        {"statutPaiement", "acompte"},
                                                        {"heureArriveePrev", "18:30"},
                                                        {"montantDevis", 0}}),
                             EventFixture::prestataire("2", "Sans Tel", {{"statutPaiement", "solde"}})});
        // The event's name is null here, which must end up as an empty text in the message below
        // and not as the word null.
        PrestatairesTab* tab = openTab(EventFixture::reservation({{"nomEvenement", QJsonValue()}}));
        auto* sheet = openDetail(tab, 1);
        QVERIFY(sheet);
        // Without a phone number there is nothing to call or write to, and a supplier already paid
        // cannot be marked as paid again. The badge is offered in either case.
        QVERIFY(!sheet->findChild<QWidget*>(u"appeler"_s) && !sheet->findChild<QWidget*>(u"whatsapp"_s));
        QVERIFY(!sheet->findChild<QWidget*>(u"marquerSolde"_s));
        QVERIFY(!sheet->findChild<QWidget*>(u"noter"_s));
        QVERIFY(sheet->findChild<QWidget*>(u"badgePdf"_s));
        sheet->close();
        QTRY_VERIFY(!f.nav()->currentOverlay());

        sheet = openDetail(tab, 0);
        // Every caption whole, all in one column.
        const QList<QLabel*> captions = sheet->findChildren<QLabel*>(u"legende"_s);
        // An empty search would let the loop below pass without checking anything, so a minimum
        // number of captions is required first.
        QVERIFY(captions.size() >= 4);
        for (QLabel* caption : captions) {
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
            QCOMPARE(caption->width(), captions.first()->width());
        }
        QVERIFY(EventFixture::click(sheet, u"appeler"_s));
        // The number is passed on as entered: the plus sign stays, and each space becomes %20 in
        // the encoded link.
        QCOMPARE(f.env.urls->opened.last().toString(QUrl::FullyEncoded), u"tel:+225%2007%2008"_s);
        QVERIFY(EventFixture::click(sheet, u"whatsapp"_s));
        const QString text = QUrlQuery(f.env.urls->opened.last()).queryItemValue("text", QUrl::FullyDecoded);
        // The whole message is compared. The supplier's name is wrapped by isolated(), so that a
        // name written from right to left does not disturb the text around it, and the line for
        // the event ends after the colon because the name is null.
        QCOMPARE(text,
                 u"*Prestataire — Tavik Event*\n\nBonjour "_s + isolated(u"Son Et Lumière"_s) +
                     u",\n\nVous êtes prestataire pour :\n"
                     "Événement : \nVotre rôle : DJ\n\nVotre code d'accès : PREST_r1_1\n\n_Tavik Event_"_s);
        EventFixture::grab(f.nav(), u"prestataire_detail"_s);
        QVERIFY(EventFixture::click(sheet, u"marquerSolde"_s));
        // The stored record is checked before the painted row, so the status is known to be saved
        // and not just displayed. A quote of 0 does not prevent the marking.
        QTRY_COMPARE(
            EventFixture::stored(u"prestataires_r1"_s)[0].toObject().value("statutPaiement").toString(),
            u"solde"_s);
        QTRY_COMPARE(tab->list()->paintedRow(0).value("statut").text, u"Soldé"_s);
    }

    // Over any name, on a small screen, the detail keeps its code in view (the
    // name takes two lines at most) and its captions whole and level,
    // "Arrivée prévue" too.
    void detailOverAnyNameOnASmallScreen_data() {
        QTest::addColumn<QString>("name");
        // "Résidence" has 9 letters and 291 more follow, which makes the 300 of the row's name.
        // The long run of X offers no space at which to break the line.
        QTest::newRow("300 lettres") << u"Résidence"_s + QString(291, u'X');
        QTest::newRow("arabe") << u"مؤسسة الأحداث الكبرى"_s;
        QTest::newRow("chinois, drapeau") << u"北京活动中心 Fête 🇨🇮🎉 d'Éloïse"_s;
    }
    void detailOverAnyNameOnASmallScreen() {
        QFETCH(QString, name);
        EventFixture::store(u"prestataires_r1"_s, {EventFixture::prestataire("1", name,
                                                                             {{"type", "dj"},
                                                                              {"telephone", "+225 07 08"},
                                                                              {"statutPaiement", "acompte"},
                                                                              {"heureArriveePrev", "18:30"},
                                                                              {"montantDevis", 150000}})});
        // The window is made small before the tab and the sheet are created, so both are laid out
        // for that size from the start.
        f.nav()->resize(1024, 560);
        PrestatairesTab* tab = openTab();
        auto* sheet = openDetail(tab, 0);
        QVERIFY(sheet);
        QApplication::processEvents();
        testenv::grabAtScreenSizes(f.nav(), u"prestataire-"_s + QString::fromUtf8(QTest::currentDataTag()));
        const QString shown = sheet->findChild<QLabel*>(u"nom"_s)->text();
        // The label's text holds the line breaks itself, so one newline at most means two lines at
        // most.
        QVERIFY2(shown.count(u'\n') <= 1, qPrintable(shown));
        QWidget* code = nullptr;
        // The code view is looked up by its C++ type; dynamic_cast does that without relying on an
        // object name.
        for (QWidget* widget : sheet->findChildren<QWidget*>())
            if (dynamic_cast<event_widgets::QrView*>(widget))
                code = widget;
        QVERIFY(code);
        // If a scroll area or the window's edge cut off part of the code, the visible region would
        // be smaller than the widget's own rectangle. A code that is only partly in view could not
        // be scanned.
        QCOMPARE(code->visibleRegion().boundingRect(), code->rect());
        const QList<QLabel*> captions = sheet->findChildren<QLabel*>(u"legende"_s);
        QVERIFY(captions.size() >= 4);
        for (QLabel* caption : captions) {
            // The width must reach the size hint, or the caption's text would be clipped;
            // comparing with the first one then checks that they share a column.
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
            QCOMPARE(caption->width(), captions.first()->width());
        }
    }

    void badgePdfNamesAndDrawsTheSupplier() {
        // The name is put in lower case, accented capitals included, and its spaces become
        // underscores, while the accents themselves stay.
        QCOMPARE(_PrestataireDetailSheet::badgeFileName(u"Son Et Lumière"_s), u"badge_son_et_lumière.pdf"_s);
        QCOMPARE(_PrestataireDetailSheet::badgeFileName(u"LUMIÈRE"_s), u"badge_lumière.pdf"_s);
        // A supplier's name is free text, so a slash in it must not survive into the file name,
        // where it would act as a folder separator.
        QCOMPARE(_PrestataireDetailSheet::badgeFileName(u"../../etc/Passwd"_s).contains(u'/'), false);
        EventFixture::store(u"prestataires_r1"_s,
                            {EventFixture::prestataire("1", "Son Et Lumière", {{"type", "photographe"}})});
        PrestatairesTab* tab = openTab();
        auto* sheet = openDetail(tab, 0);
        QVERIFY(EventFixture::click(sheet, u"badgePdf"_s));
        QWidget* exportSheet = nullptr;
        // The detail sheet is itself the current overlay until the export sheet opens, hence the
        // comparison with it. The assignment sits inside the macro so that the pointer is
        // refreshed on each attempt.
        QTRY_VERIFY((exportSheet = f.nav()->currentOverlay()) && exportSheet != sheet);
        QWidget* share = nullptr;
        // The share button may be created or shown later than the sheet, so both its existence and
        // its visibility are awaited.
        QTRY_VERIFY((share = exportSheet->findChild<QWidget*>(u"partager"_s)) && share->isVisible());
        QTest::mouseClick(share, Qt::LeftButton, {}, share->rect().center());
        QTRY_COMPARE(f.env.saveDialog->offered, QStringList{u"badge_son_et_lumière.pdf"_s});
        // The file is read back from the folder of the test's save dialog, so what is examined is
        // the document as it was saved.
        QFile file(QDir(f.env.saveDialog->folder.path()).filePath(u"badge_son_et_lumière.pdf"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfProbe pdf(file.readAll());
        const QString text = pdf.text();
        QVERIFY2(text.contains(u"Son Et Lumière"_s), qPrintable(text));
        QVERIFY(text.contains(u"PRESTATAIRE"_s));
        QVERIFY(text.contains(u"Table Photographe"_s));
        bool found = false;
        // The page is rendered and its codes decoded, which proves that the badge can be scanned.
        // The match may be any of the codes found.
        for (const PdfProbe::Qr& qr : PdfProbe::decodeQr(pdf.render(1)))
            found |= qr.text == u"PREST_r1_1"_s;
        QVERIFY(found);
    }

    void ratingsOnceOver() {
        // C already has a rating, so the banner counts only A and B.
        EventFixture::store(u"prestataires_r1"_s,
                            {EventFixture::prestataire("1", "A"), EventFixture::prestataire("2", "B"),
                             EventFixture::prestataire("3", "C", {{"note", 5}, {"commentaireNote", "Top"}})});
        PrestatairesTab* tab = openTab(EventFixture::reservation({{"statut", "TERMINE"}}));
        QCOMPARE(label(tab, u"aNoter"_s), u"2 prestataire(s) à noter"_s);

        // One supplier from its sheet: 4 then 2 stars leaves 2.
        auto* sheet = openDetail(tab, 0);
        QVERIFY(EventFixture::click(sheet, u"noter"_s));
        auto* dialog = f.overlay<_NotationDialog>();
        QVERIFY(dialog);
        // A rating needs at least one star, so the button is disabled until one is clicked.
        QVERIFY(!dialog->findChild<QPushButton*>(u"valider"_s)->isEnabled());
        QTest::mouseClick(dialog->stars(), Qt::LeftButton, {}, dialog->stars()->starRect(4).center());
        // The second click is on a lower star, which checks that a rating can be reduced and that
        // clicks replace one another instead of adding up.
        QTest::mouseClick(dialog->stars(), Qt::LeftButton, {}, dialog->stars()->starRect(2).center());
        QCOMPARE(dialog->stars()->rating(), 2);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        QTRY_COMPARE(EventFixture::stored(u"prestataires_r1"_s)[0].toObject().value("note").toInt(), 2);
        // No comment was entered, so the key is left out instead of being stored empty.
        QVERIFY(!EventFixture::stored(u"prestataires_r1"_s)[0].toObject().contains("commentaireNote"));
        // The banner must follow a rating given from the detail sheet too: A now has one, which
        // leaves only B.
        QTRY_COMPARE(label(tab, u"aNoter"_s), u"1 prestataire(s) à noter"_s);

        // A rated supplier shows its rating and no rating button.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        sheet = openDetail(tab, 2);
        QVERIFY(sheet->findChild<QWidget*>(u"votreNote"_s));
        QVERIFY(!sheet->findChild<QWidget*>(u"noter"_s));
        sheet->close();
        QTRY_VERIFY(!f.nav()->currentOverlay());

        // The banner's sheet: no star leaves everything as it was.
        QVERIFY(EventFixture::click(tab, u"noter"_s));
        auto* all = f.overlay<_NotationGlobaleSheet>();
        QVERIFY(all);
        // Only the comment of supplier 2 is touched, and only with spaces, so confirming must
        // neither rate the supplier nor store a comment.
        all->findChild<QWidget*>(u"notation_2"_s)->findChild<QLineEdit*>(u"commentaire"_s)->setText(u"   "_s);
        // The raw stored text is kept and compared, so even a rewrite that only changed the form
        // of the list would be noticed.
        const QString before = *platform::preferences().getString(u"prestataires_r1"_s);
        QVERIFY(EventFixture::click(all, u"validerNotes"_s));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(*platform::preferences().getString(u"prestataires_r1"_s), before);

        QVERIFY(EventFixture::click(tab, u"noter"_s));
        // The banner opens a new sheet, so the pointer is fetched again; the previous sheet is
        // closed and must not be used.
        all = f.overlay<_NotationGlobaleSheet>();
        auto* stars = all->findChild<QWidget*>(u"notation_2"_s)->findChild<event_widgets::Stars*>();
        QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starRect(5).center());
        // This time a star is set, so the rating is saved, but a comment made of spaces is still
        // dropped.
        all->findChild<QWidget*>(u"notation_2"_s)->findChild<QLineEdit*>(u"commentaire"_s)->setText(u"  "_s);
        QVERIFY(EventFixture::click(all, u"validerNotes"_s));
        QTRY_COMPARE(EventFixture::stored(u"prestataires_r1"_s)[1].toObject().value("note").toInt(), 5);
        QVERIFY(!EventFixture::stored(u"prestataires_r1"_s)[1].toObject().contains("commentaireNote"));
        // With 2, 5 and 5 stars stored, no supplier is left to rate and the banner goes away.
        QTRY_VERIFY(!shows(tab, u"bandeauNotation"_s));
    }

    void deleteTheOnlySupplier() {
        // The name contains markup, and the label must show it as plain text with its tags, not in
        // bold.
        EventFixture::store(u"prestataires_r1"_s, {EventFixture::prestataire("1", "<b>Seul</b>")});
        PrestatairesTab* tab = openTab();
        auto* sheet = openDetail(tab, 0);
        QCOMPARE(sheet->findChild<QLabel*>(u"nom"_s)->textFormat(), Qt::PlainText);
        QVERIFY(EventFixture::click(sheet, u"supprimer"_s));
        // Nothing is deleted on the first tap: a confirmation opens above the detail sheet, and
        // its object name tells it from other scaffolds.
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog && dialog->objectName() == u"confirmation"_s);
        QVERIFY(EventFixture::click(dialog, u"confirmer"_s));
        QTRY_VERIFY(shows(tab, u"aucunPrestataire"_s));
        // After the last supplier is removed, the stored list is expected to be empty, and the tab
        // is back to its empty text.
        QCOMPARE(EventFixture::stored(u"prestataires_r1"_s).size(), 0);
    }

    void looksInBothThemes() {
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(EventFixture::prestataire(QString::number(i),
                                                  i == 0 ? "<img src=/etc/x.png><b>X</b>"
                                                         : "Prestataire " + QString::number(i),
                                                  {{"type", PH::typeName(PH::types()[i % 7])},
                                                   {"montantDevis", 1000 * i},
                                                   {"note", i % 6 ? i % 6 : QJsonValue()}}));
        EventFixture::store(u"prestataires_r1"_s, many);
        f.nav()->resize(820, 700);
        AppTheme::apply(AppTheme::dark());
        // The event is over, so with unrated suppliers in the list the pictures are taken in the
        // state that calls for the banner as well.
        PrestatairesTab* tab = openTab(EventFixture::reservation({{"statut", "TERMINE"}}));
        // Confirms that the list is complete before the pictures are taken.
        QCOMPARE(tab->list()->count(), 3000);
        EventFixture::grab(f.nav(), u"prestataires_dark"_s);
        AppTheme::apply(AppTheme::light());
        EventFixture::grab(f.nav(), u"prestataires_light"_s);
    }
};

// As in the other test programs, main() and the QApplication come from this macro, and the moc
// file has to follow the class it was generated from.
QTEST_MAIN(TstPrestatairesTab)
#include "tst_prestataires_tab.moc"
