#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/admin/admin_actions.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/look_cases.h"
#include "support/screen_probe.h"
#include "ui/banners/waiting_view_writes.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/app_theme.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kReservations = u"/event/reservations"_s;

QStringList idsOf(const QList<PendingWrite>& writes) {
    QStringList ids;
    for (const PendingWrite& write : writes)
        ids << write.id;
    return ids;
}

} // namespace

// A reservation queued on the device in the administrator's own session or
// while viewing a user ("Voir comme"), whose view may no longer start (the
// user deleted since), then what the administrator does from the own
// session: each write goes only under the session it was made in, and what
// cannot go stays on the device, said, until the user drops it.
class TstWritesOfOtherViews : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeAdmin> admin;
    QMetaObject::Connection m_switched;
    QString awaAccess;

    // "Voir comme" as the administrator asks for it, its confirmation answered;
    // whether the view started.
    bool askView(const QString& id) {
        QPointer<QWidget> page(f.nav());
        auto starting = admin_actions::impersonateUser(page, id, u"Koffi Yao"_s);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        if (!question)
            return false;
        // The dialog may still be opening: no position to aim at.
        question->findChild<QPushButton*>(u"confirmer"_s)->click();
        await(std::move(starting));
        return ImpersonationNotifier::instance().viewed() == std::optional<QString>(id);
    }
    void view(const QString& id) { QVERIFY(askView(id)); }
    // The reservation, queued offline in the session in use; its id.
    QString queueReservation() {
        f.env.connectivity->setOffline(true);
        const QJsonObject body{{u"nomEvenement"_s, u"Baptême"_s}, {u"espaceId"_s, u"1"_s}};
        const offline_queue::SendResult result = await(offline_queue::sendOrQueue(
            providers(), kReservations, body, u"Réservation Baptême"_s, u"reservation"_s));
        f.env.connectivity->setOffline(false);
        if (!result.queued)
            return {};
        const QList<PendingWrite> stored = pending_queue::load();
        return stored.isEmpty() ? QString() : stored.last().id;
    }
    int replay() { return await(providers().read(pendingWritesProvider.notifier())->synchroniser()); }
    void signInAwa() {
        const FakeBackend::Tokens awa = f.backend().issueTokens(u"awa"_s);
        await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        awaAccess = awa.access;
    }
    QStringList bearers() {
        QStringList tokens;
        for (const FakeRequest& post : f.backend().requestsTo(kReservations, "POST"))
            tokens << post.bearer();
        return tokens;
    }

private slots:
    void init() {
        f.start();
        admin = std::make_unique<FakeAdmin>(f.backend());
        f.accounts().platformAdmins.insert(u"awa"_s);
        admin->state().users = QJsonArray{
            QJsonObject{{u"id"_s, u"user-a"_s}, {u"firstName"_s, u"Koffi"_s}, {u"lastName"_s, u"Yao"_s}},
            QJsonObject{{u"id"_s, u"user-b"_s}, {u"firstName"_s, u"Awa"_s}, {u"lastName"_s, u"Bamba"_s}}};
        testenv::addStandInPage(route::main, u"MainScreen"_s);
        // As the application does: a view starting or stopping forgets what was held in memory.
        m_switched = connect(&ImpersonationNotifier::instance(), &ImpersonationNotifier::sessionSwitched,
                             this, [] { providers().resetSession(); });
        f.backend().setCollection(kReservations, {});
        signInAwa();
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
    }
    void cleanup() {
        disconnect(m_switched);
        f.env.connectivity->setOffline(false);
        admin.reset();
        f.stop();
    }

    void eachWriteGoesOnlyUnderItsSession_data() {
        QTest::addColumn<QString>("queuedIn"); // empty: the administrator's own session
        QTest::addColumn<bool>("deleted");     // the viewed user deleted since
        QTest::addColumn<QString>("action");
        const QStringList actions{u"envoyer"_s, u"déconnexion avec envoi"_s, u"déconnexion avec effacement"_s,
                                  u"redémarrage"_s};
        for (const QString& action : actions) {
            QTest::addRow("propre compte, %s", qPrintable(action)) << QString() << false << action;
            QTest::addRow("vue de A, %s", qPrintable(action)) << u"user-a"_s << false << action;
            QTest::addRow("vue de B supprimé, %s", qPrintable(action)) << u"user-b"_s << true << action;
        }
    }
    void eachWriteGoesOnlyUnderItsSession() {
        QFETCH(QString, queuedIn);
        QFETCH(bool, deleted);
        QFETCH(QString, action);
        const bool own = queuedIn.isEmpty();
        if (!own)
            view(queuedIn);
        const QString id = queueReservation();
        QVERIFY(!id.isEmpty());
        const QString madeUnder = awaAccess;
        if (!own)
            await(ImpersonationNotifier::instance().stop());
        if (deleted)
            admin->state().users.removeLast();

        // What the sign-out dialog would say of it, from the administrator's own session.
        const sign_out::UnsentWork before = await(sign_out::unsentWork(providers()));
        QCOMPARE(before.ecritures, 1);
        QCOMPARE(before.autresVues, own ? 0 : 1);
        QCOMPARE(before.sendable(), own);
        QCOMPARE(sign_out::unsentText(before).contains(u"ne peut pas être envoyée depuis cette session"_s),
                 !own);

        const bool erased = action == u"déconnexion avec effacement"_s;
        if (action == u"envoyer"_s) {
            QCOMPARE(replay(), own ? 1 : 0);
        } else if (action == u"déconnexion avec envoi"_s) {
            const sign_out::UnsentWork left = await(sign_out::sendUnsentWork(providers()));
            QVERIFY(!left.sendable());
            QCOMPARE(left.ecritures, own ? 0 : 1);
            QCOMPARE(left.autresVues, own ? 0 : 1);
            await(sign_out::signOut());
            signInAwa();
        } else if (erased) {
            await(sign_out::signOut(true));
            signInAwa();
        } else {
            ProviderContainer::resetGlobal();
            QCOMPARE(replay(), own ? 1 : 0);
        }
        replay();

        // Sent once, under the session it was made in; never under another.
        QCOMPARE(bearers(), own && !erased ? QStringList{madeUnder} : QStringList{});
        const bool kept = !own && !erased;
        QCOMPARE(idsOf(pending_queue::load()), kept ? QStringList{id} : QStringList{});
        QCOMPARE(idsOf(providers().read(writesWaitingForAViewProvider)),
                 kept ? QStringList{id} : QStringList{});
        if (!kept)
            return;

        // Back in its view: it goes under that view's token; a view the backend refuses sends nothing, and
        // says why.
        if (deleted) {
            QVERIFY(!askView(queuedIn));
            QCOMPARE(f.backend().count(u"/admin/impersonate/"_s + queuedIn, "POST"), 2);
            QCOMPARE(replay(), 0);
            QCOMPARE(bearers(), QStringList{});
            QCOMPARE(idsOf(providers().read(writesWaitingForAViewProvider)), QStringList{id});
            QCOMPARE(pending_queue::refusalOfView(queuedIn),
                     std::optional<QString>(u"Utilisateur introuvable"_s));
            return;
        }
        view(queuedIn);
        const QString viewToken = *f.env.credentials->peek(u"access_token"_s);
        QCOMPARE(replay(), 1);
        QCOMPARE(bearers(), QStringList{viewToken});
        QVERIFY(pending_queue::load().isEmpty());
    }

    // From the administrator's own session, the writes a view left are shown
    // with why they wait, and go only when the user confirms dropping them:
    // never sent.
    void aWaitingWriteIsDroppedOnlyOnConfirmation_data() {
        QTest::addColumn<bool>("refused"); // the view of its user was refused since
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("vue possible, confirmé")
            << false << true
            << u"Faite pendant « Voir comme » : elle ne partira que pendant « Voir comme » du "
               "même compte, jamais depuis votre session."_s;
        // The backend's words are quoted apart from the program's.
        const QString refusedReason = u"« Voir comme » de ce compte refusé par le serveur ("_s +
                                      isolated(u"Utilisateur introuvable"_s) +
                                      u") : elle ne peut plus être envoyée."_s;
        QTest::newRow("vue refusée, confirmé") << true << true << refusedReason;
        QTest::newRow("vue refusée, annulé") << true << false << refusedReason;
    }
    void aWaitingWriteIsDroppedOnlyOnConfirmation() {
        QFETCH(bool, refused);
        QFETCH(bool, confirmed);
        QFETCH(QString, reason);
        view(u"user-b"_s);
        const QString id = queueReservation();
        QVERIFY(!id.isEmpty());
        await(ImpersonationNotifier::instance().stop());
        if (refused) {
            admin->state().users.removeLast();
            QVERIFY(!askView(u"user-b"_s));
            QCOMPARE(f.backend().count(u"/admin/impersonate/user-b"_s, "POST"), 2);
        }

        auto* page = new QWidget;
        auto* bar = new WaitingViewWritesBar(page);
        (new QVBoxLayout(page))->addWidget(bar);
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->text(),
                 u"1 action(s) faite(s) pendant « Voir comme » en attente — appuyez pour voir"_s);
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        QWidget* row = nullptr; // built once the list has laid it out
        QTRY_VERIFY((row = sheet->findChild<QWidget*>(u"attente_"_s + id)));
        QCOMPARE(row->findChild<QLabel*>(u"raison"_s)->text(), reason);
        QTest::mouseClick(row->findChild<QPushButton*>(u"supprimer"_s), Qt::LeftButton);
        SheetScaffold* question = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(question && question != sheet);
        QCOMPARE(question->title()->text(), u"Supprimer cette action ?"_s);
        QTest::mouseClick(question->findChild<QPushButton*>(confirmed ? u"confirmer"_s : u"annuler"_s),
                          Qt::LeftButton);
        if (confirmed) {
            QTRY_VERIFY(pending_queue::load().isEmpty());
            QTRY_VERIFY(!bar->isVisible());
            QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kRefusedViewsKey)));
        } else {
            QTRY_VERIFY(testenv::shownOverlay<WaitingViewWritesSheet>(f.nav()));
            QCOMPARE(idsOf(pending_queue::load()), QStringList{id});
            QVERIFY(bar->isVisible());
        }
        QCOMPARE(replay(), 0);
        QCOMPARE(f.backend().count(kReservations, "POST"), 0);
    }

    // The sign-out dialog, a write of the administrator's own session and one
    // of a view waiting: it says the view's stays and why, "Envoyer puis se
    // déconnecter" sends the own one alone and signs out, the other kept.
    void theSignOutDialogSaysWhatStays_data() {
        QTest::addColumn<bool>("withOwn");
        QTest::addColumn<QString>("said");
        const QString stays = u"1 modification faite dans une autre vue (« Voir comme ») ne peut pas être "
                              "envoyée depuis cette session : elle reste sur cet appareil et ne partira que "
                              "dans la vue où elle a été faite."_s;
        QTest::newRow("une à envoyer, une d'une autre vue")
            << true
            << u"1 modification n'a pas encore été envoyée. "_s + stays +
                   u" Si vous vous déconnectez maintenant, ces données restent sur cet appareil et "
                   "seront envoyées quand ce compte se reconnectera."_s;
        QTest::newRow("seulement d'une autre vue")
            << false
            << stays + u" Si vous vous déconnectez maintenant, ces données restent sur cet appareil pour ce "
                       "compte."_s;
    }
    void theSignOutDialogSaysWhatStays() {
        QFETCH(bool, withOwn);
        QFETCH(QString, said);
        view(u"user-a"_s);
        const QString viewed = queueReservation();
        await(ImpersonationNotifier::instance().stop());
        if (withOwn)
            QVERIFY(!queueReservation().isEmpty());
        auto asking = _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        auto* dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->unsentLabel()->text(), said);
        QCOMPARE(dialog->sendFirst()->isVisibleTo(dialog), withOwn);
        if (withOwn) {
            dialog->sendFirst()->click();
            QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
            QCOMPARE(bearers(), QStringList{awaAccess});
        } else {
            QCOMPARE(bearers(), QStringList{});
        }
        QCOMPARE(idsOf(pending_queue::load()), QStringList{viewed});
    }
    // The bar and the list of waiting writes, each case at each size they are
    // looked at: nothing reaches past the window's sides, every write has its
    // "Supprimer" in reach, offline too (nothing to load).
    void looks_data() { testenv::lookCases("500 actions"); }
    void looks() {
        QFETCH(QString, data);
        const int count = data == "500 actions"_L1 ? 500 : 3;
        for (int i = 0; i < count; ++i)
            pending_queue::append(
                PendingWrite::create(WriteOwner{session::storeAccount(), u"user-b"_s}, u"POST"_s,
                                     kReservations, QJsonObject{{u"nomEvenement"_s, u"Baptême"_s}},
                                     data == "nom colle"_L1 ? u"Réservation "_s + testenv::pastedName()
                                                            : u"Réservation Baptême %1"_s.arg(i + 1),
                                     u"reservation"_s));
        providers().invalidate(pendingWritesProvider);
        if (data == "hors ligne"_L1)
            f.env.connectivity->setOffline(true);

        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* bar = new WaitingViewWritesBar(page);
        column->addWidget(bar);
        column->addStretch();
        f.open(page);
        QTRY_VERIFY(bar->isVisible());
        QWidget* window = f.nav()->window();
        const QString name = u"attente_vue-"_s + QString(data).replace(u' ', u'-');
        testenv::atLookSizes(window, name + u"-barre"_s, [] {});
        if (QTest::currentTestFailed())
            return;
        // Its white text reads on it in either theme (4.5 to 1).
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            const QColor fill = bar->grab().toImage().pixelColor(2, 2);
            QVERIFY2(contrastRatio(Qt::white, fill) >= 4.5, qPrintable(fill.name()));
        }
        AppTheme::apply(AppTheme::dark());
        QTest::mouseClick(bar, Qt::LeftButton);
        auto* sheet = testenv::overlayOf<WaitingViewWritesSheet>(f.nav());
        QVERIFY(sheet);
        auto* list = sheet->findChild<ListView*>(u"actionsEnAttente"_s);
        QVERIFY(list);
        QCOMPARE(list->count(), count);
        // A long list builds the rows in view only: it opens at once.
        const QList<QPushButton*> built = sheet->findChildren<QPushButton*>(u"supprimer"_s);
        QVERIFY(std::count_if(built.begin(), built.end(), [](QPushButton* b) { return b->isVisible(); }) <=
                std::min(count, 30));
        testenv::atLookSizes(window, name + u"-liste"_s, [&] {
            QVERIFY(testenv::withinWindow(sheet->findChild<QPushButton*>(u"fermer"_s)));
            const QStringList squeezed = testenv::squeezedLabels(sheet);
            QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join(u", "_s)));
            // The last one's "Supprimer" is in reach once scrolled to (again, as
            // the rows measured on the way make the list longer than estimated).
            QTRY_VERIFY([&] {
                list->scrollToBottom();
                QWidget* last = list->rowWidget(count - 1);
                return last && testenv::withinWindow(last->findChild<QPushButton*>(u"supprimer"_s));
            }());
            list->scrollToTop();
        });
    }
};

QTEST_MAIN(TstWritesOfOtherViews)
#include "tst_writes_of_other_views.moc"
