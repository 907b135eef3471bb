#pragma once

#include "core/providers/provider_container.h"
#include "features/main/screens/main_screen.h"
#include "platform/credential_store.h"
#include "support/fake_organization.h"
#include "support/test_env.h"
#include "ui/kit/form_widgets.h"
#include "ui/navigation/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

// A real window whose navigator shows a first page with the screen under test
// pushed above it, talking to the fake backend.
struct AuthScreenFixture {
    testenv::Platform env;
    std::unique_ptr<FakeOrganizationBackend> fake;
    std::unique_ptr<Navigator> window;

    template <class Screen> Screen* open() {
        env = testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
        fake = std::make_unique<FakeOrganizationBackend>();
        window = std::make_unique<Navigator>();
        window->resize(800, 900);
        window->push(new QWidget);
        auto* screen = new Screen;
        window->push(screen);
        window->show();
        return screen;
    }
    void close() {
        window.reset();
        fake.reset();
        ProviderContainer::resetGlobal();
    }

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
    MainScreen* mainScreen() const { return qobject_cast<MainScreen*>(window->currentPage()); }
    // The main screen is the only page.
    bool mainScreenOpened() const {
        return QTest::qWaitFor([this] { return window->depth() == 1 && mainScreen(); });
    }
    QStringList tabsShown() const {
        QStringList labels;
        for (NavItem* item : mainScreen()->bottomBar()->findChildren<NavItem*>())
            labels << item->text();
        return labels;
    }
};
