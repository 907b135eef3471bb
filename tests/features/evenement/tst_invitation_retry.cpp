/*
 * Drives the staff invitation sheet through a first POST that fails in one of three ways and a
 * second tap on the same sheet, then compares the two requests and the backend's team list. The
 * data table arms the fault, the clicks go through the real widgets, and the idempotency key shows
 * whether the second request repeats the first. The fault has to be armed before the first tap,
 * and the first attempt must have settled before the second.
 */
#include "features/evenement/evenement_routes.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/sheet_scaffold.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// A staff invitation from an event's page whose answer was lost, generated
// again from the same sheet: the same invitation, whatever role was chosen
// meanwhile, until the team's list shows where it stands.
class TstInvitationRetry : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Counts the team entries with this name, so a duplicate written by the second request shows
    // up as 2 instead of passing unnoticed.
    int invited(const QString& nom) const {
        int n = 0;
        for (const QJsonValue& v : f.backend().collection(u"/event/equipe"_s))
            n += v.toObject().value(u"nom"_s).toString() == nom ? 1 : 0;
        return n;
    }

private slots:
    // QTest runs init and cleanup around each data row, so a row starts with no earlier requests;
    // the count of exactly 1 below relies on it.
    void init() {
        f.start({.manualRetries = true});
        f.nav()->show();
        evenement_routes::install();
    }
    void cleanup() { f.stop(); }

    // | first answer           | then                   | second tap sends  | shown     |
    // | lost (carried out)     | the same role          | the first key     | caissier  |
    // | lost (carried out)     | another role           | the first key     | caissier  |
    // | 500 after writing      | another role           | the first key     | caissier  |
    // | refused (400)          | another role           | a new key         | serveur   |
    void theRetryIsTheSameInvitation_data() {
        // "then" is the suffix of a role button's object name and also the role expected on the
        // backend when the key changes.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("sameKey");
        QTest::newRow("perdue, même rôle") << "lost"
                                           << "caissier" << true;
        QTest::newRow("perdue, autre rôle") << "lost"
                                            << "serveur" << true;
        QTest::newRow("500, autre rôle") << "500"
                                         << "serveur" << true;
        QTest::newRow("refusée, autre rôle") << "400"
                                             << "serveur" << false;
    }
    void theRetryIsTheSameInvitation() {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, sameKey);
        const QJsonObject reservation{{"id", "r1"},
                                      {"nomEvenement", "Mariage Koné"},
                                      {"montantTotal", 500000},
                                      {"dateDebut", "2026-06-14T16:00:00Z"},
                                      {"espace", QJsonObject{{"nom", "Salle Akwaba"}}}};
        auto* tab = f.open(new PersonnelTab(u"r1"_s, reservation));
        // The button may not exist or be shown at once, so both are polled before the click.
        QVERIFY(testenv::waitFor([tab] {
            auto* button = tab->findChild<QPushButton*>(u"inviter"_s);
            return button && button->isVisibleTo(tab);
        }));
        QTest::mouseClick(tab->findChild<QPushButton*>(u"inviter"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_InviterMembreSheet>(f.nav());
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>(u"nomComplet"_s)->setText(u"Awa Koné"_s);
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"role_caissier"_s), Qt::LeftButton);
        const QString path = u"/event/equipe/invitations"_s;
        if (first == u"lost"_s)
            f.backend().loseAnswerNext(path);
        else if (first == u"500"_s)
            write_faults::answerNext(f.backend(), 500, true, path, "POST");
        else
            f.backend().failNext(400, path);
        // The log must exist before the tap, or a message shown early would be missed.
        testenv::SnackLog log;
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"generer"_s), Qt::LeftButton);
        // The count rises when the request reaches the backend, the busy flag drops when the sheet
        // has dealt with the outcome; both are needed before tapping again.
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "POST") == 1 && !sheet->isBusy(); }));
        QVERIFY(testenv::waitFor([&] { return !log.shown().isEmpty(); }));
        // A lost answer and a 500 leave the outcome unknown and get the uncertain wording; a 400
        // is a definite refusal.
        if (first != u"400"_s)
            QCOMPARE(log.shown().first(), QString::fromUtf8(write_faults::kUncertain));
        else
            QVERIFY(log.shown().first().startsWith(u"Échec : "_s));
        // With no invitation held here, the wait after the second tap can only be met by the
        // second attempt.
        QVERIFY(!sheet->invitation());

        QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"role_"_s + then), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"generer"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return sheet->invitation().has_value(); }));
        const QList<FakeRequest> sent = f.backend().requestsTo(path, "POST");
        QCOMPARE(sent.size(), 2);
        // In the refused row the keys differ, so the comparison gives false and equals sameKey.
        QCOMPARE(sent[1].header("Idempotency-Key") == sent[0].header("Idempotency-Key"), sameKey);
        // One entry despite two requests: either the first wrote it and the second repeated it, or
        // the first was refused and only the second wrote.
        QCOMPARE(invited(u"Awa Koné"_s), 1);
        // What the backend holds is what the sheet shows.
        QString held;
        for (const QJsonValue& v : f.backend().collection(u"/event/equipe"_s))
            if (v.toObject().value(u"nom"_s).toString() == u"Awa Koné"_s)
                held = v.toObject().value(u"role"_s).toString();
        QCOMPARE(employee_role::name(sheet->invitation()->role), held);
        // In the row "500, autre rôle" the second tap has serveur selected, yet caissier, written
        // by the first request, is what stays.
        QCOMPARE(held, sameKey ? u"caissier"_s : then);
    }
};

QTEST_MAIN(TstInvitationRetry)
#include "tst_invitation_retry.moc"
