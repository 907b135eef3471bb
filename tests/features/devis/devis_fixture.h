#pragma once

#include "core/providers/provider_container.h"
#include "features/devis/devis.h"
#include "features/devis/option_additionnelle.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/reservations/detail_fixture.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>

// The screen fixture with the device's quotes and options at hand: a signed-in
// owner, the fake backend with two spaces and the reservation "r1".
struct DevisFixture : DetailFixture {
    static QJsonArray espaces() {
        return {QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}},
                QJsonObject{{"id", "esp-2"}, {"nom", "Jardin Cocody"}}};
    }

    void start() {
        DetailFixture::start();
        backend().setCollection("/event/espaces", espaces());
    }

    // A wedding in the space "esp-1" over a night, 180 guests, 325 000 FCFA
    // asking a 30 % deposit: the quote the conversion checks start from.
    static Devis wedding(DevisStatut statut) {
        Devis d =
            quote("1764579600000000", QDateTime(QDate(2026, 12, 1), QTime(10, 0)), "Mariage Koné", statut);
        d.reference = "DEV-20261201-482";
        d.clientEmail = "awa@ex.ci";
        d.espaceId = "esp-1";
        d.espaceNom = "Salle Akwaba";
        d.dateDebut = QDateTime(QDate(2027, 1, 9), QTime(15, 30));
        d.dateFin = QDateTime(QDate(2027, 1, 10), QTime(1, 0));
        d.nbInvites = 180;
        d.lignes = {{"Location salle", 3, 100000}, {"Chaises", 2.5, 10000}};
        d.acomptePct = 30;
        return d;
    }

    // A document's text without any spaces, so that rows read whatever their layout.
    static QString flat(QString text) {
        static const QRegularExpression spaces(QStringLiteral("[\\s\\x{00A0}\\x{202F}]"));
        return text.remove(spaces);
    }

    // A quote as the form would store it, created at `createdAt`.
    static Devis quote(const QString& id, const QDateTime& createdAt, const QString& event = "Mariage Koné",
                       DevisStatut statut = DevisStatut::brouillon) {
        Devis d;
        d.id = id;
        d.reference = "DEV-" + createdAt.toString("yyyyMMdd") + "-123";
        d.createdAt = createdAt;
        d.clientNom = "Awa Koné";
        d.clientTel = "0707070707";
        d.nomEvenement = event;
        d.statut = statut;
        d.lignes = {{"Location salle", 1, 300000}, {"Traiteur", 2, 100000}};
        d.conditions = kDevisConditionsDefaut;
        return d;
    }

    static void storeText(const QString& key, const QString& text) {
        platform::preferences().setString(key, text);
    }
    static void storeDevis(const QList<Devis>& list) {
        QJsonArray array;
        for (const Devis& d : list)
            array.append(d.toJson());
        storeText(devis_model::kStorageKey,
                  QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }
    static std::optional<QString> storedText(const QString& key = devis_model::kStorageKey) {
        return platform::preferences().getString(key);
    }
    static QList<Devis> storedDevis() { return devis_model::loadDevis(); }

    // The backend's reservations whose notes name the quote `reference`.
    QList<QJsonObject> reservationsOf(const QString& reference) const {
        QList<QJsonObject> found;
        for (const QJsonValue& v : backend().collection(QStringLiteral("/event/reservations")))
            if (v.toObject().value("notes").toString().contains(reference))
                found << v.toObject();
        return found;
    }
    // The stored quote `d` opened above a blank page, once it has read the quote.
    DevisDetailScreen* openQuote(const Devis& d) {
        auto* screen = new DevisDetailScreen(d.id);
        nav()->push(new QWidget);
        nav()->push(screen);
        testenv::waitFor([screen] { return screen->devis().has_value(); });
        return screen;
    }
    // Taps "Convertir" on `quote` and waits for its run to end: the message it shows.
    QString convert(DevisDetailScreen* quote) {
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        tap(quote->findChild<ActionTile*>("convertir"));
        testenv::waitFor([] { return !testenv::shownSnack().isEmpty(); });
        testenv::waitFor([quote] { return !quote->isBusy(); });
        return testenv::shownSnack();
    }

    // Types into the line edit named `name` under `parent` (any text, accents included).
    static void type(QWidget* parent, const QString& name, const QString& text) {
        auto* edit = parent->findChild<QLineEdit*>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->selectAll();
        edit->insert(text);
    }
    static void click(QWidget* parent, const QString& name) {
        auto* button = parent->findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
};
