#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/online/screens/booking_link_screen.h"
#include "features/reservations/online/screens/deposits_screen.h"
#include "online_fixture.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/kit/async_state_view.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

// A deposit's release (or an occupation's removal) is carried out and its
// answer lost; before the host presses the same button again, this device
// reads something of the booking links. Only a read that shows the deposit
// (or the occupation) may make the second press a new action: any other
// read leaves the first press's key, so that the backend answers it again.
// Settled by a read that says nothing of it, the second press is a new
// action, which the backend refuses (the deposit was already released, the
// occupation is gone): the host is told of a failure for money that moved.
class TstDepositKeyReads : public QObject {
    Q_OBJECT
    OnlineFixture f;

    static std::exception_ptr attempt(QCoro::Task<> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(
            QString::fromLatin1(FakeBookingLinks::kLinks),
            QJsonArray{QJsonObject{{"id", "l1"}, {"espaceId", "e1"}, {"status", "ACTIVE"}}});
        f.backend().setCollection(
            QString::fromLatin1(FakeBookingLinks::kDeposits),
            QJsonArray{QJsonObject{
                {"id", "d1"}, {"status", "HELD"}, {"clientNom", "Awa Koné"}, {"amount", 150000}}});
        f.backend().setCollection(
            QString::fromLatin1(FakeBookingLinks::kOccupations),
            QJsonArray{QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"date", "2027-03-14T00:00:00.000Z"}}});
    }
    void cleanup() { f.stop(); }

    void aSecondPressAfterAReadThatDoesNotShowItIsTheSameAction_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("between");
        for (const char* write : {"release", "occupation"}) {
            QTest::addRow("%s / rien lu", write) << write << "nothing";
            QTest::addRow("%s / liste des liens lue", write) << write << "links";
            QTest::addRow("%s / réglage d'acompte d'un espace lu", write) << write << "config";
        }
    }
    void aSecondPressAfterAReadThatDoesNotShowItIsTheSameAction() {
        QFETCH(QString, write);
        QFETCH(QString, between);
        BookingLinksApi api(apiClient());
        const QString path = write == "release" ? u"/event/booking-links/deposits/d1/release"_s
                                                : u"/event/booking-links/occupations/o1/delete"_s;
        const auto press = [&] {
            return write == "release" ? api.depositAction(u"d1"_s, u"release"_s)
                                      : api.deleteOccupation(u"o1"_s);
        };
        f.backend().loseAnswerNext(path);
        QVERIFY(uncertainWrite(attempt(press())));
        if (write == "release")
            QCOMPARE(f.backend()
                         .item(QString::fromLatin1(FakeBookingLinks::kDeposits), u"d1"_s)
                         .value("status")
                         .toString(),
                     u"RELEASED"_s);
        else
            QVERIFY(f.backend().collection(QString::fromLatin1(FakeBookingLinks::kOccupations)).isEmpty());

        // The links' screen: its list holds links only, not deposits nor occupations.
        if (between == "links")
            QCOMPARE(await(api.links()).size(), 1);
        if (between == "config")
            QVERIFY(!await(api.depositRequired(u"e1"_s)));

        const std::exception_ptr again = attempt(press());
        QString told;
        try {
            if (again)
                std::rethrow_exception(again);
        } catch (const ApiException& e) {
            told = e.message();
        } catch (...) {
            told = u"?"_s;
        }
        QVERIFY2(!again, qPrintable(u"the second press, after a read that shows nothing of the first, "
                                    u"is told: "_s +
                                    told));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "PATCH");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    }

    // The same on the pages: "Libérer" on a held deposit, its answer lost
    // (carried out): the uncertain message, and the deposits, read again, show
    // it released, with neither "Libérer" nor "Rembourser" to press, also once
    // the host has looked at the links' page and come back.
    void aReleaseWhoseAnswerIsLostShowsWhereItStands_data() {
        QTest::addColumn<bool>("looked");
        QTest::newRow("sans passer par les liens") << false;
        QTest::newRow("après la page des liens") << true;
    }
    void aReleaseWhoseAnswerIsLostShowsWhereItStands() {
        QFETCH(bool, looked);
        const QString deposits = QString::fromLatin1(FakeBookingLinks::kDeposits);
        auto* s = f.openShown(new DepositsScreen);
        QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading);
        f.backend().loseAnswerNext(deposits + u"/d1/release"_s);
        // Each message as it shows: on a loaded machine one may hide itself
        // before it is looked at.
        const auto snacks = std::make_unique<testenv::SnackLog>();
        OnlineFixture::clickPart(s->list(), 0, "liberer");
        QTRY_COMPARE(snacks->shown(), QStringList{kUncertainWrite});
        QTRY_VERIFY(!s->isRunning(u"d1"_s));
        QTRY_VERIFY(!OnlineFixture::hasPart(s->list(), 0, "liberer"));
        QVERIFY(!OnlineFixture::hasPart(s->list(), 0, "rembourser"));

        if (looked) {
            auto* links = f.open(new BookingLinkScreen);
            QTRY_VERIFY(links->states()->state() != AsyncStateView::State::Loading);
            f.nav()->pop();
        }
        QTRY_VERIFY(!OnlineFixture::hasPart(s->list(), 0, "liberer"));
        QCOMPARE(f.backend().count(deposits + u"/d1/release"_s, "PATCH"), 1);
    }
};

QTEST_MAIN(TstDepositKeyReads)
#include "tst_deposit_key_reads.moc"
