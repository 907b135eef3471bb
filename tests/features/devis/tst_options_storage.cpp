/*
 * Checks how the list of quote options is kept as JSON text in the preference store. The tests
 * plant or inspect that text directly under one key, change the list through the notifier, and
 * compare the outcome with what the model's loader and the provider report. An absent key stands
 * for the four built-in options, an empty array for an empty list, and text that cannot be read
 * for an error that also blocks changes. Single options are converted from and to JSON as well,
 * with the fallbacks for missing or unknown fields.
 */
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/devis/option_additionnelle.h"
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

const QString kKey = u"options_additionnelles"_s;

// Gives an empty array when the key is absent or the text is not a JSON array, so a missing write
// shows up as a failed comparison on the first element.
QJsonArray storedArray(const PreferenceStore& prefs) {
    return QJsonDocument::fromJson(prefs.getString(kKey).value_or(QString()).toUtf8()).array();
}

} // namespace

// QtTest runs init and cleanup around each test and each data row, so a test counts on start()
// leaving nothing stored by the one before.
class TstOptionsStorage : public QObject, testenv::StoredListFixture<OptionsNotifier, optionsProvider> {
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    void builtInOptionsWhileNothingIsStored() {
        const QList<OptionAdditionnelle> options = list();
        QCOMPARE(ids(options), (QStringList{u"o1"_s, u"o2"_s, u"o3"_s, u"o4"_s}));
        QCOMPARE(options.at(0), (OptionAdditionnelle{u"o1"_s, u"Buffet 3 services"_s,
                                                     CategorieOption::traiteur, 500000, 350000}));
        QCOMPARE(options.at(1).nom, u"Décoration florale complète"_s);
        QCOMPARE(options.at(1).categorie, CategorieOption::decoration);
        QCOMPARE(options.at(2).nom, u"DJ + sono (6h)"_s);
        QCOMPARE(options.at(2).prixClient, 200000.0);
        QCOMPARE(options.at(3).nom, u"Agents de sécurité (x4)"_s);
        QCOMPARE(options.at(3).cout, 80000.0);
        QVERIFY(!prefs->contains(kKey)); // read, not stored
    }

    // Deleting o2 from a list that was never stored must write the other three built-in options
    // too; storing the change alone would lose them. The loader and the raw text are checked apart
    // from the notifier's own list.
    void firstChangeWritesTheWholeList() {
        QCOMPARE(list().size(), 4);
        await(notifier()->supprimer(u"o2"_s));
        QCOMPARE(ids(option_model::loadOptions()), (QStringList{u"o1"_s, u"o3"_s, u"o4"_s}));
        QCOMPARE(storedArray(*prefs).at(0).toObject(), option_model::optionsParDefaut().at(0).toJson());
        QCOMPARE(ids(list()), (QStringList{u"o1"_s, u"o3"_s, u"o4"_s}));
    }

    void emptyStoredListStaysEmpty() {
        prefs->setString(kKey, u"[]"_s);
        QVERIFY(list().isEmpty());
        // Deleting from an empty list must leave an empty array and not drop the key, since an
        // absent key would bring the four built-in options back.
        await(notifier()->supprimer(u"o1"_s));
        QCOMPARE(prefs->getString(kKey).value(), u"[]"_s);
        ProviderContainer::resetGlobal(); // a restart: the built-in options never come back
        QVERIFY(list().isEmpty());
    }

    // copyWith is given no id, so the edited option is still o2 and must stay at index 1. The new
    // option has an id of its own and goes to the end, making 4 + 1 = 5.
    void saveReplacesInPlaceOrAppends() {
        const OptionAdditionnelle edited =
            option_model::optionsParDefaut().at(1).copyWith(CategorieOption::mobilier, u"Chaises"_s, 10, 20);
        await(notifier()->enregistrer(edited));
        QCOMPARE(ids(list()), (QStringList{u"o1"_s, u"o2"_s, u"o3"_s, u"o4"_s}));
        QCOMPARE(option_model::loadOptions().at(1), edited);
        const OptionAdditionnelle added =
            OptionAdditionnelle::nouvelle(CategorieOption::photographe, u"Drone"_s, 1, 2);
        await(notifier()->enregistrer(added));
        QCOMPARE(ids(option_model::loadOptions()).last(), added.id);
        QCOMPARE(list().size(), 5);
        QVERIFY(added.id != OptionAdditionnelle::nouvelle(CategorieOption::autre, u"X"_s, 0, 0).id);
    }

    // The ids are stored as b then a to show that a rewrite keeps the stored order and does not
    // sort.
    void deletingAnUnknownIdRewritesTheListUnchanged() {
        prefs->setString(kKey, u"[{\"id\":\"b\",\"nom\":\"B\"},{\"id\":\"a\",\"nom\":\"A\"}]"_s);
        await(notifier()->supprimer(u"zz"_s));
        QCOMPARE(ids(option_model::loadOptions()), (QStringList{u"b"_s, u"a"_s}));
    }

    // Stored texts written by older versions or damaged: what each reads as.
    void readsStoredOptions_data() {
        // Rows with readable false end at the exception, so their last three columns are not
        // compared.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("categorie");
        QTest::addColumn<double>("prixClient");
        QTest::addColumn<double>("cout");
        const int autre = int(CategorieOption::autre);
        QTest::newRow("only id and nom")
            << QJsonObject{{"id", "1"}, {"nom", "N"}} << true << autre << 0.0 << 0.0;
        QTest::newRow("complete") << QJsonObject{{"id", "1"},
                                                 {"nom", "N"},
                                                 {"categorie", "mobilier"},
                                                 {"prixClient", 150000},
                                                 {"cout", 99.5}}
                                  << true << int(CategorieOption::mobilier) << 150000.0 << 99.5;
        QTest::newRow("unknown categorie")
            << QJsonObject{{"id", "1"}, {"nom", "N"}, {"categorie", "fleurs"}} << true << autre << 0.0 << 0.0;
        QTest::newRow("nulls") << QJsonObject{{"id", "1"},
                                              {"nom", "N"},
                                              {"categorie", QJsonValue()},
                                              {"prixClient", QJsonValue()}}
                               << true << autre << 0.0 << 0.0;
        QTest::newRow("no id") << QJsonObject{{"nom", "N"}} << false << autre << 0.0 << 0.0;
        QTest::newRow("no nom") << QJsonObject{{"id", "1"}} << false << autre << 0.0 << 0.0;
        QTest::newRow("id as a number")
            << QJsonObject{{"id", 1}, {"nom", "N"}} << false << autre << 0.0 << 0.0;
        QTest::newRow("nom as a number")
            << QJsonObject{{"id", "1"}, {"nom", 2}} << false << autre << 0.0 << 0.0;
    }
    void readsStoredOptions() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(FormatError, OptionAdditionnelle::fromJson(json));
            return;
        }
        const OptionAdditionnelle o = OptionAdditionnelle::fromJson(json);
        QTEST(int(o.categorie), "categorie");
        QTEST(o.prixClient, "prixClient");
        QTEST(o.cout, "cout");
        const QJsonObject back = o.toJson();
        // Missing fields are written out too: an option read from id and nom alone comes back with
        // five keys.
        QCOMPARE(back.keys().size(), 5);
        QCOMPARE(OptionAdditionnelle::fromJson(back), o);
        QCOMPARE(back.value("categorie").toString(), option_model::categorieOptionName(o.categorie));
    }

    void categories() {
        QStringList labels;
        for (const CategorieOptionInfo& info : categorieOptionInfos())
            labels << info.label;
        QCOMPARE(labels, (QStringList{u"Traiteur"_s, u"Décoration"_s, u"Animation"_s, u"Sécurité"_s,
                                      u"Photo / Vidéo"_s, u"Mobilier"_s, u"Autre"_s}));
        QCOMPARE(option_model::categorieOptionFrom(u"photographe"_s), CategorieOption::photographe);
        // The lookup takes the stored name in its exact case: the label Traiteur is not the name
        // traiteur and falls back to autre.
        QCOMPARE(option_model::categorieOptionFrom(u"Traiteur"_s), CategorieOption::autre);
    }

    void damagedListIsNeverOverwritten_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("cut short") << u"[{\"id\":\"o1\",\"no"_s;
        QTest::newRow("not an array") << u"\"o1\""_s;
        QTest::newRow("an option without nom") << u"[{\"id\":\"o1\"}]"_s;
    }
    // Both changes must fail on the unreadable list; starting from an empty or built-in list
    // instead would replace text that might still be recovered. The option being saved is itself
    // valid, so the exception comes from the stored text.
    void damagedListIsNeverOverwritten() {
        QFETCH(QString, stored);
        prefs->setString(kKey, stored);
        QVERIFY_THROWS_EXCEPTION(FormatError, list());
        QVERIFY(providers().read(optionsProvider).hasError());
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 await(notifier()->enregistrer(option_model::optionsParDefaut().at(0))));
        QVERIFY_THROWS_EXCEPTION(FormatError, await(notifier()->supprimer(u"o1"_s)));
        QCOMPARE(prefs->getString(kKey).value(), stored);
    }
};

QTEST_GUILESS_MAIN(TstOptionsStorage)
#include "tst_options_storage.moc"
