#pragma once

#include "support/fake_backend.h"
#include "support/fake_organization.h"
#include "support/test_env.h"
#include "ui/navigation/navigator.h"

#include <QSize>
#include <QString>
#include <memory>

namespace testenv {

// Puts every process-wide value back as a new process has it: a fresh provider
// container, no routes, no till sessions, no impersonated name, no session
// handler, no device data loss waiting to be told, the REST client's answer
// limit, the dark palette. The platform services are those installed last.
// Refuses to run while a navigator from an earlier test is still alive.
void resetProcessState();

// Registers an empty page named `objectName` under `route`, standing in for a
// page the test does not look into (the main screen behind a sign-in...).
void addStandInPage(const QString& route, const QString& objectName);

// The set-up every screen test shares: the in-memory platform, a fresh process
// state, the fake backend (with its organisation side) on 127.0.0.1 which the
// application now talks to, optionally a signed-in session, and a navigator
// as the window.
//
//   AppFixture f;
//   void init() { f.start({.role = "gerant"}); }
//   void cleanup() { f.stop(); }
//   void test() {
//       f.backend().setCollection("/event/espaces", {});
//       auto* screen = f.open(new EspacesScreen);   // above a blank first page, on screen
//       QTest::mouseClick(screen->findChild<QPushButton*>("ajouter"), Qt::LeftButton);
//       QTRY_COMPARE(f.backend().count("/event/espaces", "POST"), 1);
//   }
//   void cancelSendsNothing() {
//       ...click "annuler"...
//       QCOMPARE(f.issuedCount("/event/espaces", "POST"), 0); // issued, not received: seen at once
//   }
class AppFixture {
public:
    struct Options {
        bool signedIn = true; // a valid token pair stored, as after a sign-in
        QString role = {};    // the stored role ("gerant", "serveur"...); empty: the owner
        bool requireAuth = true;
        // Failed loads wait for "Réessayer" instead of the container's own retries.
        bool manualRetries = false;
        QSize window{1000, 800};
    };

    AppFixture() = default;
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    void start(const Options& options);
    void start() { start(Options{}); }
    // Closes the window, lets the closed pages' pending work end, then stops the backend
    // and resets the process state.
    void stop();

    Platform env;
    FakeBackend& backend() const { return m_backend->backend; }
    FakeOrganization& org() const { return m_backend->org; }
    FakeAccounts& accounts() const { return m_backend->accounts; }
    // Every request issued since start (or the backend's last clearRequests), as the
    // application created it: a check that nothing was sent counts here, at once.
    const IssuedRequests& issued() const { return backend().issued(); }
    int issuedCount(const QString& pathContains, const QByteArray& method = {}) const {
        return backend().issuedCount(pathContains, method);
    }

    // The window, built on first use (a test of the application's root builds its own).
    Navigator* nav() const;
    // Closes the window and its pages (as when the program stops); nav() builds a new one.
    void closeWindow();
    // Shows the window and waits until it is exposed.
    bool show();
    // `screen` above a blank first page (so it can close itself), shown (not waited for).
    template <class Screen> Screen* open(Screen* screen) {
        pushAboveBlank(screen);
        return screen;
    }
    // `screen` as the only page, shown (not waited for).
    template <class Screen> Screen* openAlone(Screen* screen) {
        replaceAll(screen);
        return screen;
    }
    // Stores a token pair (and the role, when given) as after a sign-in.
    void signIn(const QString& role = {});
    // A fresh container, as at start-up (keeps the manual retries when asked).
    void restartProviders();

private:
    void pushAboveBlank(QWidget* screen);
    void replaceAll(QWidget* screen);

    Options m_options;
    std::unique_ptr<FakeOrganizationBackend> m_backend;
    mutable std::unique_ptr<Navigator> m_nav;
};

} // namespace testenv
