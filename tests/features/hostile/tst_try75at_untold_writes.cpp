#include "features/evenement/billetterie/billetterie_screen.h"
#include "features/evenement/evenement_routes.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "support/app_fixture.h"
#include "support/fake_billetterie.h"
#include "support/fake_booking_links.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kUncertain = QString::fromUtf8(write_faults::kUncertain);

// What `page` says now: the snack bars shown since `log` began and its visible labels.
QString said(const testenv::SnackLog& log, QWidget* page) {
    QStringList all = log.shown();
    if (page)
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                all << label->text();
    return all.join(u" | "_s);
}

// The write's answer lost after the backend carried it out, or a 500 after
// writing: either way it may have landed.
void loseNext(FakeBackend& backend, bool cut, const QString& path, const QByteArray& method) {
    if (cut)
        backend.loseAnswerNext(path);
    else
        write_faults::answerNext(backend, 500, true, path, method);
}

void faultRows() {
    QTest::addColumn<bool>("cut");
    QTest::newRow("réponse perdue") << true;
    QTest::newRow("500 après avoir écrit") << false;
}

} // namespace

// Writes of the event day, the online bookings' occupations and the ticketing
// whose answer is lost: the user is told the write may have landed.
class TstTry75atUntoldWrites : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start({.manualRetries = true});
        f.nav()->show();
    }
    void cleanup() { f.stop(); }

    // An event's sale closed from its page, the answer lost: the backend has
    // closed it, the page still offers "Fermer la vente" and says nothing. The
    // user, told nothing, takes the sale for open.
    void closingASaleWhoseAnswerIsLostSaysSo_data() { faultRows(); }
    void closingASaleWhoseAnswerIsLostSaysSo() {
        QFETCH(bool, cut);
        FakeBilletterie events(f.backend());
        const QJsonObject e = events.add({{"titre", "Soirée"}, {"token", "s"}});
        const QString id = e.value("id").toVariant().toString();
        auto* page = f.open(new BilletterieEventScreen(id));
        QVERIFY(
            testenv::waitFor([page] { return page->states()->state() == AsyncStateView::State::Content; }));
        auto* toggle = page->findChild<QPushButton*>(u"basculer"_s);
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), u"Fermer la vente"_s);
        testenv::SnackLog log;
        loseNext(f.backend(), cut, u"/active"_s, "PATCH");
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(testenv::waitFor([this] { return f.backend().count(u"/active"_s, "PATCH") == 1; }));
        QVERIFY(
            !f.backend().item(QString::fromLatin1(FakeBilletterie::kPath), id).value("actif").toBool(true));
        QVERIFY2(QTest::qWaitFor([&] { return said(log, page).contains(kUncertain); }, 3000),
                 qPrintable(u"the page says \"%1\", its button \"%2\""_s.arg(
                     said(log, page), page->findChild<QPushButton*>(u"basculer"_s)->text())));
        testenv::grabAtSizes(page->window(), u"vente-incertaine-"_s + (cut ? u"perdue"_s : u"500"_s),
                             {QSize(860, 600), QSize(1366, 768)});
    }

    // An occupation deleted, its answer lost: the row stays, nothing said.
    void deletingAnOccupationWhoseAnswerIsLostSaysSo_data() { faultRows(); }
    void deletingAnOccupationWhoseAnswerIsLostSaysSo() {
        QFETCH(bool, cut);
        const QString occupations = QString::fromLatin1(FakeBookingLinks::kOccupations);
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Salle Émeraude"}}});
        FakeBookingLinks links(f.backend());
        f.backend().setCollection(occupations, QJsonArray{QJsonObject{{"id", "o1"},
                                                                      {"anomalie", true},
                                                                      {"date", "2027-03-10T11:00:00.000Z"},
                                                                      {"espaceNom", "Salle Émeraude"}}});
        auto* page = f.open(new OccupationScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([page] { return page->list()->count() == 1; }));
        testenv::SnackLog log;
        loseNext(f.backend(), cut, u"/o1/delete"_s, "PATCH");
        const QRect box = page->list()->paintedRow(0).value(u"supprimer"_s).rect;
        QVERIFY(box.isValid());
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(testenv::waitFor([this] { return f.backend().count(u"/o1/delete"_s, "PATCH") == 1; }));
        QVERIFY2(QTest::qWaitFor([&] { return said(log, page).contains(kUncertain); }, 3000),
                 qPrintable(u"the page says \"%1\" and lists %2 occupation(s)"_s.arg(said(log, page))
                                .arg(page->list()->count())));
        testenv::grabAtSizes(page->window(), u"occupation-incertaine-"_s + (cut ? u"perdue"_s : u"500"_s),
                             {QSize(860, 600), QSize(1366, 768)});
    }

    // An invitation generated for the event's staff, its answer lost: the form
    // stays as it was and nothing is said; the user, told nothing, may change
    // the role and generate again: another content, another key, a second
    // invitation for the same person.
    void anInvitationWhoseAnswerIsLostSaysSo_data() { faultRows(); }
    void anInvitationWhoseAnswerIsLostSaysSo() {
        QFETCH(bool, cut);
        evenement_routes::install();
        const QJsonObject reservation{{"id", "r1"},
                                      {"nomEvenement", "Mariage Koné"},
                                      {"montantTotal", 500000},
                                      {"dateDebut", "2026-06-14T16:00:00Z"},
                                      {"espace", QJsonObject{{"nom", "Salle Akwaba"}}}};
        auto* tab = f.open(new PersonnelTab(u"r1"_s, reservation));
        QVERIFY(testenv::waitFor([tab] {
            auto* button = tab->findChild<QPushButton*>(u"inviter"_s);
            return button && button->isVisibleTo(tab);
        }));
        QTest::mouseClick(tab->findChild<QPushButton*>(u"inviter"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_InviterMembreSheet>(f.nav());
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>(u"nomComplet"_s)->setText(u"Awa Koné"_s);
        testenv::SnackLog log;
        const QString path = u"/event/equipe/invitations"_s;
        loseNext(f.backend(), cut, path, "POST");
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"generer"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(path, "POST") == 1 && !sheet->isBusy(); }));
        QVERIFY(!sheet->invitation());
        QVERIFY2(QTest::qWaitFor([&] { return said(log, sheet).contains(kUncertain); }, 3000),
                 qPrintable(u"the sheet says \"%1\""_s.arg(said(log, sheet))));
        testenv::grabAtSizes(sheet->window(), u"invitation-incertaine-"_s + (cut ? u"perdue"_s : u"500"_s),
                             {QSize(860, 600), QSize(1366, 768)});
    }
};

QTEST_MAIN(TstTry75atUntoldWrites)
#include "tst_try75at_untold_writes.moc"
