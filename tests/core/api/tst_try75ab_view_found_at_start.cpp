#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/device_store.h"
#include "support/menu_order_case.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;

using namespace menu_order_case;

namespace {
const QString kViewed = QStringLiteral("user-x");
} // namespace

// While viewing an account ("Voir comme"), an order's status is set
// ("Prête"), its answer lost (it landed); then the order is paid and the
// program is killed while the payment is on its way (it landed: the order is
// paid). The next run finds the view in the keychain after its first frame;
// whatever was answered before it found it, the status tapped again in the
// view must be carried out, not replayed and told done while the order stands
// paid, as it is in the account's own session.
class TstTry75abViewFoundAtStart : public QObject {
    Q_OBJECT

    AppOrderCase order;
    testenv::AppFixture& f = order.f;

    QString statut() { return order.statut(); }

private slots:
    void init() {
        order.start();
        f.backend().setCollection(QStringLiteral("/pos/products"), {QJsonObject{{"id", "p1"}}});
    }
    void cleanup() { order.stop(); }

    void aStatusTappedAgainInAViewFoundAtStart_data() {
        QTest::addColumn<bool>("answeredBeforeViewFound");
        QTest::newRow("vue retrouvée avant toute réponse") << false;
        QTest::newRow("une lecture répondue avant que la vue soit retrouvée") << true;
    }
    void aStatusTappedAgainInAViewFoundAtStart() {
        QFETCH(bool, answeredBeforeViewFound);
        ImpersonationNotifier& view = ImpersonationNotifier::instance();
        write_faults::begin(f.backend(), QStringLiteral("signout"));
        const FakeBackend::Tokens viewed = f.backend().issueTokens(kViewed);
        await(view.start(viewed.access, QStringLiteral("Awa Koné"), kViewed));

        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut(QStringLiteral("PRETE")))));
        QCOMPARE(statut(), QStringLiteral("PRETE"));
        holdAnswer(f.backend(), kPayer, "PATCH", true);
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QTRY_COMPARE(f.backend().requestsTo(kPayer, "PATCH").size(), 1);
        QCOMPARE(statut(), QStringLiteral("PAYEE"));
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        f.backend().releaseHeld();
        QVERIFY(failureOf(std::move(paid)));

        // The next run: the keychain holds the view, the process knows nothing
        // of it until it reads it there.
        await(view.stop());
        await(ImpersonationService::enter(viewed.access, QStringLiteral("Awa Koné"), kViewed));
        platform::setPreferences(std::move(disk));
        if (answeredBeforeViewFound)
            await(apiClient().get(QStringLiteral("/pos/products")));
        await(view.restore());
        QCOMPARE(view.viewed().value_or(QString()), kViewed);

        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        QVERIFY2(again || statut() == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again in the view ") +
                            toldOfStatutAgain(f.backend(), again)));
    }
};

QTEST_MAIN(TstTry75abViewFoundAtStart)
#include "tst_try75ab_view_found_at_start.moc"
