/*
 * Gives reservation tests a started app, one complete reservation on a fake backend, and short
 * ways to reach and read its detail page. start() has to come first; then openDetail() or
 * openPaiements() puts the page on the navigator, and the static helpers read or click what it
 * shows. Loading is asynchronous, so a test that uses openDetail() waits with loaded() or LOADED
 * before reading the page.
 */
#pragma once

#include "features/reservations/screens/infos_tab.h"
#include "features/reservations/screens/paiements_tab.h"
#include "features/reservations/screens/resa_export_sheet.h"
#include "features/reservations/screens/reservation_detail_screen.h"
#include "platform/print_service.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/test_wait.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QUrlQuery>

// The shared fixture with one full reservation "r1" on the fake backend.
struct DetailFixture : testenv::AppFixture {
    // Returns a fresh object on each call, so a test can change or remove fields and pass the
    // result to start(). Its id and reference match the defaults of openDetail().
    static QJsonObject full() {
        return {
            {"id", "r1"},
            {"reference", "KRV-2025-0042"},
            {"statut", "OPTION"},
            {"typeEvenement", "mariage"},
            {"nomEvenement", "Mariage Koné"},
            {"nbInvites", 250},
            {"dateDebut", "2025-06-14T16:00:00Z"},
            {"dateFin", "2025-06-15T02:00:00Z"},
            {"notes", "Prévoir la sono"},
            {"client", QJsonObject{{"nom", "Awa Koné"}, {"telephone", "0707070707"}, {"email", "awa@ex.ci"}}},
            {"espace", QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}, {"commune", "Cocody"}}},
            {"montantTotal", 500000},
            {"acompteVerse", 150000},
            {"cautionVersee", 100000}};
    }

    // Hides the base start(), which is why that one is called by its qualified name. It runs first
    // because the record is stored on the backend it starts.
    void start(const QJsonObject& record = full()) {
        AppFixture::start({.manualRetries = true});
        backend().setCollection("/event/reservations", QJsonArray{record});
        nav()->show();
    }

    // Returns right after the push, without waiting for the load.
    ReservationDetailScreen* openDetail(const QString& id = "r1",
                                        const QString& reference = "KRV-2025-0042") {
        auto* screen = new ReservationDetailScreen(id, reference);
        nav()->push(screen);
        return screen;
    }
    // False while loading and also after a failed load, so a wait on it runs out of time instead
    // of ending on an error.
    static bool loaded(ReservationDetailScreen* screen) { return screen->stateName() == "loaded"; }

    // The detail opened (into `screen`) on its "Paiements" tab; none when it did not load.
    // It stands above a page of its own, so that leaving it (pop) closes it.
    _PaiementsTab* openPaiements(ReservationDetailScreen*& screen) {
        // Assigned before the wait, so the caller has the page to inspect even when null is
        // returned.
        screen = open(new ReservationDetailScreen("r1", "KRV-2025-0042"));
        if (!testenv::waitFor([&screen] { return loaded(screen); }))
            return nullptr;
        // Relies on the tab order: "Paiements" has to stay at index 1.
        screen->view()->tabBar()->setCurrentIndex(1);
        testenv::runPosted();
        return screen->view()->paiements();
    }
    // "Acompte", 100 000, typed and recorded.
    static void payAcompte(_PaiementsTab* tab) {
        // Fills the fields directly and returns after the click, without waiting for the payment
        // to be stored; acomptes() can be polled for that.
        tab->findChild<QLineEdit*>("libelle")->setText("Acompte");
        tab->findChild<QLineEdit*>("montant")->setText("100000");
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
    }
    // The payments "Acompte" the backend holds.
    int acomptes() const {
        int n = 0;
        // Each exact match adds one, so a payment recorded twice gives 2.
        for (const QJsonValue& t : backend().collection("/event/finance/transactions"))
            n += t["libelle"].toString() == "Acompte";
        return n;
    }

    // The value shown in the row "<section>.<label>", or none.
    static std::optional<QString> row(ReservationDetailScreen* screen, const QString& name) {
        // The first matching row wins. A missing row gives nullopt, which a test can tell apart
        // from a row with an empty value.
        for (const auto& [key, value] : screen->view()->infos()->rows())
            if (key == name)
                return value;
        return std::nullopt;
    }
    static QStringList statusButtons(ReservationDetailScreen* screen) {
        QStringList labels;
        for (QPushButton* button : screen->view()->infos()->statusButtons())
            labels << button->text();
        return labels;
    }
    static void tap(QWidget* tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }
    // The export sheet on top of the navigator, or null.
    _ResaExportSheet* sheet() const { return qobject_cast<_ResaExportSheet*>(nav()->currentOverlay()); }

    // The text of the WhatsApp link opened last.
    QString lastWhatsAppText() const {
        // Guards last(), which must not be called on an empty list.
        if (env.urls->opened.isEmpty())
            return {};
        // Fully decoded, so escapes such as %20 and %0A come back as a space and a line break and
        // the text compares with plain strings.
        return QUrlQuery(env.urls->opened.last()).queryItemValue("text", QUrl::FullyDecoded);
    }

    // Saves `widget` in both themes as <name>-<theme>.png under testenv::grabDir().
    static void grab(QWidget* widget, const QString& name) {
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            // A theme change can leave style and layout events in the queue; they are delivered
            // before the picture is taken so that it shows the new theme.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            widget->grab().save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
        }
        AppTheme::apply(AppTheme::dark());
    }
};

// A macro and not a function, so that a failure is reported at the test's own line and returns
// from the test itself.
#define LOADED(screen) QTRY_VERIFY(DetailFixture::loaded(screen))
