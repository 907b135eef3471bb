#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/providers/provider_container.h"
#include "features/devis/devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "support/device_store.h"
#include "support/write_faults.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

// A quote converted, the reservation made but its answer lost; the
// reservations are read (their list), then another device edits the new
// reservation before the user taps "Convertir" again.
class TstTry75acConversionEditedElsewhere : public QObject {
    Q_OBJECT

    DevisFixture f;

    // Another device changes `field` of the reservations of `reference`.
    void editElsewhere(const QString& reference, const QString& field, const QJsonValue& value) {
        QJsonArray all = f.backend().collection(u"/event/reservations"_s);
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject r = all[i].toObject();
            if (!r.value("notes").toString().contains(reference))
                continue;
            r.insert(field,
                     field == u"notes"_s ? QJsonValue(r.value(field).toString() + value.toString()) : value);
            all[i] = r;
        }
        f.backend().setCollection(u"/event/reservations"_s, all);
    }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // | edited on another device        | value              |
    // | guests                          | 200 (was 180)      |
    // | total amount                    | 350 000            |
    // | notes, a line added             | " · salle décorée" |
    // | confirmed (the status only)     | CONFIRME           |
    // each after the answer lost (the read back failing), or after the
    // program killed while the conversion was on its way and started again.
    // The reservation the first "Convertir" made is on the backend: tapped
    // again, the quote is converted without a second reservation.
    void aConversionEditedElsewhereIsNotMadeTwice_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("killed");
        const QList<std::pair<const char*, std::pair<QString, QJsonValue>>> edits{
            {"invités", {u"nbInvites"_s, QJsonValue(200)}},
            {"montant", {u"montantTotal"_s, QJsonValue(350000)}},
            {"notes complétées", {u"notes"_s, QJsonValue(u" · salle décorée"_s)}},
            {"confirmée", {u"statut"_s, QJsonValue(u"CONFIRME"_s)}}};
        for (const bool killed : {false, true})
            for (const auto& [name, edit] : edits)
                QTest::addRow("%s%s", name, killed ? ", tué en route" : "")
                    << edit.first << edit.second << killed;
    }
    void aConversionEditedElsewhereIsNotMadeTwice() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(bool, killed);
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        const auto open = [this, &d] {
            auto* quote = new DevisDetailScreen(d.id);
            f.nav()->push(new QWidget);
            f.nav()->push(quote);
            return quote;
        };
        DevisDetailScreen* quote = open();
        QTRY_VERIFY(quote->devis());

        if (killed) {
            f.backend().inject({.kind = FakeBackend::Fault::Kind::HoldThenLose,
                                .pathContains = u"/event/reservations"_s,
                                .method = "POST"});
            f.tap(quote->findChild<ActionTile*>("convertir"));
            QTRY_COMPARE(f.backend().heldCount(), 1);
            // Killed now: what is on disk is what the next run finds.
            std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
            f.backend().releaseHeld();
            testenv::waitFor([quote] { return !quote->isBusy(); });
            f.closeWindow();
            platform::setPreferences(std::move(disk));
            f.restartProviders();
            quote = open();
            QTRY_VERIFY(quote->devis());
        } else {
            // Made, its answer lost, and the read back after it fails.
            f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                                .pathContains = u"/event/reservations"_s,
                                .method = "POST"});
            f.backend().failReadAfterWrite(u"/event/reservations"_s, u"/event/reservations"_s);
            QCOMPARE(f.convert(quote), QString::fromUtf8(write_faults::kUncertain));
        }
        QCOMPARE(f.reservationsOf(d.reference).size(), 1);

        // The reservations' list read, then the new one edited elsewhere.
        QVERIFY(testenv::await(apiClient().get(u"/event/reservations"_s)).isArray());
        editElsewhere(d.reference, field, value);

        const QString said = f.convert(quote);
        const int made = int(f.reservationsOf(d.reference).size());
        QVERIFY2(made == 1, qPrintable(u"\"Convertir\" tapped again said \"%1\"; the backend holds %2 "
                                       u"reservations of the quote"_s.arg(said)
                                           .arg(made)));
    }
};

QTEST_MAIN(TstTry75acConversionEditedElsewhere)
#include "tst_try75ac_conversion_edited_elsewhere.moc"
