/*
 * Checks how prospects are turned into JSON and back, and how the stored list behaves when it is
 * loaded and changed. The value tests call fromJson, toJson, copyWith and the name lookups
 * directly. The storage tests put text into the preferences, act through the notifier, then
 * compare the provider's list with a fresh loadProspects(). Together they fix the format's rules:
 * unknown names fall back to a default, missing required keys or wrong JSON types raise
 * FormatError, the latest updatedAt comes first, and an unreadable list is left untouched.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/json/json_reader.h"
#include "core/providers/provider_container.h"
#include "features/crm/prospect.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/stored_list_fixture.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::ids;

namespace {

// Spelled out here instead of taken from the model, so a changed key, under which lists already
// stored would no longer be found, makes these tests fail.
const QString kKey = u"crm_prospects"_s;
const QDateTime kNoon(QDate(2025, 3, 1), QTime(12, 0));

// The smallest prospect that can be read: an id and two dates. insert() replaces a key already
// there, so an extra can also damage one of the three, as {"id", 17} does.
QJsonObject storedProspect(const QJsonObject& extra = {}) {
    QJsonObject o{{"id", "1733000000000000"},
                  {"createdAt", "2024-11-30T10:00:00.000"},
                  {"updatedAt", "2024-11-30T10:00:00.000"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// createdAt is one day before updatedAt, so the two cannot be mistaken for each other. Lists are
// ordered by updatedAt, so that argument decides a prospect's place.
Prospect made(const QString& id, const QDateTime& updatedAt, const QString& nom = {}) {
    Prospect p;
    p.id = id;
    p.nom = nom;
    p.createdAt = updatedAt.addDays(-1);
    p.updatedAt = updatedAt;
    return p;
}

} // namespace

// The fixture supplies prefs, list(), notifier() and providers(). QObject has to stay the first
// base, as moc requires.
class TstProspectStorage : public QObject, testenv::StoredListFixture<ProspectsNotifier, prospectsProvider> {
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    // Stored prospects, old or damaged: what each reads as, or that it cannot be read.
    void readsStoredProspects_data() {
        // Enums travel as int, which Qt Test can store and print without any registration.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("etape");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("motif"); // -1: none
        QTest::addColumn<double>("budget");
        QTest::addColumn<QString>("typeEvenement");

        // The defaults are what a bare prospect reads as, so a row states just what differs. For
        // unreadable rows they are never compared, as the test returns after the exception.
        const auto row = [](const char* name, const QJsonObject& json, bool readable,
                            EtapePipeline etape = EtapePipeline::nouveau,
                            SourceProspect source = SourceProspect::autre, int motif = -1, double budget = 0,
                            const QString& type = u"mariage"_s) {
            QTest::newRow(name) << json << readable << int(etape) << int(source) << motif << budget << type;
        };
        row("bare: every default", storedProspect(), true);
        row("negociation", storedProspect({{"etape", "negociation"}}), true, EtapePipeline::negociation);
        // Names are matched with their case: "NEGOCIATION" is as unknown as any other word and
        // falls back instead of failing.
        row("unknown stage reads as nouveau", storedProspect({{"etape", "NEGOCIATION"}}), true);
        row("every known name",
            storedProspect({{"etape", "perdu"},
                            {"source", "lienReservation"},
                            {"motifPerte", "datePrise"},
                            {"typeEvenement", "deuil"}}),
            true, EtapePipeline::perdu, SourceProspect::lienReservation, int(MotifPerte::datePrise), 0,
            u"deuil"_s);
        row("unknown source reads as autre", storedProspect({{"source", "tiktok"}}), true);
        // A reason that is present but unknown becomes autre, whereas an absent one stays unset,
        // so a lost prospect's reason does not vanish.
        row("unknown loss reason reads as autre", storedProspect({{"motifPerte", "meteo"}}), true,
            EtapePipeline::nouveau, SourceProspect::autre, int(MotifPerte::autre));
        row("budget as a whole number", storedProspect({{"budgetEstime", 1500000}}), true,
            EtapePipeline::nouveau, SourceProspect::autre, -1, 1500000.0);
        row("budget as a real", storedProspect({{"budgetEstime", 2500.5}}), true, EtapePipeline::nouveau,
            SourceProspect::autre, -1, 2500.5);
        // Null is accepted even for the name, while a value of the wrong type, such as the number
        // 3 further down, is refused.
        row("nulls read as absent",
            storedProspect(
                {{"nom", QJsonValue()}, {"relanceLe", QJsonValue()}, {"motifPerte", QJsonValue()}}),
            true);
        // Six fraction digits must parse. QDateTime holds milliseconds, so the round trip below
        // compares the date as it was kept, not the original text.
        row("microseconds in a date", storedProspect({{"relanceLe", "2025-01-01T09:00:00.123456"}}), true);
        row("no id", QJsonObject{{"createdAt", "2024-11-30T10:00:00"}, {"updatedAt", "2024-11-30T10:00:00"}},
            false);
        row("no createdAt", QJsonObject{{"id", "1"}, {"updatedAt", "2024-11-30T10:00:00"}}, false);
        row("no updatedAt", QJsonObject{{"id", "1"}, {"createdAt", "2024-11-30T10:00:00"}}, false);
        // Unlike an unknown name, a date that cannot be parsed has no fallback: the whole prospect
        // is refused, although the field is optional.
        row("follow-up date that does not parse", storedProspect({{"relanceLe", "demain"}}), false);
        row("id as a number", storedProspect({{"id", 17}}), false);
        // Text is not converted, even when it holds a valid number.
        row("budget as text", storedProspect({{"budgetEstime", "1500000"}}), false);
        row("stage as a number", storedProspect({{"etape", 2}}), false);
        row("name as a number", storedProspect({{"nom", 3}}), false);
    }
    void readsStoredProspects() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, readable);
        QFETCH(int, motif);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(FormatError, Prospect::fromJson(json));
            return;
        }
        const Prospect p = Prospect::fromJson(json);
        QTEST(int(p.etape), "etape");
        QTEST(int(p.source), "source");
        QCOMPARE(p.motifPerte ? int(*p.motifPerte) : -1, motif);
        QTEST(p.budgetEstime, "budget");
        QTEST(p.typeEvenement, "typeEvenement");
        // Written back, it reads the same and carries every always-written key.
        const QJsonObject back = p.toJson();
        QCOMPARE(Prospect::fromJson(back), p);
        for (const char* key : {"id", "nom", "telephone", "email", "typeEvenement", "nomEvenement",
                                "budgetEstime", "source", "etape", "notes", "createdAt", "updatedAt"})
            QVERIFY2(back.contains(QLatin1String(key)), key);
    }

    void namesAndFallbacks() {
        QCOMPARE(prospect_model::etapeFrom(u"devisEnvoye"_s), EtapePipeline::devisEnvoye);
        QCOMPARE(prospect_model::etapeFrom(u"x"_s), EtapePipeline::nouveau);
        QCOMPARE(prospect_model::sourceFrom(u"salon"_s), SourceProspect::salon);
        QCOMPARE(prospect_model::sourceFrom(u""_s), SourceProspect::autre);
        // No stored reason must stay distinct from an unknown one: the first gives nothing, the
        // second autre.
        QCOMPARE(prospect_model::motifPerteFrom(std::nullopt), std::nullopt);
        QCOMPARE(prospect_model::motifPerteFrom(u"concurrent"_s), MotifPerte::concurrent);
        QCOMPARE(prospect_model::motifPerteFrom(u"x"_s), MotifPerte::autre);
    }

    void stagesInPipelineOrder() {
        QStringList labels;
        QStringList names;
        // The loop also checks the table against etapeName(), so the name shown beside a stage and
        // the one written to storage cannot drift apart.
        for (const EtapeInfo& info : etapeInfos()) {
            labels << info.label;
            names << prospect_model::etapeName(info.etape);
            QCOMPARE(info.name, names.last());
        }
        QCOMPARE(labels, (QStringList{u"Nouveau"_s, u"Contacté"_s, u"Devis envoyé"_s, u"Négociation"_s,
                                      u"Gagné"_s, u"Perdu"_s}));
        QCOMPARE(names, (QStringList{u"nouveau"_s, u"contacte"_s, u"devisEnvoye"_s, u"negociation"_s,
                                     u"gagne"_s, u"perdu"_s}));
        // The colour is a pointer to a member of the palette, so these checks pin which palette
        // entry a stage uses and not a fixed shade.
        QVERIFY(etapeInfo(EtapePipeline::nouveau).color == &AppColorsData::textMuted);
        QVERIFY(etapeInfo(EtapePipeline::contacte).color == &AppColorsData::info);
        QVERIFY(etapeInfo(EtapePipeline::devisEnvoye).color == &AppColorsData::warning);
        QVERIFY(etapeInfo(EtapePipeline::negociation).color == &AppColorsData::gold);
        QVERIFY(etapeInfo(EtapePipeline::gagne).color == &AppColorsData::success);
        QVERIFY(etapeInfo(EtapePipeline::perdu).color == &AppColorsData::error);
        QCOMPARE(sourceLabel(SourceProspect::salon), u"Salon / événement"_s);
        QCOMPARE(motifPerteLabel(MotifPerte::tropCher), u"Budget trop élevé"_s);
    }

    void unsetOptionalsAreLeftOut() {
        // An unset optional has no key at all, not even a null. Plain strings such as the email
        // are written although empty.
        const QJsonObject json = Prospect::nouveau().toJson();
        for (const char* key : {"espaceId", "espaceNom", "dateSouhaitee", "motifPerte", "devisId",
                                "relanceLe", "reservationRef"})
            QVERIFY2(!json.contains(QLatin1String(key)), key);
        QCOMPARE(json.value("email"), QJsonValue(""));
        QCOMPARE(json.value("etape"), QJsonValue("nouveau"));
        QCOMPARE(json.value("source"), QJsonValue("autre"));
        QCOMPARE(json.value("typeEvenement"), QJsonValue("mariage"));
    }

    void newProspectFromOneClockReading() {
        const Prospect a = Prospect::nouveau();
        const Prospect b = Prospect::nouveau();
        QVERIFY(a.id != b.id);
        QCOMPARE(a.createdAt, a.updatedAt);
        // The id is a count of microseconds since the epoch, so dividing by 1000 gives createdAt
        // in milliseconds: 1733000000000000 becomes 1733000000000. Reading the clock separately
        // for the id and the dates could make them disagree. Two prospects made in a row must
        // still get different ids.
        QCOMPARE(a.createdAt.toMSecsSinceEpoch(), a.id.toLongLong() / 1000);
    }

    void reservationRefIsCarried() {
        const Prospect p = Prospect::fromJson(storedProspect({{"reservationRef", "KRV-12"}}));
        // Goes through reading, copying with another field changed, and writing, since a field
        // forgotten in any of the three would be lost on the next save.
        QCOMPARE(p.copyWith({.nom = u"Awa"_s}).toJson().value("reservationRef"), QJsonValue("KRV-12"));
    }

    void copyWithStampsAndClears() {
        app_clock::setClock(std::make_unique<ManualClock>(kNoon));
        Prospect p = made(u"1"_s, kNoon.addDays(-3));
        p.espaceId = u"e1"_s;
        p.espaceNom = u"Salle A"_s;
        p.relanceLe = kNoon.addDays(2);
        p.dateSouhaitee = kNoon.addMonths(2);
        // Even a copy that changes nothing takes the clock's time as updatedAt, here kNoon instead
        // of three days earlier. createdAt is carried over.
        const Prospect unchanged = p.copyWith({});
        QCOMPARE(unchanged.updatedAt, kNoon);
        QCOMPARE(unchanged.createdAt, p.createdAt);
        QCOMPARE(unchanged.espaceId, p.espaceId);
        // A clear flag wins over a value given in the same call: "e2" is ignored and the space
        // ends up unset, its name included. The wished date, which was not mentioned, stays.
        const Prospect cleared = p.copyWith({.espaceId = u"e2"_s, .clearEspace = true, .clearRelance = true});
        QVERIFY(!cleared.espaceId && !cleared.espaceNom && !cleared.relanceLe);
        QCOMPARE(cleared.dateSouhaitee, p.dateSouhaitee);
        QVERIFY(!p.copyWith({.clearDateSouhaitee = true}).dateSouhaitee);
    }

    // Whether a prospect is to be followed up at `now`.
    void aRelancer_data() {
        QTest::addColumn<int>("etape");
        QTest::addColumn<QDateTime>("relance"); // invalid: none
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expected");
        const QDateTime midnight(QDate(2025, 3, 1), QTime(0, 0));
        // The bound is inclusive: a follow-up set for midnight on 1 March is due at that very
        // instant, and not yet at 23:59:59 on 28 February.
        QTest::newRow("active, due today at midnight, at midnight")
            << int(EtapePipeline::contacte) << midnight << midnight << true;
        QTest::newRow("active, due today, one second before")
            << int(EtapePipeline::contacte) << midnight << midnight.addSecs(-1) << false;
        QTest::newRow("active, past date") << int(EtapePipeline::negociation) << midnight << kNoon << true;
        QTest::newRow("active, no date") << int(EtapePipeline::nouveau) << QDateTime() << kNoon << false;
        // A won or lost prospect is never due, however old its date.
        QTest::newRow("won, past date") << int(EtapePipeline::gagne) << midnight << kNoon << false;
        QTest::newRow("lost, past date") << int(EtapePipeline::perdu) << midnight << kNoon << false;
    }
    void aRelancer() {
        QFETCH(int, etape);
        QFETCH(QDateTime, relance);
        QFETCH(QDateTime, now);
        Prospect p = made(u"1"_s, kNoon);
        p.etape = EtapePipeline(etape);
        if (relance.isValid())
            p.relanceLe = relance;
        QTEST(p.aRelancer(now), "expected");
        // Relies on the order of the enumerators: the stages up to negociation are active, gagne
        // and perdu come after. A new stage has to be placed with this in mind.
        QCOMPARE(p.estActif(), etape <= int(EtapePipeline::negociation));
    }

    void noStoredKeyThenFirstSaveCreatesIt() {
        QVERIFY(list().isEmpty());
        // Reading an absent list gives an empty one and must not write it back. The key first
        // appears with the save below.
        QVERIFY(!prefs->contains(kKey));
        await(notifier()->enregistrer(made(u"1"_s, kNoon, u"Awa"_s)));
        // Reads storage again instead of asking the provider, to show that the save reached it.
        const QList<Prospect> stored = prospect_model::loadProspects();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().nom, u"Awa"_s);
        QCOMPARE(list().size(), 1);
    }

    void savedTwiceKeepsOneEntryAndComesFirst() {
        prefs->setString(
            kKey, json::compact({made(u"a"_s, kNoon.addDays(-2)).toJson(), made(u"b"_s, kNoon).toJson()}));
        // Stored as a, b but listed as b, a, because b was updated two days later. The order comes
        // from updatedAt and not from the position in the text.
        QCOMPARE(ids(list()), (QStringList{u"b"_s, u"a"_s}));
        const Prospect changed = list().at(1).copyWith({.nom = u"Modifié"_s});
        await(notifier()->enregistrer(changed));
        // copyWith() gave a new updatedAt, so a now leads. Its id is unchanged, so it replaces its
        // old entry instead of adding a third.
        QCOMPARE(ids(list()), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(list().first().nom, u"Modifié"_s);
        QCOMPARE(ids(prospect_model::loadProspects()), ids(list()));
    }

    void deleteKeepsTheOthers() {
        prefs->setString(
            kKey, json::compact({made(u"a"_s, kNoon).toJson(), made(u"b"_s, kNoon.addDays(1)).toJson()}));
        // Deleting an id that is not in the list is no error and leaves both prospects in place.
        await(notifier()->supprimer(u"inconnu"_s));
        QCOMPARE(ids(prospect_model::loadProspects()), (QStringList{u"b"_s, u"a"_s}));
        await(notifier()->supprimer(u"b"_s));
        QCOMPARE(ids(list()), QStringList{u"a"_s});
        QCOMPARE(ids(prospect_model::loadProspects()), QStringList{u"a"_s});
    }

    // A change re-reads the stored list: a prospect stored since the load is kept.
    void changeKeepsWhatWasStoredMeanwhile() {
        QVERIFY(list().isEmpty());
        // Written around the notifier, whose own list is still empty. A save built on that list
        // alone would drop "ailleurs".
        prospect_model::saveProspects({made(u"ailleurs"_s, kNoon)});
        await(notifier()->enregistrer(made(u"ici"_s, kNoon.addDays(1))));
        QCOMPARE(ids(prospect_model::loadProspects()), (QStringList{u"ici"_s, u"ailleurs"_s}));
        QCOMPARE(ids(list()), (QStringList{u"ici"_s, u"ailleurs"_s}));
    }

    // One bad element makes the whole list unreadable. Skipping it instead would mean that the
    // next save silently deletes it.
    void damagedListIsNeverOverwritten_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("cut short") << u"[{\"id\":\"1\",\"crea"_s;
        QTest::newRow("not an array") << u"{\"id\":\"1\"}"_s;
        QTest::newRow("an element that is not an object") << u"[1]"_s;
        QTest::newRow("a prospect without updatedAt")
            << u"[{\"id\":\"1\",\"createdAt\":\"2025-01-01T10:00:00\"}]"_s;
    }
    void damagedListIsNeverOverwritten() {
        QFETCH(QString, stored);
        prefs->setString(kKey, stored);
        QVERIFY_THROWS_EXCEPTION(FormatError, prospect_model::loadProspects());
        QVERIFY_THROWS_EXCEPTION(FormatError, list());
        // The failure is also kept as the provider's state, not just thrown at whoever reads the
        // list.
        QVERIFY(providers().read(prospectsProvider).hasError());
        // Saving and deleting both need the stored list first, so they fail before anything is
        // written.
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->enregistrer(made(u"2"_s, kNoon))));
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->supprimer(u"1"_s)));
        // The raw text is compared, so even a harmless reformatting of the damaged list would be
        // noticed.
        QCOMPARE(prefs->getString(kKey).value(), stored);
    }
};

// No widget is involved, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstProspectStorage)
#include "tst_prospect_storage.moc"
