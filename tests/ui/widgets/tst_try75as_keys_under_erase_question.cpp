#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the manager asks to erase the account's data: the question
// "Effacer les données de ce compte sur cet appareil ?" is in front. With
// the keyboard (Tab, then Space) she never reaches the sign-out dialog's
// buttons beneath it: "Envoyer puis se déconnecter" started under the
// question would send while erasing is a click away, which the dialog itself
// forbids (its "Effacer" waits while it sends).
// How long a snack telling `words` stayed on screen, in all.
class SightTimer : public QObject {
public:
    explicit SightTimer(QString words) : m_words(std::move(words)) { qApp->installEventFilter(this); }
    ~SightTimer() override { qApp->removeEventFilter(this); }
    qint64 shownMs() const { return m_total + (m_clock.isValid() ? m_clock.elapsed() : 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<SnackBar*>(watched);
        if (!bar || !bar->text().contains(m_words))
            return false;
        if (event->type() == QEvent::Show && !m_clock.isValid())
            m_clock.start();
        else if ((event->type() == QEvent::Hide || event->type() == QEvent::DeferredDelete) &&
                 m_clock.isValid()) {
            m_total += m_clock.elapsed();
            m_clock.invalidate();
        }
        return false;
    }

private:
    QString m_words;
    QElapsedTimer m_clock;
    qint64 m_total = 0;
};

class TstTry75asKeysUnderEraseQuestion : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s}));
        f.nav()->window()->activateWindow();
    }
    void cleanup() { queue_case::stopReleasing(f); }

    void keysStayWithTheQuestion_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Maj+Tab (Backtab)") << int(Qt::Key_Backtab);
    }
    void keysStayWithTheQuestion() {
        QFETCH(int, key);
        queue_case::queueExpenses({u"Traiteur"_s});
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        testenv::runPosted();
        auto* erase = dialog->findChild<QPushButton*>(u"effacer"_s);
        QVERIFY(erase && erase->isVisible());
        erase->click();
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) &&
                    testenv::shownOverlay<SheetScaffold>(f.nav())->objectName() == u"confirmerEffacement"_s);
        QWidget* question = f.nav()->currentOverlay();

        QStringList reached;
        for (int i = 0; i < 30; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : f.nav()->window(), Qt::Key(key));
            focus = QApplication::focusWidget();
            if (focus && dialog->isAncestorOf(focus) && !question->isAncestorOf(focus)) {
                reached << focus->objectName();
                if (focus == dialog->sendFirst()) {
                    QTest::keyClick(focus, Qt::Key_Space);
                    break;
                }
            }
        }
        testenv::runPosted();
        const qsizetype sent = f.issuedCount(kLedger, "POST");
        // The question answered, the dialog closed, whatever the keys did.
        if (auto* cancel = question->findChild<QPushButton*>(u"annuler"_s))
            cancel->click();
        QTRY_VERIFY(testenv::shownOverlay<_SignOutDialog>(f.nav()));
        QTRY_VERIFY(!dialog->sendFirst()->isBusy());
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        await(std::move(asking));
        QVERIFY2(reached.isEmpty() && sent == 0,
                 qPrintable(u"reached beneath the question: [%1]; expenses sent meanwhile: %2"_s
                                .arg(reached.join(u", "_s))
                                .arg(sent)));
    }

    // The same keys, then "Effacer et se déconnecter" while the expense
    // goes: its refusal is still told before the data goes.
    void theRefusalIsToldBeforeErasing() {
        queue_case::queueExpenses({u"Traiteur"_s});
        f.backend().holdNext(kLedger, "POST");
        testenv::SnackLog log;
        SightTimer inSight(u"Fournisseur inconnu"_s);
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        testenv::runPosted();
        dialog->findChild<QPushButton*>(u"effacer"_s)->click();
        QTRY_VERIFY(f.nav()->currentOverlay() &&
                    f.nav()->currentOverlay()->objectName() == u"confirmerEffacement"_s);
        QWidget* question = f.nav()->currentOverlay();
        for (int i = 0; i < 30 && QApplication::focusWidget() != dialog->sendFirst(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : f.nav()->window(), Qt::Key_Tab);
        }
        if (QApplication::focusWidget() != dialog->sendFirst())
            QSKIP("the keys stay with the question");
        QTest::keyClick(dialog->sendFirst(), Qt::Key_Space);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        question->findChild<QPushButton*>(u"effacerEtDeconnecter"_s)->click();
        const _SignOutDialog::Choice choice = await(std::move(asking));
        // As the profile page does with that answer.
        if (choice != _SignOutDialog::Choice::Annuler) {
            f.backend().releaseHeld();
            await(sign_out::signOut(choice == _SignOutDialog::Choice::Effacer));
        } else {
            f.backend().releaseHeld();
        }
        testenv::runPostedAndDue();
        // Read, not glimpsed: a second at least, or still there.
        QTRY_VERIFY_WITH_TIMEOUT(
            inSight.shownMs() >= 1000 || !SnackBar::current() || !SnackBar::current()->isVisible(), 3000);
        QVERIFY2(inSight.shownMs() >= 1000,
                 qPrintable(u"answer %1; in sight %2 ms; snacks shown: [%3]"_s.arg(int(choice))
                                .arg(inSight.shownMs())
                                .arg(log.shown().join(u" | "_s))));
    }
};

QTEST_MAIN(TstTry75asKeysUnderEraseQuestion)
#include "tst_try75as_keys_under_erase_question.moc"
