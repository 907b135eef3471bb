#pragma once

#include "core/api/api_config.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace testenv {

// The cases a screen is looked at with, as a "data" column: ordinary data,
// "nom colle" (a pasted name, pastedName()), "hors ligne" (the backend out of
// reach) and `longList` (a long list, named by what it lists).
inline void lookCases(const char* longList) {
    QTest::addColumn<QString>("data");
    for (const char* data : {"demo", "nom colle", "hors ligne", longList})
        QTest::newRow(data) << QString::fromLatin1(data);
}

// While it lives, and when `refused`, the application's requests go to a
// port nothing listens on: each connection is refused.
class RefusedBackend {
public:
    explicit RefusedBackend(bool refused) : m_backend(ApiConfig::baseUrl()), m_refused(refused) {
        if (refused)
            ApiConfig::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
    }
    ~RefusedBackend() { end(); }
    RefusedBackend(const RefusedBackend&) = delete;
    RefusedBackend& operator=(const RefusedBackend&) = delete;
    // The backend is in reach again.
    void end() {
        if (m_refused)
            ApiConfig::setBaseUrl(m_backend);
        m_refused = false;
    }

private:
    QUrl m_backend;
    bool m_refused;
};

// Makes `window` each of lookSizes() in turn, runs `arrange` (a scroll to
// the part looked at), saves it in both themes as <name>-<w>x<h>
// (TAVIK_GRAB_DIR), checks that nothing reaches past its sides, then runs
// `check` (QtTest checks) at that size; stops at the first failure
// (QTest::currentTestFailed() then tells the caller).
template <class Arrange, class Check>
void atLookSizes(QWidget* window, const QString& name, Arrange arrange, Check check) {
    for (const QSize size : lookSizes()) {
        window->resize(size);
        QCoreApplication::processEvents();
        arrange();
        QCoreApplication::processEvents();
        grabBothThemes(window, name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()));
        const QStringList out = outSideways(window);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral(", "))));
        check();
        if (QTest::currentTestFailed())
            return;
    }
}
template <class Check> void atLookSizes(QWidget* window, const QString& name, Check check) {
    atLookSizes(
        window, name, [] {}, check);
}

} // namespace testenv
