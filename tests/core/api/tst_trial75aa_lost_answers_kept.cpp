#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// The heap is counted only where the sanitizer's allocator runs (its header
// is installed for every build).
#if defined(__SANITIZE_ADDRESS__)
#define TRIAL_HEAP_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRIAL_HEAP_COUNT 1
#endif
#endif
#ifdef TRIAL_HEAP_COUNT
#include <sanitizer/allocator_interface.h>
#endif

using testenv::await;
using testenv::failureOf;

namespace {
const QString kProduits = QStringLiteral("/pos/products");
const QString kProduit = QStringLiteral("/pos/products/p1");
constexpr int kRounds = 1500;
// Far below what one key held per write costs (its text alone is 36 letters).
constexpr qint64 kBytesPerRound = 32;
} // namespace

// A long day at a till on a poor network: a product's stock is set, the answer
// is lost, and the product is read back, which shows the user where it stands
// (the key goes), or the same stock is set again (replayed and answered).
// Either way the action is over: once the backend and the session are gone,
// the device must hold nothing of those writes, however many there were.
class TstTrial75aaLostAnswersKept : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Live heap after pending deletions ran.
    static qint64 heap() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
#ifdef TRIAL_HEAP_COUNT
        return qint64(__sanitizer_get_current_allocated_bytes());
#else
        return 0;
#endif
    }

    // One stock set, its answer lost, then the product read (`read`), or the
    // same stock set again, replayed under its key and answered.
    bool round(bool read, int stock) {
        f.backend().loseAnswerNext(kProduit);
        const QJsonObject body{{"stock", stock}};
        if (!uncertainWrite(failureOf(apiClient().patch(kProduit, body))))
            return false;
        if (read)
            await(apiClient().get(kProduit));
        else if (failureOf(apiClient().patch(kProduit, body)))
            return false;
        return true;
    }

    void open() {
        f.start();
        f.backend().setCollection(kProduits,
                                  QJsonArray{QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
    }

private slots:
    void init() {
        open();
    }
    void cleanup() {
        f.stop();
    }

    // What the device still holds once the backend and the session are gone
    // (the backend keeps its own books of every key: they go with it).
    void aLostAnswerShownLeavesNothingBehind_data() {
        QTest::addColumn<bool>("read");
        QTest::newRow("chaque écriture perdue, puis le produit relu") << true;
        QTest::newRow("chaque écriture perdue, puis refaite (rejouée, répondue)") << false;
    }
    void aLostAnswerShownLeavesNothingBehind() {
#ifndef TRIAL_HEAP_COUNT
        QSKIP("needs the address sanitizer's heap count");
#endif
        QFETCH(bool, read);
        // Once first, so that what a first use makes for good is made.
        for (int i = 0; i < 50; ++i)
            QVERIFY(round(read, i));
        f.stop();
        const qint64 before = heap();
        open();
        for (int i = 0; i < kRounds; ++i)
            QVERIFY(round(read, 1000 + i));
        f.stop();
        const qint64 kept = heap() - before;
        open();
        QVERIFY2(kept < kRounds * kBytesPerRound,
                 qPrintable(QStringLiteral("%1 stock sets with their answer lost, each then %2: the device "
                                           "still holds %3 bytes once the backend and session are gone (%4 "
                                           "bytes a write)")
                                .arg(kRounds)
                                .arg(read ? QStringLiteral("read back") : QStringLiteral("set again"))
                                .arg(kept)
                                .arg(kept / kRounds)));
    }

    // A till's stock set under the screen's own action key, again and again,
    // each answered at once: nothing of them is left to look at, yet the
    // device holds a trace of every one until a write the client keys itself
    // ends (a session where the screens key all their writes never lets go).
    void writesUnderTheirOwnKeyLeaveNothingBehind_data() {
        QTest::addColumn<bool>("ownKey");
        QTest::newRow("sous la clé de l'écran") << true;
        QTest::newRow("sous la clé du client") << false;
    }
    void writesUnderTheirOwnKeyLeaveNothingBehind() {
#ifndef TRIAL_HEAP_COUNT
        QSKIP("needs the address sanitizer's heap count");
#endif
        QFETCH(bool, ownKey);
        const auto set = [ownKey](int stock) {
            return !failureOf(apiClient().patch(kProduit, QJsonObject{{"stock", stock}}, {},
                                                ownKey ? ApiClient::newIdempotencyKey() : QString()));
        };
        for (int i = 0; i < 50; ++i)
            QVERIFY(set(i));
        f.stop();
        const qint64 before = heap();
        open();
        for (int i = 0; i < kRounds; ++i)
            QVERIFY(set(1000 + i));
        f.stop();
        const qint64 kept = heap() - before;
        open();
        QVERIFY2(
            kept < kRounds * kBytesPerRound,
            qPrintable(QStringLiteral("%1 stock sets answered at once (%2): the device still holds %3 "
                                      "bytes once the backend and session are gone (%4 bytes a write)")
                           .arg(kRounds)
                           .arg(ownKey ? QStringLiteral("the screen's key") : QStringLiteral("the client's"))
                           .arg(kept)
                           .arg(kept / kRounds)));
    }
};

QTEST_MAIN(TstTrial75aaLostAnswersKept)
#include "tst_trial75aa_lost_answers_kept.moc"
