#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <vector>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kEspaces = QStringLiteral("/event/espaces");
const QString kProduits = QStringLiteral("/pos/products");
} // namespace

// A deletion tapped again (another window, a second tap) while the first is
// on its way waits for it; what each tap is told must be where the record
// stands.
class TstTrialSecondDeletionTap : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, {QJsonObject{{"id", "e1"}, {"nom", "Salle A"}}});
        backend->setCollection(kProduits, {});
    }
    void cleanup() { api.stop(); }

    // Two windows delete the same space at once (or one window twice before
    // the answer): the second waits for the first, which deletes it. The
    // space is gone as both asked; neither is told it failed.
    void aSecondTapOfADeletionIsToldItsOutcome_data() {
        QTest::addColumn<int>("windows");
        QTest::newRow("deux fenêtres") << 2;
        QTest::newRow("trois fenêtres") << 3;
    }
    void aSecondTapOfADeletionIsToldItsOutcome() {
        QFETCH(int, windows);
        const QString path = kEspaces + QStringLiteral("/e1");
        backend->holdNext(path, "DELETE");
        std::vector<QCoro::Task<QJsonValue>> taps;
        taps.push_back(apiClient().del(path));
        QVERIFY(backend->waitForRequests(1));
        for (int i = 1; i < windows; ++i)
            taps.push_back(apiClient().del(path));
        await(apiClient().get(kProduits)); // a round trip: the others wait
        backend->releaseHeld();
        QStringList told;
        for (QCoro::Task<QJsonValue>& tap : taps) {
            const std::exception_ptr failure = failureOf(std::move(tap));
            told << (failure ? userMessage(failure) : QStringLiteral("supprimé"));
        }
        QVERIFY(backend->collection(kEspaces).isEmpty());
        QVERIFY2(!told.join(QLatin1Char('|')).contains(QLatin1String("introuvable")),
                 qPrintable(QStringLiteral("%1 DELETE received; the windows were told: %2")
                                .arg(backend->count(path, "DELETE"))
                                .arg(told.join(QStringLiteral(" / ")))));
    }
};

QTEST_MAIN(TstTrialSecondDeletionTap)
#include "tst_trial_second_deletion_tap.moc"
