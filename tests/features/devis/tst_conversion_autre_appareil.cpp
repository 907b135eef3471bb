#include "devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/reservations/reservation_record.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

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

    // Another device's reservation of the quote `d`, as its conversion sends it.
    static QJsonObject recordedAsSent(const Devis& d) {
        return {
            {"id", "autre-appareil"},
            {"espaceId", *d.espaceId},
            {"clientNom", d.clientNom},
            {"dateDebut", d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
            {"dateFin", d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
            {"nbInvites", d.nbInvites},
            {"montantTotal", d.montantTotal()},
            {"statut", "OPTION"},
            {"notes", reservation_record::fromQuoteNotes(d.reference, d.acompteMontant())},
        };
    }

    // Converts the quote on `screen`: its read before the first sending is
    // carried out, its answer held while another device records `other`; then
    // that sending breaks off before the backend carries it out.
    void convertWhileAnotherRecords(DevisDetailScreen* screen, const QJsonObject& other) {
        f.backend().holdNext("/event/reservations", "GET");
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QJsonArray all = f.backend().collection("/event/reservations");
        all.append(other);
        f.backend().setCollection("/event/reservations", all);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        f.backend().releaseHeld();
        QTRY_VERIFY(!screen->isBusy());
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void anotherDevicesReservationIsNotThisConversion() {
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        DevisDetailScreen* screen = f.openQuote(d);
        QVERIFY(screen->devis());
        const qsizetype before = f.backend().collection("/event/reservations").size();

        // Meanwhile another device records a reservation naming the quote:
        // other guests, another amount, another space.
        convertWhileAnotherRecords(
            screen, QJsonObject{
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
    // The same schedule, the other device's reservation being what this
    // conversion sends but for one field: never taken for this one.
    void oneFieldApartIsAnotherReservation_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("espace") << u"espaceId"_s;
        QTest::newRow("fin") << u"dateFin"_s;
        QTest::newRow("invités") << u"nbInvites"_s;
        QTest::newRow("montant") << u"montantTotal"_s;
        QTest::newRow("client") << u"clientNom"_s;
    }
    void oneFieldApartIsAnotherReservation() {
        QFETCH(QString, field);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        DevisDetailScreen* screen = f.openQuote(d);
        QVERIFY(screen->devis());
        QJsonObject other = recordedAsSent(d);
        if (field == "espaceId")
            other.insert(field, "esp-2");
        if (field == "dateFin")
            other.insert(field, d.dateFin->addSecs(3600).toUTC().toString(Qt::ISODateWithMs));
        if (field == "nbInvites")
            other.insert(field, d.nbInvites + 10);
        if (field == "montantTotal")
            other.insert(field, d.montantTotal() + 1000);
        if (field == "clientNom")
            other.insert(field, u"Autre client"_s);
        convertWhileAnotherRecords(screen, other);
        QTRY_COMPARE(testenv::shownSnack(), u"Enregistrement incertain : vérifiez avant de recommencer"_s);
        QVERIFY(stored(d.id).statut != DevisStatut::converti);
    }
    // The first schedule, then "Convertir" again: the reservation naming the
    // quote made since is not what was sent, and may as well be this one
    // edited since, so nothing is sent while it stands. Once the other
    // device's is cancelled or deleted, the quote is converted.
    void aReservationMadeSinceHoldsTheNextConversion_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("annulée") << true;
        QTest::newRow("supprimée") << false;
    }
    void aReservationMadeSinceHoldsTheNextConversion() {
        QFETCH(bool, cancel);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        DevisDetailScreen* screen = f.openQuote(d);
        QJsonObject other = recordedAsSent(d);
        other.insert("nbInvites", d.nbInvites + 10);
        convertWhileAnotherRecords(screen, other);
        QTRY_COMPARE(testenv::shownSnack(), u"Enregistrement incertain : vérifiez avant de recommencer"_s);
        const int posted = f.backend().count("/event/reservations", "POST");

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), u"Enregistrement incertain : vérifiez avant de recommencer"_s);
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(f.backend().count("/event/reservations", "POST"), posted);
        QVERIFY(stored(d.id).statut != DevisStatut::converti);

        QJsonArray all = f.backend().collection("/event/reservations");
        const qsizetype before = all.size();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all.at(i)["id"] != "autre-appareil")
                continue;
            if (!cancel) {
                all.removeAt(i);
                continue;
            }
            QJsonObject cancelled = all[i].toObject();
            cancelled.insert("statut", "ANNULE");
            all[i] = cancelled;
        }
        f.backend().setCollection("/event/reservations", all);
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(stored(d.id).statut, DevisStatut::converti);
        QCOMPARE(testenv::shownSnack(), u"Réservation créée depuis le devis ✓"_s);
        const QJsonArray held = f.backend().collection("/event/reservations");
        QCOMPARE(held.size(), cancel ? before + 1 : before);
        QCOMPARE(held.last()["nbInvites"].toInt(), d.nbInvites);
    }
    // Held: the read before the first sending fails, nothing is sent.
    void aFailedFirstReadSendsNothing() {
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        DevisDetailScreen* screen = f.openQuote(d);
        f.backend().failNext(500, "/event/reservations");
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_VERIFY(!screen->isBusy());
        QTRY_VERIFY(testenv::shownSnack().startsWith(u"Échec de la conversion"_s));
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 0);
        QVERIFY(stored(d.id).statut != DevisStatut::converti);
    }

    // Held: a quote converted before (its reservation cancelled, or kept),
    // set back and converted again; the sending breaks off before it lands:
    // the earlier reservation is never taken for it, and the retry makes one.
    void anEarlierConversionIsNeverThisOne_data() {
        QTest::addColumn<QString>("earlier");
        QTest::newRow("annulée") << u"ANNULE"_s;
        QTest::newRow("maintenue") << u"CONFIRME"_s;
    }
    void anEarlierConversionIsNeverThisOne() {
        QFETCH(QString, earlier);
        const Devis d = DevisFixture::wedding(DevisStatut::brouillon);
        f.storeDevis({d});
        QJsonArray all = f.backend().collection("/event/reservations");
        all.append(QJsonObject{
            {"id", "conversion-precedente"},
            {"espaceId", "esp-1"},
            {"dateDebut", d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
            {"dateFin", d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
            {"statut", earlier},
            {"notes", reservation_record::fromQuoteNotes(d.reference, d.acompteMontant())},
        });
        f.backend().setCollection("/event/reservations", all);
        const qsizetype before = all.size();
        DevisDetailScreen* screen = f.openQuote(d);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_VERIFY(!screen->isBusy());
        QTRY_COMPARE(testenv::shownSnack(), u"Enregistrement incertain : vérifiez avant de recommencer"_s);
        QCOMPARE(f.backend().collection("/event/reservations").size(), before);
        QVERIFY(stored(d.id).statut != DevisStatut::converti);
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(stored(d.id).statut, DevisStatut::converti);
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 1);
    }
};

QTEST_MAIN(TstConversionAutreAppareil)
#include "tst_conversion_autre_appareil.moc"
