/*
 * Tests the point-of-sale records by reading JSON into them and comparing what they write back,
 * along with their rounding, discounts, PIN hashing, labels and time stamps. The record tables
 * hold plain JSON text: obj parses it and readWrite picks the type by name, so one table of rows
 * can serve ten types. Qt Test runs a slot once for each row filled in by the slot of the same
 * name ending in _data. Each test builds its own values and shares no state, so tests can be run
 * alone or in a different order.
 */
#include "features/pos/pbkdf2.h"
#include "features/pos/pos_models.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// Stops the whole run on bad text, since an empty object returned instead could make a row
// expecting a FormatError pass for the wrong reason.
QJsonObject obj(const char* json) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(QByteArray(json), &error);
    // Both checks are needed: a top-level array parses without error, yet object() would give an
    // empty object for it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", json);
    return doc.object();
}

// Reads `json` as the named record and writes it back.
QJsonObject readWrite(const QString& record, const QJsonObject& json) {
    // Names are matched exactly, as text. A new record type needs its own branch here before a
    // table can name it.
    if (record == u"Vente")
        return Vente::fromJson(json).toJson();
    if (record == u"LigneVente")
        return LigneVente::fromJson(json).toJson();
    if (record == u"PaiementLigne")
        return PaiementLigne::fromJson(json).toJson();
    if (record == u"Remise")
        return Remise::fromJson(json).toJson();
    if (record == u"Produit")
        return Produit::fromJson(json).toJson();
    if (record == u"Caisse")
        return Caisse::fromJson(json).toJson();
    if (record == u"Serveur")
        return Serveur::fromJson(json).toJson();
    if (record == u"PosClient")
        return PosClient::fromJson(json).toJson();
    if (record == u"TableResto")
        return TableResto::fromJson(json).toJson();
    if (record == u"CmdLigne")
        return CmdLigne::fromJson(json).toJson();
    // A misspelt name in a row ends the run here. qFatal does not return, so no value is needed
    // after it.
    qFatal("unknown record");
}

// Holds only name, price and quantity, so a sale built on it also goes through the reader's
// handling of a line without a category.
const char* const kLigne = R"({"nomProduit":"Eau","prixUnitaire":500,"quantite":2})";

// A cancelled, discounted sale paid in two parts, with the optional fields filled so that the
// round trip has a value to lose in each. The stock, ledgerParPart and nomsIsoles keys are covered
// by rows of readsWithDefaults instead.
Vente venteComplete() {
    Vente v;
    v.id = QStringLiteral("1740837909123");
    v.caisseId = QStringLiteral("default");
    v.serveurNom = QStringLiteral("Awa");
    v.reservationId = QStringLiteral("r1");
    v.clientNom = QStringLiteral("Koffi");
    v.clientTel = QStringLiteral("+2250700000000");
    v.lignes = {
        {QStringLiteral("Ticket VIP"), CategorieProduit::ticket, 5000, 2, QStringLiteral("TKT_1_0123")},
        {QStringLiteral("Eau minérale"), CategorieProduit::boisson, 500, 1, std::nullopt}};
    // The amounts agree with each other: 2 × 5000 + 1 × 500 = 10500 gross, less 10% (1050) gives
    // 9450 net, and the two payments 5000 + 4450 make 9450 again. Change one and the others must
    // follow.
    v.totalBrut = 10500;
    v.remise = Remise{true, 10, MotifRemise::fidelite, QStringLiteral("Awa")};
    v.total = 9450;
    v.recuWaSent = true;
    v.paiementsMixtes = QList<PaiementLigne>{{ModePaiement::wave, 5000}, {ModePaiement::especes, 4450}};
    v.modePaiement = ModePaiement::wave;
    // Six decimals on purpose beside the three used elsewhere: a reader that went through
    // milliseconds and back would drop the 456.
    v.createdAt = QStringLiteral("2025-03-01T14:05:09.123456");
    v.annule = true;
    v.motifAnnulation = MotifAnnulation::doublon;
    v.annuleLe = QStringLiteral("2025-03-01T15:00:00.000");
    v.synced = true;
    v.syncReversed = true;
    return v;
}

// A sale with just the fields a fresh one needs. The rest keep their defaults, which is what
// newAndCancelledSaleKeys relies on when it looks for absent keys.
Vente venteNeuve() {
    Vente v;
    v.id = QStringLiteral("1");
    v.lignes = {LigneVente::fromJson(obj(kLigne))};
    // The line of kLigne is 2 × 500 = 1000, and without a discount gross and net are equal.
    v.total = v.totalBrut = 1000;
    v.createdAt = QStringLiteral("2025-03-01T14:05:09.123");
    return v;
}

} // namespace

// Q_OBJECT lets Qt Test find the private slots by name, so a slot added here runs without being
// registered elsewhere.
class TstPosModels : public QObject {
    Q_OBJECT

private slots:
    // Each row damages one thing and keeps the rest readable, so the exception can be put down to
    // that one fault. Keep this when adding a row, or a second fault may hide that the first is no
    // longer caught.
    void damagedRecordsAreUnreadable_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        auto row = [](const char* name, const char* record, const char* json) {
            QTest::newRow(name) << QString::fromLatin1(record) << QString::fromUtf8(json);
        };
        row("sale without id", "Vente", R"({"lignes":[],"total":1,"createdAt":"2025-03-01T10:00:00"})");
        row("sale id is a number", "Vente",
            R"({"id":5,"lignes":[],"total":1,"createdAt":"2025-03-01T10:00:00"})");
        row("sale total as text", "Vente",
            R"({"id":"1","lignes":[],"total":"1","createdAt":"2025-03-01T10:00:00"})");
        row("sale without lines", "Vente", R"({"id":"1","total":1,"createdAt":"2025-03-01T10:00:00"})");
        // The date is kept as text, but the text must still read as a date.
        row("sale date not a date", "Vente", R"({"id":"1","lignes":[],"total":1,"createdAt":"hier"})");
        row("sale flag as text", "Vente",
            R"({"id":"1","lignes":[],"total":1,"createdAt":"2025-03-01T10:00:00","synced":"true"})");
        // A date without a time is accepted, as rows of readsWithDefaults show, so the only damage
        // here is the line's missing quantite. One bad line makes the whole sale unreadable; it is
        // not skipped.
        row("sale with a damaged line", "Vente",
            R"({"id":"1","lignes":[{"nomProduit":"Eau","prixUnitaire":500}],"total":1,"createdAt":"2025-03-01"})");
        row("sale line not an object", "Vente",
            R"({"id":"1","lignes":[3],"total":1,"createdAt":"2025-03-01"})");
        // Quantities must be whole, whereas prices may have a fraction: other tests use 2500.5.
        row("line quantity 2.5", "LigneVente", R"({"nomProduit":"Eau","prixUnitaire":500,"quantite":2.5})");
        row("line price as text", "LigneVente", R"({"nomProduit":"Eau","prixUnitaire":"500","quantite":1})");
        row("payment without amount", "PaiementLigne", R"({"mode":"wave"})");
        // The flag has no default because 10 could be 10% or 10 francs. A missing reason, by
        // contrast, reads as autre.
        row("discount without flag", "Remise", R"({"valeur":10,"motif":"autre"})");
        row("discount value as text", "Remise", R"({"estPourcentage":true,"valeur":"10"})");
        // Stock follows the same rule as quantities: a fraction is refused, not rounded.
        row("product stock 2.5", "Produit", R"({"id":"p","nom":"Eau","prix":500,"stock":2.5})");
        row("product price as text", "Produit", R"({"id":"p","nom":"Eau","prix":"500"})");
        row("product without name", "Produit", R"({"id":"p","prix":500})");
        row("product image as number", "Produit", R"({"id":"p","nom":"Eau","prix":500,"imageUrl":3})");
        row("till without date", "Caisse", R"({"id":"c","nom":"Bar"})");
        // The shape is right but there is no month 13, so matching a digit pattern would not be
        // enough to refuse it.
        row("till date not a date", "Caisse", R"({"id":"c","nom":"Bar","createdAt":"2025-13-01T00:00:00"})");
        row("server without pin", "Serveur", R"({"id":"s","nom":"Awa"})");
        // Without its salt a hash can never be matched against a PIN, so the record is refused at
        // reading.
        row("server hash without salt", "Serveur", R"({"id":"s","nom":"Awa","pinHash":"AAAA"})");
        row("server clear pin as number", "Serveur", R"({"id":"s","nom":"Awa","pin":1234})");
        row("table without number", "TableResto", R"({"statut":"libre"})");
        // A missing commande reads as an empty order, but one of the wrong type is refused.
        row("table order not a list", "TableResto", R"({"numero":1,"commande":{}})");
        row("order line quantity 1.5", "CmdLigne",
            R"({"nomProduit":"Riz","prixUnitaire":1500,"quantite":1.5})");
        // A null name reads as empty text; a number is damage.
        row("customer name as number", "PosClient", R"({"nom":1,"tel":"01"})");
    }
    void damagedRecordsAreUnreadable() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        // Passes only if a FormatError comes out, not merely some failure. The temporary bytes
        // from toUtf8 live until the full expression ends, and obj copies them, so the raw pointer
        // stays valid for the call.
        QVERIFY_THROWS_EXCEPTION(FormatError, readWrite(record, obj(json.toUtf8().constData())));
    }

    // What a stored record reads as, seen through what it writes back.
    void readsWithDefaults_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        auto row = [](const char* name, const char* record, const char* stored, const char* written) {
            QTest::newRow(name) << QString::fromLatin1(record) << QString::fromUtf8(stored)
                                << QString::fromUtf8(written);
        };
        // Three rules in one row: a missing totalBrut takes the net total (900), an unknown
        // payment mode becomes especes, and a null caisseId is left out when written, not written
        // as null.
        row("sale: gross from net, unknown mode, nulls absent", "Vente",
            R"({"id":"1","caisseId":null,"lignes":[],"total":900,"modePaiement":"cheque","createdAt":"2025-03-01T10:00:00.000"})",
            R"({"id":"1","lignes":[],"total":900,"totalBrut":900,"recuWaSent":false,"modePaiement":"especes",
                "createdAt":"2025-03-01T10:00:00.000","synced":false})");
        // The reason stays absent here, while the next row has a reason that is present but
        // unknown and becomes autre. Missing and unknown are kept apart.
        row("cancelled sale without reason keeps none", "Vente",
            R"({"id":"1","lignes":[],"total":1,"createdAt":"2025-03-01","annule":true})",
            R"({"id":"1","lignes":[],"total":1,"totalBrut":1,"recuWaSent":false,"modePaiement":"especes",
                "createdAt":"2025-03-01","annule":true,"synced":false})");
        // The cancel time ends in Z and must come back letter for letter, so it is not converted
        // to local time.
        row("unknown cancel reason reads autre", "Vente",
            R"({"id":"1","lignes":[],"total":1,"createdAt":"2025-03-01","annule":true,"motifAnnulation":"x","annuleLe":"2025-03-02T08:00:00Z"})",
            R"({"id":"1","lignes":[],"total":1,"totalBrut":1,"recuWaSent":false,"modePaiement":"especes",
                "createdAt":"2025-03-01","annule":true,"motifAnnulation":"autre","annuleLe":"2025-03-02T08:00:00Z","synced":false})");
        row("line: unknown category", "LigneVente",
            R"({"nomProduit":"Eau","categorie":"vin","prixUnitaire":500,"quantite":2})",
            R"({"nomProduit":"Eau","categorie":"autre","prixUnitaire":500,"quantite":2})");
        row("line with its product's id", "LigneVente",
            R"({"nomProduit":"Eau","categorie":"boisson","prixUnitaire":500,"quantite":2,"produitId":"p4"})",
            R"({"nomProduit":"Eau","categorie":"boisson","prixUnitaire":500,"quantite":2,"produitId":"p4"})");
        // These two keys are written only when the sale has them; the expected text of the earlier
        // sale rows lacks both.
        row("sale with its stock changes, one entry per part", "Vente",
            R"({"id":"1","lignes":[],"total":1,"createdAt":"2025-03-01","ledgerParPart":true,
                "stock":[{"produitId":"p4","nomProduit":"Eau","categorie":"boisson","quantite":2,"ecrit":8}]})",
            R"({"id":"1","lignes":[],"total":1,"totalBrut":1,"recuWaSent":false,"modePaiement":"especes",
                "createdAt":"2025-03-01","synced":false,"ledgerParPart":true,
                "stock":[{"produitId":"p4","nomProduit":"Eau","categorie":"boisson","quantite":2,"ecrit":8}]})");
        row("sale whose notes isolate its names", "Vente",
            R"({"id":"1","lignes":[],"total":1,"createdAt":"2025-03-01","nomsIsoles":true})",
            R"({"id":"1","lignes":[],"total":1,"totalBrut":1,"recuWaSent":false,"modePaiement":"especes",
                "createdAt":"2025-03-01","synced":false,"nomsIsoles":true})");
        row("payment: missing mode", "PaiementLigne", R"({"montant":5})",
            R"({"mode":"especes","montant":5})");
        row("discount: missing reason", "Remise", R"({"estPourcentage":false,"valeur":500})",
            R"({"estPourcentage":false,"valeur":500,"motif":"autre"})");
        row("product with stock 5", "Produit",
            R"({"id":"p","nom":"Eau","categorie":"boisson","prix":500,"stock":5})",
            R"({"id":"p","nom":"Eau","categorie":"boisson","prix":500,"stock":5})");
        // A null stock means no stock figure, so the key is dropped. It must not turn into 0,
        // which is a figure of its own and is tried in recordsRoundTrip.
        row("product without stock", "Produit", R"({"id":"p","nom":"Eau","prix":500,"stock":null})",
            R"({"id":"p","nom":"Eau","categorie":"autre","prix":500})");
        // Name and phone are written even when empty, whether the stored value was null or
        // missing.
        row("customer without values", "PosClient", R"({"nom":null})", R"({"nom":"","tel":""})");
        // An unknown status falls back to libre, and the missing order is written as an empty
        // list.
        row("table without order, unknown status", "TableResto", R"({"numero":4,"statut":"ferme"})",
            R"({"numero":4,"statut":"libre","commande":[]})");
        row("order line: unknown status", "CmdLigne",
            R"({"nomProduit":"Riz","prixUnitaire":1500,"quantite":2,"statut":"x"})",
            R"({"nomProduit":"Riz","prixUnitaire":1500,"quantite":2,"statut":"enAttente"})");
    }
    void readsWithDefaults() {
        QFETCH(QString, record);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        // Objects are compared by key and value whatever the key order, so an extra key in the
        // output fails the row just as a missing one does.
        QCOMPARE(readWrite(record, obj(stored.toUtf8().constData())), obj(written.toUtf8().constData()));
    }

    // Compares whole records by their own equality, so a field is covered only as far as that
    // operator looks at it.
    void recordsRoundTrip() {
        const auto v = venteComplete();
        QCOMPARE(Vente::fromJson(v.toJson()), v);
        QCOMPARE(Vente::fromJson(venteNeuve().toJson()), venteNeuve());
        // The 0 is a real stock figure and must survive; a reader treating zero as absent would
        // fail here.
        const Produit p{QStringLiteral("p1"),
                        QStringLiteral("Bière"),
                        CategorieProduit::boisson,
                        1000,
                        0,
                        QStringLiteral("https://img/x.jpg")};
        QCOMPARE(Produit::fromJson(p.toJson()), p);
        const Caisse c{QStringLiteral("default"), QStringLiteral("Caisse principale"),
                       QStringLiteral("2025-03-01T10:00:00.000")};
        QCOMPARE(Caisse::fromJson(c.toJson()), c);
        const TableResto t{7,
                           StatutTable::attentAddition,
                           QStringLiteral("s1"),
                           {{QStringLiteral("Riz"), 1500, 2, StatutCmdLigne::servi}}};
        QCOMPARE(TableResto::fromJson(t.toJson()), t);
        QCOMPARE(t.totalCommande(), 3000.0);
        // Only the phone is compared for this type.
        QCOMPARE(PosClient::fromJson(PosClient{QStringLiteral("Awa"), QStringLiteral("01")}.toJson()).tel,
                 QStringLiteral("01"));
        Serveur s{QStringLiteral("s1"), QStringLiteral("Awa"), {}, {}};
        // The PIN has to be set before writing, because a server record without any PIN is refused
        // when read back.
        s.definirPin(QStringLiteral("4321"));
        QCOMPARE(Serveur::fromJson(s.toJson()), s);
    }

    void newAndCancelledSaleKeys() {
        const auto neuve = venteNeuve().toJson();
        QCOMPARE(neuve.value(QStringLiteral("recuWaSent")), QJsonValue(false));
        QCOMPARE(neuve.value(QStringLiteral("synced")), QJsonValue(false));
        // A key that does not apply is left out of a new sale, not written as false or null;
        // recuWaSent and synced are the flags written even when false.
        for (const char* absent :
             {"annule", "syncReversed", "motifAnnulation", "annuleLe", "remise", "caisseId"})
            QVERIFY2(!neuve.contains(QLatin1String(absent)), absent);

        // copyWith replaces the fields named and keeps the others. The designated names must stay
        // in the order in which the struct declares them, or this does not compile.
        const auto annulee = venteNeuve()
                                 .copyWith({.annule = true,
                                            .annuleLe = QStringLiteral("2025-03-01T16:00:00.000"),
                                            .motifAnnulation = MotifAnnulation::erreurCaisse})
                                 .toJson();
        QCOMPARE(annulee.value(QStringLiteral("annule")), QJsonValue(true));
        QCOMPARE(annulee.value(QStringLiteral("motifAnnulation")),
                 QJsonValue(QStringLiteral("erreurCaisse")));
        QCOMPARE(annulee.value(QStringLiteral("annuleLe")),
                 QJsonValue(QStringLiteral("2025-03-01T16:00:00.000")));
        QCOMPARE(annulee.value(QStringLiteral("synced")), QJsonValue(false)); // untouched fields kept
    }

    // A table's line and a till's line of the same price and quantity come to
    // the same whole amount, and an order's total is the sum of its lines.
    void tableAndTillLinesAgree_data() {
        // The product is rounded, not the price: 2500.5 × 3 = 7501.5 gives 7502, whereas rounding
        // the price first would give 2501 × 3 = 7503. For 333.33 × 3 = 999.99 the result is 1000.
        QTest::addColumn<double>("prix");
        QTest::addColumn<int>("quantite");
        QTest::addColumn<double>("attendu");
        QTest::newRow("half franc, three") << 2500.5 << 3 << 7502.0;
        QTest::newRow("half franc, two") << 2500.5 << 2 << 5001.0;
        QTest::newRow("below half") << 333.33 << 3 << 1000.0;
        QTest::newRow("whole") << 1500.0 << 2 << 3000.0;
        QTest::newRow("none") << 2500.5 << 0 << 0.0;
    }
    void tableAndTillLinesAgree() {
        QFETCH(double, prix);
        QFETCH(int, quantite);
        QFETCH(double, attendu);
        const CmdLigne table{QStringLiteral("Riz"), prix, quantite, StatutCmdLigne::enAttente};
        Produit produit;
        produit.nom = QStringLiteral("Riz");
        produit.prix = prix;
        const LignePanier caisse{produit, quantite};
        QCOMPARE(table.montant(), attendu);
        QCOMPARE(caisse.montant(), attendu);
        // Twice the line: twice its rounded amount, not the rounding of the doubled product.
        const TableResto commande{1, StatutTable::occupee, std::nullopt, {table, table}};
        // With three at 2500.5, two lines give 2 × 7502 = 15004; rounding 6 × 2500.5 once would
        // give 15003, and the order would no longer match its printed lines.
        QCOMPARE(commande.totalCommande(), 2 * attendu);
    }

    // A split's parts made whole add up to the whole total, each moved by its
    // rounding and one of them by what is left over; a second pass changes nothing.
    void wholePartsAddUp_data() {
        QTest::addColumn<QList<double>>("parts"); // Espèces, Wave, Orange Money
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("attendu");
        // The total 2500.5 becomes 2501 while the parts make 2500, so the franc left over goes to
        // the larger part: 1500 becomes 1501.
        QTest::newRow("a franc under") << QList<double>{1500, 1000} << 2500.5 << QList<double>{1501, 1000};
        QTest::newRow("centimes") << QList<double>{1500, 1000.3} << 2500.5 << QList<double>{1501, 1000};
        // The parts already make 2501, the rounded total, so they stay as they are even though the
        // exact total is 2500.5.
        QTest::newRow("already adding up")
            << QList<double>{1500, 1001} << 2500.5 << QList<double>{1500, 1001};
        // The other direction: 1501 + 1001 = 2502 is one above 2501, so the larger part gives a
        // franc back and ends at 1500.
        QTest::newRow("roundings a franc over")
            << QList<double>{1500.5, 1000.5} << 2500.5 << QList<double>{1500, 1001};
        // Rounding gives 700 + 1800 = 2500 against 2501. The franc goes to the second part, so it
        // follows size and not position.
        QTest::newRow("largest part second")
            << QList<double>{700.4, 1800.4} << 2500.8 << QList<double>{700, 1801};
        // Rounding gives 1001 + 1001 + 501 = 2503 against 2502. Of the two equal largest parts,
        // the first takes the correction.
        QTest::newRow("three parts") << QList<double>{1000.5, 1000.5, 500.5} << 2501.5
                                     << QList<double>{1000, 1001, 501};
        QTest::newRow("one part") << QList<double>{2500.4} << 2500.5 << QList<double>{2501};
    }
    void wholePartsAddUp() {
        QFETCH(QList<double>, parts);
        QFETCH(double, total);
        QFETCH(QList<double>, attendu);
        // Parts are matched to modes by position, so a row may hold at most three parts.
        const QList<ModePaiement> modes{ModePaiement::especes, ModePaiement::wave, ModePaiement::orangeMoney};
        Vente v;
        v.total = total;
        // The split is optional and starts unset; it needs an empty list before the loop can
        // append to it.
        v.paiementsMixtes = QList<PaiementLigne>{};
        for (qsizetype i = 0; i < parts.size(); ++i)
            v.paiementsMixtes->append({modes[i], parts[i]});
        const Vente entiere = v.copyWith({.madeWhole = true});
        QCOMPARE(entiere.total, v.shownTotal());
        QList<double> montants;
        for (qsizetype i = 0; i < entiere.paiementsMixtes->size(); ++i) {
            // The correction may change amounts but not the order or the mode of the parts.
            QCOMPARE(entiere.paiementsMixtes->at(i).mode, modes[i]);
            montants << entiere.paiementsMixtes->at(i).montant;
        }
        QCOMPARE(montants, attendu);
        QCOMPARE(entiere.copyWith({.madeWhole = true}), entiere);
    }

    void remiseCalculer_data() {
        QTest::addColumn<bool>("pourcentage");
        QTest::addColumn<double>("valeur");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("attendu");
        // 10% of 1255 is 125.5 and goes up to 126; 10% of 1254 is 125.4 and goes down to 125.
        QTest::newRow("10% of 1255 rounds half up") << true << 10.0 << 1255.0 << 126.0;
        QTest::newRow("10% of 1254") << true << 10.0 << 1254.0 << 125.0;
        QTest::newRow("12.5% of 1000") << true << 12.5 << 1000.0 << 125.0;
        // A fixed discount is held between 0 and the base: 700 off 500 gives 500, so a total
        // cannot go below zero, and -50 gives 0, so a discount cannot raise the price.
        QTest::newRow("fixed above base") << false << 700.0 << 500.0 << 500.0;
        QTest::newRow("fixed negative") << false << -50.0 << 500.0 << 0.0;
        QTest::newRow("fixed within base") << false << 300.0 << 500.0 << 300.0;
        QTest::newRow("zero base") << true << 50.0 << 0.0 << 0.0;
    }
    void remiseCalculer() {
        QFETCH(bool, pourcentage);
        QFETCH(double, valeur);
        QFETCH(double, base);
        QFETCH(double, attendu);
        // The extra parentheses are needed: the macro would take the commas inside the braces as
        // separators between its own arguments.
        QCOMPARE((Remise{pourcentage, valeur, MotifRemise::autre, std::nullopt}.calculer(base)), attendu);
    }

    void remiseLabelCourt_data() {
        QTest::addColumn<bool>("pourcentage");
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("label");
        QTest::newRow("percent") << true << 10.0 << QStringLiteral("-10%");
        // Only the label is rounded to 13. The amount still uses 12.5, as 12.5% of 1000 gives 125
        // in remiseCalculer.
        QTest::newRow("half percent up") << true << 12.5 << QStringLiteral("-13%");
        QTest::newRow("amount") << false << 500.0 << QStringLiteral("-500 F");
        QTest::newRow("amount rounded") << false << 499.6 << QStringLiteral("-500 F");
    }
    void remiseLabelCourt() {
        QFETCH(bool, pourcentage);
        QFETCH(double, valeur);
        QFETCH(QString, label);
        QCOMPARE((Remise{pourcentage, valeur, MotifRemise::autre, std::nullopt}.labelCourt()), label);
    }

    void pbkdf2KnownVectors_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expected");
        // SHA-256 yields 32 bytes at a time, so a 64-byte key needs two blocks and checks that
        // they are numbered and joined correctly. The 32-byte rows need just one.
        QTest::newRow("passwd/salt, 1, 64 bytes")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("Password/NaCl, 80000, 64 bytes")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        QTest::newRow("password/salt, 4096, 32 bytes")
            << QByteArray("password") << QByteArray("salt") << 4096
            << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // HMAC-SHA-256 works on 64-byte blocks and hashes a longer key first. The 100-byte
        // password takes that path, which the short ones above do not.
        QTest::newRow("key longer than a block")
            << QByteArray(100, 'k') << QByteArray("salt") << 2
            << QByteArray("2c1357648009149f57e4d5544c3435bbca87a6b231300fa3abb2a89b50f56ec3");
    }
    void pbkdf2KnownVectors() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expected);
        // The expected text also sets how many bytes to ask for: 128 hex digits make a 64-byte
        // key. It must be in lower case, because toHex writes lower case.
        const auto key = QByteArray::fromHex(expected);
        QCOMPARE(pbkdf2HmacSha256(password, salt, iterations, int(key.size())).toHex(), expected);
    }

    void constantTimeEqualsCompares() {
        QVERIFY(constantTimeEquals("abc", "abc"));
        QVERIFY(!constantTimeEquals("abc", "abd"));
        // Equal up to the shorter length is not equal; the lengths must count too.
        QVERIFY(!constantTimeEquals("abc", "abcd"));
        QVERIFY(!constantTimeEquals("", "a"));
    }

    void pinIsHashedAndChecked() {
        Serveur s{QStringLiteral("s1"), QStringLiteral("Awa"), {}, {}};
        // The leading zeros matter: as numbers, 0042 and 042 would be the same, and the check
        // below expects 042 to be refused.
        s.definirPin(QStringLiteral("0042"));
        QVERIFY(s.verifierPin(QStringLiteral("0042")));
        for (const char* faux : {"0043", "042", "00420", ""})
            QVERIFY2(!s.verifierPin(QString::fromLatin1(faux)), faux);
        // The salt is kept as Base64 text, so it is decoded before its 16 bytes are counted.
        QCOMPARE(QByteArray::fromBase64(s.pinSalt.toLatin1()).size(), 16);

        // The copy starts with the same salt and hash, so the differences below can only come from
        // setting the same PIN again.
        Serveur autre = s;
        autre.definirPin(QStringLiteral("0042"));
        QVERIFY(autre.pinSalt != s.pinSalt); // a fresh salt each time
        QVERIFY(autre.pinHash != s.pinHash);

        const auto stored = QJsonDocument(s.toJson()).toJson();
        QVERIFY(!stored.contains("0042"));
        // The key is looked up by its exact name, so pinHash and pinSalt do not count as a match.
        QVERIFY(!s.toJson().contains(QStringLiteral("pin")));

        // The salt is still good here and the PIN is right; an unreadable hash must answer no
        // instead of throwing or matching.
        Serveur abime = s;
        abime.pinHash = QStringLiteral("pas du base64 !");
        QVERIFY(!abime.verifierPin(QStringLiteral("0042")));
    }

    // A record with a clear pin is still readable: fromJson hashes it on the way in and reports it
    // through the flag. The clear text then no longer appears in what is written.
    void legacyClearPinIsHashedOnRead() {
        bool clair = false;
        const auto s = Serveur::fromJson(obj(R"({"id":"s1","nom":"Awa","pin":"1234"})"), &clair);
        QVERIFY(clair);
        QVERIFY(s.verifierPin(QStringLiteral("1234")));
        QVERIFY(!s.verifierPin(QStringLiteral("4321")));
        const auto written = s.toJson();
        QVERIFY(!written.contains(QStringLiteral("pin")));
        QVERIFY(!QJsonDocument(written).toJson().contains("1234"));

        bool again = false;
        // Equality shows that the stored hash and salt are taken as they are. Hashing again would
        // draw a fresh salt and give a different record.
        QCOMPARE(Serveur::fromJson(written, &again), s);
        // The flag stays false for a record already hashed, so a caller can tell the two cases
        // apart.
        QVERIFY(!again);
    }

    void categoryLabelBySector_data() {
        QTest::addColumn<QString>("secteur");
        // The category travels through the table as an int and is cast back at the call.
        QTest::addColumn<int>("categorie");
        QTest::addColumn<QString>("label");
        QTest::newRow("restaurant food")
            << QStringLiteral("restaurant") << int(CategorieProduit::nourriture) << QStringLiteral("Plats");
        // A null QString stands for no sector at all, which the test turns into nullopt below.
        QTest::newRow("no sector") << QString() << int(CategorieProduit::nourriture)
                                   << QStringLiteral("Nourriture");
        QTest::newRow("caterer other")
            << QStringLiteral("traiteur") << int(CategorieProduit::autre) << QStringLiteral("Location");
        QTest::newRow("unknown sector")
            << QStringLiteral("hotel") << int(CategorieProduit::ticket) << QStringLiteral("Ticket");
        QTest::newRow("maquis drinks")
            << QStringLiteral("maquis") << int(CategorieProduit::boisson) << QStringLiteral("Boissons");
    }
    void categoryLabelBySector() {
        QFETCH(QString, secteur);
        QFETCH(int, categorie);
        QFETCH(QString, label);
        // Tests for null, not for empty: an empty but non-null text would be passed on as a
        // sector.
        const auto s = secteur.isNull() ? std::nullopt : std::optional<QString>(secteur);
        QCOMPARE(pos_models::posCategorieLabel(s, CategorieProduit(categorie)), label);
    }

    void ledgerModes() {
        using pos_models::modeLedger;
        QCOMPARE(modeLedger(ModePaiement::especes), QStringLiteral("especes"));
        // The three mobile modes share one ledger value, so the ledger text alone cannot be turned
        // back into the mode used.
        for (auto m : {ModePaiement::orangeMoney, ModePaiement::wave, ModePaiement::mtnMoney})
            QCOMPARE(modeLedger(m), QStringLiteral("mobile_money"));
        QCOMPARE(modeLedger(ModePaiement::carte), QStringLiteral("carte"));
    }

    void localTimeHasNoZone() {
        const auto now = pos_models::maintenant();
        // The pattern is anchored at both ends, so a trailing Z or an offset such as +01:00 fails,
        // and exactly three decimals are required. Only the shape is checked, not the time itself.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"))
                     .match(now)
                     .hasMatch(),
                 qPrintable(now));
    }
};

// Runs on a core application, so no display is needed. The moc include below must come after the
// class, because it defines the meta-object code for a class declared in this source.
QTEST_GUILESS_MAIN(TstPosModels)
#include "tst_pos_models.moc"
