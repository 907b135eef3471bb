#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/models/equipe_api.h"
#include "core/models/invitation.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

// A creation of the administrator's own whose answer was lost keeps its key
// on the device for the retry. The same content created meanwhile under
// "Voir comme" is the viewed account's action: it must not take that key's
// place, or the administrator's retry goes under a new key and is made twice.
class TstViewPendingKeys : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int named(const QString& nom) const {
        int n = 0;
        for (const QJsonValue& v : f.backend().collection("/event/equipe"))
            n += v.toObject().value("nom").toString() == nom ? 1 : 0;
        return n;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // view: what is done under "Voir comme" in between ("aucune": nothing, the
    // control; "répondue": the viewed invitation is answered; "perdue": its
    // answer is lost too).
    void aViewedCreationLeavesTheOwnRetryItsKey_data() {
        QTest::addColumn<QString>("view");
        QTest::newRow("aucune") << "aucune";
        QTest::newRow("répondue") << "répondue";
        QTest::newRow("perdue") << "perdue";
    }
    // Schedule: the administrator invites "Moussa" (cashier) on the own team;
    // the answer is lost (carried out). Before retrying, the administrator
    // opens "Voir comme" on another account and invites a "Moussa" (cashier)
    // there, then leaves the view and taps the own invitation again.
    void aViewedCreationLeavesTheOwnRetryItsKey() {
        QFETCH(QString, view);
        const QString path = u"/event/equipe/invitations"_s;
        const auto lose = [&] {
            f.backend().inject(
                {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        };
        EquipeApi api(apiClient());
        const EquipeApi::NouvelleInvitation moussa{u"Moussa"_s, EmployeeRole::caissier, {}, {}, {}};

        lose();
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creerInvitation(moussa)));
        QCOMPARE(named(u"Moussa"_s), 1);

        const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
        const int made = view == u"aucune"_s ? 1 : 2; // the administrator's, and the viewed account's
        if (made == 2) {
            await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
            if (view == u"perdue"_s) {
                lose();
                QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creerInvitation(moussa)));
            } else {
                await(api.creerInvitation(moussa));
            }
            await(ImpersonationNotifier::instance().stop());
        }
        QCOMPARE(named(u"Moussa"_s), made);

        // The administrator's retry: the first invitation's answer replayed.
        await(api.creerInvitation(moussa));
        QList<QByteArray> own;
        for (const FakeRequest& r : f.backend().requestsTo(path, "POST"))
            if (r.bearer() != viewed.access)
                own << r.header("Idempotency-Key");
        QCOMPARE(own.size(), 2);
        const int held = named(u"Moussa"_s);
        QVERIFY2(own[1] == own[0], qPrintable(u"the retry went under a new key (the viewed creation took its "
                                              u"place): %1 invitations Moussa held, %2 made"_s.arg(held)
                                                  .arg(made)));
        QCOMPARE(held, made);
    }

    // Earlier versions kept a viewed account's key under the action's name,
    // beside the administrator's: the retry under that view still carries it,
    // and the administrator's own creation of the same content does not.
    void aViewedKeyLeftByAnEarlierVersion() {
        const QString path = u"/event/equipe/invitations"_s;
        EquipeApi api(apiClient());
        const EquipeApi::NouvelleInvitation moussa{u"Moussa"_s, EmployeeRole::caissier, {}, {}, {}};
        const FakeBackend::Tokens viewed = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(viewed.access, u"Awa Koné"_s));
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creerInvitation(moussa)));

        // Moved where an earlier version kept it.
        PreferenceStore& store = platform::preferences();
        const QString scoped = u"cle_action/vue/"_s;
        QStringList kept;
        for (const QString& name : store.keys())
            if (name.startsWith(scoped))
                kept << name;
        QCOMPARE(kept.size(), 1);
        const QString earlier = u"cle_action/"_s + kept[0].mid(kept[0].indexOf('/', scoped.size()) + 1);
        store.setString(earlier, *store.getString(kept[0]));
        store.remove(kept[0]);

        await(api.creerInvitation(moussa));
        QList<QByteArray> keys;
        for (const FakeRequest& r : f.backend().requestsTo(path, "POST"))
            keys << r.header("Idempotency-Key");
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[1], keys[0]);
        QCOMPARE(named(u"Moussa"_s), 1);
        QVERIFY(!store.contains(earlier));

        await(ImpersonationNotifier::instance().stop());
        await(api.creerInvitation(moussa));
        QCOMPARE(named(u"Moussa"_s), 2);
        QVERIFY(f.backend().lastRequest().header("Idempotency-Key") != keys[0]);
    }
};

QTEST_MAIN(TstViewPendingKeys)
#include "tst_view_pending_keys.moc"
