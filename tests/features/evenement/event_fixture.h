/*
 * Gives the event-day tests ready-made JSON records, direct access to the stored lists and small
 * widget helpers. The record builders tie their objects to reservation r1 by default; a test
 * writes them with store(), drives the screen, then reads the result back with stored() under the
 * same key. start() has to run first, because it sets up the routes and shows the navigator that
 * overlay() searches.
 */
#pragma once

#include "features/evenement/evenement_routes.h"
#include "features/evenement/personnel_membre.h"
#include "features/evenement/prestataire.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_theme.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The screen fixture with the event-day routes and helpers on the stored lists.
struct EventFixture : testenv::AppFixture {
    static QJsonObject reservation(const QJsonObject& extra = {}) {
        QJsonObject o{{"id", "r1"},
                      {"nomEvenement", "Mariage Koné"},
                      {"montantTotal", 500000},
                      {"dateDebut", "2026-06-14T16:00:00Z"},
                      {"espace", QJsonObject{{"nom", "Salle Akwaba"}}}};
        // insert() replaces a key that already exists, so passing {"montantTotal", 0} overrides
        // the 500000 above instead of adding to it.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }

    // Hides the base start(), so the event routes are installed before the navigator is shown.
    void start() {
        AppFixture::start({.manualRetries = true});
        evenement_routes::install();
        nav()->show();
    }

    static void store(const QString& key, const QJsonArray& array) {
        platform::preferences().setString(
            key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }
    // A missing key, unparsable text and JSON that is not an array all come back as an empty
    // array. A size of 0 therefore does not prove that the key was written.
    static QJsonArray stored(const QString& key) {
        return QJsonDocument::fromJson(platform::preferences().getString(key).value_or(QString()).toUtf8())
            .array();
    }

    static QJsonObject membre(const QString& id, const QString& nom, const QJsonObject& extra = {}) {
        // The QR code is built from the id: "7" gives "PERS_r1_7". Overriding reservationId
        // through `extra` leaves codeQr on r1 unless it is overridden too.
        QJsonObject o{{"id", id},
                      {"nom", nom},
                      {"prenom", ""},
                      {"poste", "securite"},
                      {"reservationId", "r1"},
                      {"codeQr", "PERS_r1_" + id}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }
    static QJsonObject prestataire(const QString& id, const QString& nom, const QJsonObject& extra = {}) {
        QJsonObject o{{"id", id}, {"nom", nom}, {"reservationId", "r1"}, {"codeQr", "PREST_r1_" + id}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }

    // The overlay on top once it is a `T`.
    template <class T> T* overlay() { return testenv::overlayOf<T>(nav()); }
    // Clicks a button by object name inside `root`.
    static bool click(QWidget* root, const QString& name) {
        auto* button = root ? root->findChild<QAbstractButton*>(name) : nullptr;
        // A disabled button would swallow the click silently; returning false lets the caller's
        // QVERIFY stop at the click itself.
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // An amount's digits and symbol, without the group separators.
    static QString digits(QString text) {
        // U+202F and U+00A0 are the no-break spaces used in formatted amounts; with plain spaces
        // gone too, "15 000 FCFA" becomes "15000FCFA".
        text.remove(QChar(0x202F));
        text.remove(QChar(0xA0));
        return text.remove(u' ');
    }
    // The text of the label `name` inside `root`; empty when there is none.
    static QString labelText(QWidget* root, const QString& name) {
        auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QString();
    }
    // Saves a grab of `widget` for a look, under TAVIK_GRAB_DIR only.
    static void grab(QWidget* widget, const QString& name) {
        testenv::saveGrab(widget, "evt_" + name + ".png");
    }
};
