#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/providers/provider_container.h"
#include "features/devis/devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "support/write_faults.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

// A quote converted while the backend fails, then edited before the user
// converts it again.
class TstTrial75wConversionEdited : public QObject {
    Q_OBJECT

    DevisFixture f;

    DevisDetailScreen* open(const Devis& d) {
        f.storeDevis({d});
        auto* quote = new DevisDetailScreen(d.id);
        f.nav()->push(new QWidget);
        f.nav()->push(quote);
        return quote;
    }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // "Convertir" on a signed quote (180 guests); the backend answers 500
    // before it writes anything, and its list, read back, holds no
    // reservation of the quote: "Enregistrement incertain". The user then
    // corrects the quote to 200 guests and taps "Convertir" again.
    //
    // Found: the retry sends the first sending's body, kept on the device,
    // under its key; the backend, which carried nothing out under that key,
    // makes the reservation with 180 guests; the quote, at 200, is marked
    // converted and the screen says "Réservation créée depuis le devis ✓".
    // The corrected number never reaches the backend, and nothing says so.
    //
    // The same once the connection is cut before the backend carried anything
    // out, and once the read-back failed but a later read of the reservations
    // (as their list makes) answered.
    void anEditAfterAConversionThatDidNotLandIsTheOneConverted_data() {
        QTest::addColumn<int>("status"); // 0: the connection cut
        QTest::addColumn<bool>("readLater");
        QTest::newRow("500 avant d'écrire") << 500 << false;
        QTest::newRow("502 avant d'écrire") << 502 << false;
        QTest::newRow("coupée avant d'écrire") << 0 << false;
        QTest::newRow("relecture en échec, liste lue ensuite") << 500 << true;
    }
    void anEditAfterAConversionThatDidNotLandIsTheOneConverted() {
        QFETCH(int, status);
        QFETCH(bool, readLater);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        QCOMPARE(d.nbInvites, 180);
        DevisDetailScreen* quote = open(d);
        QTRY_VERIFY(quote->devis());

        if (status == 0)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                                .pathContains = u"/event/reservations"_s,
                                .method = "POST"});
        else
            write_faults::answerNext(f.backend(), status, false, u"/event/reservations"_s, "POST");
        if (readLater)
            f.backend().failReadAfterWrite(u"/event/reservations"_s, u"/event/reservations"_s);
        QCOMPARE(f.convert(quote), QString::fromUtf8(write_faults::kUncertain));
        QVERIFY(f.reservationsOf(d.reference).isEmpty());
        if (readLater)
            QVERIFY(testenv::await(apiClient().get(u"/event/reservations"_s)).isArray());

        Devis edited = d;
        edited.nbInvites = 200;
        f.storeDevis({edited});
        providers().invalidate(devisProvider);
        QTRY_COMPARE(quote->devis()->nbInvites, 200);

        const QString said = f.convert(quote);
        const QList<QJsonObject> made = f.reservationsOf(d.reference);
        QCOMPARE(made.size(), 1);
        QVERIFY2(
            made.first().value("nbInvites").toInt() == 200 ||
                said != u"Réservation créée depuis le devis ✓"_s,
            qPrintable(u"quote at 200 guests, said \"%1\", the reservation made holds %2"_s.arg(said).arg(
                made.first().value("nbInvites").toInt())));
    }

    // The same first conversion, read back and not there; "Convertir" again
    // while the reservations cannot be read: where the first one stands is
    // not known, so nothing is sent and it says so. Readable again, the quote
    // is converted once.
    void aRetryThatCannotReadTheReservationsSendsNothing_data() {
        QTest::addColumn<int>("readStatus");
        QTest::newRow("lecture 500") << 500;
        QTest::newRow("lecture 503") << 503;
    }
    void aRetryThatCannotReadTheReservationsSendsNothing() {
        QFETCH(int, readStatus);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        DevisDetailScreen* quote = open(d);
        QTRY_VERIFY(quote->devis());
        write_faults::answerNext(f.backend(), 500, false, u"/event/reservations"_s, "POST");
        QCOMPARE(f.convert(quote), QString::fromUtf8(write_faults::kUncertain));

        f.backend().failNext(readStatus, u"/event/reservations"_s);
        QCOMPARE(f.convert(quote), QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(f.backend().count(u"/event/reservations"_s, "POST"), 1);
        QCOMPARE(DevisFixture::storedDevis().first().statut, DevisStatut::signe);

        QCOMPARE(f.convert(quote), u"Réservation créée depuis le devis ✓"_s);
        QCOMPARE(f.reservationsOf(d.reference).size(), 1);
        QCOMPARE(DevisFixture::storedDevis().first().statut, DevisStatut::converti);
    }
};

QTEST_MAIN(TstTrial75wConversionEdited)
#include "tst_trial75w_conversion_edited.moc"
