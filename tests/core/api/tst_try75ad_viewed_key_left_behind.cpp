#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/models/equipe_api.h"
#include "core/models/invitation.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kInvitations = u"/event/equipe/invitations"_s;
} // namespace

// Under "Voir comme", "Moussa" (cashier) invited, the answer lost (it
// landed); an earlier version kept that key under the action's name. After
// the upgrade, before the view is opened again, the administrator invites a
// "Moussa" (cashier) of the own team, the same content: its own action,
// answered. Then, viewing the account again, the lost invitation tapped again
// is the same action as the lost one: replayed under its key, one "Moussa"
// in that account.
class TstTry75adViewedKeyLeftBehind : public QObject {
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
    void cleanup() {
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    // | before viewing again                    | "Moussa" held after the viewed retry |
    // | nothing                                  | 1                                    |
    // | the administrator invites "Moussa" too    | 2 (one each)                         |
    void aViewedRetryAfterTheUpgrade_data() {
        QTest::addColumn<bool>("ownInvitation");
        QTest::newRow("rien entre-temps") << false;
        QTest::newRow("l'administrateur invite aussi Moussa") << true;
    }
    void aViewedRetryAfterTheUpgrade() {
        QFETCH(bool, ownInvitation);
        EquipeApi api(apiClient());
        const EquipeApi::NouvelleInvitation moussa{u"Moussa"_s, EmployeeRole::caissier, {}, {}, {}};
        const FakeBackend::Tokens viewed = viewAsUserX(f.backend());
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = kInvitations, .method = "POST"});
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, await(api.creerInvitation(moussa)));
        QCOMPARE(named(u"Moussa"_s), 1);
        await(ImpersonationNotifier::instance().stop());

        // Where an earlier version kept it: under the action's name, without an order.
        PreferenceStore& store = platform::preferences();
        const QString scoped = u"cle_action/vue/"_s;
        QStringList kept;
        for (const QString& name : store.keys())
            if (name.startsWith(scoped))
                kept << name;
        QCOMPARE(kept.size(), 1);
        const QString earlier = u"cle_action/"_s + kept[0].mid(kept[0].indexOf('/', scoped.size()) + 1);
        QString value = *store.getString(kept[0]);
        QStringList parts = value.split(u' ');
        parts[2] = parts[2].section(u'#', 0, 0);
        store.setString(earlier, parts.join(u' '));
        store.remove(kept[0]);

        if (ownInvitation)
            await(api.creerInvitation(moussa));
        const int before = named(u"Moussa"_s);

        const FakeBackend::Tokens again = viewAsUserX(f.backend());
        const std::exception_ptr retried = testenv::failureOf(api.creerInvitation(moussa));
        QList<QByteArray> keys;
        for (const FakeRequest& r : f.backend().requestsTo(kInvitations, "POST"))
            if (r.bearer() == viewed.access || r.bearer() == again.access)
                keys << r.header("Idempotency-Key");
        QVERIFY(!retried);
        QVERIFY2(
            keys.size() == 2 && keys[1] == keys[0] && named(u"Moussa"_s) == before,
            qPrintable(u"the viewed retry went under %1 key: %2 invitations Moussa held, %3 before it"_s
                           .arg(keys.size() == 2 && keys[1] == keys[0] ? u"the lost one's"_s : u"a new"_s)
                           .arg(named(u"Moussa"_s))
                           .arg(before)));
    }
};

QTEST_MAIN(TstTry75adViewedKeyLeftBehind)
#include "tst_try75ad_viewed_key_left_behind.moc"
