#include "core/session/session_start.h"
#include "features/devis/option_additionnelle.h"
#include "features/pos/pos_storage.h"
#include "features/ventes_add/option_to_pos.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kProduits = u"/event/pos/produits"_s;

OptionAdditionnelle photobooth() {
    OptionAdditionnelle o;
    o.id = u"42"_s;
    o.nom = u"Photobooth"_s;
    o.prixClient = 150000;
    return o;
}

} // namespace

// An add-on option put into the till from the options catalogue while the
// till's catalogue on the backend cannot be read. Whether the till already
// sells the option is the backend's to say: this device's copy may be old
// (another device of the organisation added the option since). A creation
// decided on that copy makes the option a second product of the till.
class TstOptionCopyUnreadCatalogue : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int creationsSent() const {
        int n = 0;
        for (const IssuedRequest& r : f.issued().to(kProduits, "POST"))
            n += r.path.endsWith(u"/bulk-import"_s) ? 0 : 1;
        return n;
    }
    int onBackend(const QString& id) const {
        int n = 0;
        for (const QJsonValue& p : f.backend().collection(kProduits))
            n += p[u"id"_s].toString() == id ? 1 : 0;
        return n;
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        // Another device of the organisation put the option into the till already.
        f.backend().setCollection(kProduits, QJsonArray{QJsonObject{{u"id"_s, u"p1"_s},
                                                                    {u"caisseId"_s, u"default"_s},
                                                                    {u"nom"_s, u"Bière"_s},
                                                                    {u"categorie"_s, u"boisson"_s},
                                                                    {u"prix"_s, 1000}},
                                                        QJsonObject{{u"id"_s, u"opt_42"_s},
                                                                    {u"caisseId"_s, u"default"_s},
                                                                    {u"nom"_s, u"Photobooth"_s},
                                                                    {u"categorie"_s, u"service"_s},
                                                                    {u"prix"_s, 150000}}});
        // This device read the catalogue before that.
        pos_models::saveProduitsCaisse(
            {{u"p1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, std::nullopt, std::nullopt}});
    }
    void cleanup() { f.stop(); }

    // The read of the till's catalogue fails; the option's creation must not
    // be sent on the device copy. Found: the read falls back to the device
    // copy, which does not hold the option, and a creation of "opt_42" is
    // sent: the till holds the option twice, and the user is told it was added.
    void noCreationWhenTheCatalogueCannotBeRead_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("lecture 503") << u"503"_s;
        QTest::newRow("lecture 500") << u"500"_s;
        QTest::newRow("lecture coupée") << u"coupée"_s;
    }
    void noCreationWhenTheCatalogueCannotBeRead() {
        QFETCH(QString, fault);
        if (fault == u"coupée"_s)
            f.backend().inject(
                {.kind = FakeBackend::Fault::Kind::Drop, .pathContains = kProduits, .method = "GET"});
        else
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(fault.toInt(), u"Erreur simulée"_s),
                                .pathContains = kProduits,
                                .method = "GET"});
        bool failed = false;
        try {
            await(option_to_pos::ajouter(photobooth()));
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY2(creationsSent() == 0, "a creation was sent on the device copy");
        QCOMPARE(onBackend(u"opt_42"_s), 1);
        QVERIFY2(failed, "told added although the till's catalogue could not be read");
    }

    // The option is put into the till twice before the first answer is back
    // (the menu tapped again while the network is slow: nothing says the first
    // is under way). The till must sell it once. Found: both read a catalogue
    // without it, both send a creation (the second under a key of its own, the
    // first holding its key), and the till holds the option twice.
    void optionPutTwiceAtOnceIsOneProduct() {
        f.backend().setCollection(kProduits, QJsonArray{});
        std::optional<QCoro::Task<>> first = option_to_pos::ajouter(photobooth());
        std::optional<QCoro::Task<>> second = option_to_pos::ajouter(photobooth());
        int failures = 0;
        for (auto* task : {&first, &second}) {
            try {
                await(std::move(**task));
            } catch (const std::exception&) {
                ++failures;
            }
        }
        QCOMPARE(onBackend(u"opt_42"_s), 1);
        QVERIFY2(creationsSent() <= 1, "the option's creation was sent twice");
        QCOMPARE(failures, 0);
    }

    // The creation's answer is lost, or a 500 comes after the backend made
    // it: said uncertain, never added; the second try reads the catalogue,
    // finds the option and changes it: one product.
    void optionAgainAfterAnUnknownOutcomeIsOneProduct_data() {
        QTest::addColumn<bool>("lost");
        QTest::newRow("réponse perdue") << true;
        QTest::newRow("500 après écriture") << false;
    }
    void optionAgainAfterAnUnknownOutcomeIsOneProduct() {
        QFETCH(bool, lost);
        f.backend().setCollection(kProduits, QJsonArray{});
        f.backend().inject(
            {.kind = lost ? FakeBackend::Fault::Kind::LoseAnswer : FakeBackend::Fault::Kind::LandThenFail,
             .response = FakeResponse::error(500, u"Erreur simulée"_s),
             .pathContains = kProduits,
             .method = "POST"});
        bool failed = false;
        try {
            await(option_to_pos::ajouter(photobooth()));
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        await(option_to_pos::ajouter(photobooth()));
        QCOMPARE(onBackend(u"opt_42"_s), 1);
        QCOMPARE(creationsSent(), 1);
    }
};

QTEST_MAIN(TstOptionCopyUnreadCatalogue)
#include "tst_option_copy_unread_catalogue.moc"
