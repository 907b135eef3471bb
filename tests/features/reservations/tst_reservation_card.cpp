#include "core/format/money_formatter.h"
#include "features/reservations/screens/reservation_card.h"
#include "support/test_env.h"
#include "ui/theme/app_colors.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

QString textOf(const ReservationCard& card, const char* name) {
    auto* label = card.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<absent>");
}

} // namespace

class TstReservationCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    void rows_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QStringList>("facts"); // event, client, date, guests, badges, total, space
        const QString fcfa = moneyFormatter(QStringLiteral("FCFA")).format(0);
        QTest::newRow("confirmed, every key")
            << json(
                   R"({"id":"r1","statut":"CONFIRME","nomEvenement":"Mariage Koné","client":{"nom":"Awa Koné"},
                       "espace":{"nom":"Salle Akwaba"},"dateDebut":"2026-06-13T12:00:00.000Z","nbInvites":250,
                       "montantTotal":1500000,"_count":{"badges":3}})")
            << "Confirmé" << AppColors::success()
            << QStringList{"Mariage Koné", "Awa Koné", "13 juin 2026",
                           "250 inv.",     "3 badges", moneyFormatter(QStringLiteral("FCFA")).format(1500000),
                           "Salle Akwaba"};
        QTest::newRow("empty record: defaults, no date, no badges")
            << QJsonObject() << "Option" << AppColors::warning()
            << QStringList{"—", "—", "<absent>", "0 inv.", "<absent>", fcfa, "—"};
        QTest::newRow("one badge keeps the plural")
            << json(R"({"statut":"ANNULE","_count":{"badges":1}})") << "Annulé" << AppColors::error()
            << QStringList{"—", "—", "<absent>", "0 inv.", "1 badges", fcfa, "—"};
        QTest::newRow("unknown status, muted")
            << json(R"({"statut":"LITIGE","_count":{"badges":0}})") << "LITIGE" << AppColors::textMuted()
            << QStringList{"—", "—", "<absent>", "0 inv.", "<absent>", fcfa, "—"};
        QTest::newRow("queued creation")
            << json(R"({"id":"pending_1","_pending":true,"statut":"OPTION","reference":"à synchroniser",
                       "client":{"nom":"Yao"},"espace":{"nom":""},"typeEvenement":"","nomEvenement":"—",
                       "montantTotal":0,"nbInvites":0})")
            << "À synchroniser" << AppColors::gold()
            << QStringList{"—", "Yao", "<absent>", "0 inv.", "<absent>", fcfa, ""};
    }
    void rows() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, pill);
        QFETCH(QColor, colour);
        QFETCH(QStringList, facts);
        ReservationCard card(record);
        card.resize(700, 160);
        card.show();
        QCOMPARE(textOf(card, "pill"), pill);
        QCOMPARE(card.colour(), colour);
        const char* names[] = {"nomEvenement", "clientNom", "date",     "invites",
                               "badges",       "montant",   "espaceNom"};
        for (int i = 0; i < facts.size(); ++i)
            QCOMPARE(textOf(card, names[i]), facts[i]);
    }

    void wholeCardIsOneTapTarget() {
        ReservationCard card(json(R"({"id":"r1","nomEvenement":"Gala"})"));
        card.resize(600, 140);
        card.show();
        QSignalSpy tapped(&card, &ReservationCard::tapped);
        QTest::mouseClick(card.findChild<QLabel*>(QStringLiteral("montant")), Qt::LeftButton);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(590, 130));
        QCOMPARE(tapped.size(), 2);
    }
};

QTEST_MAIN(TstReservationCard)
#include "tst_reservation_card.moc"
