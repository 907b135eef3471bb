#pragma once

#include "core/clock.h"
#include "features/finance/screens/add_transaction_sheet.h"
#include "features/finance/screens/finance_screen.h"
#include "support/app_fixture.h"
#include "support/fake_finance.h"
#include "support/screen_grab.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/snack_bar.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>

// The finance tests' set-up: signed in, the ledger on the fake backend, the
// clock on 15 March 2025 at noon in UTC+1 (pinned by each test program).
struct FinanceFixture : testenv::AppFixture {
    std::unique_ptr<FakeFinance> ledger;

    static QDateTime now() { return QDateTime(QDate(2025, 3, 15), QTime(12, 0), Qt::LocalTime); }

    void start() {
        AppFixture::start({.manualRetries = true, .window = {900, 800}});
        app_clock::setClock(std::make_unique<ManualClock>(now()));
        ledger = std::make_unique<FakeFinance>(backend());
        // The application's style sheet, as the program has it.
        AppTheme::apply(AppTheme::dark());
    }
    void stop() {
        AppFixture::stop();
        ledger.reset();
    }

    FinanceScreen* openScreen() {
        auto* screen = open(new FinanceScreen);
        if (!QTest::qWaitForWindowExposed(nav(), testenv::waitTimeout()))
            qWarning("the window is not exposed");
        return screen;
    }
    // Waits until the month's three parts have answered.
    static bool loaded(const FinanceScreen* screen) {
        return testenv::waitFor([screen] {
            return screen->listState() != QLatin1String("loading") &&
                   screen->yearState() != QLatin1String("loading");
        });
    }
    // The transaction sheet over the screen, if it is open.
    _AddTransactionSheet* sheet() const {
        return qobject_cast<_AddTransactionSheet*>(nav()->currentOverlay());
    }
    bool sheetOpen() const { return sheet() != nullptr; }
    // The screen opened (into `shown`), its month loaded, and its FAB tapped:
    // the sheet it opens, or null.
    _AddTransactionSheet* openSheet(FinanceScreen** shown = nullptr) {
        FinanceScreen* screen = openScreen();
        if (shown)
            *shown = screen;
        if (!loaded(screen))
            return nullptr;
        QTest::mouseClick(screen->findChild<QPushButton*>("fab"), Qt::LeftButton);
        if (!testenv::waitFor([this] { return sheetOpen(); }))
            return nullptr;
        return sheet();
    }
    // The expense the write trials save: "Groupe electrogene", 40 000, typed in `sheet`.
    static void typeExpense(QWidget* sheet) {
        QTest::mouseClick(sheet->findChild<QPushButton*>("type_SORTIE"), Qt::LeftButton);
        QTest::keyClicks(sheet->findChild<QWidget*>("libelle"), QStringLiteral("Groupe electrogene"));
        QTest::keyClicks(sheet->findChild<QWidget*>("montant"), QStringLiteral("40000"));
    }

    static QString snack() { return SnackBar::current() ? SnackBar::current()->text() : QString(); }

    // The rows' painted texts by name ("libelle", "details", "montant").
    static QStringList painted(const ListView* list, const char* name) {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->paintedRow(row).value(QLatin1String(name)).text;
        return texts;
    }

    // Saves a picture of `widget` for a look by eye (TAVIK_GRAB_DIR, else nothing).
    static void grab(QWidget* widget, const QString& name) { testenv::saveGrab(widget, name + ".png"); }
};
