#pragma once

#include "features/main/screens/main_screen.h"
#include "platform/credential_store.h"
#include "support/app_fixture.h"
#include "ui/kit/form_widgets.h"
#include "ui/navigation/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The shared fixture, signed out, with the auth screens' own look-ups: each
// screen under test is opened above a first page and talks to the fake backend.
//   void init() { f.start(AuthScreenFixture::kSignedOut); screen = f.open(new LoginScreen); }
struct AuthScreenFixture : testenv::AppFixture {
    static inline const Options kSignedOut{.signedIn = false, .window = {800, 900}};

    static QLineEdit* field(QWidget* screen, const QString& name) {
        for (QLineEdit* edit : screen->findChildren<QLineEdit*>())
            if (edit->accessibleName() == name)
                return edit;
        return nullptr;
    }
    static void type(QWidget* screen, const QString& name, const QString& text) {
        QLineEdit* edit = field(screen, name);
        edit->clear();
        // Key events for plain characters; others are inserted as typed text.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    // The texts shown under the fields, in order.
    static QStringList fieldErrors(QWidget* screen) {
        QStringList shown;
        for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("fieldError")))
            if (!label->isHidden())
                shown << label->text();
        return shown;
    }
    static QString shownError(QWidget* screen) {
        ErrorBox* box = screen->findChild<ErrorBox*>();
        return box->isHidden() ? QString() : box->text();
    }
    static void submit(QWidget* screen) {
        QTest::mouseClick(screen->findChild<BusyButton*>(), Qt::LeftButton);
    }

    std::optional<QString> token(const char* key) const { return env.credentials->peek(QLatin1String(key)); }
    MainScreen* mainScreen() { return qobject_cast<MainScreen*>(nav()->currentPage()); }
    // The main screen is the only page.
    bool mainScreenOpened() {
        return testenv::waitFor([this] { return nav()->depth() == 1 && mainScreen(); });
    }
    QStringList tabsShown() {
        QStringList labels;
        for (NavItem* item : mainScreen()->bottomBar()->findChildren<NavItem*>())
            labels << item->text();
        return labels;
    }
};
