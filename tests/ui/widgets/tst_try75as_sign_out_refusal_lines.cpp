/*
 * Puts three expenses in the offline queue, has the fake backend refuse each one with a 422, and
 * checks the sign-out dialog that follows. One test sends them from the dialog's own button and
 * measures the label that lists the refusals. The other lets the background replay collect the
 * refusals first, so a snack is already up when the dialog opens, and looks for buttons hidden
 * beneath it. Both set the backend's wording before anything is sent, hold the dialog's pending
 * answer as a task, and end by clicking the sign-out button and awaiting that answer.
 */
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/form_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out with refused expenses: the sign-out dialog tells them in six
// lines at most. Labels in Arabic, emoji sequences pasted without a space and
// combining runs: each line it shows is drawn whole (no "…" in the middle of
// a line that was measured to fit, no line cut in height), no line starts
// inside a character, and its buttons are in reach. And when the sync bar's
// refusal snack is still on screen as the dialog opens, the dialog's buttons
// answer a click: the snack stays its whole time and cannot be put away.
class TstTry75asSignOutRefusalLines : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // The reason the backend gives for a refusal. The route set up in init() reads it when a
    // request arrives, so each test must fill it before its writes are sent.
    QString words;

    static QString repeated(const QString& unit, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    }

    // What the user cannot read of `label`, a label of lines it does not wrap.
    static QStringList unreadLines(QLabel* label) {
        QStringList wrong;
        const QStringList lines = label->text().split(u'\n');
        // The contents rectangle leaves out the label's frame and margins, so a line is compared
        // with the room its text really has.
        const int width = label->contentsRect().width();
        const QFontMetrics metrics = label->fontMetrics();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int wide = metrics.horizontalAdvance(lines.at(i));
            if (wide > width)
                wrong << u"line %1 is %2 px wide in %3 px: \"%4\""_s.arg(i + 1).arg(wide).arg(width).arg(
                    lines.at(i).left(40));
            // The first line has no line before it, so nothing can have been split there; empty
            // lines have no first character to look at.
            if (i > 0 && !lines.at(i).isEmpty()) {
                // A character beyond U+FFFF takes two UTF-16 units, which have to be joined before
                // its range can be tested: D83C DFFD becomes U+1F3FD, a skin tone that belongs to
                // the emoji before it.
                const char32_t first = lines.at(i).at(0).isHighSurrogate() && lines.at(i).size() > 1
                                           ? QChar::surrogateToUcs4(lines.at(i).at(0), lines.at(i).at(1))
                                           : lines.at(i).at(0).unicode();
                // Combining marks, the zero width joiner, variation selectors and skin tones all
                // attach to what precedes them, so a line opening with one was broken within a
                // character. A low surrogate in first place means that even a single code point
                // was split.
                if (QChar::isMark(first) || first == 0x200D || (first >= 0xFE00 && first <= 0xFE0F) ||
                    (first >= 0x1F3FB && first <= 0x1F3FF) || lines.at(i).at(0).isLowSurrogate())
                    wrong << u"line %1 starts inside a character (U+%2)"_s.arg(i + 1).arg(
                        quint32(first), 4, 16, QLatin1Char('0'));
            }
        }
        const int needed = label->sizeHint().height();
        if (label->height() < needed)
            wrong << u"%1 lines in %2 px, they need %3"_s.arg(lines.size()).arg(label->height()).arg(needed);
        return wrong;
    }

    // The buttons of `dialog` a click on their middle does not reach.
    static QStringList covered(QWidget* dialog) {
        QStringList out;
        QWidget* window = dialog->window();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // A hidden button cannot be clicked, and childAt() passes over hidden widgets, so it
            // would be reported as covered by whatever lies there.
            if (!button->isVisible())
                continue;
            // Asks the window, not the dialog, which widget is topmost at the button's centre: an
            // overlay outside the dialog, such as the snack, is found too. A child of the button
            // counts as the button itself; a null result is reported as "nothing".
            QWidget* under = window->childAt(button->mapTo(window, button->rect().center()));
            if (under != button && !button->isAncestorOf(under))
                out << button->objectName() + u" under "_s +
                           (under ? QString::fromLatin1(under->metaObject()->className()) : u"nothing"_s);
        }
        return out;
    }

    // Queues three writes to the ledger. The number goes in front of the label, so the three stay
    // distinct even when a long label is cut at its end.
    void queueThree(const QString& label) {
        for (const QString& which : {u"1"_s, u"2"_s, u"3"_s})
            queue_case::queueWrite(
                kLedger,
                QJsonObject{
                    {"libelle", which}, {"type", "SORTIE"}, {"montant", 25000}, {"modePaiement", "especes"}},
                which + u' ' + label, u"finance"_s);
    }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        // The answer is built anew for each request from the current value of the member, which is
        // why registering the route before the test has chosen its wording works.
        f.backend().route("POST", kLedger,
                          [this](const FakeRequest&) { return FakeResponse::error(422, words); });
        // The main screen the dialog opens above, its sync bar with it.
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new PendingSyncBar);
        f.nav()->push(page);
        QVERIFY(f.show());
    }
    // Runs after each data row, so a snack kept in sight by one row is let go before the next
    // starts.
    void cleanup() {
        keepInSight(nullptr);
        f.stop();
    }

    void eachLineDrawnWhole_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QSize>("size");
        const QString arabic =
            u"\u0645\u0624\u0633\u0633\u0629 \u0627\u0644\u0623\u062D\u062F\u0627\u062B "
            u"\u0644\u0644\u0627\u062D\u062A\u0641\u0627\u0644\u0627\u062A \u0627\u0644\u0643\u0628\u0631\u0649"_s;
        // Each unit is one family of 8 code points, 14 UTF-16 units, so 40 of them make 560 units
        // without a space but only 40 characters as read.
        const QString family =
            repeated(u"\U0001F469\U0001F3FD\u200D\U0001F469\U0001F3FD\u200D\U0001F467\U0001F3FD"_s, 40);
        // Each "e" carries 12 marks: 13 units for one visible character, 780 units for the 60.
        const QString zalgo = repeated(u"e"_s + repeated(u"\u0301\u0316"_s, 6), 60);
        const QString flags = repeated(u"\U0001F1E8\U0001F1EE"_s, 60);
        const QString mixed = u"Traiteur "_s + arabic + u" 25 000 FCFA "_s + arabic;
        const QList<std::pair<const char*, std::pair<QString, QString>>> texts{
            {"arabe", {arabic + u" "_s + arabic, arabic + u" : "_s + arabic}},
            {"mêlé", {mixed, u"Montant au-delà du plafond de "_s + arabic}},
            {"emoji", {family, flags}},
            {"combinants", {zalgo, zalgo}},
        };
        // Four texts at three sizes give 12 rows. The part of the row name before the comma is
        // used again to name the screenshots.
        for (const auto& [name, text] : texts)
            for (const QSize size : {QSize(860, 560), QSize(600, 480), QSize(1366, 768)})
                QTest::addRow("%s, %dx%d", name, size.width(), size.height())
                    << text.first << text.second << size;
    }
    void eachLineDrawnWhole() {
        QFETCH(QString, label);
        QFETCH(QString, refusal);
        QFETCH(QSize, size);
        words = refusal;
        f.nav()->window()->resize(size);
        queueThree(label);
        // The task starts at once and stays pending while the dialog is open, so it is kept in a
        // variable until the click at the end gives it a result.
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        auto* dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        dialog->sendFirst()->click();
        // The label is only looked at once all three writes have reached the backend; its text is
        // expected to count three refusals.
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 3);
        auto* refused = dialog->findChild<QLabel*>(u"refusees"_s);
        QVERIFY(refused);
        QTRY_VERIFY(refused->isVisible());
        testenv::runPostedAndDue();
        testenv::grabAtSizes(dialog->window(),
                             u"try75as_deconnexion_"_s +
                                 QString::fromUtf8(QTest::currentDataTag()).section(u',', 0, 0),
                             {size});
        // The row's size is set again after the screenshots, and the pending layout work run, so
        // that the measures below are taken at that size.
        f.nav()->window()->resize(size);
        testenv::runPostedAndDue();

        QVERIFY2(refused->text().startsWith(u"3 action(s) refusée(s)"_s),
                 qPrintable(refused->text().left(60)));
        const QStringList unread = unreadLines(refused);
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(u"; "_s)));
        const QStringList cut = testenv::unreachableButtons(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(u"out of reach: "_s + cut.join(u", "_s)));

        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
    }

    // The bar's refusal snack is kept in sight; the user opens the sign-out
    // dialog at once.
    void buttonsAnswerUnderAKeptSnack_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("waiting");
        QTest::newRow("1024x600") << QSize(1024, 600) << false;
        QTest::newRow("860x560") << QSize(860, 560) << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << false;
        QTest::newRow("1024x600, une écriture en attente") << QSize(1024, 600) << true;
        QTest::newRow("860x560, une écriture en attente") << QSize(860, 560) << true;
    }
    void buttonsAnswerUnderAKeptSnack() {
        QFETCH(QSize, size);
        QFETCH(bool, waiting);
        words = u"Le montant dépasse le plafond autorisé pour cette catégorie de dépense ; "
                u"contactez l'administrateur de l'organisation pour le relever"_s;
        f.nav()->window()->resize(size);
        queueThree(u"Traiteur pour le mariage de Awa Koné et Kouassi Yao, salle des fêtes"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        testenv::runPosted();
        // Made once the replay has ended: it waits, and the dialog offers to send it.
        if (waiting)
            queue_case::queueWrite(kLedger,
                                   QJsonObject{{"libelle", u"Sono"_s},
                                               {"type", "SORTIE"},
                                               {"montant", 25000},
                                               {"modePaiement", "especes"}},
                                   u"Transaction Sono"_s, u"finance"_s);
        // A guarded pointer turns null if the snack is deleted, so the later check can tell a
        // snack that went away from one still shown.
        const QPointer<SnackBar> snack = SnackBar::current();
        QVERIFY(snack && snack->isVisible() && snack->text().contains(u"3 action(s) refusée(s)"_s));

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        auto* dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        testenv::runPostedAndDue();
        // Without the snack still on screen here, finding no covered button would prove nothing.
        QVERIFY(snack && snack->isVisible());
        testenv::grabAtSizes(dialog->window(),
                             u"try75as_deconnexion_sous_snack"_s + (waiting ? u"_attente"_s : QString()),
                             {size});
        f.nav()->window()->resize(size);
        testenv::runPostedAndDue();
        // This has to be checked apart from the click below: QTest::mouseClick() delivers its
        // events straight to the widget it is given, so it would succeed even with the snack lying
        // over the button.
        const QStringList under = covered(dialog);
        QVERIFY2(under.isEmpty(), qPrintable(under.join(u", "_s) + u" (snack "_s +
                                             QDebug::toString(snack->geometry()) + u")"_s));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
    }
};

// The class is declared in this source file, so its generated meta-object code is included after
// it.
QTEST_MAIN(TstTry75asSignOutRefusalLines)
#include "tst_try75as_sign_out_refusal_lines.moc"
