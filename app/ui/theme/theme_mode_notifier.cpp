#include "ui/theme/theme_mode_notifier.h"

#include "platform/platform.h"
#include "platform/preference_store.h"
#include "ui/theme/app_theme.h"

#include <QTimer>

ThemeModeNotifier::ThemeModeNotifier(QObject* parent, Start start) : QObject(parent) {
    AppColors::setGlobalDark(true);
    if (start == Start::WhenAsked) {
        AppTheme::applyHoldingStyleSheet(AppTheme::dark());
        return;
    }
    AppTheme::apply(AppTheme::dark());
    QTimer::singleShot(0, this, &ThemeModeNotifier::completeStart);
}

void ThemeModeNotifier::completeStart() {
    AppTheme::applyHeldStyleSheet();
    // A switch made before the read wins over the stored value.
    if (m_userChose)
        return;
    bool dark = true;
    try {
        dark = platform::preferences().getBool(kPreferenceKey).value_or(true);
    } catch (const std::exception&) {
        // An unreadable store leaves the default appearance.
    }
    _show(dark);
}

void ThemeModeNotifier::setDark(bool dark) {
    m_userChose = true;
    _show(dark);
    try {
        platform::preferences().setBool(kPreferenceKey, dark);
    } catch (const std::exception&) {
        // The choice still holds for this session.
    }
}

void ThemeModeNotifier::_show(bool dark) {
    AppColors::setGlobalDark(dark);
    const ThemeMode mode = dark ? ThemeMode::Dark : ThemeMode::Light;
    if (mode == m_state)
        return;
    m_state = mode;
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light(), AppTheme::kTransition);
    emit changed(mode);
}
