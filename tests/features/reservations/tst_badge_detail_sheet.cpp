/*
 * Opens the badge sheet through the real navigator and checks its rows, header colour, QR code,
 * actions and WhatsApp text. Each test starts the app anew, calls open() with a badge and a
 * reservation, then reads the sheet or clicks its buttons by object name. The PDF and revoke
 * actions handed to the sheet only raise two counters, which show whether a click reached them.
 * Opened links and snack bars are read back from the test environment.
 */
#include "badges_fixture.h"
#include "core/format/bidi_text.h"
#include "support/pdf_probe.h"

// The badge sheet on its own: what it shows, its WhatsApp message and its QR code.
class TstBadgeDetailSheet : public QObject {
    Q_OBJECT

    BadgesFixture f;

    // Adds the two optional fields, table and phone, to the plain badge, so the rows that depend
    // on them can be seen.
    static QJsonObject fullBadge() {
        QJsonObject b = BadgesFixture::badge("b1", "Awa Koné", "VIP");
        b["tableAssignee"] = "12";
        b["telephone"] = "0707070707";
        return b;
    }
    static QJsonObject resa() {
        return {{"id", "r1"}, {"nomEvenement", "Mariage Koné"}, {"dateDebut", "2025-06-14T16:00:00Z"}};
    }
    // Works out the expected text from the same UTC instant in the machine's own zone, so the
    // comparison holds wherever the tests run. The locale is fixed to French because the month
    // names would otherwise follow the machine.
    static QString localDate(const QString& pattern) {
        return QLocale(QLocale::French, QLocale::France)
            .toString(QDateTime::fromString("2025-06-14T16:00:00Z", Qt::ISODate).toLocalTime(), pattern);
    }
    // The sheet opened as the tab opens it.
    _BadgeDetailSheet* open(const QJsonObject& badge, const QJsonObject& record, bool revoked,
                            bool withRevoke = true) {
        // With withRevoke false the sheet gets no revoke action at all, which is the case where
        // its revoke button must stay hidden.
        auto* sheet = new _BadgeDetailSheet(badge, record, revoked);
        sheet->setPdfAction([this] { ++pdfRuns; });
        if (withRevoke)
            sheet->setRevokeAction([this] { ++revokeRuns; });
        // Starts the sheet without waiting for it to close, so that open() can return while it is
        // still up. The navigator and the sheet are passed as parameters, not captured: a
        // coroutine copies its parameters into its own frame, while the captures of this temporary
        // lambda would be gone once the statement ends.
        [](Navigator* nav, QWidget* content) -> QCoro::Task<> {
            co_await nav->showBottomSheet(content);
        }(f.nav(), sheet);
        // Looks the sheet up among the navigator's overlays instead of returning the pointer made
        // above, so a test also learns that it was really shown. Callers check for null.
        return testenv::overlayOf<_BadgeDetailSheet>(f.nav());
    }

    int pdfRuns = 0;
    int revokeRuns = 0;

private slots:
    void init() {
        f.start();
        // QtTest runs every test function on the same object, so the counters would carry over
        // from one test to the next without this reset.
        pdfRuns = revokeRuns = 0;
    }
    void cleanup() { f.stop(); }

    void showsTheBadgeInFull_data() {
        QTest::addColumn<QJsonObject>("badge");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("header");
        QTest::addColumn<QStringList>("rows"); // "label=value"
        // The separator and pattern here differ from the WhatsApp message, which writes "à"
        // between the date and the hour.
        const QString date = localDate("dd MMM yyyy · HH:mm");
        QTest::newRow("every detail, VIP")
            << fullBadge() << resa() << "VIP" << QColor::fromRgba(0xFFFF6600)
            << QStringList{"Invité=Awa Koné",        "Type=VIP",     "Table=12",
                           "Événement=Mariage Koné", "Date=" + date, "Téléphone=0707070707"};
        // This badge has no table and its phone is present but empty. Neither may leave a row
        // behind, so only four rows are expected.
        QJsonObject organiser = BadgesFixture::badge("b2", "Koffi", "ORGANISATEUR");
        organiser["telephone"] = "";
        QTest::newRow("organiser violet, empty phone left out")
            << organiser << resa() << "Organisateur" << QColor::fromRgba(0xFF8B5CF6)
            << QStringList{"Invité=Koffi", "Type=Organisateur", "Événement=Mariage Koné", "Date=" + date};
        // A missing name still gives a row, with a dash, while an event that is absent or a date
        // that does not parse ("demain") gives none. The type has no label of its own and shows as
        // its code.
        QJsonObject vendor = BadgesFixture::badge("b3", "Traiteur Awa", "PRESTATAIRE");
        vendor.remove("nomInvite");
        QTest::newRow("vendor code, no name, no event, bad date")
            << vendor << QJsonObject{{"dateDebut", "demain"}} << "PRESTATAIRE" << QColor::fromRgba(0xFF888899)
            << QStringList{"Invité=—", "Type=PRESTATAIRE"};
        // An empty reservation leaves only the two rows that come from the badge itself.
        QTest::newRow("presse blue") << BadgesFixture::badge("b4", "Ana", "PRESSE") << QJsonObject{}
                                     << "Presse" << QColor::fromRgba(0xFF3B82F6)
                                     << QStringList{"Invité=Ana", "Type=Presse"};
    }
    void showsTheBadgeInFull() {
        QFETCH(QJsonObject, badge);
        QFETCH(QJsonObject, record);
        QFETCH(QString, type);
        QFETCH(QColor, header);
        QFETCH(QStringList, rows);
        _BadgeDetailSheet* sheet = open(badge, record, false);
        QVERIFY(sheet);
        QCOMPARE(sheet->header()->colour(), header);
        QCOMPARE(sheet->header()->type(), type);
        QStringList shown;
        // Flattens each pair to "label=value", so that one comparison covers labels, values, their
        // order and any extra row.
        for (const auto& [label, value] : sheet->rows())
            shown << label + "=" + value;
        QCOMPARE(shown, rows);
        QVERIFY(sheet->findChild<QWidget*>("revoquer")->isVisible());
        QVERIFY(!sheet->qrBlock()->showsRevoked());
    }

    void qrCodeReadsBackAsTheBadgesCode() {
        _BadgeDetailSheet* sheet = open(fullBadge(), resa(), false);
        QVERIFY(sheet);
        QVERIFY(sheet->qrBlock()->drawsCode());
        // Decodes the pixels the widget really paints, so a code that is drawn but cannot be
        // scanned fails here.
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(sheet->qrBlock()->grab().toImage());
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, QStringLiteral("TAVIK-b1"));
        f.grab(f.nav(), "badge-sheet");
        f.nav()->resize(800, 640);
        f.grab(f.nav(), "badge-sheet-narrow");
    }

    void revokedOrCodelessBadges() {
        QJsonObject codeless = fullBadge();
        // Without a code there is nothing to encode, so the block must draw none, yet the revoked
        // mark still has to appear over it.
        codeless.remove("codeQr");
        _BadgeDetailSheet* sheet = open(codeless, resa(), true);
        QVERIFY(sheet);
        QVERIFY(!sheet->qrBlock()->drawsCode());
        QVERIFY(sheet->qrBlock()->showsRevoked());
        // A revoked badge cannot be revoked again, but it can still be exported and sent.
        QVERIFY(sheet->findChild<QWidget*>("revoquer")->isHidden());
        QVERIFY(sheet->findChild<QWidget*>("badgePdf")->isVisible());
        QVERIFY(sheet->findChild<QWidget*>("whatsapp")->isVisible());
        // The mark covers the card in the error colour.
        const QImage block = sheet->qrBlock()->grab().toImage();
        // Samples a point at mid-width, 30 pixels from the top. White, grey and black have equal
        // red and green, so a lead of more than 60 for red shows that the mark is painted there.
        const QColor corner = block.pixelColor(block.width() / 2, 30);
        QVERIFY(corner.red() > corner.green() + 60);
        f.grab(f.nav(), "badge-sheet-codeless-revoked");
    }

    void actionsRunWhatTheTabGave() {
        _BadgeDetailSheet* sheet = open(fullBadge(), resa(), false);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("badgePdf"), Qt::LeftButton);
        QCOMPARE(pdfRuns, 1);
        // Unlike the PDF button, this one does not run its action directly: it opens a
        // confirmation sheet, and the counter moves only after "confirmer" is clicked there.
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("revoquer"), Qt::LeftButton);
        auto* confirm = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(confirm);
        QTest::mouseClick(confirm->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        // Polled instead of compared once, so the action may run on a later turn of the event
        // loop.
        QTRY_COMPARE(revokeRuns, 1);
        // Without a revoke action there is nothing to revoke.
        f.nav()->pop();
        sheet = open(fullBadge(), resa(), false, false);
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<QWidget*>("revoquer")->isHidden());
    }

    void whatsAppMessage_data() {
        QTest::addColumn<QJsonObject>("badge");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("message");
        const QString date = localDate("dd MMM yyyy à HH:mm");
        // Starts with its own blank line, so the rows below add it straight after whatever line
        // comes last.
        const QString end = "\n\nPrésentez ce badge à l'entrée.\n\n_Tavik Event_";
        // Name, event and table are free text and go through isolated(), while the type, phone and
        // code are expected as they are.
        QTest::newRow("every line") << fullBadge() << resa()
                                    << "*Badge Tavik Event*\n\nNom : " + isolated("Awa Koné") +
                                           "\nType : VIP\nÉvénement : " + isolated("Mariage Koné") +
                                           "\nDate : " + date + "\nTable : " + isolated("12") +
                                           "\nTéléphone : 0707070707\n\nCode QR : TAVIK-b1" + end;
        // The name and event lines stay even with no value, the name as a dash and the event as
        // nothing after its colon. The date, table, phone and code lines disappear whole.
        QJsonObject bare = BadgesFixture::badge("b2", "", "PRESTATAIRE");
        bare.remove("nomInvite");
        bare.remove("codeQr");
        bare["telephone"] = "";
        QTest::newRow("no name, code, phone, event or date")
            << bare << QJsonObject{{"dateDebut", "pas une date"}}
            << "*Badge Tavik Event*\n\nNom : " + isolated("—") + "\nType : PRESTATAIRE\nÉvénement : " + end;
        // Put unescaped in a link, "&" would end the text, "+" could be read as a space and "%"
        // would start an escape. The message must come back from the opened link with all of them
        // intact.
        QJsonObject plus = BadgesFixture::badge("b3", "A & B + C", "PRESSE");
        QTest::newRow("signs kept through the link")
            << plus << QJsonObject{{"nomEvenement", "50% off?"}}
            << "*Badge Tavik Event*\n\nNom : " + isolated("A & B + C") +
                   "\nType : Presse\nÉvénement : " + isolated("50% off?") + "\n\nCode QR : TAVIK-b3" + end;
    }
    void whatsAppMessage() {
        QFETCH(QJsonObject, badge);
        QFETCH(QJsonObject, record);
        QFETCH(QString, message);
        _BadgeDetailSheet* sheet = open(badge, record, false);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("whatsapp"), Qt::LeftButton);
        // One click opens exactly one link. The list starts empty for each row because the app is
        // started again before it.
        QCOMPARE(f.env.urls->opened.size(), 1);
        QCOMPARE(f.lastWhatsAppText(), message);
        // No recipient, even with a phone number.
        QVERIFY(!f.env.urls->opened.last().path().contains("0707"));
        // Sending leaves the sheet open, so the user comes back to the badge.
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }

    void whatsAppUnavailableSaysSo() {
        // Set before the click, as it decides how the attempt to open the link ends.
        f.env.urls->unavailable = true;
        _BadgeDetailSheet* sheet = open(fullBadge(), resa(), false);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("whatsapp"), Qt::LeftButton);
        QCOMPARE(testenv::shownSnack(), QStringLiteral("WhatsApp non disponible sur cet appareil"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }
};

// The class with Q_OBJECT lives in a source file, so its generated .moc has to be included here
// for the test to link.
QTEST_MAIN(TstBadgeDetailSheet)
#include "tst_badge_detail_sheet.moc"
