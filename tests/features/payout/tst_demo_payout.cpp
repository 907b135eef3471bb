#include "core/api/api_exception.h"
#include "core/format/money_formatter.h"
#include "demo_payout.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/compte_reception_screen.h"
#include "features/payout/screens/montants_screens.h"
#include "features/payout/screens/wallet_admin_screen.h"
#include "features/payout/screens/wallet_screen.h"
#include "payout_fixture.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using testenv::await;

namespace {

QJsonArray readList(const FutureProvider<QJsonArray>& provider) {
    providers().invalidate(provider);
    return await(providers().readFuture(provider));
}
QJsonObject readObject(const FutureProvider<QJsonObject>& provider) {
    providers().invalidate(provider);
    return await(providers().readFuture(provider));
}
double sum(const QJsonArray& items, const char* key) {
    double total = 0;
    for (const QJsonValue& item : items)
        total += item[QLatin1String(key)].toDouble();
    return total;
}
// Every text of a JSON value, nested ones included.
void textsOf(const QJsonValue& value, QStringList& out) {
    if (value.isString())
        out << value.toString();
    for (const QJsonValue& v : value.isArray() ? value.toArray() : QJsonArray())
        textsOf(v, out);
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
            const auto views = screen->template findChildren<AsyncStateView*>();
            return std::none_of(views.begin(), views.end(), [](AsyncStateView* v) {
                return v->state() == AsyncStateView::State::Loading;
            });
        });
        return screen;
    }
    // Pictures of the window at both sizes, in both themes (TAVIK_GRAB_DIR, else nothing).
    void grabSizes(QWidget* screen, const QString& name) {
        if (qEnvironmentVariableIsEmpty("TAVIK_GRAB_DIR"))
            return;
        const QSize before = screen->window()->size();
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            screen->window()->resize(size);
            f.grab(screen->window(),
                   QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
        }
        screen->window()->resize(before);
    }
    QJsonArray ownRows() {
        QJsonArray own;
        for (const QJsonValue& row : readList(adminReversementsProvider))
            if (row[QLatin1String("ownerNom")].toString() == QStringLiteral("Awa Koné"))
                own.append(row);
        return own;
    }

    // The owner's balances are the sums of the wallet's movements, and the platform's figures add up;
    // while no withdrawal of the owner waits.
    void checkBooks() {
        const QJsonObject wallet = readObject(walletProvider);
        double settled = 0, held = 0;
        for (const QJsonValue& entry : wallet.value("entries").toArray())
            (entry["statut"].toString() == QStringLiteral("EN_ATTENTE") ? held : settled) +=
                entry["net"].toDouble();
        QCOMPARE(wallet.value("soldeDisponible").toDouble(), settled);
        QCOMPARE(wallet.value("soldeEnAttente").toDouble(), held);

        const QJsonObject overview = readObject(adminWalletOverviewProvider);
        QCOMPARE(overview.value("retraitsEnAttente").toDouble(),
                 sum(readList(adminWalletPayoutsProvider), "montant"));
        // What was collected, less the commission, is paid out or still owed.
        QCOMPARE(overview.value("totalBrutCollecte").toDouble() -
                     overview.value("revenuCommissionTavik").toDouble(),
                 overview.value("soldeDuAuxProprietaires").toDouble() +
                     overview.value("totalReverse").toDouble());
        QVERIFY(overview.value("soldeDuAuxProprietaires").toDouble() >=
                wallet.value("soldeDisponible").toDouble() + wallet.value("soldeEnAttente").toDouble() +
                    overview.value("retraitsEnAttente").toDouble());
    }
    double balance() { return readObject(walletProvider).value("soldeDisponible").toDouble(); }
    // The references of the owner's deposits that the administrators still have to pay back.
    QStringList toPayBack() {
        QJsonArray own = ownRows();
        QStringList references;
        for (const QJsonObject& row : DepositsPage::section(own, DepositsPage::Section::ToReceive))
            references << row.value("reference").toString();
        return references;
    }

private slots:
    void init() {
        f.start();
        seedPayout(f.backend(), *f.payout);
    }
    void cleanup() { f.stop(); }

    void figuresAgreeWithTheLists() {
        checkBooks();
        QVERIFY(!QTest::currentTestFailed());
        const QJsonObject wallet = readObject(walletProvider);

        // The owner's deposits, as the administrators see them.
        const QJsonArray deposits = readList(payoutDepositsProvider);
        const QJsonArray own = ownRows();
        QCOMPARE(own.size(), deposits.size());
        for (qsizetype i = 0; i < own.size(); ++i)
            for (const char* key : {"id", "amount", "status", "paidOut", "reference"})
                QCOMPARE(own[i][QLatin1String(key)], deposits[i][QLatin1String(key)]);

        // Every name reads as written.
        QStringList texts;
        for (const QJsonValue& answer :
             {QJsonValue(readList(adminReversementsProvider)),
              QJsonValue(readList(adminWalletPayoutsProvider)), QJsonValue(wallet)})
            textsOf(answer, texts);
        QVERIFY(texts.contains(QStringLiteral("Awa Koné")));
        for (const QString& text : std::as_const(texts))
            QVERIFY2(!text.contains(QChar(0x00C3)), qPrintable(text));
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
        const double pendingBefore =
            readObject(adminWalletOverviewProvider).value("retraitsEnAttente").toDouble();
        auto* wallet = openLoaded(new WalletScreen);
        QCOMPARE(f.spaced(wallet->findChild<QPushButton*>("retirer")->text()),
                 QStringLiteral("Retirer 218 500 FCFA"));
        QTest::mouseClick(wallet->findChild<QPushButton*>("retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Demande de retrait envoyée"));
        auto* history = wallet->findChild<ListView*>("mouvements");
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
        QTRY_COMPARE(list->count(), 3);
        QTRY_VERIFY(!list->paintedRow(2).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(2).value("proprietaire").text), QStringLiteral("Awa Koné"));
        QCOMPARE(f.spaced(list->paintedRow(2).value("montant").text), QStringLiteral("218 500 FCFA"));
        QCOMPARE(f.spaced(list->paintedRow(2).value("compte").text), QStringLiteral("Wave  ·  0707070707"));
        QTRY_COMPARE(f.spaced(admin->findChild<QLabel*>("retraitsEnAttente")->text()),
                     f.spaced(fcfa(pendingBefore + 218500)));

        grabSizes(admin, "demo_wallet_admin");
        f.clickPart(list, 2, paid ? "paye" : "echoue");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(list->count(), 2);
        QTRY_COMPARE(f.spaced(admin->findChild<QLabel*>("retraitsEnAttente")->text()),
                     f.spaced(fcfa(pendingBefore)));

        const QJsonObject after = readObject(walletProvider);
        const QJsonObject entry = after.value("entries").toArray().at(paid ? 0 : 1).toObject();
        QCOMPARE(entry.value("net").toDouble(), -218500.0);
        QCOMPARE(entry.value("statut").toString(), paid ? QStringLiteral("PAYE") : QStringLiteral("ECHOUE"));
        QCOMPARE(after.value("soldeDisponible").toDouble(), paid ? 0.0 : 218500.0);
    }

    // Nothing to withdraw: the backend refuses it.
    void emptyBalanceIsNoWithdrawal() {
        f.payout->wallet().insert("soldeDisponible", 0);
        try {
            await(providers().read(walletApiProvider).demanderRetrait());
            QFAIL("a withdrawal of nothing was taken");
        } catch (const std::exception&) {
        }
        QVERIFY(readList(adminWalletPayoutsProvider).size() == 2);
    }

    // The account saved last is the one the wallet, its withdrawal and the
    // administrators' deposits name.
    void savedAccountShowsEverywhere() {
        routes::add(route::compteReception, [] { return new CompteReceptionScreen; });
        auto* wallet = openLoaded(new WalletScreen);
        QCOMPARE(wallet->findChild<QPushButton*>("compteReception")->text(),
                 QStringLiteral("Reçu sur Wave 0707070707"));
        QTest::mouseClick(wallet->findChild<QPushButton*>("compteReception"), Qt::LeftButton);
        CompteReceptionScreen* form = nullptr;
        QTRY_VERIFY((form = Navigator::instance()->findChild<CompteReceptionScreen*>()) &&
                    !form->isLoading());
        QTest::mouseClick(form->findChild<QPushButton*>("methode_ORANGE_MONEY"), Qt::LeftButton);
        auto* number = form->findChild<QLineEdit*>("numero");
        number->clear();
        QTest::keyClicks(number, QString(20, QLatin1Char('7')));
        grabSizes(form, "demo_compte_reception_trop_long");
        number->clear();
        QTest::keyClicks(number, QStringLiteral("0701020304"));
        QTest::mouseClick(form->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_VERIFY(!Navigator::instance()->findChild<CompteReceptionScreen*>());

        // Back on the wallet, without a refresh of its own.
        QTRY_COMPARE(wallet->findChild<QPushButton*>("compteReception")->text(),
                     QStringLiteral("Reçu sur Orange Money 0701020304"));
        QTest::mouseClick(wallet->findChild<QPushButton*>("retirer"), Qt::LeftButton);
        auto* question = f.dialogChild<QLabel>("question");
        QVERIFY(question && question->text().contains(QStringLiteral(" vers Orange Money 0701020304 ?")));
        grabSizes(wallet, "demo_withdrawal_confirmation");
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
        QTRY_VERIFY(wallet->findChild<QPushButton*>("retirer")->isEnabled());

        const QJsonArray own = ownRows();
        QVERIFY(!own.isEmpty());
        for (const QJsonValue& row : own) {
            QCOMPARE(row["payoutMethod"].toString(), QStringLiteral("ORANGE_MONEY"));
            QCOMPARE(row["payoutNumber"].toString(), QStringLiteral("0701020304"));
        }
        auto* montants = openLoaded(new MontantsAReverserScreen);
        ListView* list = montants->list(DepositsPage::Section::ToReceive);
        QTRY_VERIFY(list->count() > 0 && !list->paintedRow(0).isEmpty());
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("Awa Koné"));
        QCOMPARE(list->paintedRow(0).value("compte").text, QStringLiteral("Orange Money · 0701020304"));
        grabSizes(montants, "demo_montants_a_reverser");
        f.clickPart(list, 0, "reverse");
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
        QCOMPARE(list->paintedRow(0).value("proprietaire").text, QStringLiteral("Awa Koné"));
        f.clickPart(list, 0, "reverse");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count(
                         QStringLiteral("/event/booking-links/admin/reversements/dep-1/mark-paid"), "PATCH"),
                     1);
        QTRY_COMPARE(balance(), 218500.0 - 142500.0);
        QCOMPARE(toPayBack(), QStringList{QStringLiteral("RES-2038")});
        f.nav()->pop();

        auto* wallet = openLoaded(new WalletScreen);
        QTRY_COMPARE(f.spaced(wallet->findChild<QPushButton*>("retirer")->text()),
                     QStringLiteral("Retirer 76 000 FCFA"));
        auto* history = wallet->findChild<ListView*>("mouvements");
        QTRY_VERIFY(!history->paintedRow(0).isEmpty());
        QCOMPARE(f.spaced(history->paintedRow(0).value("montant").text), QStringLiteral("-142 500 FCFA"));
        grabSizes(wallet, "demo_wallet_after_reversement");
        checkBooks();

        // Marked twice, it is paid once.
        await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
        QCOMPARE(balance(), 76000.0);
        checkBooks();
    }

    // A deposit that a withdrawal carries is not paid back by hand as well: refused while the
    // withdrawal waits, paid out with it, and free again when it fails.
    void withdrawnDepositIsPaidOnce_data() {
        QTest::addColumn<QString>("settled");
        QTest::newRow("pending") << QString();
        QTest::newRow("paid") << QStringLiteral("paid");
        QTest::newRow("failed") << QStringLiteral("failed");
    }
    void withdrawnDepositIsPaidOnce() {
        QFETCH(QString, settled);
        auto&& wallet = providers().read(walletApiProvider);
        const QString id = await(wallet.demanderRetrait()).value("id").toString();
        QCOMPARE(balance(), 0.0);
        if (settled == QLatin1String("paid"))
            await(wallet.adminMarkPaid(id, QString()));
        else if (settled == QLatin1String("failed"))
            await(wallet.adminMarkFailed(id, QString()));

        if (settled.isEmpty()) {
            QCOMPARE(toPayBack(), (QStringList{QStringLiteral("RES-2041"), QStringLiteral("RES-2038")}));
            try {
                await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
                QFAIL("a deposit on its way to the owner was paid back again");
            } catch (const ApiException& e) {
                QCOMPARE(e.statusCode(), 409);
            }
            QCOMPARE(balance(), 0.0);
            QCOMPARE(toPayBack(), (QStringList{QStringLiteral("RES-2041"), QStringLiteral("RES-2038")}));
        } else if (settled == QLatin1String("paid")) {
            QCOMPARE(toPayBack(), QStringList());
            QCOMPARE(balance(), 0.0);
            checkBooks();
        } else {
            QCOMPARE(balance(), 218500.0);
            await(providers().read(payoutApiProvider).adminMarkPaid(QStringLiteral("dep-1")));
            QCOMPARE(balance(), 76000.0);
            QCOMPARE(toPayBack(), QStringList{QStringLiteral("RES-2038")});
        }
    }
};

QTEST_MAIN(TstDemoPayout)
#include "tst_demo_payout.moc"
