/*
 * Checks that the demo payout data behaves as one set of books, whether it is read through the
 * providers or seen on the screens. Each test starts from the same seed, acts through a screen or
 * an API call, then compares the owner's wallet and deposits with the administrators' lists and
 * overview. The seed gives the owner 218 500 available (142 500 for RES-2041 and 76 000 for
 * RES-2038) and 332 500 held (190 000 and 142 500), and most expected amounts derive from these.
 * Reads drop the cached answer first, so that they show the state after the action, and
 * checkBooks() holds the equalities that several tests share.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "demo_accounts.h"
#include "demo_payout.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/compte_reception_screen.h"
#include "features/payout/screens/montants_screens.h"
#include "features/payout/screens/wallet_admin_screen.h"
#include "features/payout/screens/wallet_screen.h"
#include "payout_fixture.h"
#include "support/fake_booking_links.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>

using testenv::await;

namespace {

QJsonArray readList(const FutureProvider<QJsonArray>& provider) {
    // Without this the provider could answer from its cache, and a test would compare figures
    // older than its own action.
    providers().invalidate(provider);
    return await(providers().readFuture(provider));
}
QJsonObject readObject(const FutureProvider<QJsonObject>& provider) {
    providers().invalidate(provider);
    return await(providers().readFuture(provider));
}
double sum(const QJsonArray& items, const char* key) {
    double total = 0;
    // A missing or non-numeric value counts as 0, so a wrong key gives a total of 0 and not an
    // error.
    for (const QJsonValue& item : items)
        total += item[QLatin1String(key)].toDouble();
    return total;
}
// Every text of a JSON value, nested ones included.
void textsOf(const QJsonValue& value, QStringList& out) {
    // Collects values only, not the keys of objects.
    if (value.isString())
        out << value.toString();
    for (const QJsonValue& v : value.isArray() ? value.toArray() : QJsonArray())
        textsOf(v, out);
    // toObject() gives an empty object for a string, a number or an array, so the loop below then
    // does nothing and needs no test of the type.
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        textsOf(it.value(), out);
}

} // namespace

// The demo backend keeps its books as the real one would: its figures agree
// with its lists, and what the owner or an administrator does shows everywhere.
class TstDemoPayout : public QObject {
    Q_OBJECT

    PayoutFixture f;

    template <class Screen> Screen* openLoaded(Screen* screen) {
        f.open(screen);
        (void)testenv::waitFor([screen] {
            // The views are looked up again on each poll, so one created while waiting is counted
            // too. The template keyword is needed because the type of screen depends on the
            // template parameter.
            const auto views = screen->template findChildren<AsyncStateView*>();
            // A view that ended in an error passes as well, and so does a screen without such
            // views. The result of the wait is dropped, so callers still have to wait for the rows
            // they read.
            return std::none_of(views.begin(), views.end(), [](AsyncStateView* v) {
                return v->state() == AsyncStateView::State::Loading;
            });
        });
        return screen;
    }
    // Pictures of the window at both sizes, in both themes (TAVIK_GRAB_DIR, else nothing).
    void grabSizes(QWidget* screen, const QString& name) {
        // Leaving early also skips the resizing, so an ordinary run keeps one layout from start to
        // end.
        if (qEnvironmentVariableIsEmpty("TAVIK_GRAB_DIR"))
            return;
        const QSize before = screen->window()->size();
        for (const QSize size : {QSize(820, 640), QSize(1024, 600), QSize(1366, 768)}) {
            screen->window()->resize(size);
            // The size becomes part of the name, as in demo_wallet_admin_820x640, so the pictures
            // of one screen do not overwrite each other.
            f.grab(screen->window(),
                   QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
        }
        // The test goes on after the pictures, clicking rows and reading painted text, so it gets
        // back the layout it had.
        screen->window()->resize(before);
    }
    QJsonArray ownRows() {
        QJsonArray own;
        // The administrators' list covers several organisations, and the owner's name is what
        // tells her rows apart. They keep the order of the list, which figuresAgreeWithTheLists()
        // relies on.
        for (const QJsonValue& row : readList(adminReversementsProvider))
            if (row[QLatin1String("ownerNom")].toString() == QStringLiteral("Aya Kouassi"))
                own.append(row);
        return own;
    }

    // The owner's balances are the sums of the wallet's movements, and the platform's figures add up;
    // while no withdrawal of the owner waits.
    void checkBooks() {
        const QJsonObject wallet = readObject(walletProvider);
        double settled = 0, held = 0;
        // Movements are signed: a deposit's credit is positive, a payout negative. Those still
        // waiting go to held and the others to settled, so a waiting withdrawal would be taken
        // from held although it has already left the available balance. That is why none may be
        // pending here.
        for (const QJsonValue& entry : wallet.value("entries").toArray())
            (entry["statut"].toString() == QStringLiteral("EN_ATTENTE") ? held : settled) +=
                entry["net"].toDouble();
        QCOMPARE(wallet.value("soldeDisponible").toDouble(), settled);
        QCOMPARE(wallet.value("soldeEnAttente").toDouble(), held);

        const QJsonObject overview = readObject(adminWalletOverviewProvider);
        // The administrators' list holds the withdrawals not yet settled, so its sum is the
        // pending figure.
        QCOMPARE(overview.value("retraitsEnAttente").toDouble(),
                 sum(readList(adminWalletPayoutsProvider), "montant"));
        // What was collected, less the commission, is paid out or still owed.
        QCOMPARE(overview.value("totalBrutCollecte").toDouble() -
                     overview.value("revenuCommissionTavik").toDouble(),
                 overview.value("soldeDuAuxProprietaires").toDouble() +
                     overview.value("totalReverse").toDouble());
        // A lower bound only: the platform also owes money to other organisations, whose balances
        // this wallet does not show.
        QVERIFY(overview.value("soldeDuAuxProprietaires").toDouble() >=
                wallet.value("soldeDisponible").toDouble() + wallet.value("soldeEnAttente").toDouble() +
                    overview.value("retraitsEnAttente").toDouble());
    }
    double balance() { return readObject(walletProvider).value("soldeDisponible").toDouble(); }
    // The references of the owner's deposits that the administrators still have to pay back.
    QStringList toPayBack() {
        QJsonArray own = ownRows();
        QStringList references;
        // The page's own rule picks the rows, so this is what the administrators' screen would
        // list, in the same order: RES-2041, then RES-2038 with the untouched seed.
        for (const QJsonObject& row : DepositsPage::section(own, DepositsPage::Section::ToReceive))
            references << row.value("reference").toString();
        return references;
    }

private slots:
    void init() {
        f.start();
        // One signed-in account thus plays both sides, reading its own wallet and the
        // administrators' lists in the same test.
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
        seedAccounts(f.backend(), f.accounts());
        seedPayout(f.backend(), *f.payout);
    }
    void cleanup() { f.stop(); }

    void figuresAgreeWithTheLists() {
        checkBooks();
        // A QCOMPARE that fails inside checkBooks() returns from that helper only; this stops the
        // test itself.
        QVERIFY(!QTest::currentTestFailed());
        const QJsonObject wallet = readObject(walletProvider);

        // The owner's deposits, as the administrators see them.
        const QJsonArray deposits = readList(payoutDepositsProvider);
        const QJsonArray own = ownRows();
        QCOMPARE(own.size(), deposits.size());
        // Rows are matched by position, so both routes must give the owner's deposits in the same
        // order as well as with the same values.
        for (qsizetype i = 0; i < own.size(); ++i)
            for (const char* key : {"id", "amount", "status", "paidOut", "reference"})
                QCOMPARE(own[i][QLatin1String(key)], deposits[i][QLatin1String(key)]);

        // Every name reads as written.
        QStringList texts;
        for (const QJsonValue& answer :
             {QJsonValue(readList(adminReversementsProvider)),
              QJsonValue(readList(adminWalletPayoutsProvider)), QJsonValue(wallet)})
            textsOf(answer, texts);
        // Proves that names were really collected; the loop below would pass on an empty list.
        QVERIFY(texts.contains(QStringLiteral("Aya Kouassi")));
        // U+00C3 is what appears when UTF-8 text is decoded as Latin-1: é, stored as the bytes C3
        // A9, would read Ã©.
        for (const QString& text : std::as_const(texts))
            QVERIFY2(!text.contains(QChar(0x00C3)), qPrintable(text));
    }

    // Each deposit of the owner is in one state, and every screen tells the same books: what is held
    // is the wallet's frozen amount, what is to receive its balance, what was received left it, each
    // at the owner's part (the amount less the commission); the owner has one name.
    void depositsAddUpWithTheWallet() {
        const QJsonArray deposits = readList(payoutDepositsProvider);
        const QJsonObject wallet = readObject(walletProvider);
        const QJsonArray entries = wallet.value("entries").toArray();
        using S = DepositsPage::Section;
        // Fails a deposit that two sections claim. One that no section claims passes this loop.
        QSet<QString> seen;
        for (const S section : {S::ToReceive, S::Held, S::Done})
            for (const QJsonObject& d : DepositsPage::section(deposits, section)) {
                QVERIFY2(!seen.contains(d.value("id").toString()),
                         qPrintable(d.value("reference").toString()));
                seen.insert(d.value("id").toString());
            }
        // The page's own sum is used, so the total announced on the screen is the very figure
        // compared with the wallet: 332 500 held here, 218 500 to receive below.
        QCOMPARE(DepositsPage::_sum(DepositsPage::section(deposits, S::Held)).total,
                 wallet.value("soldeEnAttente").toDouble());
        QCOMPARE(DepositsPage::_sum(DepositsPage::section(deposits, S::ToReceive)).total,
                 wallet.value("soldeDisponible").toDouble());
        // Keeps the comparison of held amounts from passing as 0 against 0.
        QVERIFY(wallet.value("soldeEnAttente").toDouble() > 0);

        // Every deposit collected is credited once, at the owner's part; one received left the wallet
        // with a movement paid; one never collected is not there.
        for (const QJsonValue& value : deposits) {
            const QJsonObject d = value.toObject();
            const QString id = d.value("id").toString();
            QJsonArray credits;
            for (const QJsonValue& e : entries)
                if (e["depositId"].toString() == id)
                    credits.append(e);
            const QString status = d.value("status").toString();
            // Any other status, such as a refund or a payment that failed or still waits, must
            // leave no credit in the wallet and cannot be marked as paid out.
            if (status != "HELD" && status != "RELEASED") {
                QVERIFY2(credits.isEmpty(), qPrintable(id));
                QVERIFY(!d.value("paidOut").toBool());
                continue;
            }
            // Exactly one: a second credit would pay the owner twice, and none would lose a
            // deposit that was collected.
            QCOMPARE(credits.size(), qsizetype(1));
            const QJsonObject credit = credits[0].toObject();
            // A deposit without an owner's part yields -1, which cannot equal a positive credit,
            // so the comparison fails instead of passing on a default of 0.
            QCOMPARE(credit.value("net").toDouble(), DepositsPage::paidToOwner(d).value_or(-1));
            QCOMPARE(credit.value("statut").toString() == "EN_ATTENTE", status == "HELD");
            QVERIFY(d.value("commission").toDouble() > 0);
            // The credit names the payout that carried it. That link must be there exactly when
            // the deposit is flagged as paid out.
            const QString carrier = credit.value("retraitId").toString();
            QCOMPARE(!carrier.isEmpty(), d.value("paidOut").toBool());
            if (!carrier.isEmpty()) {
                // The credit and the payout share the same retraitId, so the absence of a
                // depositId is what singles out the payout.
                const auto paid = std::find_if(entries.begin(), entries.end(), [&](const QJsonValue& e) {
                    return e["retraitId"].toString() == carrier && !e["depositId"].isString();
                });
                QVERIFY(paid != entries.end());
                QCOMPARE(QJsonValue(*paid)["statut"].toString(), QStringLiteral("PAYE"));
            }
        }

        // One name for the owner: her account's, the administrators' lists' and her receiving account's.
        QString accountName;
        for (const FakeBackend::Account& account : f.backend().accounts())
            if (account.login == "demo@tavik.ci")
                accountName = account.user.value("firstName").toString() + ' ' +
                              account.user.value("lastName").toString();
        // Also fails when no account matched the login, since the name is then empty.
        QCOMPARE(accountName, QStringLiteral("Aya Kouassi"));
        QCOMPARE(ownRows().size(), deposits.size());
        QCOMPARE(readObject(compteReceptionProvider).value("payoutName").toString(), accountName);
    }

    // The screens say the same figures: the administrator is told to send what "Mes montants à
    // recevoir" announced and what the wallet then records as sent, the commission beside it.
    void onePayoutAmountOnEveryScreen() {
        auto* mine = openLoaded(new MesMontantsScreen);
        ListView* toReceive = mine->list(DepositsPage::Section::ToReceive);
        // The row count can be right before anything is drawn, and the texts are read from painted
        // rows, so both have to be waited for.
        QTRY_VERIFY(toReceive->count() > 0 && !toReceive->paintedRow(0).isEmpty());
        // The details start with the reference, cut off here at the first separator. isolated()
        // adds the direction marks that the screen puts around it; the bare reference would not
        // compare equal.
        QCOMPARE(toReceive->paintedRow(0).value("details").text.section(" · ", 0, 0),
                 isolated(QStringLiteral("RES-2041")));
        // 150 000 less the commission of 7 500 is 142 500, the owner's part. The same figure has
        // to come back on the administrators' row and in the wallet's movement.
        QCOMPARE(f.spaced(toReceive->paintedRow(0).value("montant").text), QStringLiteral("142 500 FCFA"));
        QCOMPARE(f.spaced(toReceive->paintedRow(0).value("commission").text),
                 QStringLiteral("Acompte 150 000 FCFA − commission 7 500 FCFA"));
        // 142 500 for this row and 76 000 for the other deposit to receive.
        QCOMPARE(f.spaced(mine->findChild<QLabel*>("total")->text()), QStringLiteral("218 500 FCFA"));
        ListView* held = mine->list(DepositsPage::Section::Held);
        // The two held rows are worth 190 000 and 142 500, the 332 500 that the wallet shows as
        // frozen below.
        QTRY_VERIFY(held->count() == 2 && !held->paintedRow(1).isEmpty());
        grabSizes(mine, "demo_mes_montants");
        f.nav()->pop();

        auto* wallet = openLoaded(new WalletScreen);
        // The held rows' figures are the frozen amount.
        QCOMPARE(f.spaced(wallet->findChild<QLabel*>("gel")->text()),
                 QStringLiteral("332 500 FCFA en attente (gel)"));
        f.nav()->pop();

        auto* montants = openLoaded(new MontantsAReverserScreen);
        ListView* list = montants->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() > 0 && !list->paintedRow(0).isEmpty());
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("Aya Kouassi"));
        QCOMPARE(f.spaced(list->paintedRow(0).value("montant").text), QStringLiteral("142 500 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(0).value("commission").text),
                 QStringLiteral("Acompte 150 000 FCFA − commission 7 500 FCFA"));
        grabSizes(montants, "demo_montants_commission");
        // The button is painted within the row, so the click goes to a named part of row 0.
        // Nothing is sent until the dialog is confirmed.
        f.clickPart(list, 0, "reverse");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        // 218 500 less the 142 500 just sent leaves 76 000. The balance is polled because the
        // request ends after the click returns.
        QTRY_COMPARE(balance(), 76000.0);
        // Movements come newest first, so the payout just made is at index 0, with a negative
        // amount because it leaves the wallet.
        const QJsonObject sent = readObject(walletProvider).value("entries").toArray().at(0).toObject();
        QCOMPARE(sent.value("net").toDouble(), -142500.0);
        QVERIFY(sent.value("libelle").toString().startsWith("Acompte RES-2041 reversé sur Wave"));
        checkBooks();
    }

    // A held deposit released on the booking links is the owner's to withdraw; one refunded leaves
    // the wallet and the platform's books. They add up after each.
    void settledDepositMovesTheWallet_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("frozen");
        // dep-3 is worth 190 000 to the owner. Either way it leaves the frozen amount, 332 500 -
        // 190 000 = 142 500, but only a release adds it to the available one, which becomes 408
        // 500.
        QTest::newRow("released") << "release" << 218500.0 + 190000.0 << 142500.0;
        QTest::newRow("refunded") << "refund" << 218500.0 << 142500.0;
    }
    void settledDepositMovesTheWallet() {
        QFETCH(QString, action);
        QFETCH(double, available);
        QFETCH(double, frozen);
        FakeBookingLinks links(f.backend());
        // The deposit is settled on the booking links' side, and this hook carries the outcome to
        // the payout books. It must be set before the request, or the wallet would not hear of the
        // change.
        links.onDepositSettled([this](const QJsonObject& deposit) { f.payout->depositSettled(deposit); });
        await(apiClient().patch(QStringLiteral("/event/booking-links/deposits/dep-3/") + action,
                                QJsonObject()));
        const QJsonObject wallet = readObject(walletProvider);
        QCOMPARE(wallet.value("soldeDisponible").toDouble(), available);
        QCOMPARE(wallet.value("soldeEnAttente").toDouble(), frozen);
        const QJsonArray deposits = readList(payoutDepositsProvider);
        QCOMPARE(DepositsPage::_sum(DepositsPage::section(deposits, DepositsPage::Section::Held)).total,
                 frozen);
        QCOMPARE(DepositsPage::_sum(DepositsPage::section(deposits, DepositsPage::Section::ToReceive)).total,
                 available);
        checkBooks();
    }

    // Only a released deposit is paid to its owner: not one held until the event, whoever's it is,
    // nor one refunded or never collected. Nothing changes on a refusal.
    void onlyReleasedDepositsArePaid_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        // A deposit that exists but is in the wrong state answers 409; only an id that nobody
        // knows answers 404.
        QTest::newRow("refunded") << "dep-6" << 409;
        QTest::newRow("held, own") << "dep-3" << 409;
        QTest::newRow("held, another organisation's") << "rev-3" << 409;
        QTest::newRow("payment pending") << "dep-bl-2" << 409;
        QTest::newRow("payment failed") << "dep-bl-3" << 409;
        QTest::newRow("unknown") << "dep-99" << 404;
    }
    void onlyReleasedDepositsArePaid() {
        QFETCH(QString, id);
        QFETCH(int, status);
        // Whole answers are kept, not just the balance, so that a refusal which still altered a
        // status or a total would be caught.
        const QJsonArray before = readList(adminReversementsProvider);
        const QJsonObject walletBefore = readObject(walletProvider);
        const QJsonObject overviewBefore = readObject(adminWalletOverviewProvider);
        try {
            await(providers().read(payoutApiProvider).adminMarkPaid(id));
            QFAIL("the deposit was paid");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), status);
        }
        QCOMPARE(readList(adminReversementsProvider), before);
        QCOMPARE(readObject(walletProvider), walletBefore);
        QCOMPARE(readObject(adminWalletOverviewProvider), overviewBefore);
    }

    // A withdrawal stays in the owner's history and the administrators' list,
    // counted in their overview, until it is marked paid or failed.
    void withdrawalIsKeptUntilSettled_data() {
        QTest::addColumn<bool>("paid");
        QTest::newRow("paid") << true;
        QTest::newRow("failed") << false;
    }
    void withdrawalIsKeptUntilSettled() {
        QFETCH(bool, paid);
        // Other withdrawals are already waiting in the seed, so the figure is checked as a
        // difference from this one.
        const double pendingBefore =
            readObject(adminWalletOverviewProvider).value("retraitsEnAttente").toDouble();
        auto* wallet = openLoaded(new WalletScreen);
        QCOMPARE(f.spaced(wallet->findChild<QPushButton*>("retirer")->text()),
                 QStringLiteral("Retirer 218 500 FCFA"));
        QTest::mouseClick(wallet->findChild<QPushButton*>("retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Demande de retrait envoyée"));
        auto* history = wallet->findChild<ListView*>("mouvements");
        // A withdrawal takes the whole balance and does so when it is requested, not when it is
        // paid.
        QTRY_COMPARE(f.spaced(wallet->findChild<QLabel*>("solde")->text()), QStringLiteral("0 FCFA"));
        QTRY_VERIFY(!history->paintedRow(0).isEmpty());
        QCOMPARE(f.spaced(history->paintedRow(0).value("montant").text), QStringLiteral("-218 500 FCFA"));
        QCOMPARE(history->paintedRow(0).value("attente").text, QStringLiteral("En attente"));
        // Nothing left to withdraw.
        QVERIFY(!wallet->findChild<QPushButton*>("retirer")->isEnabled());
        grabSizes(wallet, "demo_wallet_after_withdrawal");
        f.nav()->pop();

        auto* admin = openLoaded(new WalletAdminScreen);
        ListView* list = admin->payouts();
        // Two withdrawals come with the seed and the owner's is added after them, hence the third
        // row, index 2, in the checks that follow.
        QTRY_COMPARE(list->count(), 3);
        QTRY_VERIFY(!list->paintedRow(2).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(2).value("proprietaire").text), QStringLiteral("Aya Kouassi"));
        QCOMPARE(f.spaced(list->paintedRow(2).value("montant").text), QStringLiteral("218 500 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(2).value("compte").text), QStringLiteral("Wave  ·  0707070707"));
        QTRY_COMPARE(f.spaced(admin->findChild<QLabel*>("retraitsEnAttente")->text()),
                     f.spaced(fcfa(pendingBefore + 218500)));

        grabSizes(admin, "demo_wallet_admin");
        f.clickPart(list, 2, paid ? "paye" : "echoue");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        // Settling a withdrawal, paid or failed, takes it off the list, and the pending figure
        // falls back to where it started.
        QTRY_COMPARE(list->count(), 2);
        QTRY_COMPARE(f.spaced(admin->findChild<QLabel*>("retraitsEnAttente")->text()),
                     f.spaced(fcfa(pendingBefore)));

        const QJsonObject after = readObject(walletProvider);
        // The withdrawal is still the newest movement when paid. When it fails, a newer movement
        // stands ahead of it and it is found at index 1.
        const QJsonObject entry = after.value("entries").toArray().at(paid ? 0 : 1).toObject();
        QCOMPARE(entry.value("net").toDouble(), -218500.0);
        QCOMPARE(entry.value("statut").toString(), paid ? QStringLiteral("PAYE") : QStringLiteral("ECHOUE"));
        // A failure makes the 218 500 available again; a payment leaves nothing.
        QCOMPARE(after.value("soldeDisponible").toDouble(), paid ? 0.0 : 218500.0);
    }

    // Nothing to withdraw: the backend refuses it.
    void emptyBalanceIsNoWithdrawal() {
        // Only the balance is changed, not the movements behind it, so checkBooks() would not hold
        // in this test.
        f.payout->wallet().insert("soldeDisponible", 0);
        try {
            await(providers().read(walletApiProvider).demanderRetrait());
            QFAIL("a withdrawal of nothing was taken");
        } catch (const std::exception&) {
        }
        // The two withdrawals of the seed are still alone in the list: the refused one was not
        // recorded.
        QVERIFY(readList(adminWalletPayoutsProvider).size() == 2);
    }

    // The account saved last is the one the wallet, its withdrawal and the
    // administrators' deposits name.
    void savedAccountShowsEverywhere() {
        // The wallet opens the form through its route, so the route has to be registered before
        // the button is clicked.
        routes::add(route::compteReception, [] { return new CompteReceptionScreen; });
        auto* wallet = openLoaded(new WalletScreen);
        QCOMPARE(wallet->findChild<QPushButton*>("compteReception")->text(),
                 QStringLiteral("Reçu sur Wave ") + isolated(QStringLiteral("0707070707")));
        QTest::mouseClick(wallet->findChild<QPushButton*>("compteReception"), Qt::LeftButton);
        CompteReceptionScreen* form = nullptr;
        // The pointer is assigned inside the condition, so each poll looks for the form again, and
        // the null test comes before isLoading() is called on it.
        QTRY_VERIFY((form = Navigator::instance()->findChild<CompteReceptionScreen*>()) &&
                    !form->isLoading());
        QTest::mouseClick(form->findChild<QPushButton*>("methode_ORANGE_MONEY"), Qt::LeftButton);
        auto* number = form->findChild<QLineEdit*>("numero");
        number->clear();
        // Twenty digits go past the limit of 15 to show the error in the pictures. The field is
        // cleared afterwards, so only the valid number is saved.
        QTest::keyClicks(number, QString(20, QLatin1Char('7')));
        grabSizes(form, "demo_compte_reception_trop_long");
        number->clear();
        QTest::keyClicks(number, QStringLiteral("0701020304"));
        QTest::mouseClick(form->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        // The form leaves the navigator once its save has succeeded, so its absence marks the
        // moment from which the new account can be expected elsewhere.
        QTRY_VERIFY(!Navigator::instance()->findChild<CompteReceptionScreen*>());

        // Back on the wallet, without a refresh of its own.
        QTRY_COMPARE(wallet->findChild<QPushButton*>("compteReception")->text(),
                     QStringLiteral("Reçu sur Orange Money ") + isolated(QStringLiteral("0701020304")));
        QTest::mouseClick(wallet->findChild<QPushButton*>("retirer"), Qt::LeftButton);
        auto* question = f.dialogChild<QLabel>("question");
        // The question must name the new method and number, since this is the last thing the owner
        // reads before the money is sent.
        QVERIFY(question &&
                question->text().contains(QStringLiteral(" vers Orange Money ") +
                                          isolated(QStringLiteral("0701020304")) + QStringLiteral(" ?")));
        grabSizes(wallet, "demo_withdrawal_confirmation");
        // Cancelled so that the balance stays whole; a withdrawal would also tie up the deposits
        // used further down.
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
        QTRY_VERIFY(wallet->findChild<QPushButton*>("retirer")->isEnabled());

        const QJsonArray own = ownRows();
        // Without a row the loop below would check nothing.
        QVERIFY(!own.isEmpty());
        for (const QJsonValue& row : own) {
            QCOMPARE(row["payoutMethod"].toString(), QStringLiteral("ORANGE_MONEY"));
            QCOMPARE(row["payoutNumber"].toString(), QStringLiteral("0701020304"));
        }
        auto* montants = openLoaded(new MontantsAReverserScreen);
        ListView* list = montants->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() > 0 && !list->paintedRow(0).isEmpty());
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("Aya Kouassi"));
        QCOMPARE(list->paintedRow(0).value("compte").text, QStringLiteral("Orange Money · 0701020304"));
        grabSizes(montants, "demo_montants_a_reverser");
        f.clickPart(list, 0, "reverse");
        // The dialog is opened for its pictures only, and cancelled so that no deposit is marked
        // as paid.
        QVERIFY(f.dialogChild("confirmer"));
        grabSizes(montants, "demo_reverse_confirmation");
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
    }

    // A deposit paid back by hand ("Reversé") is paid to the owner: it leaves what the wallet offers
    // to withdraw, and the books still add up.
    void reversedDepositLeavesTheWallet() {
        auto* montants = openLoaded(new MontantsAReverserScreen);
        ListView* list = montants->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() > 0 && !list->paintedRow(0).isEmpty());
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("Aya Kouassi"));
        f.clickPart(list, 0, "reverse");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        // dep-1 is the deposit shown in row 0. Counting the requests shows that one confirmation
        // sends one PATCH.
        QTRY_COMPARE(f.backend().count(
                         QStringLiteral("/event/booking-links/admin/reversements/dep-1/mark-paid"), "PATCH"),
                     1);
        QTRY_COMPARE(balance(), 218500.0 - 142500.0);
        // RES-2038 alone is left, and its 76 000 is the whole balance that remains.
        QCOMPARE(toPayBack(), QStringList{QStringLiteral("RES-2038")});
        f.nav()->pop();

        auto* wallet = openLoaded(new WalletScreen);
        // The button offers what is left after the manual payout, so the same deposit cannot be
        // withdrawn as well.
        QTRY_COMPARE(f.spaced(wallet->findChild<QPushButton*>("retirer")->text()),
                     QStringLiteral("Retirer 76 000 FCFA"));
        auto* history = wallet->findChild<ListView*>("mouvements");
        QTRY_VERIFY(!history->paintedRow(0).isEmpty());
        QCOMPARE(f.spaced(history->paintedRow(0).value("montant").text), QStringLiteral("-142 500 FCFA"));
        grabSizes(wallet, "demo_wallet_after_reversement");
        checkBooks();

        // Marked twice, it is paid once.
        await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
        // The repeated call is answered without an error, and the balance stays at 76 000 instead
        // of losing another 142 500.
        QCOMPARE(balance(), 76000.0);
        checkBooks();
    }

    // A deposit that a withdrawal carries is not paid back by hand as well: refused while the
    // withdrawal waits, paid out with it, and free again when it fails.
    void withdrawnDepositIsPaidOnce_data() {
        QTest::addColumn<QString>("settled");
        // An empty value leaves the withdrawal waiting: neither of the two settling calls is made.
        QTest::newRow("pending") << QString();
        QTest::newRow("paid") << QStringLiteral("paid");
        QTest::newRow("failed") << QStringLiteral("failed");
    }
    void withdrawnDepositIsPaidOnce() {
        QFETCH(QString, settled);
        // auto&& binds to whatever read() returns, a reference or a value, and keeps it usable for
        // the later calls.
        auto&& wallet = providers().read(walletApiProvider);
        // The withdrawal covers the full 218 500, hence both RES-2041 and RES-2038. Its id is kept
        // because it is settled by that id below.
        const QString id = await(wallet.demanderRetrait()).value("id").toString();
        QCOMPARE(balance(), 0.0);
        if (settled == QLatin1String("paid"))
            await(wallet.adminMarkPaid(id, QString()));
        else if (settled == QLatin1String("failed"))
            await(wallet.adminMarkFailed(id, QString()));

        if (settled.isEmpty()) {
            // Both deposits are still listed while the withdrawal waits, as they are not paid yet.
            // It is the backend that refuses to pay one by hand, with 409. checkBooks() is left
            // out here because it does not hold while a withdrawal is pending.
            QCOMPARE(toPayBack(), (QStringList{QStringLiteral("RES-2041"), QStringLiteral("RES-2038")}));
            try {
                await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
                QFAIL("a deposit on its way to the owner was paid back again");
            } catch (const ApiException& e) {
                QCOMPARE(e.statusCode(), 409);
            }
            // The refusal must leave the balance and the list exactly as they were before the
            // attempt.
            QCOMPARE(balance(), 0.0);
            QCOMPARE(toPayBack(), (QStringList{QStringLiteral("RES-2041"), QStringLiteral("RES-2038")}));
        } else if (settled == QLatin1String("paid")) {
            // Paying the withdrawal settles both deposits at once, so nothing is left to pay back
            // by hand.
            QCOMPARE(toPayBack(), QStringList());
            QCOMPARE(balance(), 0.0);
            checkBooks();
        } else {
            // The failure gives the 218 500 back and frees the deposits: dep-1 can now be paid by
            // hand, which leaves 218 500 - 142 500 = 76 000 and RES-2038 alone in the list.
            QCOMPARE(balance(), 218500.0);
            await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
            QCOMPARE(balance(), 76000.0);
            QCOMPARE(toPayBack(), QStringList{QStringLiteral("RES-2038")});
        }
    }
};

QTEST_MAIN(TstDemoPayout)
#include "tst_demo_payout.moc"
