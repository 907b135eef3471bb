#include "features/devis/devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "support/screen_probe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kReservations = u"/event/reservations"_s;
} // namespace

// A signed quote converted: the backend creates the reservation and closes
// the connection before any byte of the answer; the network layer sends the
// conversion again by itself under its key, and that copy is answered 408 or
// 409 (the same key's first request still being carried out) before the key
// is looked at. The reservation exists, yet the quote says the conversion
// failed; "Convertir" again reads the reservations first (the one made is
// there now, as if it stood before) and makes a second booking of the quote.
class TstTry75aiConversionResendAnswered : public QObject {
    Q_OBJECT

    DevisFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // | Qt's own copy | first message               | converted again | reservations of the quote |
    // | 408           | not "Échec de la conversion" | (not needed)   | 1                          |
    // | 409           | not "Échec de la conversion" | (not needed)   | 1                          |
    void resendAnsweredThenConvertedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi de Qt: 408") << 408;
        QTest::newRow("renvoi de Qt: 409, la même clé en cours") << 409;
    }
    void resendAnsweredThenConvertedAgain() {
        QFETCH(int, status);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        DevisDetailScreen* screen = f.openQuote(d);
        QVERIFY(screen->devis());
        f.backend().inject({.kind = FakeBackend::Fault::Kind::CloseUnanswered,
                            .pathContains = kReservations,
                            .method = "POST"});
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(status, u"Requête en cours"_s),
                            .pathContains = kReservations,
                            .method = "POST"});
        const QString first = f.convert(screen);
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QCOMPARE(f.reservationsOf(d.reference).size(), 1);

        QString second;
        if (first.startsWith(u"Échec"_s))
            second = f.convert(screen);
        const qsizetype held = f.reservationsOf(d.reference).size();
        QVERIFY2(held == 1 && !first.startsWith(u"Échec"_s),
                 qPrintable(u"Qt's copy answered %1: first told \"%2\", converted again told \"%3\"; the "
                            u"backend holds %4 reservation(s) of the quote"_s.arg(status)
                                .arg(first, second)
                                .arg(held)));
    }
};

QTEST_MAIN(TstTry75aiConversionResendAnswered)
#include "tst_try75ai_conversion_resend_answered.moc"
