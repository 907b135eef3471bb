/*
 * Keeps the application's dark or light appearance in step with a stored preference and with the
 * provider state that screens watch. Construction shows dark at once; completeStart() reads the
 * preference later, and both it and setDark() go through _show(), which applies the theme and
 * emits changed. ThemeModeState turns that signal into its own state.
 */
#include "ui/theme/theme_mode_notifier.h"

#include "platform/platform.h"
#include "platform/preference_store.h"
#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

namespace {

// Every notifier alive, oldest first.
std::vector<ThemeModeNotifier*>& alive() {
    static std::vector<ThemeModeNotifier*> notifiers;
    return notifiers;
}

ThemeModeNotifier& ensureNotifier() {
    if (ThemeModeNotifier* n = ThemeModeNotifier::instance())
        return *n;
    // The constructor adds the new notifier to alive(), so the next call finds it instead of
    // making another.
    return *new ThemeModeNotifier(QCoreApplication::instance());
}

} // namespace

ThemeModeNotifier::ThemeModeNotifier(QObject* parent, Start start) : QObject(parent) {
    alive().push_back(this);
    AppColors::setGlobalDark(true);
    if (start == Start::WhenAsked) {
        AppTheme::applyHoldingStyleSheet(AppTheme::dark());
        return;
    }
    AppTheme::apply(AppTheme::dark());
    // With this as the context object, the call is dropped if the notifier is destroyed first.
    QTimer::singleShot(0, this, &ThemeModeNotifier::completeStart);
}

ThemeModeNotifier::~ThemeModeNotifier() {
    std::erase(alive(), this);
}

ThemeModeNotifier* ThemeModeNotifier::instance() {
    return alive().empty() ? nullptr : alive().back();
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
    // m_state starts as Dark, so a stored dark choice stops here, with no second apply and no
    // signal.
    if (mode == m_state)
        return;
    m_state = mode;
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light(), AppTheme::kTransition);
    emit changed(mode);
}

ThemeMode ThemeModeState::build() {
    ThemeModeNotifier& notifier = ensureNotifier();
    // Held weakly so that the connection does not keep the state alive; a signal arriving after it
    // has gone does nothing.
    std::weak_ptr<ThemeModeState> self = std::static_pointer_cast<ThemeModeState>(keepAlive());
    const QMetaObject::Connection followed =
        QObject::connect(&notifier, &ThemeModeNotifier::changed, [self](ThemeMode mode) {
            if (auto state = self.lock())
                state->setState(mode);
        });
    ref().onDispose([followed] { QObject::disconnect(followed); });
    return notifier.state();
}

void ThemeModeState::setDark(bool dark) {
    ThemeModeNotifier& notifier = ensureNotifier();
    notifier.setDark(dark);
    // No signal comes when the mode is unchanged, so the state is also copied here.
    setState(notifier.state());
}

const NotifierProvider<ThemeModeState> themeModeProvider{{.outlivesSession = true}};
