#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/form_widgets.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user sends what waits first ("Envoyer puis se
// déconnecter"): of three expenses the backend records "Carburant" and
// refuses "Traiteur" and "Banquet" for good. The program is killed right
// after each device write of that sending in turn; the next run goes on in
// the same session, its bar shown, and replays. Each refusal is told exactly
// once, by the dialog before the kill or by a bar after; "Carburant" is
// recorded once; nothing is left queued or kept.
class TstTry75aoSignOutSendingKilled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    int carburant = 0;

    static QHash<QString, int> timesTold(const QList<QStringList>& runs) {
        static const QRegularExpression refusal(u"Transaction (\\w+)"_s);
        return queue_case::timesTold(runs, refusal);
    }
    static inline const QHash<QString, int> kEachOnce{{u"Traiteur"_s, 1}, {u"Banquet"_s, 1}};

    struct Run {
        int writes = 0;
        QString inDialog; // what the dialog said of refusals when the program died (or at the end)
        QStringList after;
        int left = 0;
        bool untoldLeft = false;
    };

    Run run(int killAt) {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        carburant = 0;
        f.backend().route("POST", kLedger, [this](const FakeRequest& r) {
            const QString libelle = r.jsonObject().value("libelle").toString();
            if (libelle != u"Carburant"_s)
                return FakeResponse::error(422, u"Fournisseur inconnu"_s);
            ++carburant;
            return FakeResponse::json(r.jsonObject(), 201);
        });
        f.nav()->push(new QWidget);
        f.show();
        queue_case::queueExpenses({u"Traiteur"_s, u"Carburant"_s, u"Banquet"_s});

        testenv::StoreKilledAtWrite* device = testenv::killedAtWrite(killAt);

        Run result;
        QPointer<_SignOutDialog> dialog;
        const auto saidInDialog = [&dialog] {
            auto* refused = dialog ? dialog->findChild<QLabel*>(u"refusees"_s) : nullptr;
            // Its lines, as one text.
            return refused && refused->isVisible() ? refused->text().replace(u'\n', u' ') : QString();
        };
        // What the dialog said when the program died: nothing it shows after is seen.
        bool dead = false;
        device->killed = [&] {
            dead = true;
            result.inDialog = saidInDialog();
            f.backend().setCutOff(true);
        };
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        testenv::runPosted();
        if (!dialog) {
            qWarning("no sign-out dialog");
            return result;
        }
        dialog->sendFirst()->click();
        (void)testenv::waitFor([&] { return !dialog || !dialog->sendFirst()->isBusy(); });
        testenv::runPosted();
        if (!dead)
            result.inDialog = saidInDialog();
        if (dialog)
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        (void)await(std::move(asking));
        result.writes = device->writes;

        if (device->left) {
            std::unique_ptr<MemoryPreferenceStore> left = std::move(device->left);
            platform::setPreferences(std::move(left));
            f.backend().setCutOff(false);
            f.closeWindow();
            f.restartProviders();
            testenv::SnackLog after;
            queue_case::replayAsAStart(window);
            result.after = after.shown();
            result.left = int(pending_queue::load().size());
            result.untoldLeft =
                platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey));
        }
        window.reset();
        f.stop();
        return result;
    }

private slots:
    void eachRefusalToldOnce() {
        const Run whole = run(0);
        QCOMPARE(timesTold({{whole.inDialog}}), kEachOnce);
        QVERIFY(whole.writes > 3);
        for (int killAt = 1; killAt <= whole.writes; ++killAt) {
            const Run killed = run(killAt);
            const QString where =
                u"killed after device write %1 of %2; dialog: [%3]; after: [%4]"_s.arg(killAt)
                    .arg(whole.writes)
                    .arg(killed.inDialog, killed.after.join(u" | "_s));
            QVERIFY2(timesTold({QStringList{killed.inDialog}, killed.after}) == kEachOnce, qPrintable(where));
            QVERIFY2(carburant == 1, qPrintable(u"Carburant recorded %1 times; "_s.arg(carburant) + where));
            QVERIFY2(killed.left == 0 && !killed.untoldLeft, qPrintable(where));
        }
    }
};

QTEST_MAIN(TstTry75aoSignOutSendingKilled)
#include "tst_try75ao_sign_out_sending_killed.moc"
