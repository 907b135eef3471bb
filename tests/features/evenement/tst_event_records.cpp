/*
 * Tests how an event's staff, supplier and expense records turn into JSON, sit in the preference
 * store and come back, together with the figures computed from them. The tab functions read and
 * write lists under a key made of the list kind, an underscore and the reservation id, such as
 * "personnel_r1". Tests go through those functions for the normal path, and reach under them, with
 * raw reads and writes of the same key, to check the exact stored form or to play a second writer.
 * All of them share the platform and the clock as global state, so both are set up and torn down
 * around each test.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/json/json_reader.h"
#include "core/providers/provider_container.h"
#include "features/evenement/depense_event.h"
#include "features/evenement/event_lists.h"
#include "features/evenement/personnel_membre.h"
#include "features/evenement/prestataire.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

// An absent key becomes empty text, which parses to a null document and so to an empty array.
// Broken JSON ends the same way, so this helper cannot tell damaged from missing; tests that care
// compare the raw text instead.
QJsonArray stored(const QString& key) {
    return QJsonDocument::fromJson(platform::preferences().getString(key).value_or(QString()).toUtf8())
        .array();
}

// Builds the smallest staff object the tests treat as loadable, then lays the extra values over
// it. An extra of QJsonValue() stores a JSON null under the key; it does not remove the key.
QJsonObject membre(const QJsonObject& extra = {}) {
    QJsonObject o{{"id", "17000000000001234"},
                  {"nom", "Koné"},
                  {"reservationId", "r1"},
                  {"codeQr", "PERS_r1_17000000000001234"}};
    // Inserting under an existing key replaces its value, so the extra wins over the base object.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Supplier counterpart of membre(), with the same overriding rule. Its code starts with PREST
// where a staff code starts with PERS.
QJsonObject prestataire(const QJsonObject& extra = {}) {
    QJsonObject o{{"id", "17000000000005678"},
                  {"nom", "DJ Awa"},
                  {"reservationId", "r1"},
                  {"codeQr", "PREST_r1_17000000000005678"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Loads the list of `kind` for "r1": "personnel", "prestataires" or "depenses".
void load(const QString& kind) {
    // Any kind other than the first two falls through to the expenses, so a misspelt kind in a
    // data row would load the wrong list without notice.
    if (kind == u"personnel"_s)
        await(personnel_tab::loadPersonnel(u"r1"_s));
    else if (kind == u"prestataires"_s)
        await(prestataires_tab::loadPrestataires(u"r1"_s));
    else
        await(rentabilite_tab::loadDepenses(u"r1"_s));
}

} // namespace

// QtTest runs the private slots as tests, except init and cleanup, which wrap them, and those
// ending in _data, which fill the table for the slot of the same name.
class TstEventRecords : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so what one row stored is not
    // seen by the next.
    void init() {
        testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
    }
    // Also runs when a test fails halfway. Passing nullptr drops the fixed clock that the id test
    // installs, which would otherwise stay in place for the tests after it.
    void cleanup() {
        ProviderContainer::resetGlobal();
        app_clock::setClock(nullptr);
    }

    // A damaged stored text fails the whole load and stays as it was.
    void damagedTextFailsAndStays_data() {
        // The kind serves twice: it picks the loader and forms the storage key, so "personnel" is
        // written to "personnel_r1".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        // Wraps one object in a valid array, so the failure must come from a field of the record
        // and not from the shape of the list.
        const auto arr = [](const QJsonObject& o) { return json::compact(QJsonArray{o}); };
        QTest::newRow("staff: not JSON") << "personnel"
                                         << "[{\"id\":";
        QTest::newRow("staff: an object, not an array") << "personnel"
                                                        << "{\"id\":\"1\"}";
        QTest::newRow("staff: element not an object") << "personnel"
                                                      << "[1]";
        // The name is present but null here, which has to fail just as a missing one does.
        QTest::newRow("staff: no nom") << "personnel" << arr(membre({{"nom", QJsonValue()}}));
        // Built by hand because membre() always supplies codeQr and an extra could only turn it
        // into null. This row covers a key that is really absent.
        QTest::newRow("staff: no codeQr")
            << "personnel"
            << json::compact({QJsonObject{{"id", "1"}, {"nom", "A"}, {"reservationId", "r1"}}});
        QTest::newRow("staff: id a number") << "personnel" << arr(membre({{"id", 17}}));
        // A first name may be null, as the bare member test shows, but a value of the wrong type
        // is an error and is not read as missing.
        QTest::newRow("staff: prenom a number") << "personnel" << arr(membre({{"prenom", 3}}));
        // An unknown text falls back to the default role, while a number fails the load.
        QTest::newRow("staff: poste a number") << "personnel" << arr(membre({{"poste", 1}}));
        QTest::newRow("staff: arrival not a date") << "personnel" << arr(membre({{"arriveeReelle", "hier"}}));
        QTest::newRow("staff: departure a number") << "personnel" << arr(membre({{"departReelle", 5}}));
        QTest::newRow("supplier: not an array") << "prestataires"
                                                << "\"x\"";
        QTest::newRow("supplier: no reservationId")
            << "prestataires" << arr(prestataire({{"reservationId", QJsonValue()}}));
        QTest::newRow("supplier: note not whole") << "prestataires" << arr(prestataire({{"note", 4.5}}));
        QTest::newRow("supplier: montant a text")
            << "prestataires" << arr(prestataire({{"montantDevis", "100"}}));
        // A time of day without a date is not accepted as an arrival.
        QTest::newRow("supplier: arrival not a date")
            << "prestataires" << arr(prestataire({{"arriveeReelle", "12:00"}}));
        QTest::newRow("expense: montant a text")
            << "depenses" << json::compact({QJsonObject{{"id", "1"}, {"label", "Sono"}, {"montant", "5"}}});
        QTest::newRow("expense: no label")
            << "depenses" << json::compact({QJsonObject{{"id", "1"}, {"montant", 5}}});
    }
    void damagedTextFailsAndStays() {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        const QString key = kind + u"_r1"_s;
        platform::preferences().setString(key, stored);
        // The waiting happens inside load(), so the error is caught here whether it comes from the
        // call itself or from waiting on its result.
        QVERIFY_THROWS_EXCEPTION(FormatError, load(kind));
        // Compares the text itself, since stored() would show broken JSON as an empty array and
        // hide a lost value.
        QCOMPARE(platform::preferences().getString(key), stored);

        // The tab's changes refuse to write over it too.
        if (kind == u"personnel"_s)
            QVERIFY_THROWS_EXCEPTION(
                FormatError, personnel_tab::ajouterMembre(u"r1"_s, personnel_tab::nouveauMembre(u"r1"_s)));
        else if (kind == u"prestataires"_s)
            QVERIFY_THROWS_EXCEPTION(FormatError, prestataires_tab::supprimer(u"r1"_s, u"1"_s));
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, rentabilite_tab::retirerDepense(u"r1"_s, u"1"_s));
        // Repeated after the refused change, because a change that started from an empty list
        // would have replaced the damaged text.
        QCOMPARE(platform::preferences().getString(key), stored);
    }

    // No stored value means an empty list and no error, in contrast to a value that is present but
    // unreadable.
    void missingListsAreEmpty() {
        QVERIFY(await(personnel_tab::loadPersonnel(u"r1"_s)).isEmpty());
        QVERIFY(await(prestataires_tab::loadPrestataires(u"r1"_s)).isEmpty());
        QVERIFY(await(rentabilite_tab::loadDepenses(u"r1"_s)).isEmpty());
    }

    // The null first name and the absent role load as an empty text and agentTerrain. Writing the
    // member back adds both keys, giving 4 + 2 = 6, while the unset phone and planned hours stay
    // out of the object. The full name has no stray space around the missing first name.
    void bareMemberReadsDefaultsAndGainsPrenomAndPoste() {
        const PersonnelMembre m = PersonnelMembre::fromJson(membre({{"prenom", QJsonValue()}}));
        QCOMPARE(m.prenom, QString());
        QCOMPARE(m.poste, RolePersonnel::agentTerrain);
        QVERIFY(!m.telephone && !m.heureArriveePrev && !m.heureDepartPrev);
        QCOMPARE(m.presence(), PersonnelMembre::Presence::attendu);
        QCOMPARE(m.nomComplet(), u"Koné"_s);
        const QJsonObject written = m.toJson();
        QCOMPARE(written, membre({{"prenom", ""}, {"poste", "agentTerrain"}}));
        QCOMPARE(written.keys().size(), 6);
    }

    void posteReadsByExactName_data() {
        QTest::addColumn<QString>("poste");
        QTest::addColumn<int>("role");
        QTest::newRow("securite") << "securite" << int(RolePersonnel::securite);
        QTest::newRow("manager") << "manager" << int(RolePersonnel::manager);
        // Matching is case sensitive, so a capital letter is enough to end up with the default
        // role.
        QTest::newRow("other case") << "Securite" << int(RolePersonnel::agentTerrain);
        QTest::newRow("unknown") << "chef" << int(RolePersonnel::agentTerrain);
    }
    void posteReadsByExactName() {
        QFETCH(QString, poste);
        QFETCH(int, role);
        const PersonnelMembre m = PersonnelMembre::fromJson(membre({{"poste", poste}}));
        QCOMPARE(int(m.poste), role);
        // An unknown role does not survive a save: "chef" loads as agentTerrain and is written
        // back under that name.
        QCOMPARE(m.toJson().value("poste").toString(), RolePermissions::nameOf(RolePersonnel(role)));
    }

    // Arrival and departure keep the form they were stored in.
    void timesKeepTheirStoredForm_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("hour");
        QTest::newRow("local, as the gate writes") << "2026-06-01T21:05:00.000"
                                                   << "21:05";
        // Six fraction digits are more than a QDateTime can hold, as it stops at milliseconds. The
        // row would fail if the time were parsed and formatted again instead of being kept as
        // text.
        QTest::newRow("local with microseconds") << "2026-06-01T07:30:12.123456"
                                                 << "07:30";
        QTest::newRow("local without fraction") << "2026-06-01T08:00:00"
                                                << "08:00";
    }
    void timesKeepTheirStoredForm() {
        QFETCH(QString, iso);
        QFETCH(QString, hour);
        const PersonnelMembre m = PersonnelMembre::fromJson(membre({{"arriveeReelle", iso}}));
        QCOMPARE(m.toJson().value("arriveeReelle").toString(), iso);
        QCOMPARE(event_lists::hourOf(*m.arriveeReelle), hour);
        const Prestataire p = Prestataire::fromJson(prestataire({{"arriveeReelle", iso}}));
        QCOMPARE(p.toJson().value("arriveeReelle").toString(), iso);
    }

    // The stored text keeps its Z, while the hour shown is converted to local time. The expected
    // hour is computed with toLocalTime(), so the test holds in whatever time zone the machine
    // uses.
    void utcArrivalKeepsItsZone() {
        const QString iso = u"2026-06-01T20:05:00.000Z"_s;
        const PersonnelMembre m = PersonnelMembre::fromJson(membre({{"arriveeReelle", iso}}));
        QCOMPARE(m.toJson().value("arriveeReelle").toString(), iso);
        const QDateTime utc(QDate(2026, 6, 1), QTime(20, 5), QTimeZone::utc());
        QCOMPARE(event_lists::hourOf(iso), utc.toLocalTime().toString(u"HH:mm"_s));
    }

    void presenceFollowsArrivalAndDeparture_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("presence");
        QTest::newRow("neither") << QJsonObject{} << int(PersonnelMembre::Presence::attendu);
        QTest::newRow("arrived") << QJsonObject{{"arriveeReelle", "2026-06-01T08:00:00.000"}}
                                 << int(PersonnelMembre::Presence::present);
        QTest::newRow("left") << QJsonObject{{"arriveeReelle", "2026-06-01T08:00:00.000"},
                                             {"departReelle", "2026-06-01T18:00:00.000"}}
                              << int(PersonnelMembre::Presence::parti);
        // A departure alone is enough to count as gone; the arrival is not required first.
        QTest::newRow("left without arrival") << QJsonObject{{"departReelle", "2026-06-01T18:00:00.000"}}
                                              << int(PersonnelMembre::Presence::parti);
    }
    void presenceFollowsArrivalAndDeparture() {
        QFETCH(QJsonObject, extra);
        QFETCH(int, presence);
        QCOMPARE(int(PersonnelMembre::fromJson(membre(extra)).presence()), presence);
    }

    // Pairs a well-filled record with a nearly bare one in both lists, so set and unset optional
    // fields are both carried through a save and a load.
    void fullListsRoundTrip() {
        PersonnelMembre m = personnel_tab::nouveauMembre(u"r1"_s);
        m.nom = u"Traoré"_s;
        m.prenom = u"Awa"_s;
        m.telephone = u"+225 07 00"_s;
        m.poste = RolePersonnel::securite;
        m.heureArriveePrev = u"08:05"_s;
        PersonnelMembre m2 = personnel_tab::nouveauMembre(u"r1"_s);
        m2.nom = u"Bamba"_s;
        await(personnel_tab::savePersonnel(u"r1"_s, {m, m2}));
        QCOMPARE(await(personnel_tab::loadPersonnel(u"r1"_s)), (QList<PersonnelMembre>{m, m2}));
        // An unset optional field is left out of the object, not written as null.
        QVERIFY(!stored(u"personnel_r1"_s)[1].toObject().contains("telephone"));

        Prestataire p = prestataires_tab::nouveau(u"r1"_s);
        p.nom = u"Son Et Lumière"_s;
        p.type = TypePrestataire::dj;
        p.montantDevis = 150000;
        p.statutPaiement = StatutPaiement::acompte;
        p.note = 4;
        p.commentaireNote = u"Bien"_s;
        Prestataire bare = prestataires_tab::nouveau(u"r1"_s);
        bare.nom = u"X"_s;
        await(prestataires_tab::savePrestataires(u"r1"_s, {p, bare}));
        QCOMPARE(await(prestataires_tab::loadPrestataires(u"r1"_s)), (QList<Prestataire>{p, bare}));
        const QJsonObject bareStored = stored(u"prestataires_r1"_s)[1].toObject();
        const QStringList bareKeys = bareStored.keys();
        // Type, quoted amount and payment status are written even at their defaults, whereas the
        // optional fields are absent. Comparing sets makes both an extra and a missing key fail.
        QCOMPARE(QSet<QString>(bareKeys.begin(), bareKeys.end()),
                 (QSet<QString>{"id", "nom", "type", "montantDevis", "statutPaiement", "reservationId",
                                "codeQr"}));
    }

    void bareSupplierReadsDefaults_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("statut");
        QTest::addColumn<double>("montant");
        QTest::newRow("bare") << QJsonObject{} << int(TypePrestataire::autre) << int(StatutPaiement::nonPaye)
                              << 0.0;
        QTest::newRow("known") << QJsonObject{{"type", "traiteur"},
                                              {"statutPaiement", "solde"},
                                              {"montantDevis", 150000}}
                               << int(TypePrestataire::traiteur) << int(StatutPaiement::solde) << 150000.0;
        // Unknown names fall back to autre and nonPaye without failing the load, and the status is
        // case sensitive too.
        QTest::newRow("unknown names") << QJsonObject{{"type", "chanteur"}, {"statutPaiement", "SOLDE"}}
                                       << int(TypePrestataire::autre) << int(StatutPaiement::nonPaye) << 0.0;
        // A status that cannot be recognised does not disturb its neighbours: the amount of 2.5 is
        // still read, fraction included.
        QTest::newRow("misspelt status")
            << QJsonObject{{"statutPaiement", "acompt"}, {"montantDevis", 2.5}} << int(TypePrestataire::autre)
            << int(StatutPaiement::nonPaye) << 2.5;
    }
    void bareSupplierReadsDefaults() {
        QFETCH(QJsonObject, extra);
        QFETCH(int, type);
        QFETCH(int, statut);
        QFETCH(double, montant);
        const Prestataire p = Prestataire::fromJson(prestataire(extra));
        QCOMPARE(int(p.type), type);
        QCOMPARE(int(p.statutPaiement), statut);
        QCOMPARE(p.montantDevis, montant);
        // None of the rows sets these fields, so they must stay unset whatever the type and status
        // are.
        QVERIFY(!p.telephone && !p.email && !p.heureArriveePrev && !p.notes && !p.arriveeReelle && !p.note);
        QCOMPARE(p.toJson().value("type").toString(), PH::typeName(TypePrestataire(type)));
    }

    // Both copies are taken from the same p. The first changes only the status; the second passes
    // nullopt to leave the status alone and changes the rating from 3 to 5. The second is still
    // nonPaye, which shows that making the paid copy did not alter p.
    void copyWithKeepsRatingAndComment() {
        Prestataire p = Prestataire::fromJson(prestataire({{"note", 3}, {"commentaireNote", "Ok"}}));
        const Prestataire paid = p.copyWith(StatutPaiement::solde);
        QCOMPARE(paid.note, 3);
        QCOMPARE(paid.commentaireNote, u"Ok"_s);
        const Prestataire rated = p.copyWith(std::nullopt, 5);
        QCOMPARE(rated.note, 5);
        QCOMPARE(rated.commentaireNote, u"Ok"_s);
        QCOMPARE(rated.statutPaiement, StatutPaiement::nonPaye);
    }

    void idsAreDigitsWithoutNineAtTheEnd() {
        // Freezes time so that the first 13 digits of the id are known in advance; only the four
        // digits after them vary.
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime::fromMSecsSinceEpoch(1780000000000)));
        static const QRegularExpression shape(u"^1780000000000[0-8]{4}$"_s);
        QSet<QString> tails;
        for (int i = 0; i < 400; ++i) {
            const QString id = event_lists::nouvelIdLocal();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            tails << id.right(4);
        }
        // Four digits from 0 to 8 give 9 × 9 × 9 × 9 = 6561 endings. If they are drawn evenly, 400
        // draws give about 388 different ones, so 300 leaves ample room for chance repeats.
        QVERIFY(tails.size() > 300); // drawn, not counted
        // "PERS_a_b_" is nine characters long, so this checks everything before the id. The
        // underscore in the reservation id goes into the code unescaped, which is why splitting
        // the code needs care.
        QCOMPARE(personnel_tab::nouveauMembre(u"a_b"_s).codeQr.left(9), u"PERS_a_b_"_s);
    }

    // The first piece is the prefix, the last is the id, and whatever lies between is the
    // reservation id with its underscores. "PERS_abc_def_17_123" therefore gives "abc_def_17" and
    // "123". This relies on the record id having no underscore of its own.
    void codesSplitBackIntoTheirIds_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("reservation");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "PERS_r1_42" << true << "r1"
                               << "42";
        QTest::newRow("reservation with _") << "PERS_abc_def_17_123" << true << "abc_def_17"
                                            << "123";
        QTest::newRow("r_1_2") << "PERS_r_1_2_42" << true << "r_1_2"
                               << "42";
        // With only two pieces there is no place for a reservation id, so nothing is returned.
        QTest::newRow("two pieces") << "PREST_42" << false << ""
                                    << "";
        // Two underscores in a row still make three pieces, the middle one empty, and that counts
        // as valid.
        QTest::newRow("empty reservation") << "PERS__42" << true << ""
                                           << "42";
    }
    void codesSplitBackIntoTheirIds() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, reservation);
        QFETCH(QString, id);
        const auto parsed = event_lists::parseCode(code);
        QCOMPARE(parsed.has_value(), valid);
        if (parsed) {
            QCOMPARE(parsed->reservationId, reservation);
            QCOMPARE(parsed->id, id);
        }
    }

    // A change made from a list loaded before the gate wrote an arrival keeps that arrival.
    void tabChangesKeepArrivalsRecordedSince() {
        PersonnelMembre a = personnel_tab::nouveauMembre(u"r1"_s);
        a.nom = u"A"_s;
        PersonnelMembre b = personnel_tab::nouveauMembre(u"r1"_s);
        b.nom = u"B"_s;
        await(personnel_tab::savePersonnel(u"r1"_s, {a, b}));
        // This is the list as the tab shows it, taken before the arrival below is written; only an
        // id from it is used later.
        const QList<PersonnelMembre> shown = await(personnel_tab::loadPersonnel(u"r1"_s));
        // The gate edits the stored objects.
        QJsonArray raw = stored(u"personnel_r1"_s);
        QJsonObject first = raw[0].toObject();
        first.insert("arriveeReelle", "2026-06-01T08:00:00.000");
        first.insert("extra", "kept");
        raw[0] = first;
        platform::preferences().setString(u"personnel_r1"_s, json::compact(raw));

        PersonnelMembre c = personnel_tab::nouveauMembre(u"r1"_s);
        c.nom = u"C"_s;
        // The changes pass a single member or an id, not the list loaded earlier, so they have to
        // work on what is stored now. Saving the earlier list back would erase the arrival.
        personnel_tab::ajouterMembre(u"r1"_s, c);
        personnel_tab::retirerMembre(u"r1"_s, shown[1].id);
        const QList<PersonnelMembre> now = await(personnel_tab::loadPersonnel(u"r1"_s));
        // Two members, plus C, minus B, leaves two: A with its arrival still in place, then C
        // appended at the end.
        QCOMPARE(now.size(), 2);
        QCOMPARE(now[0].arriveeReelle, u"2026-06-01T08:00:00.000"_s);
        QCOMPARE(now[1].nom, u"C"_s);

        Prestataire p = prestataires_tab::nouveau(u"r1"_s);
        p.nom = u"P"_s;
        await(prestataires_tab::savePrestataires(u"r1"_s, {p}));
        QJsonArray rawP = stored(u"prestataires_r1"_s);
        QJsonObject obj = rawP[0].toObject();
        obj.insert("arriveeReelle", "2026-06-01T09:00:00.000");
        rawP[0] = obj;
        platform::preferences().setString(u"prestataires_r1"_s, json::compact(rawP));
        prestataires_tab::marquerSolde(u"r1"_s, p.id);
        // The rating is addressed by supplier id and comes with no comment. It follows the payment
        // change, so the check below also shows that the second change keeps the first.
        prestataires_tab::noter(u"r1"_s, {{p.id, {4, std::nullopt}}});
        const Prestataire after = await(prestataires_tab::loadPrestataires(u"r1"_s)).first();
        QCOMPARE(after.arriveeReelle, u"2026-06-01T09:00:00.000"_s);
        QCOMPARE(after.statutPaiement, StatutPaiement::solde);
        QCOMPARE(after.note, 4);
    }

    // Only a supplier marked solde counts as paid. The 50000 with a deposit stays wholly in the
    // remainder: 150000 - 100000 = 50000. Two suppliers lack a rating, and the one with a zero
    // amount is counted among them.
    void supplierTotals() {
        const auto make = [](double montant, StatutPaiement statut, std::optional<int> note) {
            Prestataire p;
            p.montantDevis = montant;
            p.statutPaiement = statut;
            p.note = note;
            return p;
        };
        const prestataires_tab::Totaux t = prestataires_tab::totaux(
            {make(100000, StatutPaiement::solde, 5), make(50000, StatutPaiement::acompte, std::nullopt),
             make(0, StatutPaiement::nonPaye, std::nullopt)});
        QCOMPARE(t.devis, 150000.0);
        QCOMPARE(t.paye, 100000.0);
        QCOMPARE(t.reste(), 50000.0);
        QCOMPARE(t.nonNotes, 2);
    }

    void expensesStoreAmountsAsNumbers() {
        // Nothing is stored yet, so the first addition also has to create the list.
        rentabilite_tab::ajouterDepense(u"r1"_s, {u"1"_s, u"Sono"_s, 25000});
        rentabilite_tab::ajouterDepense(u"r1"_s, {u"2"_s, u"Traiteur"_s, 5});
        // Comparing the whole object shows that the amount is a JSON number and that no other key
        // is written.
        QCOMPARE(stored(u"depenses_r1"_s)[0].toObject(),
                 (QJsonObject{{"id", "1"}, {"label", "Sono"}, {"montant", 25000.0}}));
        rentabilite_tab::retirerDepense(u"r1"_s, u"1"_s);
        const QList<DepenseEvent> left = await(rentabilite_tab::loadDepenses(u"r1"_s));
        QCOMPARE(left, (QList<DepenseEvent>{{u"2"_s, u"Traiteur"_s, 5}}));
    }

    // Revenue is the reservation total plus the linked sales, the profit is revenue minus
    // expenses, and the margin is profit over revenue as a percentage.
    void margins_data() {
        QTest::addColumn<QJsonObject>("reservation");
        QTest::addColumn<double>("ventes");
        QTest::addColumn<QList<double>>("depenses");
        QTest::addColumn<double>("benefice");
        QTest::addColumn<QString>("marge");
        QTest::newRow("nothing") << QJsonObject{} << 0.0 << QList<double>{} << 0.0 << "0.0%";
        // Revenue is 500000 + 100000 = 600000 and expenses are 200000, so the profit is 400000 and
        // the margin 66.67, shown with one decimal as 66.7.
        QTest::newRow("66.7") << QJsonObject{{"montantTotal", 500000}} << 100000.0
                              << QList<double>{150000, 50000} << 400000.0 << "66.7%";
        QTest::newRow("loss") << QJsonObject{{"montantTotal", 100000}} << 0.0 << QList<double>{250000}
                              << -150000.0 << "-150.0%";
        // With zero revenue the margin is shown as 0.0% instead of dividing by zero, although the
        // profit is still a loss of 20000.
        QTest::newRow("no revenue") << QJsonObject{} << 0.0 << QList<double>{20000} << -20000.0 << "0.0%";
        // A loss of 100 on 1000000 is -0.01%, which rounds to zero but keeps its minus sign in the
        // text.
        QTest::newRow("tiny loss") << QJsonObject{{"montantTotal", 1000000}} << 0.0 << QList<double>{1000100}
                                   << -100.0 << "-0.0%";
        QTest::newRow("half up") << QJsonObject{{"montantTotal", 1000}} << 0.0 << QList<double>{875} << 125.0
                                 << "12.5%";
        // A profit of 1 on 2000 is 0.05%, exactly halfway between two printable values, and must
        // come out as 0.1%.
        QTest::newRow("half away from zero")
            << QJsonObject{{"montantTotal", 2000}} << 0.0 << QList<double>{1999} << 1.0 << "0.1%";
        // A reservation total held as text is still read as a number, unlike an expense amount,
        // where text fails the load.
        QTest::newRow("amount as text")
            << QJsonObject{{"montantTotal", "1000"}} << 0.0 << QList<double>{} << 1000.0 << "100.0%";
    }
    void margins() {
        QFETCH(QJsonObject, reservation);
        QFETCH(double, ventes);
        QFETCH(QList<double>, depenses);
        QFETCH(double, benefice);
        QFETCH(QString, marge);
        QList<DepenseEvent> list;
        // Only the amounts enter the figures, so the repeated id and label do not matter.
        for (double d : depenses)
            list.append({u"x"_s, u"x"_s, d});
        const rentabilite_tab::Figures f = rentabilite_tab::figures(reservation, ventes, list);
        QCOMPARE(f.benefice(), benefice);
        QCOMPARE(rentabilite_tab::formatMarge(f.marge()), marge);
    }

    // Linked till sales over every till; a cancelled sale is no revenue.
    void linkedTillSales() {
        // Sales are saved per till, so both tills are listed here and the linked sales are split
        // between them.
        pos_models::saveCaisses({{u"default"_s, u"Caisse principale"_s, u"2026-01-01T10:00:00.000"_s},
                                 {u"bar"_s, u"Bar"_s, u"2026-01-01T10:00:00.000"_s}});
        const auto vente = [](const QString& id, std::optional<QString> resa, double total, bool annule) {
            Vente v;
            v.id = id;
            v.reservationId = std::move(resa);
            v.total = total;
            v.annule = annule;
            v.createdAt = u"2026-06-01T10:00:00.000"_s;
            return v;
        };
        // For r1 the sum is 10000 from this till and 2500 from the bar, 12500 in all. The 500
        // belongs to another reservation, the 700 to none, and the 3000 is cancelled.
        pos_models::saveVentesCaisse(u"default"_s,
                                     {vente("1", u"r1"_s, 10000, false), vente("2", u"r2"_s, 500, false),
                                      vente("3", std::nullopt, 700, false), vente("4", u"r1"_s, 3000, true)});
        pos_models::saveVentesCaisse(u"bar"_s, {vente("5", u"r1"_s, 2500, false)});
        QCOMPARE(await(rentabilite_tab::loadVentesPosForReservation(u"r1"_s)), 12500.0);
        // A reservation without linked sales gives zero, not an error.
        QCOMPARE(await(rentabilite_tab::loadVentesPosForReservation(u"r9"_s)), 0.0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstEventRecords)
#include "tst_event_records.moc"
