/*
 * Checks how a quote is turned into JSON and back, how its amounts and expiry are worked out, and
 * how the stored list behaves when quotes are saved or deleted. The first tests work on Devis
 * values alone; the later ones go through the fixture, where list() reads the provider, notifier()
 * makes changes and prefs holds the raw text. Two rules run through the list tests: a change
 * starts from the text stored at that moment, and text that cannot be read raises FormatError and
 * is left as it was.
 */
#include "core/clock.h"
#include "core/device_data/local_time_ids.h"
#include "core/errors.h"
#include "core/json/json_reader.h"
#include "core/providers/provider_container.h"
#include "features/devis/devis.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/stored_list_fixture.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::ids;

namespace {

// Spelled out here and not taken from devis_model, so renaming the key there fails these tests
// instead of silently hiding quotes that are already stored.
const QString kKey = u"devis_list"_s;

// The smallest readable quote: id, reference and createdAt are the required keys. Entries in extra
// replace those of the same name, so a row can also spoil a required one.
QJsonObject storedDevis(const QJsonObject& extra = {}) {
    QJsonObject o{{"id", "1733000000000000"},
                  {"reference", "DEV-20241130-123"},
                  {"createdAt", "2024-11-30T10:00:00.000"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// A missing key and text that is not a JSON array both come out as an empty array, so this cannot
// tell a damaged list from an empty one.
QJsonArray storedArray(const PreferenceStore& prefs) {
    return QJsonDocument::fromJson(prefs.getString(kKey).value_or(QString()).toUtf8()).array();
}

// The reference is fixed and does not follow createdAt, so the list tests tell quotes apart by id.
// Fields not set keep the defaults of Devis, such as the 30 % deposit that amounts() counts on.
Devis made(const QString& id, const QDateTime& createdAt, const QString& client = {}) {
    Devis d;
    d.id = id;
    d.reference = u"DEV-20250101-100"_s;
    d.createdAt = createdAt;
    d.clientNom = client;
    return d;
}

const QDateTime kNoon(QDate(2025, 3, 1), QTime(12, 0));

} // namespace

// QObject has to be the first base class for moc. The fixture is a private base that brings
// start(), stop(), list(), notifier() and prefs.
class TstDevisStorage : public QObject, testenv::StoredListFixture<DevisNotifier, devisProvider> {
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    // Stored texts written by older versions or damaged: what each reads as.
    void readsStoredQuotes_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("statut");
        QTest::addColumn<int>("nbInvites");
        QTest::addColumn<double>("acomptePct");
        QTest::addColumn<int>("validiteJours");
        QTest::addColumn<QString>("typeEvenement");
        QTest::addColumn<int>("lignes");

        // The default arguments are the values a quote reads as when the keys are absent, so a row
        // states just what differs. For unreadable rows they are filled in but not compared.
        const auto row = [](const char* name, const QJsonObject& json, bool readable,
                            DevisStatut statut = DevisStatut::brouillon, int invites = 50, double pct = 30,
                            int jours = 15, const QString& type = u"mariage"_s, int lignes = 0) {
            QTest::newRow(name) << json << readable << int(statut) << invites << pct << jours << type
                                << lignes;
        };
        row("bare: every default", storedDevis(), true);
        row("complete",
            storedDevis({{"statut", "signe"},
                         {"nbInvites", 120},
                         {"acomptePct", 40.5},
                         {"validiteJours", 30},
                         {"typeEvenement", "deuil"},
                         {"lignes", QJsonArray{QJsonObject{{"designation", "Salle"}}}}}),
            true, DevisStatut::signe, 120, 40.5, 30, u"deuil"_s, 1);
        // Status names are matched with their case, so "SIGNE" is unknown and falls back to
        // brouillon. A status that is not text, as in the row with a number, makes the quote
        // unreadable instead.
        row("unknown statut", storedDevis({{"statut", "SIGNE"}}), true);
        row("nulls read as absent",
            storedDevis({{"statut", QJsonValue()},
                         {"nbInvites", QJsonValue()},
                         {"lignes", QJsonValue()},
                         {"espaceId", QJsonValue()}}),
            true);
        // JSON does not separate whole numbers from reals, so 80.0 is accepted as a count and 25
        // as a percentage. A count of 50.5 is refused further down, not rounded.
        row("whole numbers written as reals", storedDevis({{"nbInvites", 80.0}, {"acomptePct", 25}}), true,
            DevisStatut::brouillon, 80, 25);
        row("no id", QJsonObject{{"reference", "R"}, {"createdAt", "2024-11-30T10:00:00"}}, false);
        row("no reference", QJsonObject{{"id", "1"}, {"createdAt", "2024-11-30T10:00:00"}}, false);
        row("no createdAt", QJsonObject{{"id", "1"}, {"reference", "R"}}, false);
        row("createdAt not a date", storedDevis({{"createdAt", "hier"}}), false);
        row("id as a number", storedDevis({{"id", 17}}), false);
        row("nbInvites as text", storedDevis({{"nbInvites", "50"}}), false);
        row("nbInvites not whole", storedDevis({{"nbInvites", 50.5}}), false);
        row("statut as a number", storedDevis({{"statut", 2}}), false);
        row("lignes not a list", storedDevis({{"lignes", "aucune"}}), false);
        // One bad line makes the whole quote unreadable. Skipping it would change the total
        // without notice.
        row("a line that is not an object", storedDevis({{"lignes", QJsonArray{3}}}), false);
        row("quantite as text", storedDevis({{"lignes", QJsonArray{QJsonObject{{"quantite", "2"}}}}}), false);
    }
    void readsStoredQuotes() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(FormatError, Devis::fromJson(json));
            return;
        }
        const Devis d = Devis::fromJson(json);
        QTEST(int(d.statut), "statut");
        QTEST(d.nbInvites, "nbInvites");
        QTEST(d.acomptePct, "acomptePct");
        QTEST(d.validiteJours, "validiteJours");
        QTEST(d.typeEvenement, "typeEvenement");
        QTEST(int(d.lignes.size()), "lignes");
        // No readable row sets these optionals; a new row that does needs its own expectation
        // here.
        QVERIFY(!d.espaceId && !d.dateDebut && !d.signatureBase64);
        // Written back, it reads the same and carries every always-written key.
        const QJsonObject back = d.toJson();
        QCOMPARE(Devis::fromJson(back), d);
        QCOMPARE(back.value("statut").toString(), devis_statut::name(d.statut));
        for (const char* key :
             {"id", "reference", "clientNom", "clientTel", "clientEmail", "typeEvenement", "nomEvenement",
              "nbInvites", "lignes", "acomptePct", "validiteJours", "conditions", "statut", "createdAt"})
            QVERIFY2(back.contains(QLatin1String(key)), key);
    }

    void lineDefaults() {
        // A line without a quantity counts once, and without a price it costs nothing.
        const LigneDevis l = LigneDevis::fromJson({{"designation", "Traiteur"}});
        QCOMPARE(l.quantite, 1.0);
        QCOMPARE(l.prixUnitaire, 0.0);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(l.toJson(),
                 (QJsonObject{{"designation", "Traiteur"}, {"quantite", 1.0}, {"prixUnitaire", 0.0}}));
    }

    void unsetOptionalsAreLeftOut() {
        const QJsonObject json = Devis::nouveau().toJson();
        for (const char* key :
             {"espaceId", "espaceNom", "dateDebut", "dateFin", "signatureBase64", "signeLe", "signeParNom"})
            QVERIFY2(!json.contains(QLatin1String(key)), key);
    }

    void isoTexts_data() {
        // QDateTime holds milliseconds, so further digits are cut off and not rounded: .999999
        // becomes .999, where rounding would move the time to 10:20:31. A text ending in Z is UTC
        // and is converted to local time.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2025, 6, 15);
        QTest::newRow("milliseconds") << "2025-06-15T10:20:30.123" << QDateTime(day, QTime(10, 20, 30, 123));
        QTest::newRow("microseconds")
            << "2025-06-15T10:20:30.123456" << QDateTime(day, QTime(10, 20, 30, 123));
        QTest::newRow("microseconds near the next second")
            << "2025-06-15T10:20:30.999999" << QDateTime(day, QTime(10, 20, 30, 999));
        QTest::newRow("nanoseconds") << "2025-06-15T10:20:30.000000001" << QDateTime(day, QTime(10, 20, 30));
        QTest::newRow("no fraction") << "2025-06-15T10:20:30" << QDateTime(day, QTime(10, 20, 30));
        QTest::newRow("microseconds in UTC")
            << "2025-06-15T10:20:30.123456Z"
            << QDateTime(day, QTime(10, 20, 30, 123), QTimeZone::utc()).toLocalTime();
    }
    void isoTexts() {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        const Devis d = Devis::fromJson(storedDevis({{"createdAt", stored}, {"signeLe", stored}}));
        QCOMPARE(d.createdAt, expected);
        QCOMPARE(d.signeLe.value(), expected);
        // Dates are written back as local time with three decimals and no zone, so digits beyond
        // the milliseconds are lost at the first save.
        QCOMPARE(d.toJson().value("createdAt").toString(), expected.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    }

    void idsAreUniqueWithinAMicrosecond() {
        QSet<qint64> seen;
        qint64 previous = 0;
        // Calls in a tight loop can fall within one microsecond, so an id has to move past the
        // previous one and not just copy the clock.
        for (int i = 0; i < 20000; ++i) {
            const qint64 id = local_time_ids::nextMicroseconds();
            QVERIFY(id > previous);
            previous = id;
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 20000);
        // Microseconds of the system clock, not milliseconds stretched.
        const qint64 nowMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
        QVERIFY(qAbs(local_time_ids::nextMicroseconds() - nowMicros) < 5'000'000);

        const Devis a = Devis::nouveau();
        const Devis b = Devis::nouveau();
        QVERIFY(a.id != b.id);
        // The id is the creation time in microseconds, and dividing by 1000 cuts it to the
        // milliseconds of createdAt. Two separate readings of the clock could differ here.
        QCOMPARE(a.createdAt.toMSecsSinceEpoch(), a.id.toLongLong() / 1000);
    }

    void newQuote() {
        const Devis d = Devis::nouveau();
        QCOMPARE(d.statut, DevisStatut::brouillon);
        QCOMPARE(d.nbInvites, 50);
        QCOMPARE(d.acomptePct, 30.0);
        QCOMPARE(d.validiteJours, 15);
        QCOMPARE(d.typeEvenement, u"mariage"_s);
        QVERIFY(d.conditions.startsWith(u"Ce devis est valable"_s));
        const QString prefix = u"DEV-"_s + d.createdAt.toString(u"yyyyMMdd"_s) + u'-';
        QVERIFY2(d.reference.startsWith(prefix) && d.reference.size() == prefix.size() + 3,
                 qPrintable(d.reference));
        // toInt() gives 0 for text that is not a number, so the lower bound also rejects letters.
        const int n = d.reference.right(3).toInt();
        QVERIFY(n >= 100 && n <= 999);
    }

    void amounts() {
        Devis d = made(u"1"_s, kNoon);
        QCOMPARE(d.montantTotal(), 0.0);
        d = d.copyWith({.lignes = QList<LigneDevis>{{u"A"_s, 2, 100}, {u"B"_s, 1, 50}}});
        // 2 × 100 + 1 × 50 = 250, with a 30 % deposit of 75 and 175 left to pay.
        QCOMPARE(d.montantTotal(), 250.0);
        QCOMPARE(d.acompteMontant(), 75.0);
        QCOMPARE(d.solde(), 175.0);
        // The deposit is rounded to the franc and the balance is what is left of
        // the total: 450 041 + 1 050 094, never a franc more or less than 1 500 135.
        d = d.copyWith({.lignes = QList<LigneDevis>{{u"A"_s, 1, 1500135}}});
        QCOMPARE(d.acompteMontant(), 450041.0);
        QCOMPARE(d.solde(), 1050094.0);
        QCOMPARE(d.toReservationMap().value("acompteDemande"), QJsonValue(450041.0));
        // Each line is whole FCFA: 1,5 × 1 001 is 1 502.
        d = d.copyWith({.lignes = QList<LigneDevis>{{u"A"_s, 1.5, 1001}, {u"B"_s, 0.5, 3}}});
        // 1,5 × 1 001 = 1 501,5 becomes 1 502 and 0,5 × 3 = 1,5 becomes 2, which makes 1 504.
        // Rounding the sum instead would give 1 503.
        QCOMPARE(d.montantTotal(), 1504.0);
    }

    void expiry() {
        const QDateTime created(QDate(2025, 3, 1), QTime(10, 0));
        const Devis sent = made(u"1"_s, created).copyWith({.statut = DevisStatut::envoye});
        // 15 days after 1 March, at the same hour. The quote is still valid at that exact moment
        // and has expired one millisecond later.
        const QDateTime due(QDate(2025, 3, 16), QTime(10, 0));
        QCOMPARE(sent.dateValidite(), due);
        QVERIFY(!sent.isExpire(due));
        QVERIFY(sent.isExpire(due.addMSecs(1)));
        // Once signed, the same quote no longer expires, even three years past the date.
        QVERIFY(!sent.copyWith({.statut = DevisStatut::signe}).isExpire(due.addYears(3)));
    }

    void copyWithSpace() {
        const Devis d = made(u"1"_s, kNoon).copyWith({.espaceId = u"e1"_s, .espaceNom = u"Salle A"_s});
        // An empty optional passed to copyWith() means "leave as it is", so it cannot remove the
        // space.
        const Devis kept = d.copyWith({.clientNom = u"Awa"_s, .espaceId = std::nullopt});
        QCOMPARE(kept.espaceId, u"e1"_s);
        QCOMPARE(kept.clientNom, u"Awa"_s);
        // clearEspace wins over a new espaceId given in the same call, and takes the name away
        // with the id.
        const Devis cleared = d.copyWith({.espaceId = u"e2"_s, .clearEspace = true});
        QVERIFY(!cleared.espaceId && !cleared.espaceNom);
        QCOMPARE(cleared.id, d.id);
        QCOMPARE(cleared.createdAt, d.createdAt);
    }

    void reservationMap() {
        const Devis bare = made(u"1"_s, kNoon).copyWith({.lignes = QList<LigneDevis>{{u"A"_s, 1, 1000}}});
        const QJsonObject map = bare.toReservationMap();
        // Without a space the map still has an "espace" object, with a dash as its name and no
        // other key. Unset dates are left out altogether.
        QCOMPARE(map.value("espace").toObject(), (QJsonObject{{"nom", "—"}}));
        QVERIFY(!map.contains("dateDebut") && !map.contains("dateFin"));
        QCOMPARE(map.value("cautionVersee"), QJsonValue(0));
        QCOMPARE(map.value("montantTotal"), QJsonValue(1000));
        // Nothing is paid on a quote: its deposit is only asked for.
        QCOMPARE(map.value("acompteVerse"), QJsonValue(0));
        QCOMPARE(map.value("acompteDemande"), QJsonValue(300));
        QCOMPARE(map.value("client").toObject(),
                 (QJsonObject{{"nom", ""}, {"telephone", ""}, {"email", ""}}));
        const QJsonObject dated =
            bare.copyWith({.espaceNom = u"Jardin"_s, .dateDebut = kNoon}).toReservationMap();
        QCOMPARE(dated.value("espace").toObject().value("nom"), QJsonValue("Jardin"));
        QCOMPARE(dated.value("dateDebut"), QJsonValue("2025-03-01T12:00:00.000"));
    }

    void noStoredKeyThenOneQuote() {
        QVERIFY(list().isEmpty());
        // Reading the list must not create the key; the first save does.
        QVERIFY(!prefs->contains(kKey));
        await(notifier()->enregistrer(made(u"1"_s, kNoon, u"Awa"_s)));
        const QJsonArray stored = storedArray(*prefs);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(Devis::fromJson(stored.at(0).toObject()).clientNom, u"Awa"_s);
        QCOMPARE(list().size(), 1);
    }

    void saveReplacesInPlaceAndSortsNewestFirst() {
        // Stored oldest first, so getting b before a shows that loading sorts by creation date.
        prefs->setString(
            kKey, json::compact({made(u"a"_s, kNoon.addDays(-2)).toJson(), made(u"b"_s, kNoon).toJson()}));
        QCOMPARE(ids(list()), (QStringList{u"b"_s, u"a"_s}));
        // The id is already in the list, so this quote replaces the old entry and the list does
        // not grow.
        await(notifier()->enregistrer(made(u"a"_s, kNoon.addDays(-2), u"Modifié"_s)));
        QCOMPARE(ids(list()), (QStringList{u"b"_s, u"a"_s}));
        QCOMPARE(list().at(1).clientNom, u"Modifié"_s);
        await(notifier()->enregistrer(made(u"c"_s, kNoon.addDays(1))));
        QCOMPARE(ids(list()), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
        QCOMPARE(ids(devis_model::loadDevis()), ids(list()));
    }

    void deleteKeepsOrder() {
        prefs->setString(
            kKey, json::compact({made(u"a"_s, kNoon).toJson(), made(u"b"_s, kNoon.addDays(1)).toJson()}));
        QCOMPARE(ids(list()), (QStringList{u"b"_s, u"a"_s}));
        // Deleting an id that is not in the list is no error and changes nothing.
        await(notifier()->supprimer(u"inconnu"_s));
        QCOMPARE(ids(devis_model::loadDevis()), (QStringList{u"b"_s, u"a"_s}));
        await(notifier()->supprimer(u"b"_s));
        QCOMPARE(ids(list()), QStringList{u"a"_s});
        QCOMPARE(ids(devis_model::loadDevis()), QStringList{u"a"_s});
    }

    // A change re-reads the stored list: a quote stored since the load is kept.
    void changeKeepsWhatWasStoredMeanwhile() {
        // This first read makes the provider load an empty list. saveDevis() then writes without
        // going through the notifier, so a save built on the loaded list would lose "ailleurs".
        QVERIFY(list().isEmpty());
        devis_model::saveDevis({made(u"ailleurs"_s, kNoon)});
        await(notifier()->enregistrer(made(u"ici"_s, kNoon.addDays(1))));
        QCOMPARE(ids(devis_model::loadDevis()), (QStringList{u"ici"_s, u"ailleurs"_s}));
        QCOMPARE(ids(list()), (QStringList{u"ici"_s, u"ailleurs"_s}));
    }

    void emptyArrayStaysEmpty() {
        prefs->setString(kKey, u"[]"_s);
        QVERIFY(list().isEmpty());
        await(notifier()->supprimer(u"x"_s));
        QCOMPARE(prefs->getString(kKey).value(), u"[]"_s);
    }

    void damagedListIsNeverOverwritten_data() {
        QTest::addColumn<QString>("stored");
        // The rows go from text that is not JSON, through JSON of the wrong shape, to a quote
        // lacking a required key. The last one parses, yet a single such quote makes the whole
        // list unreadable.
        QTest::newRow("cut short") << u"[{\"id\":\"1\",\"refer"_s;
        QTest::newRow("not an array") << u"{\"id\":\"1\"}"_s;
        QTest::newRow("an element that is not an object") << u"[1]"_s;
        QTest::newRow("a quote without reference")
            << u"[{\"id\":\"1\",\"createdAt\":\"2025-01-01T10:00:00\"}]"_s;
    }
    void damagedListIsNeverOverwritten() {
        QFETCH(QString, stored);
        prefs->setString(kKey, stored);
        QVERIFY_THROWS_EXCEPTION(FormatError, devis_model::loadDevis());
        QVERIFY_THROWS_EXCEPTION(FormatError, list());
        QVERIFY(providers().read(devisProvider).hasError());
        // Saving and deleting fail as well, since a list that cannot be read cannot be written
        // back whole. The stored text must then be the same, character for character.
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->enregistrer(made(u"2"_s, kNoon))));
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->supprimer(u"1"_s)));
        QCOMPARE(prefs->getString(kKey).value(), stored);
    }

    // Damaged after a good load: the change fails on re-reading and writes nothing.
    void damagedSinceLoadIsNotOverwritten() {
        // Loads the list while it is still good, so the provider has a valid state when the text
        // is damaged.
        QVERIFY(list().isEmpty());
        prefs->setString(kKey, u"[{"_s);
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->enregistrer(made(u"2"_s, kNoon))));
        QCOMPARE(prefs->getString(kKey).value(), u"[{"_s);
        // The failed save leaves the loaded list alone too: quote 2 must not appear as if it had
        // been stored.
        QVERIFY(list().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDevisStorage)
#include "tst_devis_storage.moc"
