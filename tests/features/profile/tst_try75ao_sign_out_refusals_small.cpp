/*
 * Brings the sign-out dialog to the point where it reports refused expenses, then measures its
 * layout at a fixed window size. Each data row sets when the refusals happen, the window size, the
 * label and the number of expenses; the backend's route refuses every POST with the words the test
 * has chosen. Once the refusal label is visible, the dialog must have its buttons in reach,
 * nothing past the sides and no label cut, and must still answer a click.
 */
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/form_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Three expenses with hostile labels (a right-to-left name, a run pasted
// without a space), each refused for good with hostile words, told by the
// sign-out dialog as it opens (refused by an earlier replay) or after
// "Envoyer puis se déconnecter". On a small window the whole of what it says
// about them can be read, and each of its buttons reached; as it is for one
// ordinary refusal.
class TstTry75aoSignOutRefusalsSmall : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    QString words; // the backend's, refusing

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        // The lambda reads the words at each request, not when the route is set, so the test body
        // can still choose them after init has run.
        f.backend().route("POST", kLedger,
                          [this](const FakeRequest&) { return FakeResponse::error(422, words); });
        f.nav()->push(new QWidget);
        QVERIFY(f.show());
    }
    void cleanup() { f.stop(); }

    void readableAndReachable_data() {
        QTest::addColumn<bool>("keptBefore");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("writes");
        const QString hostile = testenv::hostileName();
        QTest::newRow("à l'ouverture, 600×560") << true << QSize(600, 560) << hostile << 3;
        QTest::newRow("après envoi, 600×560") << false << QSize(600, 560) << hostile << 3;
        QTest::newRow("après envoi, 860×560") << false << QSize(860, 560) << hostile << 3;
        // The leading space matters: the label is appended to the expense's number, giving "1
        // Traiteur".
        QTest::newRow("une ordinaire, après envoi, 600×560")
            << false << QSize(600, 560) << u" Traiteur"_s << 1;
    }
    void readableAndReachable() {
        QFETCH(bool, keptBefore);
        QFETCH(QSize, size);
        QFETCH(QString, label);
        QFETCH(int, writes);
        // The single ordinary expense gets ordinary words; three expenses get the long unbroken
        // run, so that label and reason are hostile together.
        words = writes == 1 ? u"Fournisseur inconnu"_s : testenv::pastedName();
        f.nav()->window()->resize(size);
        // Takes as many numbers as there are writes: 3 gives "1", "2", "3", and 1 gives "1" alone.
        // The number makes each expense's label distinct.
        for (const QString& which : QStringList{u"1"_s, u"2"_s, u"3"_s}.first(writes))
            queue_case::queueWrite(
                kLedger,
                QJsonObject{
                    {"libelle", which}, {"type", "SORTIE"}, {"montant", 25000}, {"modePaiement", "especes"}},
                which + label, u"finance"_s);
        // The replay must be over before the dialog is asked for, so that the refusals already
        // exist when it opens. Otherwise they come from the dialog's own sending, further down.
        if (keptBefore) {
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
        }

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        auto* dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        if (!keptBefore) {
            dialog->sendFirst()->click();
            // Each expense is posted exactly once. The last request being received does not mean
            // that its refusal is displayed yet, hence the retried visibility check below.
            QTRY_COMPARE(f.backend().count(kLedger, "POST"), writes);
        }
        auto* refused = dialog->findChild<QLabel*>(u"refusees"_s);
        QVERIFY(refused);
        QTRY_VERIFY(refused->isVisible());
        // The count opens the text, so three refusals must start with "3 action(s) refusée(s)". A
        // dialog that told just some of them would fail here, before any measuring.
        QVERIFY2(refused->text().startsWith(u"%1 action(s) refusée(s)"_s.arg(writes)),
                 qPrintable(refused->text().left(80)));
        // Long text can force a window to grow beyond the size it was given. The checks below
        // would then pass at a size the row did not ask for.
        QCOMPARE(f.nav()->window()->size(), size);
        testenv::grabAtSizes(dialog->window(), u"try75ao_deconnexion_refus_longs"_s, {size});
        // The size is set again after the grab and pending events are run, so that the layout
        // measured next is the one for this row's size.
        f.nav()->window()->resize(size);
        QCoreApplication::processEvents();

        const QStringList cut = testenv::unreachableButtons(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(u"out of reach: "_s + cut.join(u", "_s)));
        const QStringList sideways = testenv::outSideways(dialog->window());
        QVERIFY2(sideways.isEmpty(), qPrintable(u"past the edge: "_s + sideways.join(u", "_s)));
        // On failure the message sets the label's actual height beside the height its wrapped
        // lines need at its current width, which shows how much is cut.
        const QStringList squeezed = testenv::squeezedLabels(dialog);
        QVERIFY2(squeezed.isEmpty(), qPrintable(u"cut: %1 (%2 px high, its lines need %3 at %4 px wide)"_s
                                                    .arg(squeezed.join(u", "_s))
                                                    .arg(refused->height())
                                                    .arg(refused->heightForWidth(refused->width()))
                                                    .arg(refused->width())));

        // Answering the dialog completes its task, so it is not left pending when cleanup stops
        // the fixture. The test goes no further than the choice: it does not sign out.
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
    }
};

QTEST_MAIN(TstTry75aoSignOutRefusalsSmall)
#include "tst_try75ao_sign_out_refusals_small.moc"
