/*
 * Follows the light or dark choice from the preference store through the notifier to the global
 * flag, the application palette and the style sheet. A notifier queues its start by default, so
 * the tests either run posted events first or act before them on purpose. State, flag and store
 * change at once, while the applied colours reach their target over a transition and are waited
 * for.
 */
#include "platform/preference_store.h"
#include "support/posted_events.h"
#include "support/test_env.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Holds a bool, true for dark; a missing key means no choice has been stored.
const QString kKey = QStringLiteral("app_theme_dark");

// Reads what widgets are painted with, which lags behind the notifier's state during a transition.
QColor appliedWindowColor() {
    return QApplication::palette().color(QPalette::Window);
}
} // namespace

class TstThemeModeNotifier : public QObject {
    Q_OBJECT

    MemoryPreferenceStore* m_prefs = nullptr;

private slots:
    // Flag and palette belong to the whole process, so each test starts again from dark with newly
    // installed preferences. The store pointer is only borrowed here; no test deletes it.
    void init() {
        m_prefs = testenv::installMemoryPlatform().preferences;
        AppColors::setGlobalDark(true);
        AppTheme::apply(AppTheme::dark());
    }

    void noPreferenceStaysDarkAndWritesNothing() {
        ThemeModeNotifier notifier;
        QSignalSpy changed(&notifier, &ThemeModeNotifier::changed);
        testenv::runPosted(); // the start it queued has run
        QCOMPARE(notifier.state(), ThemeMode::Dark);
        QVERIFY(changed.isEmpty());
        // Falling back to dark must not be saved as if the user had chosen it.
        QVERIFY(!m_prefs->contains(kKey));
        QCOMPARE(appliedWindowColor(), QColor::fromRgba(0xFF0A0A0F));
    }

    void storedFalseTurnsLightAfterLoad() {
        m_prefs->setBool(kKey, false);
        ThemeModeNotifier notifier;
        // The first frames are dark.
        QCOMPARE(notifier.state(), ThemeMode::Dark);
        QCOMPARE(AppColors::background(), QColor::fromRgba(0xFF0A0A0F));

        // Waiting runs the event loop, which lets the queued start read the stored false.
        QTRY_COMPARE(notifier.state(), ThemeMode::Light);
        QCOMPARE(AppColors::background(), QColor::fromRgba(0xFFF5F5F7));
        QCOMPARE(AppColors::textPrimary(), QColor::fromRgba(0xFF0A0A0F));
        // The flag's colours are already light here, but the palette still has to finish its
        // transition.
        QTRY_COMPARE(appliedWindowColor(), QColor::fromRgba(0xFFF5F5F7));
        QCOMPARE(AppColors::of(), AppColorsData::lightSet());
    }

    // Held back until completeStart(): the style sheet and the stored choice.
    void whenAskedHoldsSheetAndChoice() {
        m_prefs->setBool(kKey, false);
        // Emptied so that a sheet found later can only come from completeStart().
        qApp->setStyleSheet(QString());
        ThemeModeNotifier notifier(nullptr, ThemeModeNotifier::Start::WhenAsked);
        testenv::runPosted(); // nothing queued starts it
        QCOMPARE(notifier.state(), ThemeMode::Dark);
        QCOMPARE(appliedWindowColor(), QColor::fromRgba(0xFF0A0A0F));
        QVERIFY(qApp->styleSheet().isEmpty());

        notifier.completeStart();
        // Sheet and state are checked without waiting, so completeStart() must set both before it
        // returns; only the palette gets time to follow.
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(notifier.state(), ThemeMode::Light);
        QTRY_COMPARE(appliedWindowColor(), QColor::fromRgba(0xFFF5F5F7));
    }

    void setDarkSwitchesAtOnceAnimatesAndWrites() {
        ThemeModeNotifier notifier;
        testenv::runPosted(); // the start it queued has run
        // Attached after the start has run, so the count of 1 below belongs to setDark() alone.
        QSignalSpy changed(&notifier, &ThemeModeNotifier::changed);
        notifier.setDark(false);
        QCOMPARE(notifier.state(), ThemeMode::Light);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!AppColors::globalDark());
        // getBool() gives an optional, so this tells a stored false from a missing key.
        QCOMPARE(m_prefs->getBool(kKey), std::optional<bool>(false));
        // The applied colours move over the transition, not at once.
        QCOMPARE(AppColors::of(), AppColorsData::darkSet());
        QTRY_COMPARE(AppColors::of(), AppColorsData::lightSet());
        QCOMPARE(appliedWindowColor(), QColor::fromRgba(0xFFF5F5F7));

        // The way back is checked too, as a second switch on the same notifier.
        notifier.setDark(true);
        QCOMPARE(m_prefs->getBool(kKey), std::optional<bool>(true));
        QTRY_COMPARE(appliedWindowColor(), QColor::fromRgba(0xFF0A0A0F));
    }

    // A switch made before the stored value is read is not undone by the read.
    void earlySwitchWinsOverLoad() {
        m_prefs->setBool(kKey, false);
        ThemeModeNotifier notifier;
        // The state is already dark, yet the call still counts as a choice: it replaces the stored
        // false with true, and the queued start must then leave it alone.
        notifier.setDark(true);
        testenv::runPosted(); // the start it queued has run
        QCOMPARE(notifier.state(), ThemeMode::Dark);
        QCOMPARE(m_prefs->getBool(kKey), std::optional<bool>(true));
    }

    // Screens reach the root's notifier through the provider, both ways.
    void providerFollowsAndSwitchesTheRoot() {
        // The container is global, so it is reset before and after, to keep provider state from
        // passing between tests.
        ProviderContainer::resetGlobal();
        ThemeModeNotifier root;
        testenv::runPosted(); // the start it queued has run
        QCOMPARE(providers().read(themeModeProvider), ThemeMode::Dark);
        // Switching through the provider must change the root itself, not a second notifier with
        // its own state.
        providers().read(themeModeProvider.notifier())->setDark(false);
        QCOMPARE(root.state(), ThemeMode::Light);
        QCOMPARE(providers().read(themeModeProvider), ThemeMode::Light);
        QCOMPARE(m_prefs->getBool(kKey), std::optional<bool>(false));
        root.setDark(true);
        QCOMPARE(providers().read(themeModeProvider), ThemeMode::Dark);
        // The theme outlives the session.
        providers().resetSession();
        QCOMPARE(providers().read(themeModeProvider), ThemeMode::Dark);
        ProviderContainer::resetGlobal();
    }

    void providerWithoutRootMakesOne() {
        ProviderContainer::resetGlobal();
        // Holds only if the notifiers of earlier tests cleared the instance when they were
        // destroyed.
        QVERIFY(!ThemeModeNotifier::instance());
        providers().read(themeModeProvider.notifier())->setDark(false);
        QVERIFY(ThemeModeNotifier::instance());
        QCOMPARE(ThemeModeNotifier::instance()->state(), ThemeMode::Light);
        QVERIFY(!AppColors::globalDark());
        // The provider made this one, so no local variable ends it; deleting it here keeps it from
        // outliving the test.
        delete ThemeModeNotifier::instance();
        ProviderContainer::resetGlobal();
    }

    void themeCarriesFontsAndLooks() {
        // Found beside the library itself, without help from the environment.
        qunsetenv("TAVIK_DATA_DIR");
        QVERIFY(AppFonts::assetsDir().endsWith(QStringLiteral("/data/quorvel_assets")));
        const QStringList bundled = AppFonts::load();
        QVERIFY(bundled.contains(AppFonts::kTextFamily));
        QVERIFY(bundled.contains(AppFonts::kIconFamily));
        // The family comes from the theme applied in init(), not from this test.
        QCOMPARE(QApplication::font().family(), AppFonts::kTextFamily);

        QPushButton button(QStringLiteral("OK"));
        button.resize(120, 44);
        const QImage shot = button.grab().toImage();
        // The middle of the fourth row from the top edge lies above the centred label, so it shows
        // the button's fill, the gold that both sets share.
        QCOMPARE(shot.pixelColor(shot.width() / 2, 4), QColor::fromRgba(0xFFFF6600));

        QLabel title(QStringLiteral("Titre"));
        setTextStyle(&title, TextStyle::DisplayMedium);
        // The label is never shown, so it has to be polished by hand before its font and palette
        // carry the style.
        title.ensurePolished();
        QCOMPARE(title.font().pixelSize(), 28);
        QCOMPARE(title.font().weight(), QFont::ExtraBold);
        QCOMPARE(title.palette().color(QPalette::WindowText), QColor::fromRgba(0xFFF5F5F7));
    }
};

// A full QApplication is needed for the palette, the style sheet and the widgets.
QTEST_MAIN(TstThemeModeNotifier)
#include "tst_theme_mode_notifier.moc"
