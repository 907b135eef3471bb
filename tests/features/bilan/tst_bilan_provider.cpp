/*
 * Checks two ways of getting a till sales summary: computing it from the sales lists saved on the
 * device, and decoding it from the backend's answer. The device cases write sales, or damaged
 * text, to the preferences and then read bilanProvider. The server cases give the fake backend an
 * answer for kBilanPosPath, read serverBilanProvider, and also check the period sent in the query.
 * Valid summaries are compared twice, first as text so that a failure shows the figures, then as
 * values.
 */
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/bilan/bilan_provider.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>

using testenv::await;
using namespace Qt::StringLiterals;

// Runs during static initialisation, before any row builds a date. The rows' times carry no
// offset, so they are read in the process's zone, and "short day" depends on the hour skipped on
// 30 March: the 23 hours before that day start at 01:00 on the 29th, which leaves the sale of
// 00:30 out and counts the 200 of 01:00.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// Text without an offset gives a local time. A mistyped string gives an invalid date rather than
// an error, so a row would fail later, on its figures.
QDateTime at(const QString& local) {
    return QDateTime::fromString(local, Qt::ISODateWithMs);
}

// The rows fill this by position, so a new field belongs at the end: one put in the middle would
// shift the values of existing rows. A {} in a row stands for no server or no lines, depending on
// its place.
struct SaleSpec {
    QString createdAt;
    double total = 0;
    ModePaiement mode = ModePaiement::especes;
    std::optional<QString> serveur = std::nullopt;
    QList<LigneVente> lignes = {};
    bool annule = false;
    // Unset and empty are different cases, and the "mixed payments" row has both: neither replaces
    // the sale's own mode.
    std::optional<QList<PaiementLigne>> mixtes = std::nullopt;
};

// Starts from the fixture sale and overwrites the fields the rows vary. The counter runs on
// through the whole program, so ids are distinct within a list, but the id of a given sale depends
// on which rows ran before; no expectation should rely on it.
Vente sale(const SaleSpec& s) {
    static int n = 0;
    Vente v = pos_fixtures::vente(u"v"_s + QString::number(++n));
    v.createdAt = s.createdAt;
    // Gross and net are equal unless a row changes them afterwards, as "top products" does.
    v.total = v.totalBrut = s.total;
    v.modePaiement = s.mode;
    v.serveurNom = s.serveur;
    v.lignes = s.lignes;
    v.annule = s.annule;
    v.paiementsMixtes = s.mixtes;
    return v;
}

LigneVente ligne(const QString& nom, double prix, int quantite) {
    return {nom, CategorieProduit::autre, prix, quantite, std::nullopt};
}

// Puts a summary on one line, lists in their own order, so that a failed comparison shows which
// figure or which position differs. Numbers use the default format of arg, which can round, so the
// callers compare the values as well.
QString describe(const BilanData& b) {
    QStringList out{u"total=%1 nb=%2 prec=%3"_s.arg(b.total).arg(b.nbVentes).arg(b.totalPrecedent)};
    for (const auto& s : b.parServeur)
        out << u"S[%1 %2 %3]"_s.arg(s.nom).arg(s.total).arg(s.nb);
    for (const auto& p : b.topProduits)
        out << u"P[%1 %2 %3]"_s.arg(p.nom).arg(p.quantite).arg(p.montant);
    for (const auto& m : b.parMode)
        out << u"M[%1 %2]"_s.arg(m.label).arg(m.montant);
    return out.join(u' ');
}

} // namespace

// Needed for addColumn and QFETCH to carry these types. The macro has to stand at global scope,
// outside the namespace above, and before the first use of the types in a column.
Q_DECLARE_METATYPE(BilanData)
Q_DECLARE_METATYPE(BilanRange)

class TstBilanProvider : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;

private slots:
    // Runs before each data row, not once per function. The damaged rows count on this: a broken
    // "pos_caisses" left by the first one would make the next rows fail for the wrong reason.
    void init() {
        QVERIFY(g_paris);
        testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
        backend = pos_fixtures::backendWith(u"/event/pos/produits"_s);
    }
    void cleanup() { backend.reset(); }

    // The expected values are given by position: total, number of sales, previous total, servers,
    // products, payment modes.
    void deviceSummary_data() {
        QTest::addColumn<QList<Vente>>("ventes");
        QTest::addColumn<BilanRange>("periode");
        QTest::addColumn<BilanData>("expected");

        // In the "bounds" row this range gives 100 + 400 = 500 over two sales, the 200 at exactly
        // 12:00 being out. The two hours before give 800 + 1600 = 2400, without the 3200 that
        // falls one millisecond too early.
        const BilanRange morning{at(u"2025-03-01T10:00:00.000"_s), at(u"2025-03-01T12:00:00.000"_s)};
        // Without sales the lists stay empty too: there is no "Comptoir" entry at zero.
        QTest::newRow("no sale") << QList<Vente>{} << morning << BilanData{};

        // Half-open: start counts here, end does not; the previous period is [08:00, 10:00).
        QTest::newRow("bounds") << QList<Vente>{sale({u"2025-03-01T10:00:00.000"_s, 100}),
                                                sale({u"2025-03-01T12:00:00.000"_s, 200}),
                                                sale({u"2025-03-01T11:59:59.999"_s, 400}),
                                                sale({u"2025-03-01T09:59:59.999"_s, 800}),
                                                sale({u"2025-03-01T08:00:00.000"_s, 1600}),
                                                sale({u"2025-03-01T07:59:59.999"_s, 3200})}
                                << morning
                                << BilanData{
                                       500, 2, 2400, {{u"Comptoir"_s, 500, 2}}, {}, {{u"Espèces"_s, 500}}};

        // Totals held with decimals by earlier versions add as each sale shows
        // them, whole: 7 502 twice, not 15 003.
        QTest::newRow("decimal totals add as shown")
            << QList<Vente>{sale({u"2025-03-01T10:30:00.000"_s, 7501.5}),
                            sale({u"2025-03-01T11:00:00.000"_s, 7501.5}),
                            sale({u"2025-03-01T09:00:00.000"_s, 2500.4})}
            << morning << BilanData{15004, 2, 2500, {{u"Comptoir"_s, 15004, 2}}, {}, {{u"Espèces"_s, 15004}}};

        // Each cancelled sale would show in its own place if it were counted: the 100 under Awa,
        // Wave and Bière, the 700 in the previous total, which must stay 0.
        QTest::newRow("cancelled counts nowhere")
            << QList<Vente>{sale({u"2025-03-01T10:30:00.000"_s,
                                  100,
                                  ModePaiement::wave,
                                  u"Awa"_s,
                                  {ligne(u"Bière"_s, 100, 1)},
                                  true}),
                            sale({u"2025-03-01T09:00:00.000"_s, 700, ModePaiement::especes, {}, {}, true}),
                            sale({u"2025-03-01T11:00:00.000"_s, 50})}
            << morning << BilanData{50, 1, 0, {{u"Comptoir"_s, 50, 1}}, {}, {{u"Espèces"_s, 50}}};

        // Trimmed names merge, letter case does not; blank and missing go to "Comptoir";
        // equal totals keep their order of first appearance.
        QTest::newRow("servers")
            << QList<Vente>{sale({u"2025-03-01T10:01:00.000"_s, 100, ModePaiement::especes, u" Awa "_s}),
                            sale({u"2025-03-01T10:02:00.000"_s, 300, ModePaiement::especes, u"awa"_s}),
                            sale({u"2025-03-01T10:03:00.000"_s, 200, ModePaiement::especes, u"Awa"_s}),
                            sale({u"2025-03-01T10:04:00.000"_s, 250, ModePaiement::especes, u"   "_s}),
                            sale({u"2025-03-01T10:05:00.000"_s, 50, ModePaiement::especes})}
            << morning << BilanData{900, 5,
                                    0,   {{u"Awa"_s, 300, 2}, {u"awa"_s, 300, 1}, {u"Comptoir"_s, 300, 2}},
                                    {},  {{u"Espèces"_s, 900}}};

        // Six products: the five largest quantities remain; a discount leaves line amounts whole.
        Vente remisee = sale({u"2025-03-01T10:10:00.000"_s,
                              900,
                              ModePaiement::especes,
                              {},
                              {ligne(u"A"_s, 100, 2), ligne(u"B"_s, 200, 5), ligne(u"C"_s, 10, 1)}});
        // The sum of the three lines: 2 × 100 + 5 × 200 + 1 × 10. The helper had set the gross to
        // the net 900.
        remisee.totalBrut = 1210;
        remisee.remise = Remise{true, 25, MotifRemise::promotion, std::nullopt};
        // Quantities add up across sales: A is 2 + 1 = 3 for 300. C, with a quantity of 1, is the
        // sixth and drops out. B keeps its full 1000 although its sale came to 900, while the
        // total uses the net amounts, 900 + 1000.
        QTest::newRow("top products")
            << QList<Vente>{remisee, sale({u"2025-03-01T10:20:00.000"_s,
                                           1000,
                                           ModePaiement::especes,
                                           {},
                                           {ligne(u"D"_s, 50, 3), ligne(u"E"_s, 40, 2), ligne(u"F"_s, 30, 4),
                                            ligne(u"A"_s, 100, 1)}})}
            << morning
            << BilanData{
                   1900,
                   2,
                   0,
                   {{u"Comptoir"_s, 1900, 2}},
                   {{u"B"_s, 5, 1000}, {u"F"_s, 4, 120}, {u"A"_s, 3, 300}, {u"D"_s, 3, 150}, {u"E"_s, 2, 80}},
                   {{u"Espèces"_s, 1900}}};

        // Payment lines replace the sale's own mode; an empty list does not.
        QTest::newRow("mixed payments")
            << QList<Vente>{sale({u"2025-03-01T10:00:00.000"_s,
                                  5000,
                                  ModePaiement::carte,
                                  {},
                                  {},
                                  false,
                                  QList<PaiementLigne>{{ModePaiement::orangeMoney, 3000},
                                                       {ModePaiement::especes, 2000}}}),
                            sale({u"2025-03-01T10:30:00.000"_s,
                                  2500,
                                  ModePaiement::carte,
                                  {},
                                  {},
                                  false,
                                  QList<PaiementLigne>{}}),
                            sale({u"2025-03-01T11:00:00.000"_s, 1000, ModePaiement::mtnMoney})}
            << morning
            << BilanData{
                   8500,
                   3,
                   0,
                   {{u"Comptoir"_s, 8500, 3}},
                   {},
                   {{u"Orange Money"_s, 3000}, {u"Carte"_s, 2500}, {u"Espèces"_s, 2000}, {u"MTN Money"_s, 1000}}};

        // With start equal to end, the previous period has no length either, so the sale at 11:00
        // is not in the previous total, and the one at exactly noon is in neither.
        const QDateTime noon = at(u"2025-03-01T12:00:00.000"_s);
        QTest::newRow("empty period") << QList<Vente>{sale({u"2025-03-01T12:00:00.000"_s, 100}),
                                                      sale({u"2025-03-01T11:00:00.000"_s, 100})}
                                      << BilanRange{noon, noon} << BilanData{};

        // The clocks go forward on 30 March in Paris: that day lasts 23 hours, and so does its previous
        // period.
        QTest::newRow("short day") << QList<Vente>{sale({u"2025-03-29T00:30:00.000"_s, 100}),
                                                   sale({u"2025-03-29T01:00:00.000"_s, 200}),
                                                   sale({u"2025-03-30T23:59:59.999"_s, 400})}
                                   << BilanRange{at(u"2025-03-30T00:00:00.000"_s),
                                                 at(u"2025-03-31T00:00:00.000"_s)}
                                   << BilanData{
                                          400, 1, 200, {{u"Comptoir"_s, 400, 1}}, {}, {{u"Espèces"_s, 400}}};
    }
    // Gets the same figures by three routes: the provider reading storage, the calculation over
    // the records read back, and the plain sum over the row's own list.
    void deviceSummary() {
        QFETCH(QList<Vente>, ventes);
        QFETCH(BilanRange, periode);
        QFETCH(BilanData, expected);
        pos_models::saveVentesCaisse(pos_models::kCaisseDefautId, ventes);
        const BilanData got = await(providers().readFuture(bilanProvider(periode)));
        QCOMPARE(describe(got), describe(expected));
        QCOMPARE(got, expected);
        // The records' reader agrees with the stored lists' one.
        QCOMPARE(bilan::calculer(bilan::_toutesLesVentes(), periode), expected);
        // This list still holds the cancelled and decimal sales, so the sum must leave out the
        // former and round each of the latter by itself: 7501.5 twice gives 15004.
        QCOMPARE(bilan::_sommeSur(ventes, periode.start, periode.end), expected.total);
    }

    // "default" is always read; a till no longer listed is not; tills come in list order.
    void tills() {
        pos_models::saveCaisses({{u"bar"_s, u"Bar"_s, u"2025-01-01T00:00:00.000"_s},
                                 {u"terrasse"_s, u"Terrasse"_s, u"2025-01-01T00:00:00.000"_s}});
        // Saved in another order than the tills are listed, so the expected 1, 100, 10 can only
        // follow the list. Each amount is a different power of ten, so a total tells which tills
        // were read: 111 is the three expected ones, 1111 would include "ancienne".
        pos_models::saveVentesCaisse(u"default"_s, {sale({u"2025-03-01T10:00:00.000"_s, 1})});
        pos_models::saveVentesCaisse(u"terrasse"_s, {sale({u"2025-03-01T10:00:00.000"_s, 10})});
        pos_models::saveVentesCaisse(u"bar"_s, {sale({u"2025-03-01T10:00:00.000"_s, 100})});
        pos_models::saveVentesCaisse(u"ancienne"_s, {sale({u"2025-03-01T10:00:00.000"_s, 1000})});
        QStringList totals;
        for (const Vente& v : bilan::_toutesLesVentes())
            totals << QString::number(v.total);
        QCOMPARE(totals, (QStringList{u"1"_s, u"100"_s, u"10"_s}));
        const BilanRange day{at(u"2025-03-01T00:00:00.000"_s), at(u"2025-03-02T00:00:00.000"_s)};
        QCOMPARE(await(providers().readFuture(bilanProvider(day))).total, 111.0);
    }

    // A till list or sales list that does not decode fails the whole summary.
    void damagedListFails_data() {
        // The damage goes from the outside in: text that is not JSON, the wrong container, the
        // wrong item, a field of the wrong type, a missing field.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("tills") << u"pos_caisses"_s << u"{"_s;
        QTest::newRow("sales not a list") << u"pos_ventes_default"_s << u"{}"_s;
        QTest::newRow("sale not an object") << u"pos_ventes_default"_s << u"[1]"_s;
        QTest::newRow("total as text")
            << u"pos_ventes_default"_s
            << uR"([{"id":"1","createdAt":"2025-03-01T10:00:00.000","total":"5"}])"_s;
        QTest::newRow("line without name")
            << u"pos_ventes_default"_s
            << uR"([{"id":"1","createdAt":"2025-03-01T10:00:00.000","total":5,"lignes":[{"prixUnitaire":5,"quantite":1}]}])"_s;
    }
    void damagedListFails() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Written straight to the preferences, because the save functions take typed values and
        // could not produce such text.
        platform::preferences().setString(key, text);
        const BilanRange day{at(u"2025-03-01T00:00:00.000"_s), at(u"2025-03-02T00:00:00.000"_s)};
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(bilanProvider(day))));
    }

    // Missing and null fields both become zero or an empty list. In "full", the products sent by
    // the backend are not taken over: the expected list is empty.
    void serverAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<BilanData>("expected");
        QTest::newRow("empty object") << u"{}"_s << BilanData{};
        QTest::newRow("nulls") << uR"({"parServeur":null,"parMode":null,"total":null,"nbVentes":null})"_s
                               << BilanData{};
        // Counts are cut towards zero, not rounded: 2.7 gives 2 and -1.5 gives -1. An absent
        // server name becomes "Comptoir", an absent mode label "Autre".
        QTest::newRow("missing item fields")
            << uR"({"parServeur":[{"nb":2.7},{"nom":"Awa","total":10,"nb":-1.5}],"parMode":[{}]})"_s
            << BilanData{0, 0, 0, {{u"Comptoir"_s, 0, 2}, {u"Awa"_s, 10, -1}}, {}, {{u"Autre"_s, 0}}};
        // Lists keep the backend's order and length.
        QTest::newRow("full") << uR"({"total":9000,"nbVentes":3.9,"totalPrecedent":4500,
                "parServeur":[{"nom":"B","total":1,"nb":1},{"nom":"A","total":8999,"nb":2}],
                "parMode":[{"label":"Wave","montant":1},{"label":"Espèces","montant":8999}],
                "topProduits":[{"nom":"X","quantite":3,"montant":3}]})"_s
                              << BilanData{9000, 3,
                                           4500, {{u"B"_s, 1, 1}, {u"A"_s, 8999, 2}},
                                           {},   {{u"Wave"_s, 1}, {u"Espèces"_s, 8999}}};
    }
    void serverAnswer() {
        QFETCH(QString, answer);
        QFETCH(BilanData, expected);
        // Text that does not parse would turn into an empty object here and pass for "{}", so a
        // new row should expect at least one figure other than zero.
        backend->route("GET", bilan::kBilanPosPath, [answer](const FakeRequest&) {
            return FakeResponse::json(QJsonDocument::fromJson(answer.toUtf8()).object());
        });
        // The end has milliseconds so that the query check below shows they are sent. Both bounds
        // go out as local time without an offset, with three decimals even when they are zero.
        const BilanRange periode{at(u"2025-03-01T00:00:00.000"_s), at(u"2025-03-08T13:45:10.250"_s)};
        const BilanData got = await(providers().readFuture(serverBilanProvider(periode)));
        QCOMPARE(describe(got), describe(expected));
        QCOMPARE(got, expected);
        const FakeRequest& request = backend->lastRequest();
        QCOMPARE(request.query.value(u"from"_s), u"2025-03-01T00:00:00.000"_s);
        QCOMPARE(request.query.value(u"to"_s), u"2025-03-08T13:45:10.250"_s);
    }

    // The counterpart of the accepted answers: a field may be missing or null, but one present
    // with the wrong type fails the whole answer.
    void serverAnswerRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("list not an array") << QByteArray(R"({"parServeur":{}})");
        QTest::newRow("item not an object") << QByteArray(R"({"parMode":[1]})");
        QTest::newRow("total as text") << QByteArray(R"({"total":"12"})");
        QTest::newRow("name as number") << QByteArray(R"({"parServeur":[{"nom":3}]})");
    }
    void serverAnswerRefused() {
        QFETCH(QByteArray, body);
        backend->route("GET", bilan::kBilanPosPath, [body](const FakeRequest&) {
            // Sent as raw bytes because the "array" body is not an object, which the JSON helper
            // is given elsewhere.
            return FakeResponse::raw(200, body, "application/json");
        });
        // An empty period is enough, since the body alone decides the outcome.
        const QDateTime t = at(u"2025-03-01T00:00:00.000"_s);
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(serverBilanProvider({t, t}))));
    }

    // A refusal by the backend must come through as ApiException, distinct from the FormatError of
    // an unreadable answer.
    void serverRefusal() {
        backend->failNext(403, bilan::kBilanPosPath);
        const QDateTime t = at(u"2025-03-01T00:00:00.000"_s);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(providers().readFuture(serverBilanProvider({t, t}))));
    }
};

// The summaries need no widgets, so this runs without a GUI application.
QTEST_GUILESS_MAIN(TstBilanProvider)
#include "tst_bilan_provider.moc"
