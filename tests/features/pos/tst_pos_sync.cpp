/*
 * Runs the sale synchronisation from end to end: sales are stored through pos_models,
 * PosSyncService posts them to a fake ledger, and the tests compare the requests received with the
 * marks left on the device. An uncancelled sale gives an entry, or one per part for some split
 * sales; cancelling a sale that was sent gives a reversal, and cancelling one that never left
 * gives nothing. The service finds its work in the stored sales, so tests alter the store between
 * runs to imitate lost marks, damage or a stopped program. Most call tills first, because
 * otherwise the first count or run takes the sales already stored as pushed.
 */
#include "core/api/api_client.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "platform/preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

// The route the service posts to. Tests also use it to fail, delay or count those requests.
const QString kLedger = QStringLiteral("/event/finance/transactions");

// Text that is not valid JSON gives an empty object and no error, so a slip in a row's text shows
// up as a failed comparison later.
QJsonObject obj(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

using pos_fixtures::vente;

// The id also serves as the name, and the time is fixed so that tills are the same from run to
// run.
Caisse caisse(const QString& id) {
    return {id, id, QStringLiteral("2025-03-01T09:00:00.000")};
}

// Lists requests as they arrived, including refused ones and repeats. It therefore tells what was
// attempted, while the backend's collection tells what the ledger kept.
QStringList references(const FakeBackend& backend) {
    QStringList out;
    for (const auto& r : backend.requestsTo(kLedger, "POST"))
        out << r.jsonObject().value(QStringLiteral("reference")).toString();
    return out;
}

// The amounts of the ledger's entries and reversals, in the order received.
QList<double> montants(const FakeBackend& backend) {
    QList<double> out;
    for (const auto& r : backend.requestsTo(kLedger, "POST"))
        out << r.jsonObject().value(QStringLiteral("montant")).toDouble();
    return out;
}

} // namespace

class TstPosSync : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<ApiClient> client;
    // Built on the client above. Members are destroyed in reverse order of declaration, so the
    // service goes before the client.
    std::unique_ptr<PosSyncService> service;
    MemoryPreferenceStore* prefs = nullptr;

    // The sale is cancelled on the device, then a run sends what follows.
    void annulerPuisSynchroniser(const QString& id) {
        // This only changes the stored sale; nothing is sent until the run that follows. The sale
        // has to be in the "default" till.
        pos_models::marquerVentes(u"default"_s,
                                  {{id, {.annule = true, .annuleLe = u"2025-03-01T13:00:00.000"_s}}});
        await(service->synchroniser());
    }

    // The device has met the sync before: nothing stored is taken as already pushed.
    void tills(const QStringList& ids) {
        QList<Caisse> caisses;
        for (const auto& id : ids)
            caisses.append(caisse(id));
        pos_models::saveCaisses(caisses);
        // Without this flag the service's first count or run would mark all the stored sales as
        // pushed, and the tests that expect requests would see none.
        prefs->setBool(QStringLiteral("pos_sync_historique_migre"), true);
    }

private slots:
    void init() {
        prefs = testenv::installMemoryPlatform().preferences;
        backend = pos_fixtures::backendWith(kLedger);
        client = std::make_unique<ApiClient>();
        service = std::make_unique<PosSyncService>(*client);
    }
    // Takes things down in the reverse order of init, so that the service is gone before the
    // client it was built on, and the client before the backend.
    void cleanup() {
        service.reset();
        client.reset();
        backend.reset();
    }

    // A sale recorded by an earlier version with a total holding decimals: one
    // whose entry never left is sent, and reversed, in the whole francs shown;
    // one that went (or may have gone) with its decimals keeps them for its
    // reversal, as the ledger holds them.
    void decimalTotalsOfEarlierSales_data() {
        // JSON fields added to the end of the sale's text, to give it the state an earlier run
        // would have left.
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<double>>("montants"); // the entry's, then the reversal's
        QTest::addColumn<double>("stored");
        // 3 × 2500.5 is 7501.5, shown as 7502. Nothing was sent yet, so the entry, its reversal
        // and the stored total can all take the whole amount.
        QTest::newRow("never sent") << QString() << QList<double>{7502, 7502} << 7502.0;
        // One amount only: the entry already went before the test, so the reversal is the first
        // request, with the 7501.5 the ledger holds.
        QTest::newRow("sent with its decimals") << u",\"synced\":true"_s << QList<double>{7501.5} << 7501.5;
        // With no answer, the ledger may or may not have the entry. It is sent again with the same
        // 7501.5, since a new amount could differ from what was recorded the first time.
        QTest::newRow("attempted, answer lost")
            << u",\"partsTentees\":[0]"_s << QList<double>{7501.5, 7501.5} << 7501.5;
        // No request at all, as there is nothing to undo, yet the stored total still becomes
        // whole.
        QTest::newRow("cancelled, never sent") << u",\"annule\":true"_s << QList<double>{} << 7502.0;
    }
    void decimalTotalsOfEarlierSales() {
        QFETCH(QString, marks);
        QFETCH(QList<double>, montants);
        QFETCH(double, stored);
        tills({u"default"_s});
        // The closing brace is added after the marks, so each of them starts with a comma. The
        // line breaks inside the raw text are plain JSON white space.
        const QString sale =
            uR"({"id":"2001","lignes":[{"nomProduit":"Plat","prixUnitaire":2500.5,"quantite":3}],
                   "total":7501.5,"modePaiement":"especes","createdAt":"2025-03-01T12:00:00.000")"_s +
            marks + u"}"_s;
        pos_models::ajouterVente(u"default"_s, Vente::fromJson(obj(sale)));
        await(service->synchroniser());
        const Vente apres = pos_models::loadVentesCaisse(u"default"_s).value(0);
        // The row that starts out cancelled is not cancelled a second time; the other rows are, to
        // obtain their reversal.
        if (!apres.annule)
            annulerPuisSynchroniser(u"2001"_s);
        // The leading :: picks the helper function, which is hidden here by the fetched column of
        // the same name.
        QCOMPARE(::montants(*backend), montants);
        const Vente fin = pos_models::loadVentesCaisse(u"default"_s).value(0);
        QCOMPARE(fin.total, stored);
        // The shown total is 7502 in every row, whether the stored one is 7501.5 or 7502.
        QCOMPARE(fin.shownTotal(), 7502.0);
        // Nothing is left waiting, nor sent twice by a later run.
        QCOMPARE(await(service->synchroniser()), 0);
        QCOMPARE(backend->requestsTo(kLedger, "POST").size(), montants.size());
    }

    // A split sale of an earlier version (2 500,5 settled as 1 500 + 1 000,3):
    // never sent, its parts are made whole with its total, so that its entries,
    // their reversal and the day's breakdown by mode all come to the 2 501
    // shown; one of whose entries went, or may have gone, keeps its parts and
    // total as sent, so that the reversal undoes what the ledger holds.
    void splitPartsOfEarlierSales_data() {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<double>>("montants"); // the entries, then the reversal's
        QTest::addColumn<QList<double>>("parts");    // as stored at the end
        QTest::addColumn<double>("stored");
        const QList<double> asRecorded{1500, 1000.3};
        // 2500.5 becomes 2501. The second part, 1000.3, becomes 1000 and the first takes the rest,
        // 1501, so that the parts add up to the total. Two entries are sent, then two reversals
        // with the same amounts.
        QTest::newRow("never sent, one entry per part")
            << u",\"ledgerParPart\":true"_s << QList<double>{1501, 1000, 1501, 1000}
            << QList<double>{1501, 1000} << 2501.0;
        // Without ledgerParPart the sale goes as a single entry of 2501 and is reversed as one,
        // but its stored parts are made whole all the same.
        QTest::newRow("never sent, one entry")
            << QString() << QList<double>{2501, 2501} << QList<double>{1501, 1000} << 2501.0;
        // Parts are numbered from 1 here, so [1] is the 1500 already sent. The run sends only the
        // 1000.3 that remains, then the cancellation reverses both parts.
        QTest::newRow("one part sent") << u",\"ledgerParPart\":true,\"partsEnvoyees\":[1]"_s
                                       << QList<double>{1000.3, 1500, 1000.3} << asRecorded << 2500.5;
        // The attempt on the second part fixes the amounts of both: the two parts go out as
        // recorded, the second one for another time, and are then reversed.
        QTest::newRow("one part attempted, answer lost")
            << u",\"ledgerParPart\":true,\"partsTentees\":[2]"_s << QList<double>{1500, 1000.3, 1500, 1000.3}
            << asRecorded << 2500.5;
        // The single entry went with its decimals, so only the reversal of 2500.5 is sent, and the
        // parts stay as recorded.
        QTest::newRow("one entry, sent")
            << u",\"synced\":true"_s << QList<double>{2500.5} << asRecorded << 2500.5;
    }
    void splitPartsOfEarlierSales() {
        QFETCH(QString, marks);
        QFETCH(QList<double>, montants);
        QFETCH(QList<double>, parts);
        QFETCH(double, stored);
        tills({u"default"_s});
        const QString sale =
            uR"({"id":"2002","lignes":[{"nomProduit":"Plat","prixUnitaire":1500.5,"quantite":1},
                   {"nomProduit":"Jus","prixUnitaire":1000,"quantite":1}],
                 "total":2500.5,"modePaiement":"especes","createdAt":"2025-03-01T12:00:00.000",
                 "paiementsMixtes":[{"mode":"especes","montant":1500},{"mode":"wave","montant":1000.3}])"_s +
            marks + u"}"_s;
        pos_models::ajouterVente(u"default"_s, Vente::fromJson(obj(sale)));
        await(service->synchroniser());
        const Vente vendue = pos_models::loadVentesCaisse(u"default"_s).value(0);
        // True for the rows whose total was made whole. The others keep 2500.5 against the 2501
        // shown and skip this check, which comes before the sale is cancelled.
        if (vendue.total == vendue.shownTotal()) {
            // The day's breakdown by mode comes to its takings.
            const _PosDashData jour =
                await(pos_dashboard_pos_screen::_loadData(QDateTime(QDate(2025, 3, 1), QTime(18, 0))));
            // Added up mode by mode, 1501 in cash and 1000 by wave make the 2501 of the takings.
            // Parts left at 1500 and 1000.3 would make 2500.3.
            double parModes = 0;
            for (const auto& mode : jour.parMode)
                parModes += mode.second;
            QCOMPARE(jour.caTotal, 2501.0);
            QCOMPARE(parModes, jour.caTotal);
        }
        annulerPuisSynchroniser(u"2002"_s);
        QCOMPARE(::montants(*backend), montants);
        const Vente fin = pos_models::loadVentesCaisse(u"default"_s).value(0);
        QCOMPARE(fin.total, stored);
        QList<double> restees;
        for (const PaiementLigne& p : fin.paiementsMixtes.value_or(QList<PaiementLigne>()))
            restees << p.montant;
        QCOMPARE(restees, parts);
        // A further run finds nothing to send, and the number of requests below confirms that none
        // was repeated.
        QCOMPARE(await(service->synchroniser()), 0);
        QCOMPARE(backend->requestsTo(kLedger, "POST").size(), montants.size());
    }

    // Each row pairs a stored sale with the whole body expected for it, so a field too many in the
    // request fails just like a missing one.
    void entryBodies_data() {
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("body");
        // 2 × 5000 + 500 is 10500, and 10% off leaves the 9450 sent. The notes count units rather
        // than lines, 2 + 1 = 3, and the server's name goes into the label.
        QTest::newRow("income: cash, discount, server, reservation")
            << QStringLiteral(R"({"id":"1001","serveurNom":"Awa K.","reservationId":"r9","lignes":[
                   {"nomProduit":"Ticket VIP","categorie":"ticket","prixUnitaire":5000,"quantite":2,"qrCode":"TKT_1_0000"},
                   {"nomProduit":"Eau minérale","categorie":"boisson","prixUnitaire":500,"quantite":1}],
                   "totalBrut":10500,"remise":{"estPourcentage":true,"valeur":10,"motif":"fidelite"},"total":9450,
                   "modePaiement":"especes","createdAt":"2025-03-01T14:05:09.123"})")
            << QStringLiteral(R"({"libelle":"Vente POS · Awa K.","type":"ENTREE","categorie":"vente_pos",
                   "montant":9450,"modePaiement":"especes","reference":"1001","datePaiement":"2025-03-01T14:05:09.123",
                   "notes":"3 article(s) — 2× Ticket VIP, 1× Eau minérale · Remise -10% · Espèces","reservationId":"r9"})");
        // The ledger's field gets the broader mobile_money while the notes keep the actual mode,
        // Wave. The date is passed on as written, with its six decimals.
        QTest::newRow("income: wave, no server, no discount")
            << QStringLiteral(
                   R"({"id":"1002","lignes":[{"nomProduit":"Bière","prixUnitaire":1000,"quantite":3}],
                   "total":3000,"modePaiement":"wave","createdAt":"2025-03-01T14:05:09.123456"})")
            << QStringLiteral(
                   R"({"libelle":"Vente POS","type":"ENTREE","categorie":"vente_pos","montant":3000,
                   "modePaiement":"mobile_money","reference":"1002","datePaiement":"2025-03-01T14:05:09.123456",
                   "notes":"3 article(s) — 3× Bière · Wave"})");
        // The sale has no ledgerParPart, so the 3000 and 2000 are not sent as entries of their
        // own.
        QTest::newRow("income: mixed payment sent whole with its first mode, its parts in the notes")
            << QStringLiteral(
                   R"({"id":"1003","lignes":[{"nomProduit":"Menu","prixUnitaire":5000,"quantite":1}],
                   "total":5000,"paiementsMixtes":[{"mode":"especes","montant":3000},{"mode":"wave","montant":2000}],
                   "modePaiement":"especes","createdAt":"2025-03-01T12:00:00.000"})")
            << QStringLiteral(
                   R"({"libelle":"Vente POS","type":"ENTREE","categorie":"vente_pos","montant":5000,
                   "modePaiement":"especes","reference":"1003","datePaiement":"2025-03-01T12:00:00.000",
                   "notes":"1 article(s) — 1× Menu · Mixte : 3 000 Espèces + 2 000 Wave"})");
        QTest::newRow("income: a split left empty reads as its one mode")
            << QStringLiteral(
                   R"({"id":"1006","lignes":[{"nomProduit":"Menu","prixUnitaire":5000,"quantite":1}],
                   "total":5000,"paiementsMixtes":[],"modePaiement":"carte","createdAt":"2025-03-01T12:00:00.000"})")
            << QStringLiteral(
                   R"({"libelle":"Vente POS","type":"ENTREE","categorie":"vente_pos","montant":5000,
                   "modePaiement":"carte","reference":"1006","datePaiement":"2025-03-01T12:00:00.000",
                   "notes":"1 article(s) — 1× Menu · Carte bancaire"})");
        QTest::newRow("income: a sale recorded now, its names isolated")
            << QStringLiteral(
                   R"({"id":"1007","lignes":[{"nomProduit":"Jus \u202Egingembre","prixUnitaire":1000,"quantite":2},
                   {"nomProduit":"Eau","prixUnitaire":500,"quantite":1}],"nomsIsoles":true,
                   "total":2500,"modePaiement":"especes","createdAt":"2025-03-01T12:00:00.000"})")
            << QStringLiteral(
                   R"({"libelle":"Vente POS","type":"ENTREE","categorie":"vente_pos","montant":2500,
                   "modePaiement":"especes","reference":"1007","datePaiement":"2025-03-01T12:00:00.000",
                   "notes":"3 article(s) — 2× \u2068Jus \u202Egingembre\u202C\u2069, 1× \u2068Eau\u2069 · Espèces"})");
        // Already synced and then cancelled, so only the reversal waits. It keeps the positive
        // amount and says SORTIE instead, refers to the sale's id with -annulation added, and is
        // dated by the cancellation.
        QTest::newRow("reversal with reason")
            << QStringLiteral(
                   R"({"id":"1004","reservationId":"r9","lignes":[{"nomProduit":"Menu","prixUnitaire":5000,"quantite":1}],
                   "total":5000,"modePaiement":"carte","createdAt":"2025-03-01T12:00:00.000","synced":true,
                   "annule":true,"motifAnnulation":"erreurCaisse","annuleLe":"2025-03-01T13:30:00.000"})")
            << QStringLiteral(
                   R"({"libelle":"Annulation vente POS","type":"SORTIE","categorie":"vente_pos","montant":5000,
                   "modePaiement":"carte","reference":"1004-annulation","datePaiement":"2025-03-01T13:30:00.000",
                   "notes":"Contre-passation de la vente 1004 · Motif : Erreur de caisse","reservationId":"r9"})");
        // Without a cancellation time the reversal takes the time of sending, for which "now" is a
        // marker that the test handles itself. With no reason given, the notes end after the
        // sale's id.
        QTest::newRow("reversal without reason or time")
            << QStringLiteral(R"({"id":"1005","lignes":[],"total":700,"modePaiement":"orangeMoney",
                   "createdAt":"2025-03-01T12:00:00.000","synced":true,"annule":true})")
            << QStringLiteral(
                   R"({"libelle":"Annulation vente POS","type":"SORTIE","categorie":"vente_pos","montant":700,
                   "modePaiement":"mobile_money","reference":"1005-annulation","datePaiement":"now",
                   "notes":"Contre-passation de la vente 1005"})");
    }
    void entryBodies() {
        QFETCH(QString, sale);
        QFETCH(QString, body);
        tills({QStringLiteral("default")});
        pos_models::ajouterVente(QStringLiteral("default"), Vente::fromJson(obj(sale)));
        QCOMPARE(await(service->synchroniser()), 1);
        auto sent = backend->lastRequest().jsonObject();
        // Amounts are grouped with the money format's no-break spaces; read as plain ones here.
        QString notes = sent.value(QStringLiteral("notes")).toString();
        sent.insert(QStringLiteral("notes"), notes.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' '));
        auto expected = obj(body);
        // The time of sending cannot be known in advance, so the date is checked on its own and
        // taken out of both objects before they are compared.
        if (expected.value(QStringLiteral("datePaiement")) == QStringLiteral("now")) {
            const auto date = sent.take(QStringLiteral("datePaiement")).toString();
            const auto t = QDateTime::fromString(date, Qt::ISODateWithMs);
            // A text without a zone parses as local time, whereas a trailing Z or an offset would
            // give another time spec and fail here. The time must lie within a minute of the
            // current one.
            QVERIFY2(t.timeSpec() == Qt::LocalTime && qAbs(t.secsTo(QDateTime::currentDateTime())) < 60,
                     qPrintable(date));
            expected.remove(QStringLiteral("datePaiement"));
        }
        QCOMPARE(sent, expected);
        QCOMPARE(service->nombreNonSynchronisees(), 0);
    }

    // Does not call tills, since that would set the flag and skip the very marking under test.
    void earlierSalesAreNeverPushed() {
        pos_models::saveCaisses({caisse(QStringLiteral("default")), caisse(QStringLiteral("bar"))});
        auto annulee = vente("2").copyWith({.annule = true});
        pos_models::saveVentesCaisse(QStringLiteral("default"), {vente("1"), annulee});
        pos_models::saveVentesCaisse(QStringLiteral("bar"), {vente("3")});
        // A till deleted before the sync existed: its sales count as pushed too.
        pos_models::saveVentesCaisse(QStringLiteral("gone"), {vente("5")});

        // Counting is enough to trigger the marking: the checks below find the marks and the flag
        // already stored, with no run made.
        QCOMPARE(service->nombreNonSynchronisees(), 0);
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("gone"))[0].synced);
        QVERIFY(prefs->getBool(QStringLiteral("pos_sync_historique_migre")).value());
        const auto marquees = pos_models::loadVentesCaisse(QStringLiteral("default"));
        QVERIFY(marquees[0].synced && !marquees[0].syncReversed);
        // The cancelled sale is marked as reversed too. With the first mark alone it would be
        // waiting for a reversal.
        QVERIFY(marquees[1].synced && marquees[1].syncReversed);

        // Recorded after the marking, so this sale is new to the service and is the only one that
        // goes.
        pos_models::ajouterVente(QStringLiteral("bar"), vente("4"));
        QCOMPARE(service->nombreNonSynchronisees(), 1);
        QCOMPARE(await(service->synchroniser()), 1);
        QCOMPARE(await(service->synchroniser()), 0);
        QCOMPARE(references(*backend), QStringList{"4"});
    }

    // A till deleted while sales of its were waiting: they still go, after the listed tills'.
    void deletedTillsSalesStillGo() {
        tills({QStringLiteral("default")});
        pos_models::ajouterVente(QStringLiteral("gone"), vente("g1"));
        pos_models::ajouterVente(QStringLiteral("default"), vente("d1"));
        QCOMPARE(service->nombreNonSynchronisees(), 2);
        QCOMPARE(await(service->synchroniser()), 2);
        // The listed till goes first although the deleted till's sale was recorded before it.
        QCOMPARE(references(*backend), (QStringList{"d1", "g1"}));
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("gone"))[0].synced);
        QCOMPARE(service->nombreNonSynchronisees(), 0);
        QCOMPARE(await(service->synchroniser()), 0);
    }

    void failedMarkingRunsAgain() {
        pos_models::saveCaisses({caisse(QStringLiteral("bar"))});
        // Cut short, so the list cannot be read at all and the marking cannot finish.
        prefs->setString(QStringLiteral("pos_ventes_bar"), QStringLiteral("[{]"));
        QVERIFY_THROWS_EXCEPTION(FormatError, service->nombreNonSynchronisees());
        QVERIFY_THROWS_EXCEPTION(FormatError, await(service->synchroniser()));
        // The flag must stay unset after a failure. Were it set, the marking would not run again
        // and the old sales would be sent once the list could be read.
        QVERIFY(!prefs->contains(QStringLiteral("pos_sync_historique_migre")));
        QCOMPARE(backend->issuedCount(kLedger), 0);

        pos_models::saveVentesCaisse(QStringLiteral("bar"), {vente("1")});
        // With the list readable again the marking completes, and sale 1 counts as already pushed.
        QCOMPARE(service->nombreNonSynchronisees(), 0);
    }

    // Each push carries a key of its own, the same on every attempt: a run whose
    // marks were lost (the program stopped first) sends again, and the ledger
    // records each entry once.
    void pushesAreAppliedOnce() {
        tills({QStringLiteral("default")});
        const QString id = QStringLiteral("default");
        pos_models::ajouterVente(id, vente("1"));
        pos_models::ajouterVente(id, vente("2"));
        pos_models::marquerVentes(id, {{"2", {.annule = true}}});
        // The state before any push: sale 1 is waiting, and sale 2 was cancelled without ever
        // being sent, so it asks for nothing.
        const QString before = prefs->getString(QStringLiteral("pos_ventes_default")).value();
        QCOMPARE(await(service->synchroniser()), 1);
        pos_models::marquerVentes(id, {{"1", {.annule = true}}});
        QCOMPARE(await(service->synchroniser()), 1);

        // The first run's mark is lost: its entry goes again.
        prefs->setString(QStringLiteral("pos_ventes_default"), before);
        QCOMPARE(await(service->synchroniser()), 1);
        QStringList keys;
        for (const auto& r : backend->requestsTo(kLedger, "POST"))
            keys << QString::fromUtf8(r.header("Idempotency-Key"));
        // An entry and its reversal have different keys, or the ledger would take the reversal for
        // a repeat. The third request reuses the first one's key, so three requests leave two
        // records.
        QCOMPARE(keys, (QStringList{"vente-1", "vente-1-annulation", "vente-1"}));
        QCOMPARE(backend->collection(kLedger).size(), 2);
    }

    // The program stops while the second of three sales is on its way: what it
    // left on the device is the store at that moment. The next run sends the
    // second again (its answer never came, its key makes the ledger take it once)
    // and the third, never the first, which was marked as soon as it went.
    void stoppedMidwayResumesOnce() {
        tills({QStringLiteral("default")});
        const QString id = QStringLiteral("default");
        for (const char* v : {"1", "2", "3"})
            pos_models::ajouterVente(id, vente(v));
        std::optional<QHash<QString, QString>> leftOnDisk;
        // The handler runs as the second request arrives, before its answer, so the copy holds the
        // mark of the first sale but not that of the second.
        connect(backend.get(), &FakeBackend::requestReceived, this, [&](const FakeRequest& r) {
            if (r.apiPath == kLedger && backend->count(kLedger, "POST") == 2 && !leftOnDisk) {
                leftOnDisk.emplace();
                // Only values that read as text are copied. The flag set by tills is a boolean and
                // is left out, so the clean-up further down removes text keys only.
                for (const QString& key : prefs->keys())
                    if (const auto text = prefs->getString(key))
                        leftOnDisk->insert(key, *text);
            }
        });
        // The run itself is not interrupted and sends all three; the stop is imitated afterwards
        // by putting the copied values back.
        QCOMPARE(await(service->synchroniser()), 3);
        QVERIFY(leftOnDisk);

        // A new process starts from what the stopped one left.
        for (const QString& key : prefs->keys())
            if (prefs->getString(key) && !leftOnDisk->contains(key))
                prefs->remove(key);
        // Writing the copied values over the current ones takes away the marks stored after the
        // second request came in.
        for (auto it = leftOnDisk->cbegin(); it != leftOnDisk->cend(); ++it)
            prefs->setString(it.key(), it.value());
        client = std::make_unique<ApiClient>();
        service = std::make_unique<PosSyncService>(*client);
        QCOMPARE(service->nombreNonSynchronisees(), 2);
        QCOMPARE(await(service->synchroniser()), 2);
        // Five requests for three sales: 2 and 3 go twice under the same keys, and the ledger
        // still holds three records.
        QCOMPARE(references(*backend), (QStringList{"1", "2", "3", "2", "3"}));
        QCOMPARE(backend->collection(kLedger).size(), 3);
        QCOMPARE(service->nombreNonSynchronisees(), 0);
    }

    // A damaged journal of marks is dropped: its sales go again under their keys.
    void damagedMarksJournalSendsAgainOnce() {
        tills({QStringLiteral("default")});
        pos_models::ajouterVente(QStringLiteral("default"), vente("1"));
        QCOMPARE(await(service->synchroniser()), 1);
        // Stores the sale again without its mark. With the journal damaged on the next line,
        // nothing on the device says any longer that it was sent, so it counts as waiting.
        pos_models::saveVentesCaisse(QStringLiteral("default"), {vente("1")}); // the fold was lost
        prefs->setString(QStringLiteral("pos_sync_marques_default"), QStringLiteral("[{\"id\":"));
        QCOMPARE(service->nombreNonSynchronisees(), 1);
        QCOMPARE(await(service->synchroniser()), 1);
        // The second request carried the same key as the first, so the ledger still has one
        // record.
        QCOMPARE(backend->collection(kLedger).size(), 1);
        QVERIFY(!prefs->contains(QStringLiteral("pos_sync_marques_default")));
        QCOMPARE(service->nombreNonSynchronisees(), 0);
    }

    void cancellationLifecycle() {
        tills({QStringLiteral("default")});
        const QString id = QStringLiteral("default");
        pos_models::ajouterVente(id, vente("1"));
        pos_models::ajouterVente(id, vente("2"));
        // Cancelled before any push: waits for nothing.
        pos_models::marquerVentes(id, {{"2", {.annule = true, .motifAnnulation = MotifAnnulation::doublon}}});
        QCOMPARE(service->nombreNonSynchronisees(), 1);
        QCOMPARE(await(service->synchroniser()), 1);
        QCOMPARE(service->nombreNonSynchronisees(), 0);

        // Cancelled after it was sent, so the sale waits once more, this time for its reversal.
        pos_models::marquerVentes(
            id, {{"1", {.annule = true, .annuleLe = QStringLiteral("2025-03-02T08:00:00.000")}}});
        QCOMPARE(service->nombreNonSynchronisees(), 1);
        QCOMPARE(await(service->synchroniser()), 1);
        QCOMPARE(backend->lastRequest().jsonObject().value(QStringLiteral("type")), QStringLiteral("SORTIE"));
        QCOMPARE(service->nombreNonSynchronisees(), 0);
        QCOMPARE(await(service->synchroniser()), 0);
        QCOMPARE(references(*backend), (QStringList{"1", "1-annulation"}));
        const auto ventes = pos_models::loadVentesCaisse(id);
        QVERIFY(ventes[0].synced && ventes[0].syncReversed);
        // A sale cancelled before it was sent gets neither mark. Missing marks alone therefore do
        // not mean that a sale is waiting.
        QVERIFY(!ventes[1].synced && !ventes[1].syncReversed);
    }

    // The first failure of a till leaves the rest of that till waiting; other tills go on.
    void firstFailureStopsItsTill_data() {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::newRow("server error") << 500;
        QTest::newRow("refusal") << 400;
        QTest::newRow("network") << 0;
    }
    void firstFailureStopsItsTill() {
        QFETCH(int, status);
        tills({QStringLiteral("a"), QStringLiteral("b")});
        for (const char* id : {"a1", "a2", "a3"})
            pos_models::ajouterVente(QStringLiteral("a"), vente(id));
        for (const char* id : {"b1", "b2"})
            pos_models::ajouterVente(QStringLiteral("b"), vente(id));
        // One request fails, and it is the first sent: a1, as till "a" is listed before "b".
        if (status)
            backend->failNext(status, kLedger);
        else
            backend->dropNext(kLedger);
        QCOMPARE(await(service->synchroniser()), 2);
        // a1 is listed because it reached the backend, even when the connection is then dropped.
        // a2 and a3 were not tried, and both of till b's sales were sent.
        QCOMPARE(references(*backend), (QStringList{"a1", "b1", "b2"}));
        QCOMPARE(service->nombreNonSynchronisees(), 3);
        for (const auto& v : pos_models::loadVentesCaisse(QStringLiteral("a")))
            QVERIFY(!v.synced);
    }

    void refusedSaleHoldsBackItsTillRunAfterRun() {
        tills({QStringLiteral("a"), QStringLiteral("b")});
        // Unlike a single failure, this handler refuses a2 at every attempt, so a later run cannot
        // get past it.
        backend->route("POST", kLedger, [](const FakeRequest& r) {
            if (r.jsonObject().value(QStringLiteral("reference")) == QStringLiteral("a2"))
                return FakeResponse::error(422, QStringLiteral("Refusé"));
            return FakeResponse::json(r.jsonObject(), 201);
        });
        for (const char* id : {"a1", "a2", "a3"})
            pos_models::ajouterVente(QStringLiteral("a"), vente(id));
        pos_models::ajouterVente(QStringLiteral("b"), vente("b1"));

        QCOMPARE(await(service->synchroniser()), 2);
        auto a = pos_models::loadVentesCaisse(QStringLiteral("a"));
        QVERIFY(a[0].synced && !a[1].synced && !a[2].synced);
        QVERIFY(pos_models::loadVentesCaisse(QStringLiteral("b"))[0].synced);

        pos_models::ajouterVente(QStringLiteral("b"), vente("b2"));
        QCOMPARE(await(service->synchroniser()), 1);
        // The second run starts till "a" with a2 again, is refused and stops before a3. Till "b"
        // goes on with b2, so a2 and a3 are the two still waiting.
        QCOMPARE(references(*backend), (QStringList{"a1", "a2", "b1", "a2", "b2"}));
        QCOMPARE(service->nombreNonSynchronisees(), 2);
    }

    // Changes stored while a run waits on the network are kept when it stores its marks.
    void changesDuringARunSurvive() {
        tills({QStringLiteral("default")});
        const QString id = QStringLiteral("default");
        pos_models::ajouterVente(id, vente("1"));
        pos_models::ajouterVente(id, vente("2"));
        // Holds back the first answer for 300 ms, to leave time for the changes below while the
        // run is waiting.
        backend->delayNext(300, kLedger);
        auto run = service->synchroniser();
        // Makes sure the run has read the list and sent its first request. Changes made earlier
        // would simply be part of what it reads.
        QVERIFY(backend->waitForRequests(1));
        pos_models::ajouterVente(id, vente("3"));                     // recorded meanwhile
        pos_models::marquerVentes(id, {{"1", {.recuWaSent = true}}}); // receipt sent meanwhile
        pos_models::marquerVentes(id, {{"2", {.annule = true}}});     // cancelled meanwhile
        // The run works from the list as it was at its start: sale 2 goes as an entry although it
        // was cancelled meanwhile, and sale 3 is left for the next run.
        QCOMPARE(await(std::move(run)), 2);

        const auto ventes = pos_models::loadVentesCaisse(id);
        QCOMPARE(ventes.size(), 3);
        QVERIFY(ventes[0].synced && ventes[0].recuWaSent);
        QVERIFY(ventes[1].synced && ventes[1].annule); // now waits for its reversal
        QVERIFY(!ventes[2].synced);
        QCOMPARE(service->nombreNonSynchronisees(), 2);
        QCOMPARE(await(service->synchroniser()), 2);
        // The second run keeps the order of the list, so the reversal of sale 2 goes before the
        // entry of sale 3.
        QCOMPARE(references(*backend), (QStringList{"1", "2", "2-annulation", "3"}));
    }

    void runsDoNotOverlap() {
        tills({QStringLiteral("default")});
        for (const char* id : {"1", "2", "3"})
            pos_models::ajouterVente(QStringLiteral("default"), vente(id));
        // Slows all three answers, so that the later calls are made while the first run is still
        // busy.
        backend->delayNext(100, kLedger, 3);
        auto first = service->synchroniser();
        auto second = service->synchroniser();
        auto third = service->synchroniser();
        // Awaited before the first, so its 0 does not come from the test having let the first run
        // finish beforehand. The three sales are counted in the first call's result alone.
        QCOMPARE(await(std::move(third)), 0);
        QCOMPARE(await(std::move(first)), 3);
        QCOMPARE(await(std::move(second)), 0);
        QCOMPARE(references(*backend), (QStringList{"1", "2", "3"}));
    }

    void waitingCountProvider() {
        // The container is global to the process. Resetting it keeps state from another test out
        // of the count read below.
        ProviderContainer::resetGlobal();
        tills({QStringLiteral("default")});
        pos_models::ajouterVente(QStringLiteral("default"), vente("1"));
        QCOMPARE(await(providers().readFuture(ventesNonSyncProvider)), 1);
        // Listening starts once the first count has been read, so the list holds only later
        // changes. A loading state would appear in it as -1.
        QList<int> published;
        providers().listen(ventesNonSyncProvider, this,
                           [&](const AsyncValue<int>& v) { published << (v.isLoading() ? -1 : v.value()); });

        auto notifier = providers().read(ventesNonSyncProvider.notifier());
        pos_models::ajouterVente(QStringLiteral("default"), vente("2")); // recorded offline
        notifier->rafraichir();
        QCOMPARE(await(notifier->synchroniser()), 2);
        // 2 comes from the refresh after the second sale, and 0 from the end of the run.
        QCOMPARE(published, (QList<int>{2, 0})); // no loading state in between

        // A failed run is passed on and the count stays as it was.
        pos_models::ajouterVente(QStringLiteral("default"), vente("3"));
        // A second till whose list cannot be read makes the run throw, and the notifier hands the
        // exception to its caller.
        pos_models::saveCaisses({caisse(QStringLiteral("default")), caisse(QStringLiteral("bar"))});
        prefs->setString(QStringLiteral("pos_ventes_bar"), QStringLiteral("pas du json"));
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier->synchroniser()));
        QCOMPARE(published, (QList<int>{2, 0}));

        // The count belongs to the session; the service (and its one run at a time) to the process.
        const auto service = providers().read(posSyncServiceProvider);
        providers().resetSession();
        // After the session is reset a new notifier is made. The old one is only compared here and
        // not called again.
        QVERIFY(providers().read(ventesNonSyncProvider.notifier()) != notifier);
        QCOMPARE(providers().read(posSyncServiceProvider), service);
    }
};

QTEST_GUILESS_MAIN(TstPosSync)
#include "tst_pos_sync.moc"
