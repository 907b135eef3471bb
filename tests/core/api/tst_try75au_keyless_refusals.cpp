/*
 * Seeds the preferences with a queue and a list of refusals not yet told, both in JSON without
 * keys, then compares the labels told and the labels still queued with what the row expects. The
 * entries of a row share one id, so only the label, or its absence, can pair a refusal with its
 * write. The preferences are set before the providers restart, and the telling runs before the
 * queue is loaded, since the second list is what the telling left there.
 */
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// An earlier version's device, its clock set back between two runs: the
// expenses "Carburant" and "Traiteur" got the same id, queued without keys.
// Its replay had them refused, kept to be told without their keys. After the
// upgrade the own session tells the refusals waiting: each of the two
// expenses is told, and a queued write the refusals do not name stays.
class TstTry75auKeylessRefusals : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Takes a write in today's form and strips its JSON: the key goes from both the struct and the
    // object, then the `compte` field. Without `withLabel` the label field is absent, not empty.
    static QJsonObject expense(const QString& id, const QString& libelle, bool withLabel) {
        PendingWrite write = queue_case::expense(libelle);
        write.id = id;
        write.key.clear();
        QJsonObject stored = write.toJson();
        stored.remove(u"cle"_s);
        stored.remove(u"compte"_s);
        if (!withLabel)
            stored.remove(u"label"_s);
        return stored;
    }
    // An undefined `libelle` leaves the field out; an empty string is still stored, as the last
    // two rows need.
    static QJsonObject refusal(const QString& id, const QJsonValue& libelle) {
        QJsonObject kept{{"id", id}, {"vue", ""}, {"message", "Fournisseur inconnu"}};
        if (!libelle.isUndefined())
            kept.insert(u"libelle"_s, libelle);
        return kept;
    }

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() { f.stop(); }

    void eachToldOnce_data() {
        QTest::addColumn<QJsonArray>("queue");
        QTest::addColumn<QJsonArray>("refusals");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("left");
        const QString id = u"1700000000000000"_s;
        QTest::newRow("deux refus du même id")
            << QJsonArray{expense(id, u"Carburant"_s, true), expense(id, u"Traiteur"_s, true)}
            << QJsonArray{refusal(id, u"Transaction Carburant"_s), refusal(id, u"Transaction Traiteur"_s)}
            << QStringList{u"Transaction Carburant"_s, u"Transaction Traiteur"_s} << QStringList{};
        QTest::newRow("un refus, l'autre reste")
            << QJsonArray{expense(id, u"Carburant"_s, true), expense(id, u"Traiteur"_s, true)}
            << QJsonArray{refusal(id, u"Transaction Carburant"_s)} << QStringList{u"Transaction Carburant"_s}
            << QStringList{u"Transaction Traiteur"_s};
        // The told list holds one empty string, which differs from an empty list: the refusal must
        // be told even with nothing to show.
        QTest::newRow("libellé vide, écriture sans libellé")
            << QJsonArray{expense(id, u"Carburant"_s, false)} << QJsonArray{refusal(id, u""_s)}
            << QStringList{u""_s} << QStringList{};
        QTest::newRow("libellé vide, l'autre libellée reste")
            << QJsonArray{expense(id, u"Carburant"_s, false), expense(id, u"Traiteur"_s, true)}
            << QJsonArray{refusal(id, u""_s)} << QStringList{u""_s} << QStringList{u"Transaction Traiteur"_s};
    }
    void eachToldOnce() {
        QFETCH(QJsonArray, queue);
        QFETCH(QJsonArray, refusals);
        QFETCH(QStringList, told);
        QFETCH(QStringList, left);
        platform::preferences().setString(QString::fromLatin1(pending_queue::kKey),
                                          *pending_queue::serialise(queue));
        platform::preferences().setString(QString::fromLatin1(pending_queue::kUntoldRefusalsKey),
                                          *pending_queue::serialise(refusals));
        f.restartProviders();

        QStringList labels;
        // Labels are appended in the order told, and list equality below counts order and repeats:
        // a refusal told twice fails the row.
        pending_queue::tellRefusals({}, [&labels](const pending_queue::Refusals& r) {
            for (const pending_queue::Refusal& refusal : r.refusals)
                labels.append(refusal.label);
            return true;
        });
        QStringList stayed;
        for (const PendingWrite& write : pending_queue::load())
            stayed.append(write.label);
        QVERIFY2(labels == told && stayed == left, qPrintable(u"told [%1], queued still [%2]"_s.arg(
                                                       labels.join(u", "_s), stayed.join(u", "_s))));
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TstTry75auKeylessRefusals)
#include "tst_try75au_keyless_refusals.moc"
