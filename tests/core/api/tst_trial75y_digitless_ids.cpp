/*
 * Runs one sequence of writes on an order for several shapes of id: status set with its answer
 * lost, payment answered, same status set again. The backend's status is checked after each of the
 * first two writes, so the last check starts from an order known to be paid. Ids without a digit
 * go through the same steps, but their last check is marked as an expected failure.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <algorithm>

using testenv::failureOf;
using testenv::toldOf;

// An order's status set, its answer lost; the order then paid, answered; the
// same status tapped again. The backend's ids are texts: whatever letters
// they hold, the payment is of the same order, and the status tapped again
// must not be told done while the order stands paid.
class TstTrial75yDigitlessIds : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut(const QString& id) const { return menu_order_case::statutOf(*backend, id); }

private slots:
    void init() { QVERIFY(f.start(false)); }
    void cleanup() { f.stop(); }

    void aStatusTappedAgainAfterThePaymentAnswered_data() {
        // The first two ids hold digits and the last two hold none, with a short and a UUID-shaped
        // one of each kind.
        QTest::addColumn<QString>("id");
        QTest::newRow("o1") << QStringLiteral("o1");
        QTest::newRow("uuid") << QStringLiteral("550e8400-e29b-41d4-a716-446655440000");
        QTest::newRow("lettres seules") << QStringLiteral("cmdbfxk");
        QTest::newRow("uuid sans chiffre") << QStringLiteral("abcdefab-cdef-abcd-efab-cdefabcdefab");
    }
    void aStatusTappedAgainAfterThePaymentAnswered() {
        QFETCH(QString, id);
        menu_order_case::setWaitingOrder(*backend, id);
        const QString order = FakeMenu::kOrders + QLatin1Char('/') + id;
        const QString path = order + QStringLiteral("/statut");
        const QJsonObject prete{{"statut", "PRETE"}};

        backend->loseAnswerNext(path);
        QVERIFY(failureOf(apiClient().patch(path, prete)));
        // The caller was told of a failure, yet the write landed: this is what makes the next
        // identical tap ambiguous.
        QCOMPARE(statut(id), QStringLiteral("PRETE"));
        QVERIFY(!failureOf(apiClient().patch(order + QStringLiteral("/payer"), QJsonObject{})));
        QCOMPARE(statut(id), QStringLiteral("PAYEE"));

        const std::exception_ptr again = failureOf(apiClient().patch(path, prete));
        // For "o1" the '1' makes this false; for "cmdbfxk" no character is a digit, so it is true.
        const bool digitless = std::none_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
        // Applies to the very next check, so nothing may be put between the two. Should that check
        // pass for a digitless id, Qt Test reports an unexpected pass, which counts as a failure.
        if (digitless)
            QEXPECT_FAIL("",
                         "a record is told by its id holding a digit, as the backend's ids do: an id "
                         "without one leaves its fields and actions separate records",
                         Continue);
        // Either outcome is accepted: an error told, or the status really back to "PRETE". No
        // error with the order still "PAYEE" fails.
        QVERIFY2(again || statut(id) == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again told \"%1\", the order left %2 (%3 PATCH "
                                           "of its status reached the backend)")
                                .arg(toldOf(again), statut(id))
                                .arg(backend->count(path, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75yDigitlessIds)
#include "tst_trial75y_digitless_ids.moc"
