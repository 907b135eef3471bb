#include "devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/reservations/reservation_record.h"
#include "ui/widgets/action_tile.h"

using namespace Qt::StringLiterals;

// A quote's conversion whose first sending never reached the backend, while
// another device recorded a reservation naming the same quote between the
// conversion's read of the quote's reservations and that sending: the
// read-back takes the other device's reservation, whose guests, amount and
// space are not the ones sent, for this conversion's own.
class TstConversionAutreAppareil : public QObject {
    Q_OBJECT

    DevisFixture f;

    static Devis stored(const QString& id) {
        for (const Devis& d : DevisFixture::storedDevis())
            if (d.id == id)
                return d;
        return {};
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void anotherDevicesReservationIsNotThisConversion() {
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        auto* screen = new DevisDetailScreen(d.id);
        f.nav()->push(new QWidget);
        f.nav()->push(screen);
        QTRY_VERIFY(screen->devis());
        const qsizetype before = f.backend().collection("/event/reservations").size();

        // The read before the first sending is carried out, its answer held.
        f.backend().holdNext("/event/reservations", "GET");
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(f.backend().heldCount(), 1);

        // Meanwhile another device records a reservation naming the quote:
        // other guests, another amount, another space.
        QJsonArray all = f.backend().collection("/event/reservations");
        all.append(QJsonObject{
            {"id", "autre-appareil"},
            {"espaceId", "esp-2"},
            {"clientNom", d.clientNom},
            {"nomEvenement", d.nomEvenement},
            {"dateDebut", d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
            {"dateFin", d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
            {"nbInvites", 90},
            {"montantTotal", 120000},
            {"statut", "OPTION"},
            {"notes", reservation_record::fromQuoteNotes(d.reference, d.acompteMontant())},
        });
        f.backend().setCollection("/event/reservations", all);

        // This conversion's sending breaks off before the backend carries it out.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        f.backend().releaseHeld();
        QTRY_VERIFY(!screen->isBusy());
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());

        // The backend holds no reservation of what this conversion sent.
        const QJsonArray held = f.backend().collection("/event/reservations");
        QCOMPARE(held.size(), before + 1);
        QCOMPARE(held.last()["nbInvites"].toInt(), 90);
        // It is not said made, nor is the quote marked converted for it.
        QVERIFY2(!testenv::shownSnack().startsWith(u"Réservation créée"_s),
                 qPrintable(testenv::shownSnack()));
        QVERIFY(stored(d.id).statut != DevisStatut::converti);
    }
};

QTEST_MAIN(TstConversionAutreAppareil)
#include "tst_conversion_autre_appareil.moc"
