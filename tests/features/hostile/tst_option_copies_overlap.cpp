#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/devis/option_additionnelle.h"
#include "features/pos/pos_storage.h"
#include "features/profile/sign_out.h"
#include "features/ventes_add/option_to_pos.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_products.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kProduits = u"/event/pos/produits"_s;

OptionAdditionnelle option(const QString& id, const QString& nom) {
    OptionAdditionnelle o;
    o.id = id;
    o.nom = nom;
    o.prixClient = 50000;
    return o;
}

} // namespace

// Two add-on options put into the till one after the other, the second
// before the first's answer is back, or a product of the till changed on the
// backend while an option's creation waits. The device copy of the till's
// products is what the till sells from while the backend cannot be read: it
// must hold what the backend holds once every answer is in.
class TstOptionCopiesOverlap : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // What the till sells from while the backend answers its read with a 503.
    QStringList offlineCatalogue() {
        f.backend().failNext(503, kProduits);
        QStringList noms;
        for (const Produit& p : await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId)))
            noms << p.nom;
        return noms;
    }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        f.backend().setCollection(kProduits, QJsonArray{QJsonObject{{u"id"_s, u"p1"_s},
                                                                    {u"caisseId"_s, u"default"_s},
                                                                    {u"nom"_s, u"Bière"_s},
                                                                    {u"categorie"_s, u"boisson"_s},
                                                                    {u"prix"_s, 1000}}});
    }
    void cleanup() { f.stop(); }

    // Schedules: which answer is held back while the other goes on.
    // Found: each call keeps, as the device copy, the catalogue it read before
    // its creation, plus its own option; the last to finish drops the other
    // option from the copy, although the backend holds both and both were
    // told "ajouté au catalogue POS".
    void twoOptionsAtOnceBothInTheDeviceCopy_data() {
        QTest::addColumn<int>("held"); // 0: none, 1: the first creation's answer, 2: the first read's
        QTest::newRow("sans retenue") << 0;
        QTest::newRow("réponse de la 1re création retenue") << 1;
        QTest::newRow("lecture de la 1re retenue") << 2;
    }
    void twoOptionsAtOnceBothInTheDeviceCopy() {
        QFETCH(int, held);
        if (held == 1)
            f.backend().holdNext(kProduits, "POST");
        if (held == 2)
            f.backend().holdNext(kProduits, "GET");
        std::optional<QCoro::Task<>> first = option_to_pos::ajouter(option(u"7"_s, u"Photobooth"_s));
        if (held != 0)
            QVERIFY(testenv::waitFor([&] { return f.backend().heldCount() == 1; }));
        std::optional<QCoro::Task<>> second =
            option_to_pos::ajouter(option(u"8"_s, u"Fontaine à chocolat"_s));
        if (held != 0) {
            // The second goes through first.
            await(std::move(*second));
            f.backend().releaseHeld();
            await(std::move(*first));
        } else {
            await(std::move(*first));
            await(std::move(*second));
        }
        QCOMPARE(till_products::onBackend(f.backend(), u"Photobooth"_s), 1);
        QCOMPARE(till_products::onBackend(f.backend(), u"Fontaine à chocolat"_s), 1);
        const QStringList copy = offlineCatalogue();
        QVERIFY2(copy.contains(u"Photobooth"_s) && copy.contains(u"Fontaine à chocolat"_s),
                 qPrintable(u"la caisse hors ligne vend : "_s + copy.join(u", "_s)));
    }

    // A product of the till is deleted (another screen, another device read
    // since) while the option's creation waits. Found: the option's call
    // stores the catalogue it read before, so the deleted product is back in
    // the device copy the till sells from offline.
    void productDeletedMeanwhileStaysGone() {
        f.backend().holdNext(kProduits, "POST");
        std::optional<QCoro::Task<>> ajout = option_to_pos::ajouter(option(u"7"_s, u"Photobooth"_s));
        QVERIFY(testenv::waitFor([&] { return f.backend().heldCount() == 1; }));
        await(pos_models::deleteProduitBackend(u"p1"_s, pos_models::kCaisseDefautId));
        const QList<Produit> relus = await(pos_models::loadProduitsBackend(pos_models::kCaisseDefautId));
        QCOMPARE(relus.size(), 1); // the option, carried out already; the beer gone
        QVERIFY(!till_products::deviceCopy(*f.env.preferences).contains(u"Bière"_s));
        f.backend().releaseHeld();
        await(std::move(*ajout));
        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 0);
        const QStringList offline = offlineCatalogue();
        QVERIFY2(!offline.contains(u"Bière"_s),
                 qPrintable(u"la caisse hors ligne vend : "_s + offline.join(u", "_s)));
    }

    // A session boundary while the option's read or creation waits (held
    // back): the call is given up with the session's words, never told added;
    // the same option put in again once back is one product of the till.
    void boundaryWhileWaitingThenAgainIsOneProduct_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("viewAs");
        QTest::newRow("lecture, déconnexion puis reconnexion") << QByteArray("GET") << false;
        QTest::newRow("création, déconnexion puis reconnexion") << QByteArray("POST") << false;
        QTest::newRow("lecture, « Voir comme » puis retour") << QByteArray("GET") << true;
        QTest::newRow("création, « Voir comme » puis retour") << QByteArray("POST") << true;
    }
    void boundaryWhileWaitingThenAgainIsOneProduct() {
        QFETCH(QByteArray, held);
        QFETCH(bool, viewAs);
        f.backend().holdNext(kProduits, held);
        std::optional<QCoro::Task<>> ajout = option_to_pos::ajouter(option(u"7"_s, u"Photobooth"_s));
        QVERIFY(testenv::waitFor([&] { return f.backend().heldCount() == 1; }));
        if (viewAs) {
            const FakeBackend::Tokens x = f.backend().issueTokens(u"user-x"_s);
            await(ImpersonationNotifier::instance().start(x.access, u"Koffi Yao"_s, u"user-x"_s));
        } else {
            await(sign_out::signOut(false));
        }
        bool given = false;
        try {
            await(std::move(*ajout));
        } catch (const std::exception&) {
            given = true;
        }
        f.backend().releaseHeld();
        QVERIFY2(given, "told added across the boundary");
        if (viewAs) {
            await(ImpersonationNotifier::instance().stop());
        } else {
            const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
            await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        }
        await(option_to_pos::ajouter(option(u"7"_s, u"Photobooth"_s)));
        QCOMPARE(till_products::onBackend(f.backend(), u"Photobooth"_s), 1);
        QVERIFY(offlineCatalogue().contains(u"Photobooth"_s));
    }

    // The device copy of the till's products is damaged on the disk (cut
    // short by a crash, or not an array): the option created on the backend
    // is told added, and the copy holds it.
    void damagedDeviceCopyStillTold_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("coupé") << u"[{\"id\":\"p1\",\"nom\":\"Bi"_s;
        QTest::newRow("pas un tableau") << u"{\"id\":\"p1\"}"_s;
        QTest::newRow("pas du JSON") << u"\u0000\u0001"_s;
    }
    void damagedDeviceCopyStillTold() {
        QFETCH(QString, stored);
        f.env.preferences->setString(u"pos_produits_default"_s, stored);
        bool failed = false;
        QString said;
        try {
            await(option_to_pos::ajouter(option(u"7"_s, u"Photobooth"_s)));
        } catch (const std::exception& e) {
            failed = true;
            said = QString::fromUtf8(e.what());
        }
        QCOMPARE(till_products::onBackend(f.backend(), u"Photobooth"_s), 1);
        QVERIFY2(!failed, qPrintable(u"créée sur le serveur, dite en échec : "_s + said));
        QVERIFY(till_products::deviceCopy(*f.env.preferences).contains(u"Photobooth"_s));
    }
};

QTEST_MAIN(TstOptionCopiesOverlap)
#include "tst_option_copies_overlap.moc"
